#include "platform/PlatProcess.h"

#include <gtest/gtest.h>

TEST(PlatProcess, RunsAProgramFromItsArgumentsAndGivesItsStatus)
{
    EXPECT_EQ(PlatRunProgram({"true"}), 0);
    EXPECT_EQ(PlatRunProgram({"false"}), 1);
    // The arguments reach the program as they are: nothing is read by a shell.
    EXPECT_EQ(PlatRunProgram({"test", "a;b", "=", "a;b"}), 0);
    EXPECT_EQ(PlatRunProgram({"test", "$HOME", "=", "$HOME"}), 0);
}

TEST(PlatProcess, AProgramThatIsNotThereGivesMinusOne)
{
    EXPECT_EQ(PlatRunProgram({"vx-no-such-program-here"}), -1);
    EXPECT_EQ(PlatRunProgram({}), -1);
}
