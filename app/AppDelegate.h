#pragma once

// The application delegate, whose one rule is what closing the last window does: the application
// keeps running, so that the menu-bar item stays usable. Where the desktop has no place for that
// item, closing the last window quits instead: a process with no window and no status item could
// neither be reached nor quit.

#include "platform/StatusItem.h"

#include <QObject>

class QGuiApplication;

namespace nmt {

class AppDelegate : public QObject {
    Q_OBJECT

public:
    AppDelegate(QGuiApplication& app, const platform::StatusItemPort& statusItem,
                std::function<void()> quit);

    bool shouldTerminateAfterLastWindowClosed() const;

private:
    const platform::StatusItemPort& statusItem_;
};

}  // namespace nmt
