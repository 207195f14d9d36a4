// The System Events output: split into trimmed names, then filtered by the exclusion rule.

#include "platform/sim/SimulatedDesktop.h"
#include "session/SystemEventsQuery.h"
#include "session/TitleExclusion.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString output = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList raw = nmt::splitSystemEventsOutput(output);
    for (const auto& name : raw) {
        if (name.isEmpty() || name != name.trimmed() || name.contains(QLatin1Char('\n'))) {
            std::abort();
        }
    }

    nmt::sim::Desktop desktop;
    desktop.clients.push_back({501, nmt::platform::remoteClientBundleIdentifier, {}, {}});
    desktop.systemEvents = nmt::sim::system_events::Output{output};
    nmt::sim::SimulatedDesktop simulated(desktop);
    nmt::DebugCollector collector;
    const auto result =
        nmt::querySystemEventsWindowNames(simulated, nmt::platform::windowsApp(), &collector);
    qsizetype kept = 0;
    for (const auto& name : raw) {
        kept += nmt::isExcludedTitle(name, nmt::platform::windowsApp()) ? 0 : 1;
    }
    if (result.permissionDenied || result.names.size() != kept || collector.lines.size() != 1) {
        std::abort();
    }
    return 0;
}
