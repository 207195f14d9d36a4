// Saves a picture of the main window for the README: the real window over the real adapters, with
// a home folder staged for the picture (a few reports on its Desktop, two sessions on the
// simulated desktop, and a stand-in Trace Route script whose output fills the Output panel, so
// that taking the picture sends nothing over the network).
//
//   QT_QPA_PLATFORM=offscreen nmt_screenshot docs/main-window.png

#include "debuglog/DebugLog.h"
#include "diagnostics/DiagnosticRunners.h"
#include "permissions/PermissionsService.h"
#include "platform/ThreadDispatcher.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcesses.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/sim/SimulatedDesktop.h"
#include "session/SessionMonitor.h"
#include "ui/Icons.h"
#include "ui/mainwindow/DiagnosticsSection.h"
#include "ui/mainwindow/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using namespace nmt;

const char* const traceScript = R"zsh(#!/bin/zsh
print "Norvane Trace Route"
print "Target: gateway.norvane.example (203.0.113.10)"
for i in 1 2 3 4 5 6; do
  print " $i  10.0.$i.1  ${i}.${i}1 ms  ${i}.${i}4 ms  ${i}.${i}7 ms"
done
print "Report written to ~/Desktop/NorvaneTraceRoute_2025-03-03_091507.html"
sleep 30
)zsh";

void stageHome(const QString& home) {
    QDir(home).mkpath(QStringLiteral("Desktop"));
    const QDateTime base(QDate(2025, 3, 3), QTime(9, 15, 7));
    const std::pair<const char*, int> reports[] = {
        {"NorvaneTraceRoute_2025-03-03_091507.html", 0},
        {"NorvaneNetMonitor_2025-03-03_080000.html", -4507},
        {"NorvaneMacClientReach_2025-03-02_174233.html", -55954},
        {"NorvaneMacClientReach_2025-02-28_110512.html", -339595},
    };
    for (const auto& [name, offset] : reports) {
        QFile file(home + QStringLiteral("/Desktop/") + QString::fromLatin1(name));
        file.open(QIODevice::WriteOnly);
        file.write("<html></html>\n");
        file.flush();  // a later write would move the time again
        file.setFileTime(base.addSecs(offset), QFileDevice::FileModificationTime);
    }
}

void stageScripts(const QString& folder) {
    QDir().mkpath(folder);
    for (ScriptCatalog script : allScripts) {
        QFile file(folder + QLatin1Char('/') + scriptFileName(script));
        file.open(QIODevice::WriteOnly);
        file.write(script == ScriptCatalog::traceRoute ? QByteArray(traceScript)
                                                       : QByteArray("#!/bin/zsh\n"));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
    }
}

sim::Desktop twoSessions() {
    sim::Desktop desktop;
    desktop.axTrusted = !qEnvironmentVariableIsSet("NMT_SCREENSHOT_UNTRUSTED");
    sim::Client client;
    client.pid = 501;
    for (const char* title : {"Office PC", "Lab Workstation"}) {
        sim::Window window;
        window.title = QString::fromLatin1(title);
        window.width = 1920;
        window.height = 1080;
        client.windows.push_back(window);
    }
    desktop.clients.push_back(client);
    return desktop;
}

// Lets the event loop run until `done` or the time is up.
template <typename Done>
void waitFor(Done done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <picture.png>\n", argv[0]);
        return 2;
    }
    QApplication::setWindowIcon(ui::logoIcon());
    QApplication::setApplicationVersion(QStringLiteral(NMT_VERSION));
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    stageHome(home.path());
    const QString scripts = home.path() + QStringLiteral("/scripts");
    stageScripts(scripts);

    platform::ThreadDispatcher dispatch;
    sim::SimulatedDesktop desktop(twoSessions());
    platform::LinuxWorkspace workspace;
    platform::LinuxProcesses processes;
    platform::LinuxFiles files;
    auto monitor = SessionMonitor::create(
        {{desktop, desktop, desktop, desktop, dispatch.clock(), platform::windowsApp()},
         workspace,
         dispatch},
        DebugLog::create(dispatch, DebugLog::defaultMaxLines, DebugLog::defaultPath()));
    auto permissions = PermissionsService::create({desktop, desktop, dispatch});
    const DiagnosticRunners runners({processes, files, dispatch}, scripts);
    const auto& trace = runners.traceRouteRunner();
    monitor->start();
    permissions->start();

    const ui::UiEnvironment env{
        monitor,  permissions, FocusPorts{desktop, desktop, dispatch, platform::windowsApp()},
        files,    workspace,   dispatch.clock(),
        dispatch, [] {},       {QCoreApplication::applicationVersion(), std::nullopt}};
    ui::MainWindow window(runners, env);
    window.resize(760, 700);
    window.show();
    waitFor([&] { return monitor->lastUpdated().has_value(); }, 5000);

    window.diagnostics()->row(ScriptCatalog::traceRoute)->runButton()->click();
    waitFor([&] { return trace->logBuffer().toString().count(QLatin1Char('\n')) >= 9; }, 5000);
    waitFor([] { return false; }, 300);

    const bool saved = window.grab().save(QString::fromLocal8Bit(argv[1]));
    trace->cancel();
    waitFor([&] { return !trace->state().isRunning(); }, 5000);
    return saved ? 0 : 1;
}
