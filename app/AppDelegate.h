#pragma once

// Keeps the application running when its last window closes, so that the menu-bar item stays
// usable. Where no tray exists to hold that item, closing the last window quits instead: a
// process with no window and no tray could neither be reached nor quit.

#include <QObject>

class QGuiApplication;

namespace nmt {

class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(QGuiApplication& app);

    static bool shouldTerminateAfterLastWindowClosed();
};

}  // namespace nmt
