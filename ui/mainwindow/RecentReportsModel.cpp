#include "ui/mainwindow/RecentReportsModel.h"

#include "ui/mainwindow/BrandLook.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>

namespace nmt::ui {

QString reportTimestamp(const QDateTime& date) {
    return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

RecentReportsModel::RecentReportsModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecentReportsModel::setEntries(const std::vector<ReportEntry>& entries) {
    if (entries == entries_) {
        return;
    }
    beginResetModel();
    entries_ = entries;
    endResetModel();
}

int RecentReportsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

int RecentReportsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant RecentReportsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(entries_.size())) {
        return {};
    }
    const ReportEntry& entry = entries_[std::size_t(index.row())];
    switch (index.column()) {
        case timestampColumn:
            switch (role) {
                case Qt::DisplayRole:
                    return reportTimestamp(entry.modificationDate);
                case Qt::FontRole:
                    return monospacedBodyFont();
                case Qt::ForegroundRole:
                    return QApplication::palette().color(QPalette::PlaceholderText);
                default:
                    return {};
            }
        case typeColumn:
            return role == Qt::DisplayRole ? QVariant(entry.typeLabel()) : QVariant();
        default:
            return {};
    }
}

QVariant RecentReportsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case timestampColumn:
            return QStringLiteral("Timestamp");
        case typeColumn:
            return QStringLiteral("Report Type");
        case actionsColumn:
            return QStringLiteral("Actions");
        default:
            return {};
    }
}

}  // namespace nmt::ui
