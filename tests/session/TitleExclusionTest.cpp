#include "session/TitleExclusion.h"

#include "platform/WindowsApp.h"

#include <gtest/gtest.h>

namespace nmt {
namespace {

TEST(IsExcludedTitle, ExactTitlesAfterTrimming) {
    for (const char* title :
         {"Connection Center", "Devices", "Options", "RemoteApps", "Preferences", "About", "-", "",
          "Norvane Session Tracker", "Norvane Mac Toolkit", "  About  ", "   ", "\tDevices\r\n",
          "\u00a0Options\u2003"}) {
        EXPECT_TRUE(isExcludedTitle(QString::fromUtf8(title), platform::windowsApp())) << title;
    }
}

TEST(IsExcludedTitle, FragmentsIgnoreCaseAndPosition) {
    for (const char* title : {"ContractFiles", "Time_Sheet", "MSCTFIME UI", "x cicero y",
                              "TF_FloatingLangBar", "default ime", "tsf_thing", "ctf"}) {
        EXPECT_TRUE(isExcludedTitle(title, platform::windowsApp())) << title;
    }
}

TEST(IsExcludedTitle, SessionTitlesPass) {
    for (const char* title : {"about", "ABOUT", "Office PC", "Devices 2", "Lab - Build", "--",
                              "Accounting Workstation 7", "Caf\u00e9 \U0001F600"}) {
        EXPECT_FALSE(isExcludedTitle(QString::fromUtf8(title), platform::windowsApp())) << title;
    }
}

}  // namespace
}  // namespace nmt
