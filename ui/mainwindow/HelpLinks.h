#pragma once

// The help-centre article of the session card's information icon; each diagnostic's article is in
// its descriptor.

#include <QString>

namespace nmt::ui::help {

inline const QString sessionTracker =
    QStringLiteral("https://help.norvane.com/articles/mac-toolkit-session-tracker");

}  // namespace nmt::ui::help
