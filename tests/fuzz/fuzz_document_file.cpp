// The desktop document read from whatever the name holds: a regular file, a FIFO with or without
// bytes waiting in it, a folder, a link to any of these, nothing at all; replaced by another kind
// between two reads. Every read returns at once (the fuzzer's timeout catches one that waits)
// and anything but a regular file answers as an unreadable document. The input's first bytes
// pick the kinds, the rest is the content.

#include "platform/sim/DesktopDocument.h"
#include "platform/sim/DesktopDocumentSource.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Kind { regular, fifo, fifoWithBytes, folder, linkToRegular, linkToFifo, missing, count };

struct Made {
    int heldOpen = -1;  // a FIFO kept open for both reading and writing, so bytes can wait in it
    ~Made() {
        if (heldOpen >= 0) {
            ::close(heldOpen);
        }
    }
};

// Puts a `kind` under `path`, with `content` where it takes any.
void make(Kind kind, const QString& path, const QByteArray& content, Made& made) {
    const QByteArray name = QFile::encodeName(path);
    QDir(path).removeRecursively();
    ::unlink(name.constData());
    const auto regular = [&](const QString& at) {
        QFile file(at);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(content);
        }
    };
    switch (kind) {
        case Kind::regular:
            regular(path);
            break;
        case Kind::fifo:
        case Kind::fifoWithBytes:
            ::mkfifo(name.constData(), 0600);
            if (kind == Kind::fifoWithBytes) {
                made.heldOpen = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                if (made.heldOpen >= 0) {
                    [[maybe_unused]] auto n = ::write(made.heldOpen, content.constData(),
                                                      std::min<qsizetype>(content.size(), 4096));
                }
            }
            break;
        case Kind::folder:
            QDir().mkdir(path);
            break;
        case Kind::linkToRegular:
            regular(path + ".target");
            ::symlink(QFile::encodeName(path + ".target").constData(), name.constData());
            break;
        case Kind::linkToFifo:
            ::unlink(QFile::encodeName(path + ".fifo").constData());
            ::mkfifo(QFile::encodeName(path + ".fifo").constData(), 0600);
            ::symlink(QFile::encodeName(path + ".fifo").constData(), name.constData());
            break;
        case Kind::missing:
        case Kind::count:
            break;
    }
}

bool readsAsRegular(Kind kind) {
    return kind == Kind::regular || kind == Kind::linkToRegular;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("desktop.json"));
    const auto first = Kind(data[0] % int(Kind::count));
    const auto second = Kind(data[1] % int(Kind::count));
    const QByteArray content(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    QStringList notes;
    nmt::sim::DesktopDocumentSource source(path, [&](const QString& line) { notes << line; });
    for (const Kind kind : {first, second}) {
        Made made;
        make(kind, path, content, made);
        const auto read = nmt::sim::readDesktopDocument(path);
        const auto* problem = std::get_if<nmt::sim::DocumentProblem>(&read);
        if (!readsAsRegular(kind) && !problem) {
            std::abort();  // only a regular file is read
        }
        if (!readsAsRegular(kind) && kind != Kind::missing &&
            !problem->reason.contains(QStringLiteral("not a regular file"))) {
            std::abort();
        }
        // The source answers too, whatever changed under the name since its last look.
        const auto desktop = source.snapshot();
        if (!desktop || (!readsAsRegular(kind) && !desktop->clients.empty())) {
            std::abort();
        }
    }
    return 0;
}
