#include "ui/menubar/MenuBarLabel.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace nmt::ui {
namespace {

constexpr int shortenFrom = 17;
constexpr int keptCharacters = 15;
const QString ellipsis = QStringLiteral("\u2026");

}  // namespace

QString shortenedTitle(const QString& title) {
    // Only what can be shown is looked at; the rest of a long title does not matter.
    const QString head = title.left(maxLabelTitleLength + 1);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
    qsizetype keptEnd = 0;
    qsizetype lastFitting = 0;  // the last cluster boundary that leaves room for "…"
    int count = 0;
    for (qsizetype at = graphemes.toNextBoundary(); at != -1; at = graphemes.toNextBoundary()) {
        if (at < head.size() && head.at(at - 1).isHighSurrogate() && head.at(at).isLowSurrogate()) {
            continue;  // Qt's tables put a few boundaries inside a pair: one character all the same
        }
        ++count;
        if (at < maxLabelTitleLength) {
            lastFitting = at;
        }
        if (count == keptCharacters) {
            keptEnd = at;
        }
        if (count == shortenFrom) {
            return title.left(keptEnd) + ellipsis;
        }
    }
    if (title.size() <= maxLabelTitleLength) {
        return title;
    }
    // Few characters but many code units (a letter with a pile of combining marks): cut where it
    // fits, between clusters if one ends in time, else between code points.
    qsizetype cut = lastFitting;
    if (cut == 0) {
        cut = maxLabelTitleLength - 1;
        if (title.at(cut - 1).isHighSurrogate()) {
            --cut;
        }
    }
    return title.left(cut) + ellipsis;
}

QString sessionBadge(qsizetype count) {
    return QString::number(qlonglong(count)) + QStringLiteral("\u25CF");
}

MenuBarLabel menuBarLabel(bool axTrusted, const DetectorStatus& status) {
    if (!axTrusted) {
        return {MenuBarLabel::Icon::warning};
    }
    const auto* sessions = status.sessionList();
    if (!sessions) {
        return {MenuBarLabel::Icon::window};
    }
    const auto titled = std::find_if(sessions->begin(), sessions->end(),
                                     [](const SessionInfo& s) { return s.title.has_value(); });
    QString text = sessionBadge(qsizetype(sessions->size()));
    if (titled != sessions->end()) {
        text += QLatin1Char(' ') + shortenedTitle(*titled->title);
    }
    return {text};
}

}  // namespace nmt::ui
