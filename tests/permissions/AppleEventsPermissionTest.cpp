#include "permissions/AppleEventsPermission.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace nmt {
namespace {

using platform::AECreateResult;
using platform::AEDesc;
using ::testing::_;
using ::testing::Return;

class MockAppleEvents : public platform::AppleEventsPort {
public:
    MOCK_METHOD(std::unique_ptr<platform::AppleScript>, createScript, (const QString&), (override));
    MOCK_METHOD(AECreateResult, createDesc, (std::uint32_t, const QByteArray&), (override));
    MOCK_METHOD(std::int32_t, disposeDesc, (AEDesc), (override));
    MOCK_METHOD(std::int32_t, determinePermissionToAutomateTarget,
                (AEDesc, std::uint32_t, std::uint32_t, bool), (override));
    MOCK_METHOD(std::optional<AEDesc>, descriptorWithBundleIdentifier, (const QString&),
                (override));
    MOCK_METHOD(bool, isTargetRunning, (const QString&), (override));
    MOCK_METHOD(void, launchTarget, (const QString&), (override));
};

constexpr std::uint32_t wildcard = 0x2A2A2A2A;  // "****"
constexpr std::uint32_t bund = 0x62756E64;

TEST(CheckAppleEventsPermission, AsksAboutSystemEventsAsAWholeAndReleasesTheDescriptor) {
    struct Case {
        const char* name;
        std::int32_t answer;
        bool permitted;
    };
    const Case cases[] = {
        {"permitted", 0, true},
        {"refused", -1743, false},
        {"the user has not been asked yet", -1744, false},
        {"System Events not running", -600, false},
        {"any other non-zero answer", 1, false},
    };
    for (const auto& c : cases) {
        MockAppleEvents port;
        ::testing::InSequence order;
        // The UTF-8 bytes of the bundle identifier, without a terminating zero.
        EXPECT_CALL(port, createDesc(bund, QByteArray("com.apple.systemevents", 22)))
            .WillOnce(Return(AECreateResult{0, AEDesc{7}}));
        EXPECT_CALL(port, determinePermissionToAutomateTarget(AEDesc{7}, wildcard, wildcard, false))
            .WillOnce(Return(c.answer));
        EXPECT_CALL(port, disposeDesc(AEDesc{7})).WillOnce(Return(0));
        EXPECT_EQ(checkAppleEventsPermission(port), c.permitted) << c.name;
    }
}

TEST(CheckAppleEventsPermission, FailedCreationAsksNothingAndReleasesNothing) {
    MockAppleEvents port;
    EXPECT_CALL(port, createDesc(_, _)).WillOnce(Return(AECreateResult{-50, std::nullopt}));
    EXPECT_CALL(port, determinePermissionToAutomateTarget(_, _, _, _)).Times(0);
    EXPECT_CALL(port, disposeDesc(_)).Times(0);
    EXPECT_FALSE(checkAppleEventsPermission(port));
}

TEST(RequestAppleEventsPermission, MayAskTheUserAndDisposesNothing) {
    MockAppleEvents port;
    EXPECT_CALL(port, descriptorWithBundleIdentifier(QString("com.apple.systemevents")))
        .WillOnce(Return(AEDesc{3}));
    EXPECT_CALL(port, determinePermissionToAutomateTarget(AEDesc{3}, wildcard, wildcard, true))
        .WillOnce(Return(-1743));
    EXPECT_CALL(port, createDesc(_, _)).Times(0);
    EXPECT_CALL(port, disposeDesc(_)).Times(0);
    requestAppleEventsPermission(port);
}

TEST(RequestAppleEventsPermission, NoDescriptorEndsSilently) {
    MockAppleEvents port;
    EXPECT_CALL(port, descriptorWithBundleIdentifier(_)).WillOnce(Return(std::nullopt));
    EXPECT_CALL(port, determinePermissionToAutomateTarget(_, _, _, _)).Times(0);
    requestAppleEventsPermission(port);
}

}  // namespace
}  // namespace nmt
