#pragma once

// Shown while the Accessibility permission is missing: the orange triangle, "Accessibility" and
// "Grant", which opens the Accessibility page of the system settings.

#include "ui/mainwindow/RoundedBox.h"

#include "platform/Workspace.h"

class QPushButton;

namespace nmt::ui {

class PermissionsPanel : public RoundedBox {
    Q_OBJECT

public:
    PermissionsPanel(platform::WorkspacePort& workspace, QWidget* parent = nullptr);

    QPushButton* grantButton() const { return grant_; }

private:
    QPushButton* grant_;
};

}  // namespace nmt::ui
