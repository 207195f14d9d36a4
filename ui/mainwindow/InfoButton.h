#pragma once

// The information icon: a tooltip, and when the link is an absolute URL, a borderless button
// that opens it.

#include "platform/Workspace.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace nmt::ui {

// Absent when `link` is absent or not an absolute URL.
std::optional<QUrl> infoLinkURL(const std::optional<QString>& link);

// A QToolButton when the link opens, a QLabel otherwise; both carry the tooltip.
QWidget* makeInfoButton(const std::optional<QString>& link, const QString& tooltip,
                        platform::WorkspacePort& workspace, QWidget* parent = nullptr);

}  // namespace nmt::ui
