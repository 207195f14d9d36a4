#pragma once

// The menu-bar item: a tray icon showing the label, and its menu, both following the session
// monitor (and, for the label, the Accessibility permission).

#include "ui/UiEnvironment.h"
#include "ui/menubar/MenuBarLabel.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

namespace nmt::ui {

class MenuBarItem : public QObject {
    Q_OBJECT

public:
    // `openMainWindow` opens the main window or brings it forward.
    MenuBarItem(const UiEnvironment& env, std::function<void()> openMainWindow,
                QObject* parent = nullptr);
    ~MenuBarItem() override;

    void show();

    const MenuBarLabel& label() const { return label_; }
    QSystemTrayIcon& trayIcon() { return tray_; }
    QMenu& menu() { return menu_; }

private:
    void updateLabel();
    void rebuildMenu();
    void openToolkitWindow();

    const UiEnvironment env_;
    const std::function<void()> openMainWindow_;
    MenuBarLabel label_;
    QMenu menu_;
    QSystemTrayIcon tray_;
};

}  // namespace nmt::ui
