#pragma once

// The "Recent Reports" section: the table of the newest reports with "Open" and the Trash button
// on every row, sortable by "Timestamp" and "Report Type"; "No reports yet." when there are none.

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
    QTableView* table_;
    ReportSortOrder order_;
};

}  // namespace nmt::ui
