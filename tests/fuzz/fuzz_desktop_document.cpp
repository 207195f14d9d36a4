// Any document either reads as a desktop or names a problem; a desktop that reads runs through a
// whole detection pass without failing.

#include "platform/sim/DesktopDocument.h"
#include "platform/sim/SimulatedDesktop.h"
#include "session/DetectSessions.h"
#include "support/ManualDispatcher.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto result = nmt::sim::parseDesktopDocument(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (auto* problem = std::get_if<nmt::sim::DocumentProblem>(&result)) {
        if (problem->reason.isEmpty()) {
            std::abort();
        }
        return 0;
    }
    static nmt::testing::ManualDispatcher clock;
    nmt::sim::SimulatedDesktop desktop(std::get<nmt::sim::Desktop>(result));
    const nmt::DetectionPorts ports{desktop, desktop, desktop,
                                    desktop, clock,   nmt::platform::windowsApp()};
    nmt::DebugCollector collector;
    const auto status = nmt::detectSessions(ports, &collector);
    if (collector.lines.size() < 2) {
        std::abort();
    }
    if (auto* list = status.sessionList(); list && list->empty()) {
        std::abort();
    }
    return 0;
}
