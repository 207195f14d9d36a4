#include "ui/mainwindow/ActiveRunner.h"

#include <gtest/gtest.h>

#include <array>

namespace nmt::ui {
namespace {

const QDateTime t0(QDate(2026, 3, 3), QTime(9, 0, 0), Qt::UTC);
QDateTime at(int seconds) {
    return t0.addSecs(seconds);
}

struct ActiveCase {
    const char* name;
    std::array<RunnerActivity, 3> candidates;  // reach, monitor, trace route
    std::size_t expected;
};

TEST(ActiveRunner, FollowsTheRunStartedLastElseTheRunEndedLast) {
    const std::nullopt_t none = std::nullopt;
    const ActiveCase cases[] = {
        {"nothing run", {{{false, none, none}, {false, none, none}, {false, none, none}}}, 0},
        {"one running", {{{false, none, none}, {true, at(1), none}, {false, none, none}}}, 1},
        {"later start wins", {{{false, none, none}, {true, at(1), none}, {true, at(2), none}}}, 2},
        {"earlier start loses even when listed later",
         {{{true, at(5), none}, {false, none, none}, {true, at(2), none}}},
         0},
        {"running beats a later end",
         {{{false, at(0), at(9)}, {true, at(1), none}, {false, none, none}}},
         1},
        {"equal starts go to the earlier candidate",
         {{{false, none, none}, {true, at(3), none}, {true, at(3), none}}},
         1},
        {"running without a start time (window reopened)",
         {{{false, none, none}, {false, none, none}, {true, none, none}}},
         2},
        {"a recorded start beats an absent one",
         {{{true, none, none}, {true, at(1), none}, {false, none, none}}},
         1},
        {"two ended: the later end",
         {{{false, at(0), at(4)}, {false, at(1), at(7)}, {false, none, none}}},
         1},
        {"one ended, others never run",
         {{{false, none, none}, {false, none, none}, {false, at(1), at(2)}}},
         2},
        {"equal ends go to the earlier candidate",
         {{{false, none, none}, {false, at(1), at(5)}, {false, at(2), at(5)}}},
         1},
        {"monitor still running after trace route ended",
         {{{false, none, none}, {true, at(1), none}, {false, at(2), at(3)}}},
         1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(activeRunnerIndex(c.candidates), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace nmt::ui
