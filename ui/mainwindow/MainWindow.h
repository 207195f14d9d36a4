#pragma once

// The application's one regular window: the header, the permissions panel while Accessibility is
// missing, the diagnostics, the output of the followed runner and the recent reports.
//
// The window owns only its view state, which lives as long as the window. Its content follows
// that state and the published properties of the shared objects; changes are gathered and shown
// once per pass of the event loop.

#include "diagnostics/DiagnosticRunners.h"
#include "diagnostics/ReportEntry.h"
#include "diagnostics/Reports.h"
#include "diagnostics/ScriptRunner.h"
#include "ui/UiEnvironment.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace nmt::ui {

class DiagnosticsSection;
class HeaderSection;
class OutputPanel;
class PermissionsPanel;
class RecentReportsSection;

class MainWindow : public QWidget {
    Q_OBJECT

public:
    // Each diagnostic's row, times and output go with that diagnostic's runner.
    MainWindow(DiagnosticRunners runners, const UiEnvironment& env, QWidget* parent = nullptr);
    ~MainWindow() override;

    struct RunTimes {
        std::optional<QDateTime> lastStarted;
        std::optional<QDateTime> lastCompleted;
    };
    struct State {
        std::vector<ReportEntry> recentReports;
        ReportSortOrder reportSortOrder = defaultReportSortOrder();
        MonitorDuration monitorDuration = defaultMonitorDuration;
        // By diagnostic (indexOf).
        std::array<RunTimes, allScripts.size()> runTimes;
    };
    const State& state() const { return state_; }

    // The runner the Output panel follows.
    const std::shared_ptr<ScriptRunner>& activeRunner() const;
    const std::shared_ptr<ScriptRunner>& runner(ScriptCatalog script) const;

    // Shows every change made so far now instead of on the next pass of the event loop.
    void rebuild();

    HeaderSection* header() const { return header_; }
    PermissionsPanel* permissionsPanel() const { return permissionsPanel_; }
    DiagnosticsSection* diagnostics() const { return diagnostics_; }
    OutputPanel* output() const { return output_; }
    RecentReportsSection* recentReports() const { return recentReports_; }
    QTimer& refreshTimer() { return refreshTimer_; }

    static constexpr auto refreshInterval = std::chrono::seconds(5);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRebuild();
    void runStateChanged(ScriptCatalog script);
    void reactToRunStates();
    // Lists the Desktop on the window's own queue; the result is published on the main thread.
    void refreshRecentReports();
    void publishReports(DesktopReports fresh);
    void run(ScriptCatalog script);
    void chooseDuration(MonitorDuration duration);
    void sortBy(ReportSortKey::Key key);
    void trash(const QUrl& url);
    // Opens a report and shows what went wrong, if anything; the newest of a diagnostic is
    // looked up on the listing's queue first.
    void open(const QUrl& url);
    void openLatest(ScriptCatalog script);
    void cancelActiveRun();

    const UiEnvironment env_;
    const DiagnosticRunners runners_;
    State state_;
    // Whether each runner was running when the window last looked, and whether it has been seen
    // running since: a run can start and end between two looks.
    std::array<bool, allScripts.size()> wasRunning_{};
    std::array<bool, allScripts.size()> ranSinceLastLook_{};
    // Which diagnostics had a report at the last look at the Desktop, for "Open Latest Report".
    ReportPresence shownReportPresence_{};
    QTimer refreshTimer_;
    // A Desktop of many thousands of files takes long to list: that happens here, away from the
    // main thread, and so does moving a report to the Trash, so that every listing sees the
    // Desktop as the moves before it left it. Listings reach the main thread in the order they
    // ran, each only when it differs from the one before: the window then always shows the last.
    const std::shared_ptr<platform::Queue> reportsQueue_ = env_.dispatch.makeSerialQueue(
        QStringLiteral("com.norvane.mactoolkit.reports"), platform::QualityOfService::utility);
    // Touched only on that queue.
    const std::shared_ptr<std::optional<DesktopReports>> lastListed_ =
        std::make_shared<std::optional<DesktopReports>>();
    // Work that comes back to the main thread finds the window through this, or not at all.
    const std::shared_ptr<char> alive_ = std::make_shared<char>();
    bool rebuildPending_ = false;
    bool shownBefore_ = false;

    HeaderSection* header_;
    PermissionsPanel* permissionsPanel_;
    DiagnosticsSection* diagnostics_;
    OutputPanel* output_;
    RecentReportsSection* recentReports_;
};

}  // namespace nmt::ui
