#include "UiFixture.h"
#include "diagnostics/Reports.h"
#include "tests/support/Desktops.h"
#include "ui/mainwindow/DiagnosticsSection.h"
#include "ui/mainwindow/HeaderSection.h"
#include "ui/mainwindow/OutputPanel.h"
#include "ui/mainwindow/PermissionsPanel.h"
#include "ui/mainwindow/RecentReportsModel.h"
#include "ui/mainwindow/RecentReportsSection.h"
#include "ui/mainwindow/SessionCard.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

namespace nmt::testing {
namespace {

using ui::MainWindow;
using Key = ReportSortKey::Key;

const QDateTime march3(QDate(2025, 3, 3), QTime(9, 5, 7), Qt::LocalTime);

class MainWindowTest : public ::testing::Test {
protected:
    UiFixture fx;
    std::unique_ptr<MainWindow> window = fx.makeWindow();

    void open() {
        window->show();
        fx.settle();
    }
    ui::DiagnosticRow& row(ScriptCatalog script) { return *window->diagnostics()->row(script); }
    void pressRun(ScriptCatalog script) {
        row(script).runButton()->click();
        fx.settle();
    }
    const FakeProcesses::Launch& launch(ScriptCatalog script) {
        const auto* l = fx.processes.launchOf(script);
        EXPECT_NE(l, nullptr);
        return *l;
    }
    void finish(ScriptCatalog script, int status = 0) {
        launch(script).exit(status);
        fx.settle();
    }
    ui::OutputPanel& output() { return *window->output(); }
    QString shownOutput() { return output().logView()->toPlainText(); }
    bool cancelShown() { return !output().cancelButton()->isHidden(); }
    ui::RecentReportsSection& reports() { return *window->recentReports(); }
    QTableView& table() { return *reports().table(); }
    QString cell(int row, int column) {
        return table().model()->index(row, column).data().toString();
    }
    QStringList typeColumn() {
        QStringList types;
        for (int r = 0; r < table().model()->rowCount(); ++r) {
            types << cell(r, ui::RecentReportsModel::typeColumn);
        }
        return types;
    }
    void clickHeader(int column) {
        emit table().horizontalHeader()->sectionClicked(column);
        fx.settle();
    }
};

TEST_F(MainWindowTest, FreshWindow) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Norvane Mac Toolkit"));
    EXPECT_EQ(window->minimumWidth(), 600);
    EXPECT_GE(window->minimumHeight(), 400);
    EXPECT_GE(window->minimumHeight(), window->layout()->totalMinimumSize().height());
    fx.files.addReport("NorvaneTraceRoute_1.html", march3);

    // Nothing is listed until the window is shown.
    EXPECT_TRUE(reports().showsPlaceholder());
    open();

