#pragma once

// The status label drawn for a tray, which shows only a square icon: the warning triangle, the
// window, or the session count with "●". The whole label text goes into the tooltip.

#include "platform/StatusItem.h"

#include <QIcon>

namespace nmt::platform {

QIcon trayIconFor(const StatusLabel& label);

}  // namespace nmt::platform
