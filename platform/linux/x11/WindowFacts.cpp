#include "platform/linux/x11/WindowFacts.h"

#include "platform/TitleCap.h"

#include <algorithm>

namespace nmt::platform::x11 {
namespace {

// Window levels of the other edition's window server.
constexpr std::int64_t normalLevel = 0;
constexpr std::int64_t floatingLevel = 3;
constexpr std::int64_t dockLevel = 20;
constexpr std::int64_t statusLevel = 25;
constexpr std::int64_t popUpMenuLevel = 101;
constexpr std::int64_t overlayLevel = 102;
constexpr std::int64_t desktopLevel = -2147483623;
constexpr std::int64_t belowLevel = -1;

bool contains(const std::vector<std::uint32_t>& atoms, std::uint32_t atom) {
    return atom != 0 && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

}  // namespace

QString decodeTextProperty(const QByteArray& bytes, bool utf8) {
    QByteArray text = bytes;
    while (text.endsWith('\0')) {
        text.chop(1);
    }
    return utf8 ? QString::fromUtf8(text) : QString::fromLatin1(text);
}

QString decodeTitleProperty(const QByteArray& bytes, bool utf8, bool cut) {
    QByteArray text = bytes;
    if (cut && utf8) {
        // A sequence whose last bytes lie beyond the cut goes: it is no character.
        qsizetype start = text.size();
        int following = 0;
        while (start > 0 && following < 3 && (uchar(text[start - 1]) & 0xC0) == 0x80) {
            --start;
            ++following;
        }
        if (start > 0) {
            const uchar lead = uchar(text[start - 1]);
            const int needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
            if (following < needed) {
                text.truncate(start - 1);
            }
        }
    }
    return cappedTitle(decodeTextProperty(text, utf8), cut);
}

std::optional<QString> windowTitle(const std::optional<QString>& netWmName,
                                   const std::optional<QString>& wmName) {
    return netWmName ? netWmName : wmName;
}

WindowKind windowKind(const std::vector<std::uint32_t>& types, const EwmhAtoms& a) {
    const std::pair<std::uint32_t, WindowKind> known[] = {
        {a.typeNormal, WindowKind::normal},
        {a.typeDialog, WindowKind::dialog},
        {a.typeUtility, WindowKind::utility},
        {a.typeToolbar, WindowKind::utility},
        {a.typeDock, WindowKind::dock},
        {a.typeDesktop, WindowKind::desktop},
        {a.typeMenu, WindowKind::menu},
        {a.typeDropdownMenu, WindowKind::menu},
        {a.typePopupMenu, WindowKind::menu},
        {a.typeCombo, WindowKind::menu},
        {a.typeTooltip, WindowKind::tooltip},
        {a.typeDnd, WindowKind::tooltip},
        {a.typeNotification, WindowKind::notification},
        {a.typeSplash, WindowKind::splash},
    };
    for (const std::uint32_t type : types) {
        for (const auto& [atom, kind] : known) {
            if (atom != 0 && atom == type) {
                return kind;
            }
        }
    }
    return WindowKind::normal;
}

void applyStates(X11Window& window, const std::vector<std::uint32_t>& states,
                 const EwmhAtoms& atoms) {
    window.hidden = contains(states, atoms.stateHidden);
    window.above = contains(states, atoms.stateAbove);
    window.below = contains(states, atoms.stateBelow);
}

std::int64_t windowLayer(const X11Window& window) {
    switch (window.kind) {
        case WindowKind::desktop:
            return desktopLevel;
        case WindowKind::dock:
            return dockLevel;
        case WindowKind::menu:
            return popUpMenuLevel;
        case WindowKind::tooltip:
            return overlayLevel;
        case WindowKind::notification:
            return statusLevel;
        case WindowKind::utility:
            return floatingLevel;
        case WindowKind::normal:
        case WindowKind::dialog:
        case WindowKind::splash:
            break;
    }
    if (window.above) {
        return floatingLevel;
    }
    return window.below ? belowLevel : normalLevel;
}

bool isSessionCandidate(const X11Window& window) {
    return window.kind == WindowKind::normal && !window.transientFor;
}

PropertyDict windowInfoEntry(const X11Window& window) {
    PropertyDict bounds;
    bounds[QStringLiteral("X")].value = window.x;
    bounds[QStringLiteral("Y")].value = window.y;
    bounds[window_key::width].value = window.width;
    bounds[window_key::height].value = window.height;

    PropertyDict entry;
    entry[QStringLiteral("kCGWindowNumber")].value = std::int64_t(window.id);
    if (window.pid) {
        entry[window_key::ownerPid].value = std::int64_t(*window.pid);
    }
    entry[window_key::layer].value = windowLayer(window);
    entry[window_key::bounds].value = std::move(bounds);
    entry[QStringLiteral("kCGWindowIsOnscreen")].value = !window.hidden;
    if (window.title) {
        entry[QStringLiteral("kCGWindowName")].value = *window.title;
    }
    return entry;
}

AXCopyResult windowAttribute(const X11Window& window, const QString& attribute) {
    if (attribute == QLatin1String("AXTitle")) {
        if (!window.title) {
            return {ax_error::noValue, std::nullopt};
        }
        return {ax_error::success, AXValue(*window.title)};
    }
    if (attribute == QLatin1String("AXSubrole")) {
        // An ordinary window that names itself nothing is what the scan counts as an untitled
        // session window.
        switch (window.kind) {
            case WindowKind::normal:
                return {ax_error::success, AXValue(window.title && !window.title->isEmpty()
                                                       ? QStringLiteral("AXStandardWindow")
                                                       : QStringLiteral("AXUnknown"))};
            case WindowKind::dialog:
                return {ax_error::success, AXValue(QStringLiteral("AXDialog"))};
            case WindowKind::splash:
            case WindowKind::notification:
                return {ax_error::success, AXValue(QStringLiteral("AXSystemDialog"))};
            default:
                return {ax_error::success, AXValue(QStringLiteral("AXFloatingWindow"))};
        }
    }
    if (attribute == QLatin1String("AXSize")) {
        return {ax_error::success,
                AXValue(AXValueBox{axValueTypeSize, window.width, window.height})};
    }
    if (attribute == QLatin1String("AXMinimized")) {
        return {ax_error::success, AXValue(window.hidden)};
    }
    if (attribute == QLatin1String("AXRole")) {
        return {ax_error::success, AXValue(QStringLiteral("AXWindow"))};
    }
    return {ax_error::attributeUnsupported, std::nullopt};
}

}  // namespace nmt::platform::x11
