#pragma once

// SIGINT, SIGTERM and SIGHUP (Ctrl-C, the session ending, the terminal closing) reach the main
// thread through the event loop, so that the application can end its runs in order before it
// exits. One instance at a time; destroying it restores the default handling.

#include <QObject>

#include <functional>

namespace nmt::platform {

class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Replaces the handler; called on the main thread once per burst of signals.
    void setHandler(std::function<void()> handler);

private:
    std::function<void()> handler_;
};

}  // namespace nmt::platform
