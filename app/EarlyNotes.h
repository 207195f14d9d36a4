#pragma once

// Lines for the debug log that may come before the log exists: the platform is made first, and
// its desktop document may already be unusable when the first poll reads it. They are kept, a
// bounded number, and handed to the log first once it is there; after that each line goes to the
// log at once. Any thread.

#include "debuglog/DebugLog.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace nmt {

class EarlyNotes {
public:
    void note(const QString& line);
    void attach(const std::shared_ptr<DebugLog>& log);

private:
    std::mutex mutex_;
    std::weak_ptr<DebugLog> log_;
    bool attached_ = false;
    QStringList kept_;
};

}  // namespace nmt