    EXPECT_EQ(window->activeRunner(), fx.runners.reachRunner());
    for (const auto& times : window->state().runTimes) {
        EXPECT_FALSE(times.lastStarted || times.lastCompleted);
    }
    EXPECT_FALSE(cancelShown());
    EXPECT_TRUE(shownOutput().isEmpty());
    EXPECT_EQ(output().logView()->placeholderText(), QStringLiteral("No output yet."));
    EXPECT_EQ(output().logView()->height(), ui::OutputPanel::logViewHeight);
    EXPECT_FALSE(reports().showsPlaceholder());
    EXPECT_EQ(table().model()->rowCount(), 1);
    EXPECT_EQ(window->state().monitorDuration, MonitorDuration::oneHour);
    EXPECT_EQ(row(ScriptCatalog::networkMonitor).durationPicker()->currentText(),
              QStringLiteral("1 hour"));
    EXPECT_EQ(row(ScriptCatalog::connectorReach).durationPicker(), nullptr);
    EXPECT_TRUE(window->refreshTimer().isActive());
    EXPECT_EQ(window->refreshTimer().interval(), 5000);
}

TEST_F(MainWindowTest, OutputFollowsTheLatestStartThenTheLatestEnd) {
    open();
    fx.dispatch.elapse(std::chrono::seconds(1));
    pressRun(ScriptCatalog::networkMonitor);
    EXPECT_EQ(window->activeRunner(), fx.runners.monitorRunner());
    launch(ScriptCatalog::networkMonitor).output("monitor line\n");
    fx.settle();
    EXPECT_EQ(shownOutput(), QStringLiteral("monitor line\n"));

    fx.dispatch.elapse(std::chrono::seconds(1));
    pressRun(ScriptCatalog::traceRoute);
    EXPECT_EQ(window->activeRunner(), fx.runners.traceRouteRunner());
    EXPECT_TRUE(shownOutput().isEmpty());
    launch(ScriptCatalog::traceRoute).output("hop 1\n");
    fx.settle();
    EXPECT_EQ(shownOutput(), QStringLiteral("hop 1\n"));

    // Cancel stops Trace Route, not the monitor, and stays until the script has exited.
    ASSERT_TRUE(cancelShown());
    output().cancelButton()->click();
    fx.settle();
    EXPECT_EQ(*launch(ScriptCatalog::traceRoute).terminateRequests, 1);
    EXPECT_EQ(*launch(ScriptCatalog::networkMonitor).terminateRequests, 0);
    EXPECT_TRUE(cancelShown());
    fx.dispatch.elapse(std::chrono::seconds(1));
    launch(ScriptCatalog::traceRoute).exit(143, "last words\n");
    fx.settle();

    // Back to the monitor, which still runs.
    EXPECT_EQ(window->activeRunner(), fx.runners.monitorRunner());
    EXPECT_EQ(shownOutput(), QStringLiteral("monitor line\n"));
    ASSERT_TRUE(cancelShown());
    output().cancelButton()->click();
    EXPECT_EQ(*launch(ScriptCatalog::networkMonitor).terminateRequests, 1);
    fx.dispatch.elapse(std::chrono::seconds(1));
    finish(ScriptCatalog::networkMonitor);

    // Both ended: the one that ended last, with its text kept and no Cancel.
    EXPECT_EQ(window->activeRunner(), fx.runners.monitorRunner());
    EXPECT_FALSE(cancelShown());
    EXPECT_EQ(shownOutput(), QStringLiteral("monitor line\n"));
    const auto& times = window->state().runTimes;
    const QDateTime opened = fx.dispatch.wallNow().addSecs(-4);
    EXPECT_EQ(times[1].lastStarted, opened.addSecs(1));
    EXPECT_EQ(times[2].lastStarted, opened.addSecs(2));
    EXPECT_EQ(times[2].lastCompleted, opened.addSecs(3));
    EXPECT_EQ(times[1].lastCompleted, opened.addSecs(4));
    EXPECT_FALSE(times[0].lastStarted || times[0].lastCompleted);
}

TEST_F(MainWindowTest, TheLastLinesOfACancelledRunStillShow) {
    open();
    pressRun(ScriptCatalog::connectorReach);
    output().cancelButton()->click();
    launch(ScriptCatalog::connectorReach).exit(15, "cleaning up\n");
    fx.settle();
    EXPECT_EQ(shownOutput(), QStringLiteral("cleaning up\n"));
    EXPECT_FALSE(cancelShown());
}

TEST_F(MainWindowTest, RowControlsWhileRunning) {
    fx.files.addReport("NorvaneNetMonitor_old.html", march3);
    open();
    auto& monitorRow = row(ScriptCatalog::networkMonitor);
    monitorRow.durationPicker()->setCurrentIndex(0);  // "15 min"
    fx.settle();
    EXPECT_EQ(window->state().monitorDuration, MonitorDuration::fifteenMin);

    pressRun(ScriptCatalog::networkMonitor);
    pressRun(ScriptCatalog::connectorReach);
    pressRun(ScriptCatalog::traceRoute);
    for (ScriptCatalog script : allScripts) {
        EXPECT_FALSE(row(script).runButton()->isEnabled()) << title(script).toStdString();
    }
    EXPECT_FALSE(monitorRow.durationPicker()->isEnabled());
    EXPECT_TRUE(monitorRow.openLatestButton()->isEnabled());
    EXPECT_FALSE(row(ScriptCatalog::traceRoute).openLatestButton()->isEnabled());

    finish(ScriptCatalog::networkMonitor, 1);
    EXPECT_TRUE(monitorRow.runButton()->isEnabled());
    EXPECT_TRUE(monitorRow.durationPicker()->isEnabled());
    EXPECT_EQ(monitorRow.durationPicker()->currentText(), QStringLiteral("15 min"));
    EXPECT_FALSE(row(ScriptCatalog::traceRoute).runButton()->isEnabled());
}

TEST_F(MainWindowTest, RunArgumentsFollowThePicker) {
    open();
    struct Case {
        int pickerIndex;
        ScriptCatalog script;
        QStringList arguments;
    };
    const Case cases[] = {
        {2, ScriptCatalog::networkMonitor, {}},
        {0, ScriptCatalog::networkMonitor, {"--duration", "15"}},
        {7, ScriptCatalog::networkMonitor, {"--indefinite"}},
        {6, ScriptCatalog::networkMonitor, {"--duration", "720"}},
        {6, ScriptCatalog::traceRoute, {}},
        {6, ScriptCatalog::connectorReach, {}},
    };
    for (const auto& c : cases) {
        row(ScriptCatalog::networkMonitor).durationPicker()->setCurrentIndex(c.pickerIndex);
        fx.settle();
        pressRun(c.script);
        const auto& l = launch(c.script);
        EXPECT_EQ(l.command.arguments,
                  QStringList({"-f", scriptFolder + "/" + scriptFileName(c.script)}) + c.arguments)
            << c.pickerIndex;
        finish(c.script);
    }
}

TEST_F(MainWindowTest, ASecondPressBeforeTheRedrawStartsNothing) {
    open();
    auto* run = row(ScriptCatalog::traceRoute).runButton();
    run->click();
    run->click();  // before the window has seen the state change
    fx.settle();
    EXPECT_EQ(fx.processes.launches.size(), 1u);
    EXPECT_TRUE(fx.runners.traceRouteRunner()->state().isRunning());
    EXPECT_TRUE(cancelShown());
}

TEST_F(MainWindowTest, AFailedStartRecordsNothing) {
    open();
    pressRun(ScriptCatalog::traceRoute);
    launch(ScriptCatalog::traceRoute).output("kept\n");
    finish(ScriptCatalog::traceRoute);
    const auto before = window->state().runTimes;
    fx.files.addReport("NorvaneMacClientReach_new.html", march3);

    // Missing script: idle straight to failed.
    fx.files.executables.clear();
    pressRun(ScriptCatalog::connectorReach);
    // A launch error: running and failed in the same pass.
    fx.files.executables.insert(scriptFolder + "/" + scriptFileName(ScriptCatalog::networkMonitor));
    fx.processes.failLaunches = QStringLiteral("no zsh");
    pressRun(ScriptCatalog::networkMonitor);

    EXPECT_TRUE(std::holds_alternative<RunState::Failed>(fx.runners.reachRunner()->state().value));
    EXPECT_TRUE(
        std::holds_alternative<RunState::Failed>(fx.runners.monitorRunner()->state().value));
    EXPECT_EQ(window->activeRunner(), fx.runners.traceRouteRunner());
    EXPECT_EQ(shownOutput(), QStringLiteral("kept\n"));
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(window->state().runTimes[i].lastStarted, before[i].lastStarted);
        EXPECT_EQ(window->state().runTimes[i].lastCompleted, before[i].lastCompleted);
    }
    // No refresh happened: the new report is not listed yet.
    EXPECT_TRUE(reports().showsPlaceholder());
    EXPECT_TRUE(row(ScriptCatalog::connectorReach).runButton()->isEnabled());
}

