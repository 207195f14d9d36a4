#pragma once

// Every way of quitting that reaches Qt goes through the orderly quit. Qt turns them all into one
// quit event for the application object: the Dock's and the application menu's Quit and the quit
// at logout on macOS (NSApplication's terminate:, answered by Qt's application delegate), a
// session manager's request, QCoreApplication::quit(). Until the orderly quit has finished, that
// event is refused and the orderly quit asked for; once it has, the event goes on to Qt.

#include <QObject>

namespace nmt {

class OrderlyQuit;

class QuitRequests : public QObject {
    Q_OBJECT

public:
    // Watches the quit events sent to `application`.
    QuitRequests(QObject& application, OrderlyQuit& orderlyQuit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject& application_;
    OrderlyQuit& orderlyQuit_;
};

}  // namespace nmt
