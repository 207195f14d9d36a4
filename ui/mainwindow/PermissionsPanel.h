#pragma once

// Shown while the Accessibility permission is missing: the orange triangle, "Accessibility" and
// "Grant", which asks the permissions service to let the user grant it (on macOS the system's
// prompt and the Accessibility page of System Settings).

#include "ui/mainwindow/RoundedBox.h"

class QPushButton;

namespace nmt {
class PermissionsService;
}

namespace nmt::ui {

class PermissionsPanel : public RoundedBox {
    Q_OBJECT

public:
    explicit PermissionsPanel(PermissionsService& permissions, QWidget* parent = nullptr);

    QPushButton* grantButton() const { return grant_; }

private:
    QPushButton* grant_;
};

}  // namespace nmt::ui