TEST_F(MainWindowTest, ARunThatEndsBeforeTheWindowLooksStillCounts) {
    open();
    fx.files.addReport("NorvaneMacClientReach_quick.html", march3);
    row(ScriptCatalog::connectorReach).runButton()->click();
    launch(ScriptCatalog::connectorReach).output("quick\n");
    launch(ScriptCatalog::connectorReach).exit(0);
    fx.dispatch.runUntilIdle();  // the runner has completed before the window's next pass
    fx.settle();
    const auto& times = window->state().runTimes[0];
    EXPECT_TRUE(times.lastStarted && times.lastCompleted);
    EXPECT_EQ(window->activeRunner(), fx.runners.reachRunner());
    EXPECT_EQ(shownOutput(), QStringLiteral("quick\n"));
    EXPECT_EQ(table().model()->rowCount(), 1);
}

TEST_F(MainWindowTest, OutputIsShownLiterallyAndScrolledToTheEnd) {
    open();
    pressRun(ScriptCatalog::traceRoute);
    QString expected;
    for (int i = 0; i < 300; ++i) {
        const QString line = QStringLiteral("**bold** [link](x) <b>%1</b>\n").arg(i);
        launch(ScriptCatalog::traceRoute).output(line);
        expected += line;
        if (i % 50 == 0) {
            fx.settle();
            QScrollBar* bar = output().logView()->verticalScrollBar();
            EXPECT_EQ(bar->value(), bar->maximum()) << i;
        }
    }
    fx.settle();
    EXPECT_EQ(shownOutput(), expected);
    QScrollBar* bar = output().logView()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // The user scrolls up; the next text brings the view back to the end.
    bar->setValue(0);
    launch(ScriptCatalog::traceRoute).output("more\n");
    fx.settle();
    EXPECT_EQ(bar->value(), bar->maximum());

    // A new run clears the view until its first output.
    finish(ScriptCatalog::traceRoute);
    pressRun(ScriptCatalog::traceRoute);
    EXPECT_TRUE(shownOutput().isEmpty());
}

