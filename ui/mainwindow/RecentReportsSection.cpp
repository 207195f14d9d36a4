#include "ui/mainwindow/RecentReportsSection.h"

#include "ui/Icons.h"
#include "ui/mainwindow/BrandLook.h"
#include "ui/mainwindow/RecentReportsModel.h"
#include "ui/mainwindow/RoundedBox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace nmt::ui {
namespace {

constexpr int placeholderPadding = 8;
constexpr int actionSpacing = 6;
// Space after a cell's text, so that neighbouring columns never run together. Only after it: the
// text keeps the leading margin of its column's header label, so the two stay aligned.
constexpr int cellTrailingPadding = 12;

// Draws and sizes a cell's text with the padding after it.
class PaddedCells final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem padded = option;
        padded.rect.adjust(0, 0, -cellTrailingPadding, 0);
        QStyledItemDelegate::paint(painter, padded, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(cellTrailingPadding, 0);
    }
};

std::optional<ReportSortKey::Key> keyOf(int column) {
    switch (column) {
        case RecentReportsModel::timestampColumn:
            return ReportSortKey::Key::modificationDate;
        case RecentReportsModel::typeColumn:
            return ReportSortKey::Key::typeLabel;
        default:
            return std::nullopt;
    }
}

int columnOf(ReportSortKey::Key key) {
    return key == ReportSortKey::Key::modificationDate ? RecentReportsModel::timestampColumn
                                                       : RecentReportsModel::typeColumn;
}

QToolButton* smallBorderedButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(false);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

}  // namespace

RecentReportsSection::RecentReportsSection(QWidget* parent)
    : QWidget(parent),
      model_(new RecentReportsModel(this)),
      stack_(new QStackedWidget),
      placeholderBox_(new RoundedBox(QPalette::Base, placeholderPadding)),
      placeholder_(new QLabel(QStringLiteral("No reports yet."))),
      openProblem_(new QLabel),
      table_(new QTableView) {
    openProblem_->setWordWrap(true);
    openProblem_->setTextFormat(Qt::PlainText);  // the file's name is anyone's text
    openProblem_->hide();
    makeSecondary(*placeholder_);
    auto* placeholderLayout = new QVBoxLayout;
    placeholderLayout->addWidget(placeholder_, 0, Qt::AlignLeft | Qt::AlignTop);
    placeholderLayout->addStretch();
    placeholderBox_->setContent(placeholderLayout);

    table_->setModel(model_);
    table_->setItemDelegate(new PaddedCells(table_));
    // Always there, so that the row buttons stay put when the list grows past the view.
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(RecentReportsModel::timestampColumn,
                                 QHeaderView::ResizeToContents);
    header->setSectionResizeMode(RecentReportsModel::typeColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(RecentReportsModel::actionsColumn, QHeaderView::ResizeToContents);
    connect(header, &QHeaderView::sectionClicked, this, &RecentReportsSection::headerClicked);
    connect(model_, &QAbstractItemModel::modelReset, this, &RecentReportsSection::placeRowButtons);

    stack_->addWidget(placeholderBox_);
    stack_->addWidget(table_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(stackSpacing);
    layout->addWidget(sectionHeading(QStringLiteral("Recent Reports")));
    layout->addWidget(openProblem_);
    layout->addWidget(stack_, 1);
}

void RecentReportsSection::showOpenProblem(const QString& text) {
    openProblem_->setText(text);
    openProblem_->setVisible(!text.isEmpty());
}

void RecentReportsSection::update(const std::vector<ReportEntry>& entries,
                                  const ReportSortOrder& order) {
    order_ = order;
    model_->setEntries(entries);
    stack_->setCurrentWidget(entries.empty() ? static_cast<QWidget*>(placeholderBox_) : table_);
    if (!order.empty()) {
        table_->horizontalHeader()->setSortIndicator(
            columnOf(order.front().key),
            order.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

bool RecentReportsSection::showsPlaceholder() const {
    return stack_->currentWidget() == placeholderBox_;
}

QWidget* RecentReportsSection::actions(int row) const {
    return table_->indexWidget(model_->index(row, RecentReportsModel::actionsColumn));
}

void RecentReportsSection::placeRowButtons() {
    const auto& entries = model_->entries();
    for (int row = 0; row < int(entries.size()); ++row) {
        const QUrl url = entries[std::size_t(row)].url;
        auto* cell = new QWidget;
        auto* buttons = new QHBoxLayout(cell);
        buttons->setContentsMargins(actionSpacing, 0, actionSpacing, 0);
        buttons->setSpacing(actionSpacing);
        buttons->addStretch();

        auto* open = smallBorderedButton(cell);
        open->setText(QStringLiteral("Open"));
        connect(open, &QToolButton::clicked, this, [this, url] { emit openRequested(url); });
        buttons->addWidget(open);

        auto* trash = smallBorderedButton(cell);
        trash->setToolButtonStyle(Qt::ToolButtonIconOnly);
        trash->setIcon(glyphIcon(Glyph::cross, Qt::red));
        trash->setToolTip(QStringLiteral("Move this report to the Trash."));
        connect(trash, &QToolButton::clicked, this, [this, url] { emit trashRequested(url); });
        buttons->addWidget(trash);

        table_->setIndexWidget(model_->index(row, RecentReportsModel::actionsColumn), cell);
    }
}

void RecentReportsSection::headerClicked(int column) {
    if (auto key = keyOf(column)) {
        emit sortRequested(*key);
        return;
    }
    // "Actions" does not sort: keep showing the current order.
    update(model_->entries(), order_);
}

}  // namespace nmt::ui
