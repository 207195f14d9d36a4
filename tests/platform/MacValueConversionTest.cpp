// The rules by which the macOS adapters turn Core Foundation values into the ports' values, the
// bundle's version keys into the version, and menu shortcuts into key equivalents, run here over
// values made in the test.

#include "platform/macos/BundleVersion.h"
#include "platform/macos/KeyEquivalent.h"
#include "platform/macos/ValueConversion.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace nmt::platform::macos {
namespace {

// A value of the fake object model. Elements count their live references, so a test sees when
// the last copy of a handle lets go.
struct Fake {
    ValueKind kind = ValueKind::other;
    QString text = {};
    bool boolean = false;
    bool real = false;
    std::int64_t integer = 0;
    double number = 0;
    std::vector<const Fake*> items = {};
    std::vector<std::pair<const Fake*, const Fake*>> entries = {};
    std::int32_t axType = 0;
    bool sizeReadable = true;
    double width = 0;
    double height = 0;
    std::uint64_t elementId = 0;
};

class Tree {
public:
    const Fake* string(const QString& s) { return add({.kind = ValueKind::string, .text = s}); }
    const Fake* boolean(bool b) { return add({.kind = ValueKind::boolean, .boolean = b}); }
    const Fake* integer(std::int64_t i) {
        return add({.kind = ValueKind::number, .integer = i, .number = double(i)});
    }
    const Fake* real(double d) {
        return add(
            {.kind = ValueKind::number, .real = true, .integer = std::int64_t(d), .number = d});
    }
    const Fake* array(std::vector<const Fake*> items) {
        return add({.kind = ValueKind::array, .items = std::move(items)});
    }
    const Fake* dict(std::vector<std::pair<const Fake*, const Fake*>> entries) {
        return add({.kind = ValueKind::dictionary, .entries = std::move(entries)});
    }
    const Fake* box(std::int32_t type, double w = 0, double h = 0, bool readable = true) {
        return add({.kind = ValueKind::axValue,
                    .axType = type,
                    .sizeReadable = readable,
                    .width = w,
                    .height = h});
    }
    const Fake* element(std::uint64_t id) {
        return add({.kind = ValueKind::axElement, .elementId = id});
    }
    const Fake* other() { return add({.kind = ValueKind::other}); }

private:
    const Fake* add(Fake f) { return &values_.emplace_back(std::move(f)); }
    std::deque<Fake> values_;
};

struct Reader {
    using Node = const Fake*;
    std::shared_ptr<int> live = std::make_shared<int>(0);

