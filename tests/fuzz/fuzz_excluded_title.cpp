// The exclusion rule trims first, so surrounding white space never changes its answer.

#include "platform/WindowsApp.h"
#include "session/TitleExclusion.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString title = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    static const auto client = nmt::platform::windowsApp();
    const bool excluded = nmt::isExcludedTitle(title, client);
    if (nmt::isExcludedTitle(QStringLiteral(" \t") + title + QStringLiteral("\r\n"), client) !=
        excluded) {
        std::abort();
    }
    return 0;
}
