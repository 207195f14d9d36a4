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
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
    qsizetype keptEnd = 0;
    int count = 0;
    while (graphemes.toNextBoundary() != -1) {
        ++count;
        if (count == keptCharacters) {
            keptEnd = graphemes.position();
        }
        if (count == shortenFrom) {
            return title.left(keptEnd) + ellipsis;
        }
    }
    return title;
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
