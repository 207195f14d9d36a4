#include "debuglog/DebugLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace nmt {

std::shared_ptr<DebugLog> DebugLog::create(platform::Dispatcher& dispatch, int maxLines,
                                           const QString& diskPath, DiskMirror mirror) {
    auto queue = dispatch.makeSerialQueue(QStringLiteral("com.norvane.mactoolkit.debug-log"),
                                          platform::QualityOfService::unspecified);
    return std::shared_ptr<DebugLog>(new DebugLog(std::move(queue), maxLines, diskPath, mirror));
}

DebugLog::DebugLog(std::shared_ptr<platform::Queue> queue, int maxLines, QString diskPath,
                   DiskMirror mirror)
    : queue_(std::move(queue)),
      maxLines_(maxLines),
      diskPath_(std::move(diskPath)),
      mirror_(mirror) {}

void DebugLog::append(const QStringList& lines) {
    if (lines.isEmpty()) {
        return;
    }
    queue_->async([self = shared_from_this(), lines] {
        auto& buffer = self->buffer_;
        buffer.insert(buffer.end(), lines.begin(), lines.end());
        const auto limit = static_cast<std::size_t>(std::max(self->maxLines_, 0));
        if (buffer.size() > limit) {
            buffer.erase(buffer.begin(),
                         buffer.begin() + static_cast<std::ptrdiff_t>(buffer.size() - limit));
        }
        if (self->mirror_ == DiskMirror::on) {
            self->writeMirror(lines);
        }
    });
}

namespace {

template <typename Lines>
QByteArray joinedLines(const Lines& lines) {
    QByteArray text;
    for (const QString& line : lines) {
        text += line.toUtf8();
        text += '\n';
    }
    return text;
}

}  // namespace

void DebugLog::writeMirror(const QStringList& batch) {
    // Appending keeps the cost of a pass to its own lines, and lets `tail -f` follow the file;
    // keeping it open spares a pass the opening and closing. The file starts afresh with this
    // log's first write, is cut back to the retained lines once it holds twice as many, and comes
    // back with them when someone removed it.
    const bool startAfresh = mirrorLines_ < 0 ||
                             mirrorLines_ + batch.size() > 2 * qsizetype(maxLines_) ||
                             !QFileInfo::exists(diskPath_);
    if (startAfresh) {
        mirrorLines_ = -1;
        mirrorFile_ = startMirrorFile();
        if (mirrorFile_) {
            mirrorLines_ = qsizetype(buffer_.size());
        }
        return;
    }
    const QByteArray text = joinedLines(batch);
    if (mirrorFile_->write(text) != text.size()) {
        mirrorFile_.reset();
        mirrorLines_ = -1;  // start afresh next time, the folder included
        return;
    }
    mirrorLines_ += batch.size();
}

std::unique_ptr<QFile> DebugLog::startMirrorFile() const {
    // Window titles are the user's own business: the folder and file are private to the user.
    const auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString folder = QFileInfo(diskPath_).absolutePath();
    if (!QDir().mkpath(folder)) {
        return nullptr;
    }
    QFile::setPermissions(folder, privateFile | QFileDevice::ExeOwner);
    {
        QFile fresh(diskPath_);
        if (!fresh.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered,
                        privateFile)) {
            return nullptr;
        }
        fresh.setPermissions(privateFile);  // also when an earlier file was readable by others
        const QByteArray text = joinedLines(buffer_);
        if (fresh.write(text) != text.size()) {
            return nullptr;
        }
    }
    // Opened again to append: whatever else shortens the file, a batch lands at its end.
    auto file = std::make_unique<QFile>(diskPath_);
    if (!file->open(QIODevice::Append | QIODevice::Unbuffered, privateFile)) {
        return nullptr;
    }
    return file;
}

void DebugLog::readLines(std::shared_ptr<platform::Queue> replyQueue,
                         std::function<void(QStringList)> reply) {
    queue_->async([self = shared_from_this(), replyQueue = std::move(replyQueue),
                   reply = std::move(reply)]() mutable {
        QStringList copy(self->buffer_.begin(), self->buffer_.end());
        replyQueue->async([reply = std::move(reply), copy = std::move(copy)] { reply(copy); });
    });
}

const QString& DebugLog::defaultDirectory() {
    static const QString directory =
        QDir::homePath() + QStringLiteral("/.cache/norvane_session_tracker");
    return directory;
}

const QString& DebugLog::defaultPath() {
    static const QString path = defaultDirectory() + QStringLiteral("/debug.log");
    return path;
}

}  // namespace nmt
