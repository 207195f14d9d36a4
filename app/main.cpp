// Start-up until the main window exists: one detection pass every 5 seconds over the simulated
// desktop, printed to the terminal. Ctrl-C quits.

#include "debuglog/DebugCollector.h"
#include "platform/ThreadDispatcher.h"
#include "platform/sim/SimulatedDesktop.h"
#include "session/DetectSessions.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {
std::atomic<bool> interrupted{false};
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::signal(SIGINT, [](int) { interrupted = true; });

    nmt::platform::ThreadDispatcher dispatch;
    nmt::sim::SimulatedDesktop desktop;
    const nmt::DetectionPorts ports{desktop, desktop, desktop, desktop, dispatch};

    auto pass = [&] {
        nmt::DebugCollector collector;
        nmt::detectSessions(ports, &collector);
        for (const auto& line : collector.lines) {
            std::printf("%s\n", qPrintable(line));
        }
        std::fflush(stdout);
    };
    QTimer detection;
    QObject::connect(&detection, &QTimer::timeout, pass);
    detection.start(5000);
    QTimer::singleShot(0, pass);

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [] {
        if (interrupted) {
            QCoreApplication::quit();
        }
    });
    watch.start(100);
    return app.exec();
}