    ValueKind kind(Node n) const { return n->kind; }
    QString text(Node n) const { return n->text; }
    bool boolean(Node n) const { return n->boolean; }
    bool isReal(Node n) const { return n->real; }
    std::int64_t integer(Node n) const { return n->integer; }
    double real(Node n) const { return n->number; }
    std::size_t count(Node n) const {
        return n->kind == ValueKind::array ? n->items.size() : n->entries.size();
    }
    Node at(Node n, std::size_t i) const { return n->items.at(i); }
    std::vector<std::pair<Node, Node>> entries(Node n) const { return n->entries; }
    std::int32_t axValueType(Node n) const { return n->axType; }
    std::optional<std::pair<double, double>> axSize(Node n) const {
        if (!n->sizeReadable) {
            return std::nullopt;
        }
        return std::pair{n->width, n->height};
    }
    AXElement element(Node n) const {
        ++*live;
        return AXElement{n->elementId,
                         std::shared_ptr<const void>(n, [live = live](const void*) { --*live; })};
    }
};

TEST(MacValueConversion, PropertyListsKeepIntegersAndRealsApart) {
    Tree t;
    Reader r;
    // One window of the window server's list, with the kinds a property list may hold and some it
    // may not.
    const auto* window = t.dict({
        {t.string("kCGWindowOwnerPID"), t.integer(812)},
        {t.string("kCGWindowLayer"), t.integer(0)},
        {t.string("kCGWindowAlpha"), t.real(1.0)},
        {t.string("kCGWindowIsOnscreen"), t.boolean(true)},
        {t.string("kCGWindowName"), t.string("Office PC")},
        {t.string("kCGWindowBounds"),
         t.dict({{t.string("Width"), t.real(1400)}, {t.string("Height"), t.real(800.5)}})},
        {t.integer(7), t.string("a key that is not text")},
        {t.string("unsupported"), t.other()},
    });
    const auto value = toPropertyValue(r, t.array({window, t.other(), t.element(1)}));
    ASSERT_TRUE(value && value->asList());
    ASSERT_EQ(value->asList()->size(), 1u) << "kinds a property list lacks are left out";
    const PropertyDict* dict = value->asList()->front().asDict();
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->size(), 6u);
    EXPECT_EQ(lookup(*dict, "kCGWindowOwnerPID")->asInteger(), 812);
    EXPECT_EQ(lookup(*dict, "kCGWindowAlpha")->asInteger(), std::nullopt);
    EXPECT_EQ(lookup(*dict, "kCGWindowAlpha")->asNumber(), 1.0);
    EXPECT_EQ(lookup(*dict, "kCGWindowIsOnscreen")->value, PropertyValue{true}.value);
    EXPECT_EQ(*lookup(*dict, "kCGWindowName")->asText(), "Office PC");
    const PropertyDict* bounds = lookup(*dict, "kCGWindowBounds")->asDict();
    ASSERT_TRUE(bounds);
    EXPECT_EQ(lookup(*bounds, "Width")->asInteger(), std::nullopt);
    EXPECT_EQ(lookup(*bounds, "Width")->asNumber(), 1400.0);
    EXPECT_EQ(lookup(*bounds, "Height")->asNumber(), 800.5);
    EXPECT_EQ(*r.live, 0);
}

TEST(MacValueConversion, NestingBeyondTheLimitIsNotAPropertyList) {
    Tree t;
    Reader r;
    const Fake* deep = t.string("bottom");
    for (int i = 0; i <= maxPropertyDepth; ++i) {
        deep = t.array({deep});
    }
    const auto value = toPropertyValue(r, deep);
    ASSERT_TRUE(value);
    // The outermost levels are kept; the level past the limit is left out of its parent.
    const PropertyValue* level = &*value;
    int depth = 0;
    while (level->asList() && !level->asList()->empty()) {
        level = &level->asList()->front();
        ++depth;
    }
    EXPECT_EQ(depth, maxPropertyDepth);
    EXPECT_FALSE(level->asText());
    EXPECT_EQ(toPropertyValue(r, t.other()), std::nullopt);
}

TEST(MacValueConversion, AttributeValuesByKind) {
    Tree t;
    Reader r;
    const AXValue otherType = AXValueBox{axValueTypeIllegal, 0, 0};
    struct Case {
        const char* what;
        const Fake* value;
        AXValue expected;
    };
    const Case cases[] = {
        {"text", t.string("Office PC"), QString("Office PC")},
        {"empty text", t.string(""), QString()},
        {"boolean", t.boolean(true), true},
        {"integer number, as a real", t.integer(3), 3.0},
        {"real number", t.real(2.5), 2.5},
        {"size", t.box(axValueTypeSize, 1440, 900), AXValueBox{axValueTypeSize, 1440, 900}},
        {"size that cannot be read", t.box(axValueTypeSize, 1, 1, false), otherType},
        {"point", t.box(1, 10, 20), AXValueBox{1, 0, 0}},
        {"empty list", t.array({}), std::vector<AXElement>{}},
        {"list with a non-element", t.array({t.element(1), t.string("x")}), otherType},
        {"dictionary", t.dict({{t.string("k"), t.string("v")}}), otherType},
        {"anything else", t.other(), otherType},
    };
    for (const auto& c : cases) {
        const AXValue value = toAXValue(r, c.value);
        EXPECT_EQ(value, c.expected) << c.what;
        if (c.value->kind == ValueKind::axValue && c.value->axType != axValueTypeSize) {
            EXPECT_EQ(sizeOf(value), std::nullopt) << c.what;
        }
    }
    EXPECT_EQ(*r.live, 0) << "a list refused for a non-element keeps no element";
}

