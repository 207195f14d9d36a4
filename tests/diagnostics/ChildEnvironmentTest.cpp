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
        {"bytes that are not UTF-8 go on unchanged, in names and values",
         {{"LANG", "fr_FR.ISO-8859-1"},
          {"CITY", "caf\xE9"},
          {"N\xC4ME", "\xFF\xFE"},
          {"HOME", "/home/\xE9"}},
         {{"LANG", "fr_FR.ISO-8859-1"},
          {"CITY", "caf\xE9"},
          {"N\xC4ME", "\xFF\xFE"},
          {"HOME", "/home/\xE9"},
          {"USER", "ada"},
          {"PATH", defaultScriptPath},
          {"TERM", "dumb"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(childEnvironment(c.own, "/home/ada", "ada"), c.expected) << c.name;
    }
}

// The scripts are told which processes are the RDP client's, unless the user said so already.
TEST(ChildEnvironment, TellsTheScriptsTheClientsProcesses) {
    const QStringList clients{"xfreerdp", "xfreerdp3", "remmina"};
    const auto told = childEnvironment({}, "/home/ada", "ada", clients);
    EXPECT_EQ(told.at("NORVANE_RDP_CLIENT_PROCESS"), "xfreerdp,xfreerdp3,remmina");
    EXPECT_EQ(
        childEnvironment({}, "/home/ada", "ada", {"Windows App"}).at("NORVANE_RDP_CLIENT_PROCESS"),
        "Windows App");
    const auto own =
        childEnvironment({{"NORVANE_RDP_CLIENT_PROCESS", "rdesktop"}}, "/home/ada", "ada", clients);
    EXPECT_EQ(own.at("NORVANE_RDP_CLIENT_PROCESS"), "rdesktop");
    EXPECT_FALSE(childEnvironment({}, "/home/ada", "ada").contains("NORVANE_RDP_CLIENT_PROCESS"));
}

}  // namespace
}  // namespace nmt
