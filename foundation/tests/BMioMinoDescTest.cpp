/*
 * Pins the record format that BMioMinoDesc::Write and BMioMinoDesc::Read share, in the boid's
 * binary form and in its text form. Sample builds one filled description, Write puts it into a
 * BUtlBoid, and Contents fetches the raw bytes for comparison with a literal. The cursor has to go
 * back to 0 between writing and reading, because a write leaves it behind the data. The last two
 * tests use records and buffers that are too short, where both sides stop with an error code and
 * raise nothing fatal.
 */
#include "foundation/BMioMinoDesc.h"

#include "foundation/BUtlBoid.h"
#include "foundation/tests/BUtlLogTestSupport.h"

#include <string>

namespace {

using MinoDescTest = LogRunTest;

// The wider values make sign and byte order visible in the record: -2 for the sign, 0x01020304 and
// 0xCAFEF00D for the order of the bytes.
BMioMinoDesc Sample()
{
    BMioMinoDesc desc;
    desc.name = "Mino";
    desc.extra1 = 1;
    desc.extra2 = 9;
    desc.kind = 0x102;  // one byte of it is kept
    desc.colour = 4;
    desc.eyeStyle = 1;
    desc.eyes = 6;
    desc.accessories[0] = 3;
    desc.accessories[1] = -2;
    desc.accessories[2] = 0x01020304;
    desc.extra3 = 7;
    desc.extra4 = 0xCAFEF00D;
    return desc;
}

// Reading moves the cursor to the end of the data, so a caller seeks to 0 again before it reads
// the record.
std::string Contents(BUtlBoid& boid)
{
    const int32_t length = boid.GetLength();
    std::string bytes(size_t(length), '\0');
    BUtlErrorCode code;
    boid.Seek(code, 0, 0);
    boid.Read(code, bytes.data(), uint32_t(length));
    return bytes;
}

TEST_F(MinoDescTest, EmptyDescriptionHasExtraTwoFive)
{
    const BMioMinoDesc desc;
    EXPECT_TRUE(desc.name.IsEmpty());
    EXPECT_EQ(desc.extra1, 0u);
    EXPECT_EQ(desc.extra2, 5u);
    EXPECT_EQ(desc.kind, 0u);
    EXPECT_EQ(desc.accessories[2], 0);
    EXPECT_EQ(desc.extra4, 0u);
}

TEST_F(MinoDescTest, BinaryRecordLayout)
{
    BUtlBoid boid(64);
    EXPECT_EQ(BMioMinoDesc::Write(Sample(), boid), VxErr::NoError);
    // The length is given because the record holds NUL bytes, where a plain literal would be cut.
    // It adds up 5 for the name with its NUL, 6 single bytes, 12 for three big-endian accessories,
    // 1 for extra3 and 4 for extra4, 28 in all.
    const std::string expected("Mino\0"
                               "\x01\x09\x02\x04\x01\x06"
                               "\x00\x00\x00\x03\xFF\xFF\xFF\xFE\x01\x02\x03\x04"
                               "\x07"
                               "\xCA\xFE\xF0\x0D",
                               5 + 6 + 12 + 1 + 4);
    EXPECT_EQ(Contents(boid), expected);

    BUtlErrorCode code;
    boid.Seek(code, 0, 0);
    BMioMinoDesc back;
    EXPECT_EQ(BMioMinoDesc::Read(back, boid), VxErr::NoError);
    EXPECT_EQ(back.name.Std(), "Mino");
    EXPECT_EQ(back.extra1, 1u);
    EXPECT_EQ(back.extra2, 9u);
    // 0x102 was cut to its low byte on writing, so 2 comes back and not 258.
    EXPECT_EQ(back.kind, 2u);
    EXPECT_EQ(back.colour, 4u);
    EXPECT_EQ(back.eyeStyle, 1u);
    EXPECT_EQ(back.eyes, 6u);
    EXPECT_EQ(back.accessories[0], 3);
    EXPECT_EQ(back.accessories[1], -2);
    EXPECT_EQ(back.accessories[2], 0x01020304);
    EXPECT_EQ(back.extra3, 7u);
    EXPECT_EQ(back.extra4, 0xCAFEF00Du);
}

TEST_F(MinoDescTest, TextRecordRoundTrips)
{
    BUtlBoid boid(128);
    boid.SetTextMode(true);
    EXPECT_EQ(BMioMinoDesc::Write(Sample(), boid), VxErr::NoError);
    // The byte fields print as two hex digits and extra4 as eight, but the accessories print as
    // signed decimals: 0x01020304 becomes 16909060. A blank follows each number, the last one too.
    EXPECT_EQ(Contents(boid), "Mino\r\n01 09 02 04 01 06 3 -2 16909060 07 cafef00d ");
    BUtlErrorCode code;
    boid.Seek(code, 0, 0);
    BMioMinoDesc back;
    EXPECT_EQ(BMioMinoDesc::Read(back, boid), VxErr::NoError);
    // A text line keeps its CR.
    EXPECT_EQ(back.name.Std(), "Mino\r");
    EXPECT_EQ(back.accessories[1], -2);
    EXPECT_EQ(back.extra4, 0xCAFEF00Du);
}

TEST_F(MinoDescTest, ShortRecordIsRefused)
{
    // The name followed by only five bytes.
    const std::string bytes("Mino\0\x01\x02\x03\x04\x05", 10);
    BUtlBoid boid(64);
    BUtlErrorCode code;
    boid.Write(code, bytes.data(), uint32_t(bytes.size()));
    boid.Seek(code, 0, 0);
    BMioMinoDesc desc;
    EXPECT_EQ(BMioMinoDesc::Read(desc, boid), VxErr::NotEnoughSpace);
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::NotEnoughSpace);
    EXPECT_EQ(desc.extra2, 5u);  // nothing read after the name
    // The missing bytes are noticed before they are read; a read past the data would have made the
    // boid invalid.
    EXPECT_FALSE(boid.IsInvalid());

    // Six bytes pass that check, but the rest of the record is missing too.
    const std::string six("Mino\0\x01\x02\x03\x04\x05\x06", 11);
    BUtlBoid more(64);
    more.Write(code, six.data(), uint32_t(six.size()));
    more.Seek(code, 0, 0);
    EXPECT_EQ(BMioMinoDesc::Read(desc, more), VxErr::NotEnoughSpace);
    EXPECT_FALSE(more.IsInvalid());
    EXPECT_FALSE(GetErrorReporter()->FatalPending());
}

TEST_F(MinoDescTest, NameThatDoesNotFitIsNotWritten)
{
    BMioMinoDesc desc;
    desc.name = "Mino";
    BUtlBoid tight(10);  // 4 + 6 is not below 10
    EXPECT_EQ(BMioMinoDesc::Write(desc, tight), VxErr::NotEnoughSpace);
    EXPECT_EQ(tight.GetLength(), 0);

    // Room for the check but not for the whole record: the write fails and stops.
    BUtlBoid small(11);
    // 4 + 6 is below 11, so the check passes. The name with its NUL then takes 5 bytes and the
    // single bytes take 6, which fills the boid, and the first accessory no longer fits.
    EXPECT_EQ(BMioMinoDesc::Write(desc, small), VxErr::WriteBufferBroken);
    EXPECT_FALSE(GetErrorReporter()->FatalPending());
}

}  // namespace
