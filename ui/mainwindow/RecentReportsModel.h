#pragma once

// The rows of the Recent Reports table: "Timestamp", "Report Type" and "Actions" (whose buttons
// the view places over the cells).

#include "diagnostics/ReportEntry.h"

#include <QAbstractTableModel>

#include <vector>

namespace nmt::ui {

// "yyyy-MM-dd HH:mm:ss" in local time.
QString reportTimestamp(const QDateTime& date);

class RecentReportsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { timestampColumn, typeColumn, actionsColumn, columnCount_ };

    explicit RecentReportsModel(QObject* parent = nullptr);

    // Resets the model only when the rows differ.
    void setEntries(const std::vector<ReportEntry>& entries);
    const std::vector<ReportEntry>& entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<ReportEntry> entries_;
};

}  // namespace nmt::ui
