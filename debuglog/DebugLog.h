#pragma once

// The most recent trace lines of all detection passes, in a bounded buffer touched only on the
// log's own serial queue. Always owned by a shared_ptr. Pending work holds the buffer, not the
// log, so that the log always goes on its owner's thread and joins its queue from outside; what
// is still pending then is dropped.

#include "platform/Dispatch.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace nmt {

class DebugLog {
public:
    // With `mirror` on, each batch is also appended to the file at diskPath, so a user can follow
    // the trace while the application runs. The file ends with the retained lines and holds at
    // most as many older ones before them; the log's first batch starts it afresh, and so does a
    // batch that finds the file gone or replaced. In the file a line's control characters,
    // bidirectional controls and backslashes are written as escapes ("\n", "\x1B", "\u202E",
    // "\\"), so that one line stays one line and reads in its own order; the lines in memory stay
    // exact. The file and its folder are private to the user; a link planted under either name,
    // or a folder of another user, is refused (said once on standard error) and nothing is
    // written.
    enum class DiskMirror { off, on };

    static std::shared_ptr<DebugLog> create(platform::Dispatcher& dispatch, int maxLines,
                                            const QString& diskPath,
                                            DiskMirror mirror = DiskMirror::off);

    // Returns at once; the batch is stored on the log's queue, in call order.
    void append(const QStringList& lines);

    // Hands a copy of the retained lines, oldest first, to `reply` on `replyQueue`.
    void readLines(std::shared_ptr<platform::Queue> replyQueue,
                   std::function<void(QStringList)> reply);

    int maxLines() const;
    const QString& diskPath() const;
    QString queueLabel() const { return queue_->label(); }

    // ~/.cache/norvane_session_tracker ($XDG_CACHE_HOME/norvane_session_tracker where that is
    // set) and the file debug.log in it.
    static const QString& defaultDirectory();
    // The same for a given home folder and XDG_CACHE_HOME (empty for unset).
    static QString directoryUnder(const QString& home, const QString& cacheHome);
    static const QString& defaultPath();

    static constexpr int defaultMaxLines = 2000;

private:
    struct Store;
    DebugLog(std::shared_ptr<platform::Queue> queue, std::shared_ptr<Store> store);

    const std::shared_ptr<platform::Queue> queue_;
    const std::shared_ptr<Store> store_;  // only on queue_, but for its constants
};

}  // namespace nmt