TEST_F(MainWindowTest, OpenLatestReportFollowsTheDesktop) {
    open();
    auto& trace = row(ScriptCatalog::traceRoute);
    EXPECT_FALSE(trace.openLatestButton()->isEnabled());

    pressRun(ScriptCatalog::traceRoute);
    fx.files.addReport("NorvaneTraceRoute_new.html", march3);
    finish(ScriptCatalog::traceRoute);
    // The run's end refreshed and rebuilt the window.
    EXPECT_TRUE(trace.openLatestButton()->isEnabled());
    EXPECT_FALSE(row(ScriptCatalog::connectorReach).openLatestButton()->isEnabled());
    ASSERT_EQ(table().model()->rowCount(), 1);

    fx.workspace.opened.clear();
    trace.openLatestButton()->click();
    fx.settle();  // the newest is looked up away from the main thread
    const std::vector<QUrl> opened{
        QUrl::fromLocalFile(fx.files.desktopPath("NorvaneTraceRoute_new.html"))};
    EXPECT_EQ(fx.workspace.opened, opened);
}

// The Desktop may hold many thousands of files: it is listed on a queue of the window's own,
// whatever asks for it (showing, a tick, a run's end, a Trash, Open Latest), and the result is
// published on the main thread.
TEST_F(MainWindowTest, TheDesktopIsListedOnItsOwnQueue) {
    QStringList listedOn;
    fx.files.onListing = [&] { listedOn << fx.dispatch.currentQueueLabel(); };
    fx.files.addReport("NorvaneTraceRoute_a.html", march3);
    open();
    window->refreshTimer().setInterval(1);
    QThread::msleep(5);
    fx.settle();
    window->refreshTimer().setInterval(5000);
    pressRun(ScriptCatalog::traceRoute);
    finish(ScriptCatalog::traceRoute);
    row(ScriptCatalog::traceRoute).openLatestButton()->click();
    fx.settle();
    reports().actions(0)->findChildren<QToolButton*>()[1]->click();  // Trash
    fx.settle();

    EXPECT_GE(listedOn.size(), 5);
    EXPECT_EQ(listedOn.filter("com.norvane.mactoolkit.reports").size(), listedOn.size())
        << listedOn.join(", ").toStdString();
    EXPECT_TRUE(reports().showsPlaceholder());  // the Trash's refresh was published
    const auto& queues = fx.dispatch.createdQueues();
    EXPECT_TRUE(std::any_of(queues.begin(), queues.end(), [](const auto& q) {
        return q.label == "com.norvane.mactoolkit.reports" &&
               q.qos == platform::QualityOfService::utility;
    }));
}

