#include "debuglog/DebugLog.h"

#include "debuglog/LogEscaping.h"
#include "platform/FileIdentity.h"
#include "platform/PrivateFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <deque>
#include <optional>

namespace nmt {
namespace {

template <typename Lines>
QByteArray joinedLines(const Lines& lines) {
    QByteArray text;
    for (const QString& line : lines) {
        text += escapedForLogFile(line).toUtf8();
        text += '\n';
    }
    return text;
}

}  // namespace

struct DebugLog::Store {
    const int maxLines;
    const QString diskPath;
    const DiskMirror mirror;
    std::deque<QString> buffer;
    // Lines in the file since this log started it afresh; -1 before that.
    qsizetype mirrorLines = -1;
    // The file, kept open for appending between batches, and which file it is.
    std::unique_ptr<QFile> mirrorFile;
    std::optional<platform::FileIdentity> mirrorIdentity;
    // Why the file was last refused, said once on standard error until it changes.
    QString refusal;

    void append(const QStringList& lines) {
        buffer.insert(buffer.end(), lines.begin(), lines.end());
        const auto limit = static_cast<std::size_t>(std::max(maxLines, 0));
        if (buffer.size() > limit) {
            buffer.erase(buffer.begin(),
                         buffer.begin() + static_cast<std::ptrdiff_t>(buffer.size() - limit));
        }
        if (mirror == DiskMirror::on) {
            writeMirror(lines);
        }
    }

    void writeMirror(const QStringList& batch) {
        // Appending keeps the cost of a pass to its own lines, and lets `tail -f` follow the
        // file; keeping it open spares a pass the opening and closing. The file starts afresh
        // with this log's first write, is cut back to the retained lines once it holds twice as
        // many, and comes back with them when someone removed or replaced it (a rotation that
        // creates a new file leaves ours open on the old one).
        const bool startAfresh = mirrorLines < 0 ||
                                 mirrorLines + batch.size() > 2 * qsizetype(maxLines) ||
                                 platform::fileIdentity(diskPath) != mirrorIdentity;
        if (startAfresh) {
            mirrorLines = -1;
            mirrorFile = startMirrorFile();
            mirrorIdentity = mirrorFile ? platform::fileIdentity(diskPath) : std::nullopt;
            if (mirrorFile) {
                mirrorLines = qsizetype(buffer.size());
            }
            return;
        }
        const QByteArray text = joinedLines(batch);
        if (mirrorFile->write(text) != text.size()) {
            mirrorFile.reset();
            mirrorLines = -1;  // start afresh next time, the folder included
            return;
        }
        mirrorLines += batch.size();
    }

    // A new file holding the retained lines, open for appending; null when it cannot be written.
    std::unique_ptr<QFile> startMirrorFile() {
        // Window titles are the user's own business: the folder and file are private to the user,
        // and a link planted under either name is refused rather than written through.
        platform::PrivateFile opened = platform::openPrivateFile(
            diskPath, platform::PrivateFileMode::startEmpty, platform::FolderAccess::makePrivate);
        if (!opened.file) {
            if (opened.problem != refusal) {
                refusal = opened.problem;
                qWarning().noquote() << "Debug log not written:" << refusal;
            }
            return nullptr;
        }
        refusal.clear();
        // Appending: whatever else shortens the file, a batch lands at its end.
        const QByteArray text = joinedLines(buffer);
        if (opened.file->write(text) != text.size()) {
            return nullptr;
        }
        return std::move(opened.file);
    }
};

std::shared_ptr<DebugLog> DebugLog::create(platform::Dispatcher& dispatch, int maxLines,
                                           const QString& diskPath, DiskMirror mirror) {
    auto queue = dispatch.makeSerialQueue(QStringLiteral("com.norvane.mactoolkit.debug-log"),
                                          platform::QualityOfService::unspecified);
    auto store =
        std::make_shared<Store>(Store{maxLines, diskPath, mirror, {}, -1, nullptr, {}, {}});
    return std::shared_ptr<DebugLog>(new DebugLog(std::move(queue), std::move(store)));
}

DebugLog::DebugLog(std::shared_ptr<platform::Queue> queue, std::shared_ptr<Store> store)
    : queue_(std::move(queue)), store_(std::move(store)) {}

int DebugLog::maxLines() const {
    return store_->maxLines;
}

const QString& DebugLog::diskPath() const {
    return store_->diskPath;
}

void DebugLog::append(const QStringList& lines) {
    if (lines.isEmpty()) {
        return;
    }
    queue_->async([store = store_, lines] { store->append(lines); });
}

void DebugLog::readLines(std::shared_ptr<platform::Queue> replyQueue,
                         std::function<void(QStringList)> reply) {
    // The reply queue is held weakly: it may be the main queue, which must not go here.
    queue_->async([store = store_, weakReply = std::weak_ptr<platform::Queue>(replyQueue),
                   reply = std::move(reply)]() mutable {
        QStringList copy(store->buffer.begin(), store->buffer.end());
        if (auto replyQueue = weakReply.lock()) {
            replyQueue->async([reply = std::move(reply), copy = std::move(copy)] { reply(copy); });
        }
    });
}

QString DebugLog::directoryUnder(const QString& home, const QString& cacheHome) {
    // A relative XDG_CACHE_HOME is to be ignored, as the XDG base directories say.
    const QString cache =
        QDir::isAbsolutePath(cacheHome) ? cacheHome : home + QStringLiteral("/.cache");
    return QDir::cleanPath(cache + QStringLiteral("/norvane_session_tracker"));
}

const QString& DebugLog::defaultDirectory() {
    static const QString directory =
        directoryUnder(QDir::homePath(), qEnvironmentVariable("XDG_CACHE_HOME"));
    return directory;
}

const QString& DebugLog::defaultPath() {
    static const QString path = defaultDirectory() + QStringLiteral("/debug.log");
    return path;
}

}  // namespace nmt
