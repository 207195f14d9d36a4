#include "app/EarlyNotes.h"

namespace nmt {

void EarlyNotes::note(const QString& line) {
    // Handed on under the lock: a note made while the kept ones go to the log comes after them.
    std::lock_guard lock(mutex_);
    if (attached_) {
        if (auto log = log_.lock()) {
            log->append({line});
        }
        return;
    }
    // More than the log keeps would only be dropped there.
    if (kept_.size() < DebugLog::defaultMaxLines) {
        kept_.append(line);
    }
}

void EarlyNotes::attach(const std::shared_ptr<DebugLog>& log) {
    std::lock_guard lock(mutex_);
    log_ = log;
    attached_ = true;
    if (log) {
        log->append(kept_);
    }
    kept_.clear();
}

}  // namespace nmt
