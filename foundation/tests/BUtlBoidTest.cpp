#include "foundation/BUtlBoid.h"

#include "foundation/tests/BUtlLogTestSupport.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The valid bytes of a boid, read back from its start.
std::string Contents(BUtlBoid& boid)
{
    const int32_t length = boid.GetLength();
    std::string bytes(size_t(length > 0 ? length : 0), '\0');
    BUtlErrorCode code;
    boid.Seek(code, 0, 0);
    boid.Read(code, bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

void Fill(BUtlBoid& boid, const std::string& bytes)
{
    BUtlErrorCode code;
    boid.Write(code, bytes.data(), uint32_t(bytes.size()));
    boid.Seek(code, 0, 0);
}

}  // namespace

using BUtlBoidRun = LogRunTest;

TEST_F(BUtlBoidRun, EncodingsInBothForms)
{
    struct Case {
        const char* what;
        std::function<void(BUtlBoid&)> write;
        std::string binary;
        std::string text;
    };
    const Case cases[] = {
        {"Int 1", [](BUtlBoid& b) { b.WriteInt(1); }, std::string("\x00\x00\x00\x01", 4), "1 "},
        {"Int -2", [](BUtlBoid& b) { b.WriteInt(-2); }, "\xFF\xFF\xFF\xFE", "-2 "},
        {"Int min", [](BUtlBoid& b) { b.WriteInt(INT32_MIN); }, std::string("\x80\x00\x00\x00", 4), "-2147483648 "},
        {"Word", [](BUtlBoid& b) { b.WriteWord(0x1234); }, "\x12\x34", "1234 "},
        {"Dword 255", [](BUtlBoid& b) { b.WriteDword(255); }, std::string("\x00\x00\x00\xFF", 4), "000000ff "},
        {"Dword", [](BUtlBoid& b) { b.WriteDword(0xA1B2C3D4); }, "\xA1\xB2\xC3\xD4", "a1b2c3d4 "},
        {"Byte", [](BUtlBoid& b) { b.WriteByte(0x0A); }, "\x0A", "0a "},
        {"Char", [](BUtlBoid& b) { b.WriteChar(-128); }, "\x80", "-128 "},
        {"Bool true", [](BUtlBoid& b) { b.WriteBool(true); }, "\x01", "TRUE "},
        {"Bool false", [](BUtlBoid& b) { b.WriteBool(false); }, std::string("\x00", 1), "FALSE "},
        {"String", [](BUtlBoid& b) { b.WriteString("AB"); }, std::string("AB\x00", 3), "AB\r\n"},
    };
    for (const Case& c : cases) {
        BUtlBoid binary(64);
        c.write(binary);
        EXPECT_EQ(Contents(binary), c.binary) << c.what;
        BUtlBoid text(64);
        text.SetTextMode(true);
        c.write(text);
        EXPECT_EQ(Contents(text), c.text) << c.what;
    }
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

TEST_F(BUtlBoidRun, TypedRoundTripsInBothForms)
{
    for (const bool textMode : {false, true}) {
        BUtlBoid boid(512);
        boid.SetTextMode(textMode);
        boid.WriteInt(INT32_MIN).WriteInt(INT32_MAX).WriteInt(0).WriteInt(-1);
        boid.WriteDword(0xFFFFFFFF).WriteDword(0);
        boid.WriteWord(0xFFFF).WriteWord(0x00FF);
        boid.WriteByte(0xFF).WriteByte(0);
        boid.WriteChar(-128).WriteChar(127);
        boid.WriteBool(true).WriteBool(false);
        boid.WriteString("Scene Root").WriteString("");
        boid.WriteInt(-1000000000);

        BUtlErrorCode code;
        boid.Seek(code, 0, 0);
        int32_t i[4] = {7, 7, 7, 7};
        uint32_t d[2] = {7, 7};
        uint16_t w[2] = {7, 7};
        uint8_t b[2] = {7, 7};
        int8_t c[2] = {7, 7};
        bool f[2] = {false, true};
        BUtlString s[2] = {"x", "x"};
        int32_t last = 7;
        boid.ReadInt(i[0]).ReadInt(i[1]).ReadInt(i[2]).ReadInt(i[3]);
        boid.ReadDword(d[0]).ReadDword(d[1]);
        boid.ReadWord(w[0]).ReadWord(w[1]);
        boid.ReadByte(b[0]).ReadByte(b[1]);
        boid.ReadChar(c[0]).ReadChar(c[1]);
        boid.ReadBool(f[0]).ReadBool(f[1]);
        boid.ReadString(s[0]).ReadString(s[1]);
        boid.ReadInt(last);

        const char* form = textMode ? "text" : "binary";
        EXPECT_EQ(i[0], INT32_MIN) << form;
        EXPECT_EQ(i[1], INT32_MAX) << form;
        EXPECT_EQ(i[2], 0) << form;
        EXPECT_EQ(i[3], -1) << form;
        EXPECT_EQ(d[0], 0xFFFFFFFFu) << form;
        EXPECT_EQ(d[1], 0u) << form;
        EXPECT_EQ(w[0], 0xFFFF) << form;
        EXPECT_EQ(w[1], 0x00FF) << form;
        EXPECT_EQ(b[0], 0xFF) << form;
        EXPECT_EQ(b[1], 0) << form;
        EXPECT_EQ(c[0], -128) << form;
        EXPECT_EQ(c[1], 127) << form;
        EXPECT_TRUE(f[0]) << form;
        EXPECT_FALSE(f[1]) << form;
        // A text line keeps its CR; a binary string never holds its NUL.
        EXPECT_STREQ(s[0].CStr(), textMode ? "Scene Root\r" : "Scene Root") << form;
        EXPECT_STREQ(s[1].CStr(), textMode ? "\r" : "") << form;
        EXPECT_EQ(last, -1000000000) << form;
        EXPECT_TRUE(boid.AtEnd()) << form;
    }
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

TEST_F(BUtlBoidRun, TextTokens)
{
    struct Case {
        std::string text;
        uint32_t first;   // ReadDword of the first token (7 = left unchanged)
        uint32_t second;  // ReadDword of the next one
    };
    const Case cases[] = {
        {"000000ff 10 ", 255, 16},
        {"ff\t1\n", 255, 1},
        {std::string("a\0b ", 4), 10, 11},
        {"  5 ", 7, 7},  // a blank first: the empty token, twice
        // 31 characters are the token; the 32nd ("2") is dropped, the rest is the next token.
        {std::string(30, '0') + "1" + "2" + "34 ", 1, 0x34},
        {"xyz 2 ", 7, 2},
    };
    for (const Case& c : cases) {
        BUtlBoid boid(64);
        boid.SetTextMode(true);
        Fill(boid, c.text);
        uint32_t first = 7;
        uint32_t second = 7;
        boid.ReadDword(first).ReadDword(second);
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
}

TEST_F(BUtlBoidRun, TextBoolWords)
{
    struct Case {
        const char* text;
        bool start;
        bool expected;
    };
    const Case cases[] = {
        {"TRUE ", false, true}, {"true ", false, true}, {"false ", true, false},
        {"FaLsE ", true, false}, {"yes ", true, true}, {"yes ", false, false},
    };
    for (const Case& c : cases) {
        BUtlBoid boid(16);
        boid.SetTextMode(true);
        Fill(boid, c.text);
        bool value = c.start;
        boid.ReadBool(value);
        EXPECT_EQ(value, c.expected) << c.text;
    }
}

TEST_F(BUtlBoidRun, BinaryBoolReadsAnyNonZeroAsTrue)
{
    BUtlBoid boid(4);
    Fill(boid, std::string("\x02\x00", 2));
    bool a = false;
    bool b = true;
    boid.ReadBool(a).ReadBool(b);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
}

TEST_F(BUtlBoidRun, TextStringsKeepTheirCr)
{
    BUtlBoid boid(64);
    boid.SetTextMode(true);
    Fill(boid, "AB\r\nCD\r\n");
    BUtlString line;
    boid.ReadString(line);
    EXPECT_STREQ(line.CStr(), "AB\r");
    boid.ReadString(line);
    EXPECT_STREQ(line.CStr(), "CD\r");
    EXPECT_TRUE(boid.AtEnd());
    boid.ReadString(line);
    EXPECT_STREQ(line.CStr(), "");
    EXPECT_FALSE(boid.IsInvalid());
}

TEST_F(BUtlBoidRun, LongLineComesBackWhole)
{
    const std::string text(3000, 'q');
    BUtlBoid boid(4000);
    boid.SetTextMode(true);
    boid.WriteString(text.c_str());
    BUtlErrorCode code;
    boid.Seek(code, 0, 0);
    BUtlString line;
    boid.ReadString(line);
    EXPECT_EQ(line.Std(), text + "\r");
    EXPECT_TRUE(boid.AtEnd());
}

TEST_F(BUtlBoidRun, CrAtTheEndOfTheDataNeedsNoLf)
{
    BUtlBoid boid(8);
    boid.SetTextMode(true);
    Fill(boid, "AB\r");
    BUtlString line;
    boid.ReadString(line);
    EXPECT_STREQ(line.CStr(), "AB\r");
    EXPECT_FALSE(boid.IsInvalid());
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

TEST_F(BUtlBoidRun, BinaryStringStopsAtNulOrEnd)
{
    BUtlBoid boid(16);
    Fill(boid, std::string("one\0two", 7));
    BUtlString a;
    BUtlString b;
    BUtlString c = "x";
    boid.ReadString(a).ReadString(b).ReadString(c);
    EXPECT_STREQ(a.CStr(), "one");
    EXPECT_STREQ(b.CStr(), "two");
    EXPECT_STREQ(c.CStr(), "");
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

TEST_F(BUtlBoidRun, WritePastTheEndOfAFixedBoid)
{
    BUtlBoid boid(4);
    BUtlErrorCode code;
    boid.Write(code, "abcdef", 6);
    EXPECT_EQ(code.Value(), VxErr::WriteBufferBroken);
    EXPECT_TRUE(boid.IsInvalid());
    EXPECT_EQ(boid.GetLength(), -1);
    EXPECT_EQ(boid.GetCapacity(), -1);
    EXPECT_FALSE(boid.AtEnd());
    EXPECT_EQ(LogText(),
              "Writing past end of fixed length Boid\n"
              "### SOFT ERR: Write buffer broken\n"
              "*Error trying to write to boid - ran out of space\n");
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::WriteBufferBroken);

    boid.Write(code, "z", 1);
    EXPECT_EQ(code.Value(), VxErr::InvalidBoid);
    EXPECT_TRUE(GetErrorReporter()->FatalPending());
    EXPECT_EQ(GetErrorReporter()->FatalCode(), VxErr::InvalidBoid);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Invalid Boid");
}

TEST_F(BUtlBoidRun, ReadPastTheDataGivesZeros)
{
    BUtlBoid boid(8);
    Fill(boid, "hi");
    char bytes[4] = {'x', 'x', 'x', 'x'};
    BUtlErrorCode code;
    boid.Read(code, bytes, 4);
    EXPECT_EQ(code.Value(), VxErr::ReadBufferBroken);
    EXPECT_EQ(std::string(bytes, 4), std::string("hi\0\0", 4));
    EXPECT_TRUE(boid.IsInvalid());
    EXPECT_EQ(LogText(),
              "Reading past end of fixed length Boid\n"
              "### SOFT ERR: Read buffer broken\n"
              "Error Reading from boid\n"
              "### SOFT ERR: Read buffer broken\n");
}

TEST_F(BUtlBoidRun, SeekStaysInsideTheBuffer)
{
    BUtlBoid boid(8);
    BUtlErrorCode code;
    boid.Seek(code, 4, 3);
    EXPECT_EQ(code.Value(), VxErr::NoError);
    EXPECT_EQ(boid.GetPosition(), 7u);

    boid.Seek(code, 0, 8);
    EXPECT_EQ(code.Value(), VxErr::InvalidOffset);
    EXPECT_EQ(LogText(), "*Invalid BOID offset\n\nInvalid Offset\n\n");
    // The fatal path leaves the cursor where it was, so nothing lands past the buffer.
    EXPECT_EQ(boid.GetPosition(), 7u);
    boid.Write(code, "abc", 3);
    EXPECT_EQ(code.Value(), VxErr::WriteBufferBroken);
    EXPECT_EQ(boid.GetPosition(), 8u);
}

TEST_F(BUtlBoidRun, ReadBeyondTheDataIsRefusedUntouched)
{
    BUtlBoid boid(16);
    Fill(boid, "abcd");
    BUtlErrorCode code;
    boid.Seek(code, 0, 10);
    char bytes[4] = {'x', 'x', 'x', 'x'};
    boid.Read(code, bytes, 4);
    EXPECT_EQ(code.Value(), VxErr::InvalidOffset);
    EXPECT_TRUE(GetErrorReporter()->FatalPending());
    EXPECT_EQ(std::string(bytes, 4), "xxxx");
    EXPECT_EQ(boid.GetPosition(), 10u);
}

TEST_F(BUtlBoidRun, TypedReadOfAnInvalidBoidLeavesTheValue)
{
    BUtlBoid boid(2);
    BUtlErrorCode code;
    boid.Write(code, "abc", 3);
    ASSERT_TRUE(boid.IsInvalid());
    int32_t value = 99;
    BUtlString text = "kept";
    boid.ReadInt(value).ReadString(text);
    EXPECT_EQ(value, 99);
    EXPECT_STREQ(text.CStr(), "");
    EXPECT_TRUE(GetErrorReporter()->FatalPending());
}

TEST_F(BUtlBoidRun, SeekPastTheDataThenWriteLeavesZeros)
{
    BUtlBoid boid(16);
    BUtlErrorCode code;
    boid.Write(code, "ab", 2);
    boid.Seek(code, 0, 5);
    boid.Write(code, "z", 1);
    EXPECT_EQ(boid.GetLength(), 6);
    EXPECT_EQ(Contents(boid), std::string("ab\0\0\0z", 6));
}
