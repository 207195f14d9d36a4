#pragma once

// The menu-bar item: the status item's label and menu, both following the session monitor (and,
// for the label, the Accessibility permission).

#include "platform/StatusItem.h"
#include "ui/UiEnvironment.h"
#include "ui/menubar/MenuBarLabel.h"

#include <QObject>

#include <functional>

namespace nmt::ui {

class MenuBarItem : public QObject {
    Q_OBJECT

public:
    // `openMainWindow` opens the main window or brings it forward.
    MenuBarItem(const UiEnvironment& env, platform::StatusItemPort& statusItem,
                std::function<void()> openMainWindow, QObject* parent = nullptr);
    ~MenuBarItem() override;

    void show();

    const MenuBarLabel& label() const { return label_; }

private:
    void updateLabel();
    void rebuildMenu();
    void openToolkitWindow();
    void setStartAtLogin(bool on);

    const UiEnvironment env_;
    platform::StatusItemPort& statusItem_;
    const std::function<void()> openMainWindow_;
    MenuBarLabel label_;
};

// What the status item shows for the label, and its tooltip: the whole label text, or the
// application's name for an icon.
platform::StatusLabel statusLabel(const MenuBarLabel& label);
QString menuBarToolTip(const MenuBarLabel& label);

}  // namespace nmt::ui
