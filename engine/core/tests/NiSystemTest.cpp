/*
 * Checks that the clock turns the platform counter into seconds and that a message box hands its
 * text and caption on in that order.
 */
#include "engine/core/NiSystem.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/PlatTest.h"

TEST(NiSystemTest, ClockSecondsFollowThePerformanceCounter)
{
    PlatUseFakeClock(true, 5000);
    EXPECT_DOUBLE_EQ(ReadClockSeconds(), 5.0);
    PlatAdvanceFakeClock(250);
    EXPECT_DOUBLE_EQ(ReadClockSeconds(), 5.25);
    PlatUseFakeClock(false);
    const double a = ReadClockSeconds();
    const double b = ReadClockSeconds();
    EXPECT_GE(b, a);
}

TEST(NiSystemTest, MessageBoxShowsTextAndCaption)
{
    std::string text;
    std::string caption;
    PlatSetMessageBoxHook([&](const std::string& t, const std::string& c) {
        text = t;
        caption = c;
    });
    ShowMessageBox("Renderer Creation Failure", "VorlixWorlds");
    // The hook refers to the two local strings, so it must be removed before they go out of scope.
    PlatSetMessageBoxHook(nullptr);
    EXPECT_EQ(text, "Renderer Creation Failure");
    EXPECT_EQ(caption, "VorlixWorlds");
}
