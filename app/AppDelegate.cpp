#include "app/AppDelegate.h"

#include <QGuiApplication>

namespace nmt {

AppDelegate::AppDelegate(QGuiApplication& app, const platform::StatusItemPort& statusItem,
                         std::function<void()> quit)
    : QObject(&app), statusItem_(statusItem) {
    app.setQuitOnLastWindowClosed(false);
    connect(&app, &QGuiApplication::lastWindowClosed, this, [this, quit = std::move(quit)] {
        if (shouldTerminateAfterLastWindowClosed()) {
            quit();
        }
    });
}

bool AppDelegate::shouldTerminateAfterLastWindowClosed() const {
    return !statusItem_.isAvailable();
}

}  // namespace nmt
