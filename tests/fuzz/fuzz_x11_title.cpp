// A window title as the X server hands it over, at most some kilobytes of a property that may
// hold more: whatever the bytes, the title is bounded, cut only at a character, whole when it
// fits and was not cut, and ends with "…" when it was. The first byte picks the encoding and
// whether the server cut the property; the rest is the property.

#include "platform/TitleCap.h"
#include "platform/linux/x11/WindowFacts.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool utf8 = data[0] & 1;
    const bool cut = data[0] & 2;
    // Long inputs stand for long properties: repeat the bytes past what is ever read.
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if ((data[0] & 4) && !bytes.isEmpty()) {
        bytes = bytes.repeated(nmt::platform::maxTitleBytes / bytes.size() + 1)
                    .left(nmt::platform::maxTitleBytes);
    }
    const QString title = nmt::platform::x11::decodeTitleProperty(bytes, utf8, cut);
    const QString whole = nmt::platform::x11::decodeTextProperty(bytes, utf8);
    if (title.size() > nmt::platform::maxTitleLength) {
        std::abort();
    }
    const bool capped = cut || whole.size() > nmt::platform::maxTitleLength;
    if (!capped) {
        if (title != whole) {
            std::abort();
        }
        return 0;
    }
    if (!title.endsWith(QChar(0x2026))) {
        std::abort();
    }
    const QString kept = title.chopped(1);
    // What is kept is the start of what the server gave, and no pair is split at the cut.
    if (!whole.startsWith(kept)) {
        std::abort();
    }
    if (!kept.isEmpty() && kept.back().isHighSurrogate()) {
        std::abort();
    }
    return 0;
}
