#pragma once

// Window titles where they enter, from the window server, Accessibility or a desktop document:
// a title can be any length, and every pass keeps it, writes it to the debug log and may show
// it, so an endless one is cut before anything else sees it.

#include <QString>

namespace nmt::platform {

// The longest title kept, in UTF-16 code units, "…" included.
inline constexpr qsizetype maxTitleLength = 1024;
// What a source that counts bytes is asked for at most: enough for maxTitleLength of any text.
inline constexpr qsizetype maxTitleBytes = 4 * maxTitleLength;

// The title whole when it fits. Otherwise its longest prefix that ends at a grapheme-cluster
// boundary and leaves room for "…", then "…"; a first cluster too long on its own (a letter and
// a million combining marks) is cut at a code-point boundary instead. `sourceCut`: the source
// gave only the start of the title, so whatever it gave ends with "…".
QString cappedTitle(QString title, bool sourceCut = false);

}  // namespace nmt::platform
