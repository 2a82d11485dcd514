/*
 * Checks BUtlBoid, a fixed-size byte buffer with one cursor that reads and writes typed values in
 * a binary or a text form. The first tests fix the encodings and read them back, followed by
 * tokens, strings and words in text. The later ones cover the limits: the capacity bounds writes
 * and seeks, the length of the data bounds reads. A write or read that runs over its limit makes
 * the boid invalid with a soft error, and a further access to an invalid boid is fatal.
 */
#include "foundation/BUtlBoid.h"

#include "foundation/tests/BUtlLogTestSupport.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The valid bytes of a boid, read back from its start.
std::string Contents(BUtlBoid& boid)
{
    const int32_t length = boid.GetLength();
    // An invalid boid has the length -1, which would become a huge size when converted to size_t.
    std::string bytes(size_t(length > 0 ? length : 0), '\0');
    BUtlErrorCode code;
    boid.Seek(code, 0, 0);
    boid.Read(code, bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

// Puts raw bytes into the boid whatever its mode, then rewinds so that the next typed read starts
// with them. In text mode this allows input that the typed writes would not produce.
void Fill(BUtlBoid& boid, const std::string& bytes)
{
    BUtlErrorCode code;
    boid.Write(code, bytes.data(), uint32_t(bytes.size()));
    boid.Seek(code, 0, 0);
}

}  // namespace

using BUtlBoidRun = LogRunTest;

// Binary values are big-endian. In text, Int and Char are signed decimals, and Word, Dword and
// Byte are lower-case hex of full width, 4, 8 and 2 digits, each followed by a blank. Strings end
// with a NUL in binary and with CR LF in text.
TEST_F(BUtlBoidRun, EncodingsInBothForms)
{
    struct Case {
        const char* what;
        std::function<void(BUtlBoid&)> write;
        std::string binary;
        std::string text;
    };
    // Expected bytes that contain a NUL are built with a length, since a conversion from a plain
    // literal stops at the first NUL.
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

namespace {

// One value of each kind as it reads back, printed, so one table holds them all.
template <class T>
std::function<std::string(BUtlBoid&)> ReadBack(BUtlBoid& (BUtlBoid::*read)(T&), T start)
{
    // The member pointer and the start value are captured by copy, as the returned function is
    // called after ReadBack has ended.
    return [read, start](BUtlBoid& boid) {
        T value = start;
        (boid.*read)(value);
        // Has to be decided at compile time: the other branch converts to int64_t, which a
        // BUtlString need not support.
        if constexpr (std::is_same_v<T, BUtlString>) {
            return value.Std();
        } else {
            // int64_t holds all values of the types used here, so 0xFFFFFFFF prints as 4294967295
            // and not as -1, and a byte prints as a number, not as a character.
            return std::to_string(int64_t(value));
        }
    };
}

}  // namespace

// All values go into one boid and come back in the same order, so a read that takes a byte too
// many or too few upsets the ones after it. Start values differ from the results, which exposes a
// read that leaves its target alone.
TEST_F(BUtlBoidRun, TypedRoundTripsInBothForms)
{
    struct Case {
        const char* what;
        std::function<void(BUtlBoid&)> write;
        std::function<std::string(BUtlBoid&)> read;  // starts from a value that differs
        std::string binary;                          // as it reads back
        std::string text;                            // "" = as binary
    };
    const Case cases[] = {
        {"Int min", [](BUtlBoid& b) { b.WriteInt(INT32_MIN); }, ReadBack(&BUtlBoid::ReadInt, 7), "-2147483648", ""},
        {"Int max", [](BUtlBoid& b) { b.WriteInt(INT32_MAX); }, ReadBack(&BUtlBoid::ReadInt, 7), "2147483647", ""},
        {"Int 0", [](BUtlBoid& b) { b.WriteInt(0); }, ReadBack(&BUtlBoid::ReadInt, 7), "0", ""},
        {"Int -1", [](BUtlBoid& b) { b.WriteInt(-1); }, ReadBack(&BUtlBoid::ReadInt, 7), "-1", ""},
        {"Int -1e9", [](BUtlBoid& b) { b.WriteInt(-1000000000); }, ReadBack(&BUtlBoid::ReadInt, 7), "-1000000000",
         ""},
        {"Dword max", [](BUtlBoid& b) { b.WriteDword(0xFFFFFFFF); }, ReadBack(&BUtlBoid::ReadDword, 7u),
         "4294967295", ""},
        {"Dword 0", [](BUtlBoid& b) { b.WriteDword(0); }, ReadBack(&BUtlBoid::ReadDword, 7u), "0", ""},
        {"Word max", [](BUtlBoid& b) { b.WriteWord(0xFFFF); }, ReadBack(&BUtlBoid::ReadWord, uint16_t(7)), "65535",
         ""},
        {"Word", [](BUtlBoid& b) { b.WriteWord(0x00FF); }, ReadBack(&BUtlBoid::ReadWord, uint16_t(7)), "255", ""},
        {"Byte max", [](BUtlBoid& b) { b.WriteByte(0xFF); }, ReadBack(&BUtlBoid::ReadByte, uint8_t(7)), "255", ""},
        {"Byte 0", [](BUtlBoid& b) { b.WriteByte(0); }, ReadBack(&BUtlBoid::ReadByte, uint8_t(7)), "0", ""},
        {"Char min", [](BUtlBoid& b) { b.WriteChar(-128); }, ReadBack(&BUtlBoid::ReadChar, int8_t(7)), "-128", ""},
        {"Char max", [](BUtlBoid& b) { b.WriteChar(127); }, ReadBack(&BUtlBoid::ReadChar, int8_t(7)), "127", ""},
        {"Bool true", [](BUtlBoid& b) { b.WriteBool(true); }, ReadBack(&BUtlBoid::ReadBool, false), "1", ""},
        {"Bool false", [](BUtlBoid& b) { b.WriteBool(false); }, ReadBack(&BUtlBoid::ReadBool, true), "0", ""},
        // A text line keeps its CR; a binary string never holds its NUL.
        {"String", [](BUtlBoid& b) { b.WriteString("Scene Root"); }, ReadBack(&BUtlBoid::ReadString, BUtlString("x")),
         "Scene Root", "Scene Root\r"},
        {"Empty string", [](BUtlBoid& b) { b.WriteString(""); }, ReadBack(&BUtlBoid::ReadString, BUtlString("x")),
         "", "\r"},
    };
    for (const bool textMode : {false, true}) {
        SCOPED_TRACE(textMode ? "text" : "binary");
        BUtlBoid boid(512);
        boid.SetTextMode(textMode);
        for (const Case& c : cases) {
            c.write(boid);
        }
        BUtlErrorCode code;
        boid.Seek(code, 0, 0);
        for (const Case& c : cases) {
            // An empty text column means that both forms read back alike. Only the two string
            // cases fill it, because of the CR.
            EXPECT_EQ(c.read(boid), textMode && !c.text.empty() ? c.text : c.binary) << c.what;
        }
        // The reads took exactly what the writes produced, with no separator or terminator left
        // over.
        EXPECT_TRUE(boid.AtEnd());
    }
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

// In text mode a number is a token that ends at a blank, tab, line feed or NUL, and the read also
// takes that one ending character. A token without hex digits leaves the target unchanged and
// reports no failure through the value.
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
    // 7 is no result of the readable tokens, so it marks a value that was left alone. With "  5 "
    // each read takes one blank, and the 5 is never reached.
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

// The words compare without case. Any other word leaves the value as it was, which is why "yes" is
// tried from both start values.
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
    // The first byte is 2 rather than 1, so a comparison with 1 would fail here.
    Fill(boid, std::string("\x02\x00", 2));
    bool a = false;
    bool b = true;
    boid.ReadBool(a).ReadBool(b);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
}

// A line ends with CR LF; the LF is taken and the CR stays in the string. Code that compares text
// strings has to expect it.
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
    // A read at the end gives an empty string in place of the old "CD\r", and the boid stays
    // valid.
    EXPECT_STREQ(line.CStr(), "");
    EXPECT_FALSE(boid.IsInvalid());
}

// 3000 characters are far beyond the 31 that limit a token: lines are read without that limit.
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

// The missing LF is not treated as a read past the end, which would make the boid invalid.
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
    // The second string has no NUL, so the end of the data closes it, and the third read starts
    // with nothing left.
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
    // Once the boid is invalid, length and capacity both answer -1 and AtEnd is false, so a loop
    // that waits for AtEnd would not stop on it.
    EXPECT_EQ(boid.GetLength(), -1);
    EXPECT_EQ(boid.GetCapacity(), -1);
    EXPECT_FALSE(boid.AtEnd());
    EXPECT_EQ(LogText(),
              "Writing past end of fixed length Boid\n"
              "### SOFT ERR: Write buffer broken\n"
              "*Error trying to write to boid - ran out of space\n");
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::WriteBufferBroken);

    // The first overrun was soft. Using the boid again after it is fatal and brings up a message
    // box.
    boid.Write(code, "z", 1);
    EXPECT_EQ(code.Value(), VxErr::InvalidBoid);
    EXPECT_TRUE(GetErrorReporter()->FatalPending());
    EXPECT_EQ(GetErrorReporter()->FatalCode(), VxErr::InvalidBoid);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Invalid Boid");
}

