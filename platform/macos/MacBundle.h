#pragma once

// What the application bundle says about itself: its resources' "scripts" folder and its
// information dictionary.

#include "platform/PropertyValue.h"

#include <QString>

namespace nmt::platform::macos {

// Beside the executable (Contents/MacOS/../Resources/scripts) when the bundle has no resources
// folder, as when the executable runs outside a bundle.
QString bundleScriptDirectory();
PropertyDict bundleInfoDictionary();

}  // namespace nmt::platform::macos
