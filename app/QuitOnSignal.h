#pragma once

// SIGINT and SIGTERM (Ctrl-C, the session ending) quit through the event loop, so that the
// runners' destructors still stop their scripts, which run in process groups of their own.

#include <QObject>

namespace nmt {

class QuitOnSignal : public QObject {
    Q_OBJECT

public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;
};

}  // namespace nmt