TEST(MacValueConversion, ElementsHoldTheirReferenceUntilTheLastCopyGoes) {
    Tree t;
    Reader r;
    std::optional<AXValue> windows = toAXValue(r, t.array({t.element(11), t.element(12)}));
    ASSERT_TRUE(std::holds_alternative<std::vector<AXElement>>(*windows));
    const auto& list = std::get<std::vector<AXElement>>(*windows);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 11u);
    EXPECT_EQ(list[1].id, 12u);
    EXPECT_EQ(*r.live, 2);

    AXElement kept = list[1];
    windows.reset();
    EXPECT_EQ(*r.live, 1);
    kept = {};
    EXPECT_EQ(*r.live, 0);

    const AXValue single = toAXValue(r, t.element(5));
    EXPECT_EQ(std::get<AXElement>(single).id, 5u);
    EXPECT_EQ(*r.live, 1);
}

TEST(MacValueConversion, CopyResultCarriesAValueOnlyOnSuccess) {
    Tree t;
    Reader r;
    const Fake* title = t.string("Office PC");
    const AXCopyResult failed = toCopyResult(r, ax_error::noValue, std::optional{title});
    EXPECT_EQ(failed.error, ax_error::noValue);
    EXPECT_EQ(failed.value, std::nullopt);
    const AXCopyResult empty = toCopyResult<Reader>(r, ax_error::success, std::nullopt);
    EXPECT_EQ(empty.error, ax_error::success);
    EXPECT_EQ(empty.value, std::nullopt);
    const AXCopyResult read = toCopyResult(r, ax_error::success, std::optional{title});
    EXPECT_EQ(read.value, AXValue{QString("Office PC")});
}

TEST(MacBundleVersion, AKeyCountsOnlyWhenItHoldsText) {
    struct Case {
        const char* name;
        PropertyDict info;
        ApplicationVersion version;
    };
    const auto text = [](const char* s) { return PropertyValue{QString::fromLatin1(s)}; };
    const Case cases[] = {
        {"both",
         {{shortVersionKey, text("1.2.3")}, {buildVersionKey, text("45")}},
         {"1.2.3", "45"}},
        {"only build version", {{buildVersionKey, text("45")}}, {std::nullopt, "45"}},
        {"short version not text",
         {{shortVersionKey, PropertyValue{std::int64_t(7)}}, {buildVersionKey, text("45")}},
         {std::nullopt, "45"}},
        {"neither is text",
         {{shortVersionKey, PropertyValue{1.5}}, {buildVersionKey, PropertyValue{PropertyList{}}}},
         {}},
        {"empty text still counts", {{shortVersionKey, text("")}}, {"", std::nullopt}},
        {"neither", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(versionFromInfoDictionary(c.info), c.version) << c.name;
    }
}

TEST(MacKeyEquivalent, QtModifiersBecomeTheMenuModifiers) {
    using namespace modifier_flag;
    struct Case {
        QKeySequence sequence;
        KeyEquivalent expected;
    };
    const Case cases[] = {
        // Qt's Ctrl is the Command key.
        {QKeySequence(Qt::CTRL | Qt::Key_Q), {"q", command}},
        {QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_A), {"a", control | shift}},
        {QKeySequence(Qt::ALT | Qt::Key_1), {"1", option}},
        {QKeySequence(Qt::CTRL | Qt::Key_Comma), {",", command}},
        {QKeySequence(Qt::Key_F5), {}},
        {QKeySequence(), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyEquivalent(c.sequence), c.expected) << c.sequence.toString().toStdString();
    }
    // Only the first chord of a sequence becomes the shortcut.
    EXPECT_EQ(keyEquivalent(QKeySequence(Qt::CTRL | Qt::Key_K, Qt::CTRL | Qt::Key_X)),
              (KeyEquivalent{"k", command}));
}

}  // namespace
}  // namespace nmt::platform::macos
