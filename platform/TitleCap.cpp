#include "platform/TitleCap.h"

#include <QTextBoundaryFinder>

namespace nmt::platform {
namespace {

const QChar ellipsis(0x2026);

}  // namespace

QString cappedTitle(QString title, bool sourceCut) {
    if (title.size() <= maxTitleLength && !sourceCut) {
        return title;
    }
    const qsizetype room = std::min(title.size(), maxTitleLength - 1);
    // Only the part that can be kept is looked at: the rest may be megabytes.
    const QString head = title.left(room + 1);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
    graphemes.setPosition(room);
    qsizetype cut = graphemes.isAtBoundary() ? room : graphemes.toPreviousBoundary();
    if (cut <= 0) {
        // One cluster longer than the room: cut between code points.
        cut = room;
    }
    // Qt's tables put a few boundaries inside a surrogate pair; a pair is never split.
    if (cut > 0 && title.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    title.truncate(cut);
    title.append(ellipsis);
    return title;
}

}  // namespace nmt::platform
