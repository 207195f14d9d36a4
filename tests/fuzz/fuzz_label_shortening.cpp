// The menu-bar title: at most 16 user-perceived characters and at most maxLabelTitleLength code
// units, a prefix of the title followed by "…" when it was cut (a whole-cluster one when 17 or
// more clusters were cut to 15), and a short title of 16 or fewer left as it is. The input is read
// twice, as UTF-8 and as raw UTF-16, so that lone surrogates are tried as well.

#include "ui/menubar/MenuBarLabel.h"

#include <QTextBoundaryFinder>

#include <cstdlib>
#include <vector>

namespace {

constexpr qsizetype shownAtMost = 16;
constexpr qsizetype keptWhenCut = 15;

// Positions after each grapheme cluster.
std::vector<qsizetype> clusterEnds(const QString& text) {
    std::vector<qsizetype> ends;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = graphemes.toNextBoundary(); at != -1; at = graphemes.toNextBoundary()) {
        if (at < text.size() && text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate()) {
            continue;  // a pair is one character, wherever Qt's tables put a boundary
        }
        ends.push_back(at);
    }
    return ends;
}

void check(const QString& title) {
    const QString shown = nmt::ui::shortenedTitle(title);
    // Never more code units than the cap, whatever the clusters.
    if (shown.size() > nmt::ui::maxLabelTitleLength) {
        std::abort();
    }
    const std::vector<qsizetype> ends = clusterEnds(title);
    if (qsizetype(ends.size()) <= shownAtMost) {
        if (title.size() <= nmt::ui::maxLabelTitleLength) {
            if (shown != title) {
                std::abort();
            }
            return;
        }
        // Few clusters, many code units: a prefix and "…", not ending inside a pair.
        const QString kept = shown.chopped(1);
        if (!shown.endsWith(QStringLiteral("\u2026")) || !title.startsWith(kept) ||
            (!kept.isEmpty() && kept.back().isHighSurrogate())) {
            std::abort();
        }
        return;
    }
    // Cut after the 15th cluster of the title, never inside one.
    const QString kept = title.left(ends[std::size_t(keptWhenCut - 1)]);
    if (shown != kept + QStringLiteral("\u2026")) {
        std::abort();
    }
    if (qsizetype(clusterEnds(shown).size()) > shownAtMost) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::vector<char16_t> units(size / 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    }
    check(QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size())));
    return 0;
}
