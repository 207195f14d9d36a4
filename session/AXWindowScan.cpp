#include "session/AXWindowScan.h"

#include "session/TextEquality.h"
#include "session/TitleExclusion.h"

#include <cmath>
#include <limits>

namespace nmt {
namespace {

using namespace platform;

const QString axWindows = QStringLiteral("AXWindows");
const QString axTitle = QStringLiteral("AXTitle");
const QString axSubrole = QStringLiteral("AXSubrole");
const QString axSize = QStringLiteral("AXSize");
const QString axMinimized = QStringLiteral("AXMinimized");
const QString axUnknownSubrole = QStringLiteral("AXUnknown");

// Truncates toward zero; values outside the integer range (or NaN) must not be undefined.
qint64 wholePoints(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double limit = 9.2e18;
    if (value >= limit) {
        return std::numeric_limits<qint64>::max();
    }
    if (value <= -limit) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(std::trunc(value));
}

QString textOf(const std::optional<AXValue>& value) {
    if (value) {
        if (auto* text = std::get_if<QString>(&*value)) {
            return *text;
        }
    }
    return {};
}

}  // namespace

AXScanResult scanAXWindows(AccessibilityPort& ax, std::int32_t pid, const RemoteClient& client,
                           DebugCollector* collector) {
    const AXElement app = ax.createApplication(pid);
    const AXCopyResult windowsResult = ax.copyAttributeValue(app, axWindows);
    const std::vector<AXElement>* windows = nullptr;
    if (windowsResult.error == ax_error::success && windowsResult.value) {
        windows = std::get_if<std::vector<AXElement>>(&*windowsResult.value);
    }
    if (!windows) {
        trace(collector,
              QStringLiteral("AX windows query failed (result=%1)").arg(windowsResult.error));
        return {};
    }
    trace(collector, QStringLiteral("AX windows: %1").arg(windows->size()));

    const std::int32_t ownPid = ax.ownPid();
    AXScanResult result;
    TextSet seen;
    for (const AXElement& window : *windows) {
        const AXPidResult owner = ax.getPid(window);
        const std::int32_t windowPid = owner.error == ax_error::success ? owner.pid : 0;
        if (windowPid == ownPid) {
            trace(collector,
                  QStringLiteral("OWN-PID exclusion fired (winPid=%1). Should be unreachable.")
                      .arg(windowPid));
            continue;
        }

        const AXCopyResult titleResult = ax.copyAttributeValue(window, axTitle);
        const QString title =
            titleResult.error == ax_error::success ? textOf(titleResult.value) : QString();

        // The subrole's error code is not examined: a value that is text is taken as it is.
        const QString subrole = textOf(ax.copyAttributeValue(window, axSubrole).value);

        double width = 0;
        double height = 0;
        const AXCopyResult sizeResult = ax.copyAttributeValue(window, axSize);
        if (sizeResult.error == ax_error::success && sizeResult.value) {
            if (auto size = sizeOf(*sizeResult.value)) {
                width = size->width;
                height = size->height;
            }
        }

        bool minimized = false;
        const AXCopyResult minimizedResult = ax.copyAttributeValue(window, axMinimized);
        if (minimizedResult.value) {
            if (auto* flag = std::get_if<bool>(&*minimizedResult.value)) {
                minimized = *flag;
            }
        }

        const bool tooSmall = width < minimumSessionWindowSide || height < minimumSessionWindowSide;
        // Concatenated, not formatted: a title may itself contain "%1".
        trace(collector, QStringLiteral("  AX win title=\"") + title +
                             QStringLiteral("\" subrole=") + subrole + QStringLiteral(" size=") +
                             QString::number(wholePoints(width)) + QLatin1Char('x') +
                             QString::number(wholePoints(height)) + QStringLiteral(" min=") +
                             (minimized ? QStringLiteral("true") : QStringLiteral("false")));

        if (!title.isEmpty()) {
            if (!isExcludedTitle(title, client) && !tooSmall && seen.insert(title)) {
                result.titles.append(title);
                if (minimized) {
                    result.minimizedTitles.insert(title);
                }
            }
        } else if (subrole == axUnknownSubrole && !tooSmall && !minimized) {
            ++result.unnamedCount;
        }
    }

    trace(collector, QStringLiteral("AX detect: %1 named, %2 unnamed")
                         .arg(result.titles.size())
                         .arg(result.unnamedCount));
    return result;
}

}  // namespace nmt