// Refreshes that find the Desktop as it was wake no main thread; a move to the Trash happens on the
// listing's queue, before the listing that follows it, which shows the report gone.
TEST_F(MainWindowTest, UnchangedListingsStayOffTheMainThreadAndTheTrashGoesBeforeTheNextOne) {
    fx.files.addReport("NorvaneTraceRoute_a.html", march3);
    open();
    fx.settle();
    ASSERT_FALSE(reports().showsPlaceholder());
    int listings = 0;
    fx.files.onListing = [&] { ++listings; };
    const auto mainWork = fx.dispatch.ranOn(testing::ManualDispatcher::mainLabel());
    window->refreshTimer().setInterval(1);
    for (int i = 0; i < 200 && listings < 3; ++i) {
        QThread::msleep(2);
        fx.settle();
    }
    window->refreshTimer().setInterval(5000);
    EXPECT_GE(listings, 3);
    EXPECT_EQ(fx.dispatch.ranOn(testing::ManualDispatcher::mainLabel()), mainWork);

    QString trashedOn;
    fx.files.onTrash = [&] { trashedOn = fx.dispatch.currentQueueLabel(); };
    reports().actions(0)->findChildren<QToolButton*>()[1]->click();  // Trash
    fx.settle();
    EXPECT_EQ(trashedOn, QStringLiteral("com.norvane.mactoolkit.reports"));
    EXPECT_TRUE(reports().showsPlaceholder());
}

