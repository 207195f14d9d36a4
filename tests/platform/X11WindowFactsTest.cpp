#include "platform/TitleCap.h"
#include "platform/linux/x11/WindowFacts.h"

#include <gtest/gtest.h>

namespace nmt::platform::x11 {
namespace {

EwmhAtoms atoms() {
    EwmhAtoms a;
    std::uint32_t next = 100;
    for (auto* atom :
         {&a.typeNormal, &a.typeDialog, &a.typeUtility, &a.typeToolbar, &a.typeDock, &a.typeDesktop,
          &a.typeMenu, &a.typeDropdownMenu, &a.typePopupMenu, &a.typeTooltip, &a.typeNotification,
          &a.typeSplash, &a.typeCombo, &a.typeDnd, &a.stateHidden, &a.stateAbove, &a.stateBelow}) {
        *atom = next++;
    }
    return a;
}

TEST(X11WindowFacts, TextPropertiesAndTitleChoice) {
    EXPECT_EQ(decodeTextProperty(QByteArray("Caf\xc3\xa9"), true), QString::fromUtf8("Caf\u00e9"));
    EXPECT_EQ(decodeTextProperty(QByteArray("Caf\xe9"), false), QString::fromUtf8("Caf\u00e9"));
    EXPECT_EQ(decodeTextProperty(QByteArray("Office PC\0", 10), true), "Office PC");
    EXPECT_EQ(decodeTextProperty(QByteArray(), true), "");

    EXPECT_EQ(windowTitle(QString("net"), QString("icccm")), "net");
    EXPECT_EQ(windowTitle(std::nullopt, QString("icccm")), "icccm");
    // An empty _NET_WM_NAME is the window's title: it names itself nothing.
    EXPECT_EQ(windowTitle(QString(""), QString("icccm")), "");
    EXPECT_EQ(windowTitle(std::nullopt, std::nullopt), std::nullopt);
}

TEST(X11WindowFacts, KindStatesAndLayer) {
    const EwmhAtoms a = atoms();
    struct Case {
        const char* name;
        std::vector<std::uint32_t> types;
        std::vector<std::uint32_t> states;
        WindowKind kind;
        std::int64_t layer;
        bool hidden;
    };
    const Case cases[] = {
        {"no type", {}, {}, WindowKind::normal, 0, false},
        {"unknown type, then dialog", {999, a.typeDialog}, {}, WindowKind::dialog, 0, false},
        {"first known type wins", {a.typeUtility, a.typeNormal}, {}, WindowKind::utility, 3, false},
        {"minimised", {a.typeNormal}, {a.stateHidden}, WindowKind::normal, 0, true},
        {"kept above", {a.typeNormal}, {a.stateAbove}, WindowKind::normal, 3, false},
        {"kept below", {}, {a.stateBelow}, WindowKind::normal, -1, false},
        {"dock", {a.typeDock}, {a.stateAbove}, WindowKind::dock, 20, false},
        {"popup menu", {a.typePopupMenu}, {}, WindowKind::menu, 101, false},
        {"notification", {a.typeNotification}, {}, WindowKind::notification, 25, false},
        {"desktop", {a.typeDesktop}, {}, WindowKind::desktop, -2147483623, false},
    };
    for (const auto& c : cases) {
        X11Window window;
        window.kind = windowKind(c.types, a);
        applyStates(window, c.states, a);
        EXPECT_EQ(window.kind, c.kind) << c.name;
        EXPECT_EQ(windowLayer(window), c.layer) << c.name;
        EXPECT_EQ(window.hidden, c.hidden) << c.name;
    }
    // Atoms the server did not know (0) never match.
    EXPECT_EQ(windowKind({0}, EwmhAtoms{}), WindowKind::normal);
}

TEST(X11WindowFacts, WindowListEntry) {
    X11Window window{0x400001, 4242, QString("Office PC"), 129, 95, 1024, 768, true};
    const PropertyDict entry = windowInfoEntry(window);
    EXPECT_EQ(lookup(entry, window_key::ownerPid)->asInteger(), 4242);
    EXPECT_EQ(lookup(entry, window_key::layer)->asInteger(), 0);
    const PropertyDict* bounds = lookup(entry, window_key::bounds)->asDict();
    ASSERT_NE(bounds, nullptr);
    EXPECT_EQ(lookup(*bounds, window_key::width)->asNumber(), 1024.0);
    EXPECT_EQ(lookup(*bounds, window_key::height)->asNumber(), 768.0);
    // Bounds are reals, as the window server gives them: not integers.
    EXPECT_EQ(lookup(*bounds, window_key::width)->asInteger(), std::nullopt);
    EXPECT_EQ(lookup(*bounds, "X")->asNumber(), 129.0);
    EXPECT_EQ(*lookup(entry, "kCGWindowName")->asText(), "Office PC");
    EXPECT_EQ(lookup(entry, "kCGWindowIsOnscreen")->value, PropertyValue{false}.value);

    // A window that does not name its process has no owner entry, and so counts for no one.
    window.pid.reset();
    window.title.reset();
    const PropertyDict anonymous = windowInfoEntry(window);
    EXPECT_EQ(lookup(anonymous, window_key::ownerPid), nullptr);
    EXPECT_EQ(lookup(anonymous, "kCGWindowName"), nullptr);
}

TEST(X11WindowFacts, AccessibilityAttributes) {
    X11Window titled{1, 7, QString("Office PC"), 0, 0, 1024.9, 768, false};
    X11Window untitled = titled;
    untitled.title.reset();
    X11Window empty = titled;
    empty.title = QString();
    X11Window dialog = titled;
    dialog.kind = WindowKind::dialog;
    X11Window minimised = titled;
    minimised.hidden = true;

    auto text = [](const AXCopyResult& r) {
        return r.value ? std::get<QString>(*r.value) : QString("<none>");
    };
    EXPECT_EQ(text(windowAttribute(titled, "AXTitle")), "Office PC");
    EXPECT_EQ(windowAttribute(untitled, "AXTitle").error, ax_error::noValue);
    EXPECT_EQ(text(windowAttribute(empty, "AXTitle")), "");

    // The scan counts an untitled window only with the subrole AXUnknown.
    EXPECT_EQ(text(windowAttribute(titled, "AXSubrole")), "AXStandardWindow");
    EXPECT_EQ(text(windowAttribute(untitled, "AXSubrole")), "AXUnknown");
    EXPECT_EQ(text(windowAttribute(empty, "AXSubrole")), "AXUnknown");
    EXPECT_EQ(text(windowAttribute(dialog, "AXSubrole")), "AXDialog");

    const auto size = windowAttribute(titled, "AXSize");
    ASSERT_TRUE(size.value);
    EXPECT_EQ(sizeOf(*size.value), (AXValueBox{axValueTypeSize, 1024.9, 768}));
    EXPECT_EQ(std::get<bool>(*windowAttribute(titled, "AXMinimized").value), false);
    EXPECT_EQ(std::get<bool>(*windowAttribute(minimised, "AXMinimized").value), true);
    EXPECT_EQ(windowAttribute(titled, "AXChildren").error, ax_error::attributeUnsupported);
}

const QString ellipsis = QStringLiteral("\u2026");

// The window server gave only the first bytes of a longer title: a character the cut split is
// dropped, not shown as a replacement character.
TEST(TitleCap, TitlePropertyCutByTheServer) {
    const QByteArray bullet = "\xE2\x97\x8F";  // U+25CF
    struct Case {
        const char* name;
        QByteArray bytes;
        bool cut;
        QString expected;
    };
    const Case cases[] = {
        {"whole", "Office " + bullet, false, "Office " + QString(QChar(0x25CF))},
        {"cut inside the bullet", "Office " + bullet.left(2), true, "Office " + ellipsis},
        {"cut after the bullet", "Office " + bullet, true,
         "Office " + QString(QChar(0x25CF)) + ellipsis},
        {"cut inside a four-byte character", "A\xF0\x9F\x98", true, "A" + ellipsis},
        {"Latin-1 bytes are characters of their own", "Caf\xE9", true, "Caf\u00E9" + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool utf8 = !QString(c.name).startsWith("Latin-1");
        EXPECT_EQ(decodeTitleProperty(c.bytes, utf8, c.cut), c.expected);
    }
    const QByteArray huge(maxTitleBytes, 'y');
    EXPECT_EQ(decodeTitleProperty(huge, true, true), QString(maxTitleLength - 1, 'y') + ellipsis);
}

}  // namespace
}  // namespace nmt::platform::x11
