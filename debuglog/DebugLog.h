#pragma once

// The most recent trace lines of all detection passes, in a bounded buffer touched only on the
// log's own serial queue. Always owned by a shared_ptr: pending appends keep the log alive.

#include "platform/Dispatch.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

namespace nmt {

class DebugLog : public std::enable_shared_from_this<DebugLog> {
public:
    // With `mirror` on, each batch is also appended to the file at diskPath, so a user can follow
    // the trace while the application runs. The file ends with the retained lines and holds at
    // most as many older ones before them; the log's first batch starts it afresh.
    enum class DiskMirror { off, on };

    static std::shared_ptr<DebugLog> create(platform::Dispatcher& dispatch, int maxLines,
                                            const QString& diskPath,
                                            DiskMirror mirror = DiskMirror::off);

    // Returns at once; the batch is stored on the log's queue, in call order.
    void append(const QStringList& lines);

    // Hands a copy of the retained lines, oldest first, to `reply` on `replyQueue`.
    void readLines(std::shared_ptr<platform::Queue> replyQueue,
                   std::function<void(QStringList)> reply);

    int maxLines() const { return maxLines_; }
    const QString& diskPath() const { return diskPath_; }
    QString queueLabel() const { return queue_->label(); }

    // ~/.cache/norvane_session_tracker and the file debug.log in it.
    static const QString& defaultDirectory();
    static const QString& defaultPath();

    static constexpr int defaultMaxLines = 2000;

private:
    DebugLog(std::shared_ptr<platform::Queue> queue, int maxLines, QString diskPath,
             DiskMirror mirror);
    void writeMirror(const QStringList& batch);
    // A new file holding the retained lines, open for appending; null when it cannot be written.
    std::unique_ptr<QFile> startMirrorFile() const;

    const std::shared_ptr<platform::Queue> queue_;
    const int maxLines_;
    const QString diskPath_;
    const DiskMirror mirror_;
    std::deque<QString> buffer_;  // only on queue_
    // Lines in the file since this log started it afresh; -1 before that. Only on queue_.
    qsizetype mirrorLines_ = -1;
    // The file, kept open for appending between batches. Only on queue_.
    std::unique_ptr<QFile> mirrorFile_;
};

}  // namespace nmt
