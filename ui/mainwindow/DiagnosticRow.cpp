#include "ui/mainwindow/DiagnosticRow.h"

#include "ui/mainwindow/HelpLinks.h"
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

const DiagnosticTexts& diagnosticTexts(ScriptCatalog script) {
    static const DiagnosticTexts reach{
        help::reachabilityScripts,
        QStringLiteral(
            "The Connector Reachability script runs a one-shot health check of Norvane endpoints "
            "(TLS handshake plus certificate inspection), the system proxy configuration, the "
            "running Norvane Mac Connector, and the assigned RDP relay if a session is active. "
            "Produces an HTML report on the Desktop."),
        QStringLiteral("Run a one-shot reachability check against Norvane endpoints and active "
                       "relays. Produces an HTML report on the Desktop."),
        QStringLiteral("Open the most recent Connector Reachability HTML report."),
    };
    static const DiagnosticTexts monitor{
        help::networkMonitor,
        QStringLiteral(
            "The Network Monitor passively probes five targets (public DNS, your local gateway, "
            "the Norvane front end, the active relay if a session is open) every two seconds for "
            "the duration you pick (default 1 hour, up to 12 hours, or until you stop it). "
            "Clusters any outages it sees and produces a correlation verdict explaining which "
            "side of the path failed."),
        QStringLiteral("Run a network monitor probing Norvane and your network for the duration "
                       "selected to the left. Produces an HTML report with outage clusters and "
                       "per-target stats."),
        QStringLiteral("Open the most recent Network Monitor HTML report."),
    };
    static const DiagnosticTexts trace{
        std::nullopt,
        QStringLiteral(
            "Runs a network trace to the Norvane front end, the latest known relay IP, and your "
            "default gateway. Shows the hop-by-hop path your packets take through the internet "
            "and highlights where latency or routing problems originate. Useful when "
            "reachability or monitor diagnostics flag a problem but don't tell you where in the "
            "path it lives."),
        QStringLiteral("Run a hop-by-hop network trace to the Norvane front end, the latest known "
                       "relay, and the default gateway. Produces an HTML report on the Desktop."),
        QStringLiteral("Open the most recent Trace Route HTML report."),
    };
    switch (script) {
        case ScriptCatalog::connectorReach:
            return reach;
        case ScriptCatalog::networkMonitor:
            return monitor;
        case ScriptCatalog::traceRoute:
            return trace;
    }
    return reach;
}

DiagnosticRow::DiagnosticRow(ScriptCatalog script, platform::WorkspacePort& workspace,
                             QWidget* parent)
    : QWidget(parent),
      script_(script),
      run_(new QPushButton(QStringLiteral("Run"))),
      openLatest_(new QPushButton(QStringLiteral("Open Latest Report"))) {
    const DiagnosticTexts& texts = diagnosticTexts(script);

    auto* titleBlock = new QWidget;
    titleBlock->setMinimumWidth(titleBlockMinimumWidth);
    auto* titleRow = new QHBoxLayout(titleBlock);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(4);
    titleRow->addWidget(new QLabel(title(script)));
    titleRow->addWidget(makeInfoButton(texts.link, texts.infoTooltip, workspace));
    titleRow->addStretch();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(titleBlock);
    row->addStretch();

    if (script == ScriptCatalog::networkMonitor) {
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

    run_->setToolTip(texts.runTooltip);
    openLatest_->setToolTip(texts.openLatestTooltip);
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