// The limit is the 2 bytes written, not the capacity of 8. The bytes that exist are delivered and
// the rest of the target is zeroed.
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
    // The two numbers add up, 4 + 3 = 7. The boid holds no data yet, so a seek is bounded by the
    // capacity and not by the length.
    boid.Seek(code, 4, 3);
    EXPECT_EQ(code.Value(), VxErr::NoError);
    EXPECT_EQ(boid.GetPosition(), 7u);

    // 8 equals the capacity and is refused, so 7 is the last position a seek can reach here.
    boid.Seek(code, 0, 8);
    EXPECT_EQ(code.Value(), VxErr::InvalidOffset);
    EXPECT_EQ(LogText(), "*Invalid BOID offset\n\nInvalid Offset\n\n");
    // The fatal path leaves the cursor where it was, so nothing lands past the buffer.
    EXPECT_EQ(boid.GetPosition(), 7u);
    boid.Write(code, "abc", 3);
    EXPECT_EQ(code.Value(), VxErr::WriteBufferBroken);
    // Only one of the three bytes has room at position 7, and the cursor stops at the capacity.
    EXPECT_EQ(boid.GetPosition(), 8u);
}

// Differs from a read that starts inside the data: here the cursor at 10 is already beyond the 4
// valid bytes, so the call is fatal and the target is not even zeroed.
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
    // A number keeps its old value, while a string is emptied. Callers can't take an empty string
    // as proof that one was stored.
    boid.ReadInt(value).ReadString(text);
    EXPECT_EQ(value, 99);
    EXPECT_STREQ(text.CStr(), "");
    EXPECT_TRUE(GetErrorReporter()->FatalPending());
}

// Writing behind the data extends the length to 5 + 1 = 6, and the skipped bytes 2 to 4 become
// part of the data as zeros.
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
