#pragma once

// The "Recent Reports" section: the table of the newest reports with "Open" and the Trash button
// on every row, sortable by "Timestamp" and "Report Type"; "No reports yet." when there are none;
// a line under the heading when a report could not be opened.

#include "diagnostics/ReportEntry.h"

#include <QWidget>

#include <vector>

class QLabel;
class QStackedWidget;
class QTableView;

namespace nmt::ui {

class RecentReportsModel;
class RoundedBox;

class RecentReportsSection : public QWidget {
    Q_OBJECT

public:
    explicit RecentReportsSection(QWidget* parent = nullptr);

    void update(const std::vector<ReportEntry>& entries, const ReportSortOrder& order);

    // A report that could not be opened, in words; empty hides the line.
    void showOpenProblem(const QString& text);
    QLabel* openProblem() const { return openProblem_; }

    QTableView* table() const { return table_; }
    QLabel* placeholder() const { return placeholder_; }
    bool showsPlaceholder() const;
    // The buttons of one row.
    QWidget* actions(int row) const;

signals:
    void openRequested(const QUrl& url);
    void trashRequested(const QUrl& url);
    void sortRequested(nmt::ReportSortKey::Key key);

private:
    void placeRowButtons();
    void headerClicked(int column);

    RecentReportsModel* model_;
    QStackedWidget* stack_;
    RoundedBox* placeholderBox_;
    QLabel* placeholder_;
    QLabel* openProblem_;
    QTableView* table_;
    ReportSortOrder order_;
};

}  // namespace nmt::ui
