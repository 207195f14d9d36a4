#include "app/QuitRequests.h"

#include "app/OrderlyQuit.h"

#include <QEvent>

namespace nmt {

QuitRequests::QuitRequests(QObject& application, OrderlyQuit& orderlyQuit)
    : QObject(&application), application_(application), orderlyQuit_(orderlyQuit) {
    application_.installEventFilter(this);
}

bool QuitRequests::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &application_ || event->type() != QEvent::Quit || orderlyQuit_.finished()) {
        return false;
    }
    // Refused: on macOS the terminate request is cancelled, and the orderly quit ends the
    // application itself a few seconds later at most.
    event->ignore();
    orderlyQuit_.request();
    return true;
}

}  // namespace nmt
