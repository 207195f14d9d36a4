#include "ui/mainwindow/MainWindow.h"

#include "diagnostics/Reports.h"
#include "ui/mainwindow/ActiveRunner.h"
#include "ui/mainwindow/BrandLook.h"
#include "ui/mainwindow/DiagnosticsSection.h"
#include "ui/mainwindow/HeaderSection.h"
#include "ui/mainwindow/OutputPanel.h"
#include "ui/mainwindow/PermissionsPanel.h"
#include "ui/mainwindow/RecentReportsSection.h"
#include "ui/mainwindow/ReportSorting.h"
#include "ui/mainwindow/SessionCard.h"
#include "ui/mainwindow/VersionLine.h"

#include <QVBoxLayout>

namespace nmt::ui {
namespace {

constexpr int contentMinimumWidth = 600;
constexpr int contentMinimumHeight = 400;

}  // namespace

MainWindow::MainWindow(DiagnosticRunners runners, const UiEnvironment& env, QWidget* parent)
    : QWidget(parent),
      env_(env),
      runners_(std::move(runners)),
      header_(new HeaderSection(env_, versionLine(env_.applicationVersion))),
      permissionsPanel_(new PermissionsPanel(*env_.permissions, env_.focus.accessibility)),
      diagnostics_(new DiagnosticsSection(env_.workspace)),
      output_(new OutputPanel),
      recentReports_(new RecentReportsSection) {
    setWindowTitle(QStringLiteral("Norvane Mac Toolkit"));

    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(windowPadding, windowPadding, windowPadding, windowPadding);
    content->setSpacing(sectionSpacing);
    content->addWidget(header_);
    content->addWidget(permissionsPanel_);
    content->addWidget(diagnostics_);
    content->addWidget(output_);
    content->addWidget(recentReports_, 1);

    // A window opened while a run is under way records no start for it.
    for (ScriptCatalog script : allScripts) {
        wasRunning_[indexOf(script)] = runner(script)->state().isRunning();
        connect(runner(script).get(), &ScriptRunner::stateChanged, this,
                [this, script] { runStateChanged(script); });
    }
    connect(env_.sessionMonitor.get(), &SessionMonitor::statusChanged, this,
            &MainWindow::scheduleRebuild);
    connect(env_.permissions.get(), &PermissionsService::axTrustedChanged, this,
            &MainWindow::scheduleRebuild);

    for (ScriptCatalog script : allScripts) {
        DiagnosticRow* row = diagnostics_->row(script);
        connect(row, &DiagnosticRow::runRequested, this, &MainWindow::run);
        connect(row, &DiagnosticRow::durationChosen, this, &MainWindow::chooseDuration);
        connect(row, &DiagnosticRow::openLatestRequested, this, &MainWindow::openLatest);
    }
    connect(output_, &OutputPanel::cancelRequested, this, &MainWindow::cancelActiveRun);
    connect(recentReports_, &RecentReportsSection::openRequested, this, &MainWindow::open);
    connect(recentReports_, &RecentReportsSection::trashRequested, this, &MainWindow::trash);
    connect(recentReports_, &RecentReportsSection::sortRequested, this, &MainWindow::sortBy);

    refreshTimer_.setInterval(refreshInterval);
    refreshTimer_.setTimerType(Qt::PreciseTimer);
    connect(&refreshTimer_, &QTimer::timeout, this, &MainWindow::refreshRecentReports);

    rebuild();
}

MainWindow::~MainWindow() = default;

const std::shared_ptr<ScriptRunner>& MainWindow::runner(ScriptCatalog script) const {
    return runners_.runner(script);
}

const std::shared_ptr<ScriptRunner>& MainWindow::activeRunner() const {
    // The candidates in catalogue order.
    std::array<RunnerActivity, allScripts.size()> candidates;
    for (ScriptCatalog script : allScripts) {
        const RunTimes& times = state_.runTimes[indexOf(script)];
        candidates[indexOf(script)] = {runner(script)->state().isRunning(), times.lastStarted,
                                       times.lastCompleted};
    }
    return runner(allScripts[activeRunnerIndex(candidates)]);
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownBefore_) {
        return;
    }
    shownBefore_ = true;
    refreshRecentReports();
    refreshTimer_.start();
    rebuild();
}

void MainWindow::scheduleRebuild() {
    if (rebuildPending_) {
        return;
    }
    rebuildPending_ = true;
    QMetaObject::invokeMethod(this, &MainWindow::rebuild, Qt::QueuedConnection);
}

void MainWindow::rebuild() {
    // What this pass writes is shown by this pass.
    rebuildPending_ = true;
    reactToRunStates();

    header_->sessionCard()->update(env_.sessionMonitor->status());
    permissionsPanel_->setVisible(!env_.permissions->axTrusted());
    if (!env_.permissions->axTrusted()) {
        permissionsPanel_->updateAdvice();
    }
    // At least 600 by 400, and never smaller than the sections need.
    setMinimumSize(
        layout()->totalMinimumSize().expandedTo(QSize(contentMinimumWidth, contentMinimumHeight)));

    for (ScriptCatalog script : allScripts) {
        diagnostics_->row(script)->update({
            .running = runner(script)->state().isRunning(),
            .reportExists = shownReportPresence_[indexOf(script)],
            .duration = state_.monitorDuration,
        });
    }

    const auto& active = activeRunner();
    output_->follow(active);
    output_->setCancelVisible(active->state().isRunning());

    recentReports_->update(state_.recentReports, state_.reportSortOrder);
    rebuildPending_ = false;
}

