#pragma once

// The root of the user interface: the two scenes in which the application shows itself, the main
// window (opened at launch and again from the menu) and the menu-bar item (there for the
// application's lifetime). Every view is made under it, from the shared objects it is given.

#include "diagnostics/DiagnosticRunners.h"
#include "platform/StatusItem.h"
#include "ui/UiEnvironment.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace nmt::ui {

class MainWindow;
class MenuBarItem;

class Scenes : public QObject {
    Q_OBJECT

public:
    Scenes(const UiEnvironment& env, DiagnosticRunners runners,
           platform::StatusItemPort& statusItem, QObject* parent = nullptr);
    ~Scenes() override;

    // Opens the main window and shows the menu-bar item.
    void showAtLaunch();
    // Opens a main window, or brings the open one forward. A closed window is gone with all its
    // state; the next one starts afresh with the same shared objects.
    void openMainWindow();

    // The open main window, if any.
    MainWindow* mainWindow() const;
    MenuBarItem& menuBarItem() { return *menuBarItem_; }

private:
    const UiEnvironment env_;
    const DiagnosticRunners runners_;
    QPointer<MainWindow> window_;
    std::unique_ptr<MenuBarItem> menuBarItem_;
};

}  // namespace nmt::ui
