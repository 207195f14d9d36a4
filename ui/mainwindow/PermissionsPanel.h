#pragma once

// Shown while the Accessibility permission is missing: the orange triangle, "Accessibility" and
// "Grant", which asks the permissions service to let the user grant it (on macOS the system's
// prompt and the Accessibility page of System Settings); below them, where the platform knows
// it, what is missing and what to do.

#include "ui/mainwindow/RoundedBox.h"

#include "platform/Accessibility.h"

class QLabel;
class QPushButton;

namespace nmt {
class PermissionsService;
}

namespace nmt::ui {

class PermissionsPanel : public RoundedBox {
    Q_OBJECT

public:
    PermissionsPanel(PermissionsService& permissions, platform::AccessibilityPort& accessibility,
                     QWidget* parent = nullptr);

    // Shows the platform's latest word on what is missing (nothing when it has none).
    void updateAdvice();

    QPushButton* grantButton() const { return grant_; }
    QLabel* adviceLabel() const { return advice_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A wrapped label's height follows its width; the window's minimum size must know it.
    void fitAdvice();

    platform::AccessibilityPort& accessibility_;
    QPushButton* grant_;
    QLabel* advice_;
};

}  // namespace nmt::ui
