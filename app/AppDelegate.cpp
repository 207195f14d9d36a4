#include "app/AppDelegate.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace nmt {

AppDelegate::AppDelegate(QGuiApplication& app) : QObject(&app) {
    app.setQuitOnLastWindowClosed(false);
    connect(&app, &QGuiApplication::lastWindowClosed, this, [] {
        if (shouldTerminateAfterLastWindowClosed()) {
            QCoreApplication::quit();
        }
    });
}

bool AppDelegate::shouldTerminateAfterLastWindowClosed() {
    return !QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace nmt
