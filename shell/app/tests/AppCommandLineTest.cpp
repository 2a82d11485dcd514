#include "shell/app/AppCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Args(const AppCommandLine& line)
{
    std::vector<std::string> args;
    for (int32_t i = 1; i < line.ArgCount(); ++i) {
        args.emplace_back(line.Arg(i));
    }
    return args;
}

}  // namespace

TEST(AppCommandLineTest, SplitsOnBlanksAndTabsWithQuotedArguments)
{
    const struct {
        const char* text;
        std::vector<std::string> args;
    } cases[] = {
        {nullptr, {}},
        {"", {}},
        {"-full", {"-full"}},
        // cmdline.txt's line ends have become blanks: one option a line.
        {"-full -dx7 ", {"-full", "-dx7"}},
        {"-full\t\t-dx7", {"-full", "-dx7"}},
        // Quotes keep blanks and tabs and are not part of the argument.
        {"\"a b\tc\" d", {"a b\tc", "d"}},
        // A leading blank gives an empty first argument.
        {" -full", {"", "-full"}},
        // An unterminated quote runs to the end.
        {"-x \"open to the end", {"-x", "open to the end"}},
        // The quote's end ends the argument; what follows it starts the next.
        {"\"q\"r", {"q", "r"}},
        {"\"\"", {""}},
    };
    for (const auto& c : cases) {
        AppCommandLine line(c.text);
        const char* shown = c.text != nullptr ? c.text : "(null)";
        EXPECT_EQ(line.ArgCount(), int32_t(c.args.size()) + 1) << shown;
        EXPECT_EQ(Args(line), c.args) << shown;
        EXPECT_EQ(line.Arg(line.ArgCount()), nullptr) << shown;
        EXPECT_EQ(line.ErrorText(), nullptr) << shown;
    }
}

TEST(AppCommandLineTest, FindOptionConsumesOneMatchingArgumentPerLookup)
{
    AppCommandLine line("-full x -FULL -full full -dx7 - -");
    EXPECT_EQ(line.FindOption("full"), 1);
    EXPECT_TRUE(line.Used(1));
    // The second copy is found by the next lookup, then none is left.
    EXPECT_EQ(line.FindOption("full"), 4);
    EXPECT_EQ(line.ErrorText(), nullptr);
    EXPECT_EQ(line.FindOption("full"), 0);
    EXPECT_STREQ(line.ErrorText(), "option not found");
    EXPECT_FALSE(line.Used(3)) << "-FULL is not the option full";
    EXPECT_FALSE(line.Used(5)) << "full without its minus is no option";
    EXPECT_EQ(line.FindOption("dx"), 0) << "the whole name must match";
    EXPECT_EQ(line.FindOption("dx7"), 6);
    // A lone minus is the empty name's option.
    EXPECT_EQ(line.FindOption(""), 7);
    EXPECT_EQ(line.FindOption(""), 8);
    EXPECT_EQ(line.FindOption(nullptr), 0);
    EXPECT_FALSE(line.Used(0));
    EXPECT_FALSE(line.Used(99));
}