TEST_F(MainWindowTest, ReportsTableAndPlaceholder) {
    open();
    EXPECT_TRUE(reports().showsPlaceholder());
    EXPECT_EQ(reports().placeholder()->text(), QStringLiteral("No reports yet."));

    fx.files.addReport("NorvaneTraceRoute_a.html", march3);
    fx.files.addReport("NorvaneNetMonitor_b.html", march3.addSecs(60));
    fx.files.addReport("notes.html", march3);
    fx.files.addReport("NorvaneMacClientReach_c.HTML", march3);
    window->refreshTimer().setInterval(1);
    for (int i = 0; i < 50 && reports().showsPlaceholder(); ++i) {
        QThread::msleep(2);
        fx.settle();
    }
    window->refreshTimer().setInterval(5000);
    ASSERT_FALSE(reports().showsPlaceholder());
    ASSERT_EQ(table().model()->rowCount(), 2);
    EXPECT_EQ(cell(0, 0), QStringLiteral("2025-03-03 09:06:07"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("Network Monitor"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("2025-03-03 09:05:07"));
    EXPECT_EQ(table().model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Actions"));

    // Every row has "Open" and the Trash button.
    QWidget* actions = reports().actions(1);
    ASSERT_NE(actions, nullptr);
    const auto buttons = actions->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Open"));
    EXPECT_EQ(buttons[1]->toolTip(), QStringLiteral("Move this report to the Trash."));

    fx.workspace.opened.clear();
    buttons[0]->click();
    const std::vector<QUrl> opened{
        QUrl::fromLocalFile(fx.files.desktopPath("NorvaneTraceRoute_a.html"))};
    EXPECT_EQ(fx.workspace.opened, opened);

    // Trash removes the row at once; the last one brings the placeholder back.
    buttons[1]->click();
    fx.settle();
    EXPECT_EQ(fx.files.trashed,
              std::vector<QString>{fx.files.desktopPath("NorvaneTraceRoute_a.html")});
    ASSERT_EQ(table().model()->rowCount(), 1);
    EXPECT_EQ(cell(0, 1), QStringLiteral("Network Monitor"));

    // A Trash that fails leaves the row.
    fx.files.trashWorks = false;
    reports().actions(0)->findChildren<QToolButton*>()[1]->click();
    fx.settle();
    EXPECT_EQ(table().model()->rowCount(), 1);

    fx.files.trashWorks = true;
    reports().actions(0)->findChildren<QToolButton*>()[1]->click();
    fx.settle();
    EXPECT_TRUE(reports().showsPlaceholder());
}

TEST_F(MainWindowTest, SortingByTypeThenByTimestamp) {
    const char* names[] = {"NorvaneTraceRoute_1.html",     "NorvaneMacClientReach_2.html",
                           "NorvaneNetMonitor_3.html",     "NorvaneTraceRoute_4.html",
                           "NorvaneMacClientReach_5.html", "NorvaneNetMonitor_6.html"};
    for (int i = 0; i < 6; ++i) {
        fx.files.addReport(names[i], march3.addSecs(i * 60));
    }
    open();
    EXPECT_EQ(typeColumn(),
              (QStringList{"Network Monitor", "Connector Reachability", "Trace Route",
                           "Network Monitor", "Connector Reachability", "Trace Route"}));

    clickHeader(ui::RecentReportsModel::typeColumn);
    EXPECT_EQ(typeColumn(),
              (QStringList{"Connector Reachability", "Connector Reachability", "Network Monitor",
                           "Network Monitor", "Trace Route", "Trace Route"}));
    // Ties keep newest first.
    EXPECT_EQ(cell(0, 0), QStringLiteral("2025-03-03 09:09:07"));
    EXPECT_EQ(table().horizontalHeader()->sortIndicatorSection(),
              ui::RecentReportsModel::typeColumn);
    EXPECT_EQ(table().horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    // The order survives a refresh.
    pressRun(ScriptCatalog::traceRoute);
    finish(ScriptCatalog::traceRoute);
    EXPECT_EQ(typeColumn().front(), QStringLiteral("Connector Reachability"));

    clickHeader(ui::RecentReportsModel::typeColumn);
    EXPECT_EQ(typeColumn().front(), QStringLiteral("Trace Route"));

    clickHeader(ui::RecentReportsModel::timestampColumn);
    EXPECT_EQ(cell(0, 0), QStringLiteral("2025-03-03 09:10:07"));
    EXPECT_EQ(cell(5, 0), QStringLiteral("2025-03-03 09:05:07"));
    clickHeader(ui::RecentReportsModel::timestampColumn);
    EXPECT_EQ(cell(0, 0), QStringLiteral("2025-03-03 09:05:07"));
    EXPECT_EQ(table().horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    // "Actions" does not sort.
    const ReportSortOrder order = window->state().reportSortOrder;
    clickHeader(ui::RecentReportsModel::actionsColumn);
    EXPECT_EQ(window->state().reportSortOrder, order);
    EXPECT_EQ(table().horizontalHeader()->sortIndicatorSection(),
              ui::RecentReportsModel::timestampColumn);
}

TEST_F(MainWindowTest, OnlyTheTwentyNewestAreRowsWhateverTheOrder) {
    for (int i = 0; i < 25; ++i) {
        const QString prefix = reportPrefix(allScripts[std::size_t(i % 3)]);
        fx.files.addReport(prefix + QString::number(i) + ".html", march3.addSecs(i));
    }
    open();
    clickHeader(ui::RecentReportsModel::typeColumn);
    ASSERT_EQ(table().model()->rowCount(), 20);
    for (const auto& entry : window->state().recentReports) {
        EXPECT_GE(entry.modificationDate, march3.addSecs(5)) << entry.id().toStdString();
    }
}

// A tick re-reads the Desktop for the rows too: a report behind the twenty newest that goes away
// leaves the table as it was but disables its row's "Open Latest Report".
TEST_F(MainWindowTest, TickNoticesAReportBehindTheTwentyNewest) {
    for (int i = 0; i < 20; ++i) {
        fx.files.addReport(QStringLiteral("NorvaneTraceRoute_%1.html").arg(i),
                           march3.addSecs(i + 60));
    }
    fx.files.addReport("NorvaneMacClientReach_old.html", march3);
    open();
    auto* openLatest = row(ScriptCatalog::connectorReach).openLatestButton();
    ASSERT_TRUE(openLatest->isEnabled());
    const auto shown = window->state().recentReports;

    fx.files.files.erase(fx.files.desktopPath("NorvaneMacClientReach_old.html"));
    window->refreshTimer().setInterval(1);
    for (int i = 0; i < 50 && openLatest->isEnabled(); ++i) {
        QThread::msleep(2);
        fx.settle();
    }
    window->refreshTimer().setInterval(5000);
    EXPECT_FALSE(openLatest->isEnabled());
    EXPECT_EQ(window->state().recentReports, shown);
    EXPECT_TRUE(row(ScriptCatalog::traceRoute).openLatestButton()->isEnabled());
}

TEST_F(MainWindowTest, TimestampsAreLocalTime) {
    EXPECT_EQ(ui::reportTimestamp(march3), QStringLiteral("2025-03-03 09:05:07"));
    EXPECT_EQ(ui::reportTimestamp(march3.toUTC()), QStringLiteral("2025-03-03 09:05:07"));
}

}  // namespace
}  // namespace nmt::testing