void MainWindow::runStateChanged(ScriptCatalog script) {
    if (runner(script)->state().isRunning()) {
        ranSinceLastLook_[indexOf(script)] = true;
    }
    scheduleRebuild();
}

void MainWindow::reactToRunStates() {
    bool ended = false;
    for (ScriptCatalog script : allScripts) {
        const std::size_t i = indexOf(script);
        const RunState& state = runner(script)->state();
        const bool running = state.isRunning();
        auto& times = state_.runTimes[i];
        const QDateTime now = env_.clock.wallNow();
        if (running != wasRunning_[i]) {
            (running ? times.lastStarted : times.lastCompleted) = now;
            ended = ended || !running;
        } else if (!running && ranSinceLastLook_[i] &&
                   std::holds_alternative<RunState::Completed>(state.value)) {
            // A whole run between two looks. A launch that failed at once (running, then
            // failed in the same call) is no run.
            times.lastStarted = now;
            times.lastCompleted = now;
            ended = true;
        }
        wasRunning_[i] = running;
        ranSinceLastLook_[i] = false;
    }
    // A report the script has just written shows at once.
    if (ended) {
        refreshRecentReports();
    }
}

void MainWindow::refreshRecentReports() {
    // What stands in the way of the permission can change while it stays missing.
    if (!env_.permissions->axTrusted()) {
        permissionsPanel_->updateAdvice();
    }
    // One listing for the table and the rows' "Open Latest Report": a Desktop can hold
    // thousands of files. Only the files port and values go to the queue; the window is found
    // again on the main thread, if it is still there. The main queue is held weakly: it must
    // never go on the listing's thread.
    std::weak_ptr<platform::Queue> main = env_.dispatch.mainQueue();
    std::weak_ptr<char> alive = alive_;
    reportsQueue_->async([&files = env_.files, order = state_.reportSortOrder, last = lastListed_,
                          main, alive, this] {
        DesktopReports fresh = refreshedDesktopReports(files, order);
        // Most ticks find the Desktop as the last listing did: the main thread is not woken.
        if (*last == fresh) {
            return;
        }
        *last = fresh;
        if (auto queue = main.lock()) {
            queue->async([alive, this, fresh = std::move(fresh)]() mutable {
                if (alive.lock()) {
                    publishReports(std::move(fresh));
                }
            });
        }
    });
}

void MainWindow::publishReports(DesktopReports fresh) {
    // The order may have changed while the Desktop was listed.
    sortReports(fresh.recent, state_.reportSortOrder);
    // Most ticks find the Desktop as the window shows it; rebuilding would change nothing on
    // screen and cost more than looking did.
    if (fresh.recent == state_.recentReports && fresh.presence == shownReportPresence_) {
        return;
    }
    state_.recentReports = std::move(fresh.recent);
    shownReportPresence_ = fresh.presence;
    scheduleRebuild();
}

void MainWindow::run(ScriptCatalog script) {
    const auto& target = runner(script);
    // A second press before the row was redrawn would be refused by the runner and leave its
    // state saying "failed" while the first child still runs.
    if (target->state().isRunning()) {
        return;
    }
    target->run(script, launchArguments(script, state_.monitorDuration));
}

void MainWindow::chooseDuration(MonitorDuration duration) {
    state_.monitorDuration = duration;
    scheduleRebuild();
}

void MainWindow::sortBy(ReportSortKey::Key key) {
    state_.reportSortOrder = afterHeaderClick(state_.reportSortOrder, key);
    sortReports(state_.recentReports, state_.reportSortOrder);
    scheduleRebuild();
}

void MainWindow::trash(const QUrl& url) {
    reportsQueue_->async([&files = env_.files, url] { trashReport(files, url); });
    refreshRecentReports();
}

void MainWindow::open(const QUrl& url) {
    std::weak_ptr<char> alive = alive_;
    openReport(env_.workspace, url, [this, alive, name = url.fileName()](const QString& failure) {
        if (alive.lock()) {
            recentReports_->showOpenProblem(
                failure.isEmpty() ? QString()
                                  : QStringLiteral("Could not open %1: %2.").arg(name, failure));
        }
    });
}

void MainWindow::openLatest(ScriptCatalog script) {
    // Finding the newest report lists the Desktop: on the listing's queue, as a refresh does.
    std::weak_ptr<platform::Queue> main = env_.dispatch.mainQueue();
    std::weak_ptr<char> alive = alive_;
    reportsQueue_->async([&files = env_.files, script, main, alive, this] {
        auto url = latestReport(files, script, reportsDirectory(files));
        if (!url) {
            return;
        }
        if (auto queue = main.lock()) {
            queue->async([alive, this, url = *url] {
                if (alive.lock()) {
                    open(url);
                }
            });
        }
    });
}

void MainWindow::cancelActiveRun() {
    activeRunner()->cancel();
}

}  // namespace nmt::ui
