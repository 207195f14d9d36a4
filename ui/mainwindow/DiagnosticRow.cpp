#include "ui/mainwindow/DiagnosticRow.h"

#include "ui/mainwindow/InfoButton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace nmt::ui {
namespace {

constexpr int titleBlockMinimumWidth = 200;
constexpr int pickerWidth = 110;

}  // namespace

DiagnosticRow::DiagnosticRow(ScriptCatalog script, platform::WorkspacePort& workspace,
                             QWidget* parent)
    : QWidget(parent),
      script_(script),
      run_(new QPushButton(QStringLiteral("Run"))),
      openLatest_(new QPushButton(QStringLiteral("Open Latest Report"))) {
    const Diagnostic& facts = diagnostic(script);

    auto* titleBlock = new QWidget;
    titleBlock->setMinimumWidth(titleBlockMinimumWidth);
    auto* titleRow = new QHBoxLayout(titleBlock);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(4);
    titleRow->addWidget(new QLabel(facts.title));
    titleRow->addWidget(makeInfoButton(facts.helpLink, facts.infoTooltip, workspace));
    titleRow->addStretch();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(titleBlock);
    row->addStretch();

    if (facts.arguments == LaunchArguments::monitorDuration) {
        picker_ = new QComboBox;
        picker_->setFixedWidth(pickerWidth);
        picker_->setToolTip(
            QStringLiteral("Choose how long the Network Monitor runs. 'Until stopped' runs "
                           "continuously until you click Cancel."));
        for (MonitorDuration duration : allDurations) {
            picker_->addItem(label(duration));
        }
        connect(picker_, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index >= 0 && index < int(allDurations.size())) {
                emit durationChosen(allDurations[std::size_t(index)]);
            }
        });
        row->addWidget(picker_);
    }

    run_->setToolTip(facts.runTooltip);
    openLatest_->setToolTip(facts.openLatestTooltip);
    connect(run_, &QPushButton::clicked, this, [this] { emit runRequested(script_); });
    connect(openLatest_, &QPushButton::clicked, this,
            [this] { emit openLatestRequested(script_); });
    row->addWidget(run_);
    row->addWidget(openLatest_);
}

void DiagnosticRow::update(const Model& model) {
    if (picker_) {
        picker_->setEnabled(!model.running);
        const auto index = std::find(allDurations.begin(), allDurations.end(), model.duration) -
                           allDurations.begin();
        const QSignalBlocker quiet(picker_);  // showing the state is not a choice
        picker_->setCurrentIndex(int(index));
    }
    run_->setEnabled(!model.running);
    openLatest_->setEnabled(model.reportExists);
}

}  // namespace nmt::ui
