#include "session/DetectorStatus.h"

#include <QHash>

#include <gtest/gtest.h>

namespace nmt {
namespace {

using Source = SessionInfo::Source;

struct EqualityCase {
    const char* name;
    SessionInfo a;
    SessionInfo b;
    bool equal;
};

TEST(SessionInfo, Equality) {
    const QString composed = QString::fromUtf8("Caf\u00e9");
    const QString decomposed = QString::fromUtf8("Cafe\u0301");
    const EqualityCase cases[] = {
        {"same title and source",
         {"Office PC", Source::axNamed},
         {"Office PC", Source::axNamed},
         true},
        {"other source", {"Office PC", Source::axNamed}, {"Office PC", Source::appleScript}, false},
        {"case differs", {"Office PC", Source::axNamed}, {"office pc", Source::axNamed}, false},
        {"both absent", {std::nullopt, Source::axUnnamed}, {std::nullopt, Source::axUnnamed}, true},
        {"absent vs empty",
         {std::nullopt, Source::axUnnamed},
         {QString(""), Source::axUnnamed},
         false},
        {"canonically equivalent",
         {composed, Source::axNamed},
         {decomposed, Source::axNamed},
         true},
        {"trailing space", {"Lab ", Source::axNamed}, {"Lab", Source::axNamed}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
    }
}

TEST(SessionInfo, SourceRawValues) {
    const std::pair<Source, const char*> all[] = {{Source::axNamed, "axNamed"},
                                                  {Source::appleScript, "appleScript"},
                                                  {Source::axUnnamed, "axUnnamed"},
                                                  {Source::cgHidden, "cgHidden"}};
    for (const auto& [source, raw] : all) {
        EXPECT_EQ(rawValue(source), QString(raw));
        EXPECT_EQ(sourceFromRawValue(QString(raw)), source);
        EXPECT_EQ(std::hash<Source>{}(source), qHash(QString(raw)));
    }
    for (const char* other : {"AXNamed", "axnamed", "", " axNamed", "hidden"}) {
        EXPECT_FALSE(sourceFromRawValue(QString(other)).has_value()) << other;
    }
}

TEST(DetectorStatus, Equality) {
    const SessionInfo a{"A", Source::axNamed};
    const SessionInfo b{"B", Source::appleScript};
    EXPECT_EQ(DetectorStatus::sessions({a, b}), DetectorStatus::sessions({a, b}));
    EXPECT_NE(DetectorStatus::sessions({a, b}), DetectorStatus::sessions({b, a}));
    EXPECT_NE(DetectorStatus::sessions({a}), DetectorStatus::sessions({a, a}));
    EXPECT_EQ(DetectorStatus::appNotRunning(), DetectorStatus{});
    EXPECT_NE(DetectorStatus::needsAXPermission(), DetectorStatus::needsAEPermission());
    EXPECT_NE(DetectorStatus::sessions({}), DetectorStatus::noActiveSession());
}

}  // namespace
}  // namespace nmt
