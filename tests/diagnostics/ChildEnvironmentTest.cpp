#include "diagnostics/ChildEnvironment.h"

#include <gtest/gtest.h>

namespace nmt {
namespace {

TEST(ChildEnvironment, SuppliesWhatIsAbsentAndSetsTerm) {
    struct Case {
        const char* name;
        platform::Environment own;
        platform::Environment expected;
    };
    const Case cases[] = {
        {"all absent",
         {{"LANG", "C.UTF-8"}},
         {{"LANG", "C.UTF-8"},
          {"HOME", "/home/ada"},
          {"USER", "ada"},
          {"PATH", defaultScriptPath},
          {"TERM", "dumb"}}},
        {"present values kept, also empty ones; TERM replaced",
         {{"HOME", "/elsewhere"}, {"USER", ""}, {"PATH", "/opt/x"}, {"TERM", "xterm-256color"}},
         {{"HOME", "/elsewhere"}, {"USER", ""}, {"PATH", "/opt/x"}, {"TERM", "dumb"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(childEnvironment(c.own, "/home/ada", "ada"), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace nmt
