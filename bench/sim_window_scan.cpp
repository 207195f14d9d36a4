// A detection pass over the simulated desktop as the application reads it (a desktop document),
// with 5,000 client windows against the same pass with 1,000: a scan that grows with the window
// count stays near 5.

#include "Figure.h"

#include "platform/sim/DesktopDocumentSource.h"
#include "platform/sim/SimulatedDesktop.h"
#include "session/DetectSessions.h"
#include "support/ManualDispatcher.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace nmt;

namespace {

// Sessions, an untitled session, excluded and small windows, in turn.
QByteArray document(int windows) {
    QJsonArray list;
    for (int i = 0; i < windows; ++i) {
        QJsonObject window{{"width", 1280}, {"height", 800}};
        switch (i % 4) {
            case 0:
            case 1:
                window["title"] = QStringLiteral("Session %1").arg(i);
                break;
            case 2:
                window["title"] = QString();
                window["subrole"] = "AXUnknown";
                break;
            default:
                window["title"] = "Connection Center";
                window["width"] = 100;
        }
        list.append(window);
    }
    const QJsonObject desktop{
        {"clients", QJsonArray{QJsonObject{{"pid", 501}, {"windows", list}}}}};
    return QJsonDocument(desktop).toJson(QJsonDocument::Compact);
}

// Seconds of one pass, the fastest of a few; the document is read before timing.
double pass(const QString& path, int windows, std::size_t& sessions) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(document(windows));
    file.close();
    sim::DesktopDocumentSource source(path, {});
    sim::SimulatedDesktop desktop(
        sim::SimulatedDesktop::SnapshotProvider([&source] { return source.snapshot(); }),
        sim::SimulatedDesktop::Records::none);
    testing::ManualDispatcher clock;
    const DetectionPorts ports{desktop, desktop, desktop, desktop, clock, platform::windowsApp()};
    detectSessions(ports, nullptr);
    return bench::bestOf(5, [&] {
        DebugCollector collector;
        const auto status = detectSessions(ports, &collector);
        const auto* list = status.sessionList();
        sessions = list ? list->size() : 0;
    });
}

}  // namespace

int main() {
    QTemporaryDir dir;
    const QString path = dir.filePath("desktop.json");
    std::size_t small = 0;
    std::size_t large = 0;
    const double smallTime = pass(path, 1000, small);
    const double largeTime = pass(path, 5000, large);
    if (small != 750 || large != 3750) {
        std::printf("simulated window scan  found %zu and %zu sessions, not 750 and 3750  FAIL\n",
                    small, large);
        return 1;
    }
    std::fprintf(stderr, "1,000 windows %.2f ms, 5,000 windows %.2f ms\n", smallTime * 1e3,
                 largeTime * 1e3);
    return bench::printFigure("simulated window scan, 5,000 vs 1,000 windows",
                              largeTime / smallTime, 6)
               ? 0
               : 1;
}
