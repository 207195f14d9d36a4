#include "debuglog/DebugLog.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QFileInfo>
#include <QSaveFile>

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
            self->writeMirror();
        }
    });
}

void DebugLog::writeMirror() const {
    // Window titles are the user's own business: the folder and file are private to the user.
    const QFileInfo info(diskPath_);
    if (!QDir().mkpath(info.absolutePath())) {
        return;
    }
    QFile::setPermissions(info.absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(diskPath_);
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray text;
    for (const auto& line : buffer_) {
        text += line.toUtf8();
        text += '\n';
    }
    file.write(text);
    file.commit();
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
