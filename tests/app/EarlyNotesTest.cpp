// Lines noted before the debug log exists (a desktop document already unusable at start) are
// kept and come first in the log, before what is noted later; none is dropped.

#include "app/EarlyNotes.h"

#include "support/ManualDispatcher.h"

#include <gtest/gtest.h>

namespace nmt {
namespace {

TEST(EarlyNotes, NotesMadeBeforeTheLogExistsComeFirst) {
    testing::ManualDispatcher dispatch;
    EarlyNotes notes;
    notes.note("Desktop document /x/desktop.json: not valid JSON; answering as an empty desktop");
    notes.note("second early note");

    auto log = DebugLog::create(dispatch, DebugLog::defaultMaxLines, "/tmp/unused.log");
    notes.attach(log);
    notes.note("a later note");

    QStringList lines;
    log->readLines(dispatch.mainQueue(), [&](QStringList l) { lines = std::move(l); });
    dispatch.runUntilIdle();
    EXPECT_EQ(lines, QStringList({"Desktop document /x/desktop.json: not valid JSON; answering as "
                                  "an empty desktop",
                                  "second early note", "a later note"}));
}

}  // namespace
}  // namespace nmt
