/*
 * Checks the string class by comparing its text with literals after trimming, case changes,
 * formatting, copying and joining. The edge cases are empty and all-blank text, bytes above 0x7F,
 * output longer than Format keeps, and self-assignment.
 */
#include "foundation/BUtlString.h"

#include <gtest/gtest.h>

#include <string>

TEST(BUtlString, TrimTable)
{
    struct Case { const char* in; const char* left; const char* right; const char* both; };
    const Case cases[] = {
        {"  word  ", "word  ", "  word", "word"},
        {"   ", "", "", ""},
        {"", "", "", ""},
        {"\t\r\n x \v\f", "x \v\f", "\t\r\n x", "x"},
    };
    for (const Case& c : cases) {
        // The temporary string lives to the end of the statement, so the pointer from CStr is
        // still good while the texts are compared.
        EXPECT_STREQ(BUtlString(c.in).TrimLeft().CStr(), c.left) << '"' << c.in << '"';
        EXPECT_STREQ(BUtlString(c.in).TrimRight().CStr(), c.right) << '"' << c.in << '"';
        EXPECT_STREQ(BUtlString(c.in).Trim().CStr(), c.both) << '"' << c.in << '"';
    }
}

TEST(BUtlString, EqualsNoCaseAgainstTrue)
{
    EXPECT_TRUE(BUtlString("true").EqualsNoCase(g_strTrue));
    EXPECT_TRUE(BUtlString("True").EqualsNoCase("TRUE"));
    EXPECT_TRUE(BUtlString("TRUE").EqualsNoCase("TRUE"));
    EXPECT_FALSE(BUtlString("TRUE ").EqualsNoCase("TRUE"));
    EXPECT_FALSE(BUtlString("FALSE").EqualsNoCase(g_strTrue));
}

TEST(BUtlString, CaseChangeLeavesHighBytes)
{
    EXPECT_STREQ(BUtlString("abc1_z").ToUpper().CStr(), "ABC1_Z");
    EXPECT_STREQ(BUtlString("ABC1_Z").ToLower().CStr(), "abc1_z");
    EXPECT_STREQ(BUtlString("\xe4\xfc").ToUpper().CStr(), "\xe4\xfc");
}

TEST(BUtlString, FormatCutsAtFormatLengthPlus1999)
{
    const std::string big(5000, 'q');
    BUtlString s;
    s.Format("<%s>", big.c_str());
    // The format has 4 characters, so 4 + 1999 = 2003 are kept of the full 5002: the opening
    // bracket and 2002 letters, with the closing bracket cut off.
    ASSERT_EQ(s.Length(), std::string("<%s>").size() + 1999);
    EXPECT_EQ(s.Std(), "<" + std::string(s.Length() - 1, 'q'));
    s.Format("%d-%s", 42, "ok");
    EXPECT_STREQ(s.CStr(), "42-ok");
}

TEST(BUtlString, CopiesAreDeepAndConcatJoins)
{
    BUtlString a("Assets");
    BUtlString b = a;
    // ToLower changes b in place; were the buffer shared with a, the next check would read
    // "assets".
    b.ToLower();
    EXPECT_STREQ(a.CStr(), "Assets");
    BUtlString& same = a;
    a = same;  // self-assignment keeps the text
    EXPECT_STREQ(a.CStr(), "Assets");
    EXPECT_STREQ(ConcatStringChar(a, '\\').CStr(), "Assets\\");
    EXPECT_STREQ(ConcatStrings(a, b).CStr(), "Assetsassets");
    EXPECT_STREQ(ConcatStringCStr(a, "\\PC").CStr(), "Assets\\PC");
    EXPECT_STREQ(ConcatCStrString(".\\", a).CStr(), ".\\Assets");
}
