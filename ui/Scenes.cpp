#include "ui/Scenes.h"

#include "ui/mainwindow/MainWindow.h"
#include "ui/menubar/MenuBarContent.h"
#include "ui/menubar/MenuBarItem.h"

#include <QShortcut>

namespace nmt::ui {

Scenes::Scenes(const UiEnvironment& env, DiagnosticRunners runners,
               platform::StatusItemPort& statusItem, QObject* parent)
    : QObject(parent),
      env_(env),
      runners_(std::move(runners)),
      menuBarItem_(std::make_unique<MenuBarItem>(env_, statusItem, [this] { openMainWindow(); })) {}

Scenes::~Scenes() {
    delete window_.data();
}

MainWindow* Scenes::mainWindow() const {
    return window_;
}

void Scenes::showAtLaunch() {
    openMainWindow();
    menuBarItem_->show();
}

void Scenes::openMainWindow() {
    if (!window_) {
        window_ = new MainWindow(runners_, env_);
        window_->setAttribute(Qt::WA_DeleteOnClose);
        // The menu's Quit shortcut works wherever the application has the keyboard.
        auto* quit = new QShortcut(quitShortcut(), window_);
        quit->setContext(Qt::ApplicationShortcut);
        connect(quit, &QShortcut::activated, window_, [this] { env_.quit(); });
    }
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

}  // namespace nmt::ui
