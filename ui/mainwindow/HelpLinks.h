#pragma once

// The help-centre articles the information icons link to.

#include <QString>

namespace nmt::ui::help {

inline const QString sessionTracker =
    QStringLiteral("https://help.norvane.com/articles/mac-toolkit-session-tracker");
inline const QString reachabilityScripts =
    QStringLiteral("https://help.norvane.com/articles/mac-toolkit-connector-reachability");
inline const QString networkMonitor =
    QStringLiteral("https://help.norvane.com/articles/mac-toolkit-network-monitor");

}  // namespace nmt::ui::help
