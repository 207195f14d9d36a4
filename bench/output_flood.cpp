// A script that prints as fast as it can for ten seconds, through a real child process, runner and
// Output panel: the longest the event loop went without turning meanwhile, measured by a timer
// that should tick every 5 ms. The panel must keep up with painting and input (bar <= 50 ms);
// how long it took to show the rest once the script ended is printed beside it.

#include "Figure.h"

#include "diagnostics/ScriptRunner.h"
#include "platform/ThreadDispatcher.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcesses.h"
#include "ui/mainwindow/OutputPanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace nmt;

namespace {

constexpr int floodSeconds = 10;
constexpr int tickMs = 5;

const char* floodScript =
    "zmodload zsh/datetime\n"
    "end=$(( EPOCHREALTIME + %1 ))\nn=0\n"
    "while (( EPOCHREALTIME < end )); do\n"
    "  print \"probe $n  203.0.113.7 ok  rtt 12.3 ms  loss 0 %\"; (( n++ ))\ndone\n";

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir scripts;
    QFile script(scripts.filePath(scriptFileName(ScriptCatalog::networkMonitor)));
    if (!script.open(QIODevice::WriteOnly) ||
        script.write(QString::fromLatin1(floodScript).arg(floodSeconds).toUtf8()) < 0) {
        std::printf("output flood  cannot write the script  FAIL\n");
        return 1;
    }
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    platform::ThreadDispatcher dispatch;
    platform::LinuxProcesses processes;
    platform::LinuxFiles files;
    auto runner = ScriptRunner::create({processes, files, dispatch}, scripts.path());

    ui::OutputPanel panel;
    panel.resize(700, 160);
    panel.show();
    panel.follow(runner);
    QCoreApplication::processEvents();

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(tickMs);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });

    QEventLoop untilDone;
    QObject::connect(runner.get(), &ScriptRunner::stateChanged, &untilDone, [&] {
        if (!runner->state().isRunning()) {
            untilDone.quit();
        }
    });
    QTimer::singleShot(6 * floodSeconds * 1000, &untilDone, &QEventLoop::quit);  // a hang
    runner->run(ScriptCatalog::networkMonitor, {});
    sinceTick.start();
    ticker.start();
    untilDone.exec();
    ticker.stop();
    if (runner->state().isRunning()) {
        std::printf("output flood  the script did not end  FAIL\n");
        return 1;
    }

    QElapsedTimer catchUp;
    catchUp.start();
    while (!panel.upToDate() && catchUp.elapsed() < 600'000) {
        QCoreApplication::processEvents();
    }
    const qint64 caughtUpMs = catchUp.elapsed();
    if (panel.logView()->toPlainText() != runner->logBuffer().toString()) {
        std::printf("output flood  shows other text than the buffer  FAIL\n");
        return 1;
    }
    std::fprintf(stderr, "%lld characters in %d s, longest gap %lld ms, caught up %lld ms later\n",
                 static_cast<long long>(runner->logBuffer().size()), floodSeconds,
                 static_cast<long long>(longestGap), static_cast<long long>(caughtUpMs));
    const bool pass =
        bench::printFigure("output flood longest event-loop gap (ms)", double(longestGap), 50);
    std::printf("output flood rest shown after the end (ms)  ratio %lld  (no bar)  INFO\n",
                static_cast<long long>(caughtUpMs));
    return pass ? 0 : 1;
}
