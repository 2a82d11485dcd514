#include "shell/messages/BMsgMessage.h"

#include <gtest/gtest.h>

#include <array>

#include "foundation/BUtlBoid.h"
#include "foundation/BUtlErrorReporter.h"
#include "shell/messages/tests/MsgTestSupport.h"

namespace {

// The bytes a message writes into a binary boid.
std::vector<uint8_t> Written(const BMsgMessage& message)
{
    BUtlBoid boid(64);
    message.WriteToBoid(boid);
    std::vector<uint8_t> bytes(static_cast<size_t>(boid.GetLength()));
    BUtlErrorCode code;
    boid.Seek(code, 0, 0);
    boid.Read(code, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// Player, category, id and value, for comparing whole headers.
std::array<int64_t, 4> HeaderOf(const BMsgMessage& message)
{
    return {message.GetPlayer(), message.GetCategory(), message.GetId(), message.GetValue()};
}

using Header = std::array<int64_t, 4>;

}  // namespace

TEST(BMsgMessage, HeaderBytesTable)
{
    struct Case {
        int8_t player;
        uint8_t category;
        uint8_t id;
        uint32_t value;
        uint8_t first;
        uint8_t second;
    };
    const Case cases[] = {
        {2, 3, 5, 1, 0x53, 0x21},
        {-1, 4, 1, 0, 0x14, 0xF0},
        {0, 15, 15, 15, 0xFF, 0x0F},
        // Fields keep their low four bits; the value's low byte is added whole.
        {1, 0x12, 0x21, 0x1F, 0x22, 0x2F},
        {3, 2, 1, 0x1234, 0x12, 0x64},
    };
    for (const Case& c : cases) {
        const BMsgMessage message(c.player, c.category, c.id, c.value);
        const std::vector<uint8_t> bytes = Written(message);
        ASSERT_EQ(bytes.size(), 2u);
        EXPECT_EQ(bytes[0], c.first) << int(c.player) << ' ' << int(c.category) << ' ' << int(c.id);
        EXPECT_EQ(bytes[1], c.second) << int(c.player) << ' ' << int(c.category) << ' ' << int(c.id);
    }
}

TEST(BMsgMessage, HeaderTextForm)
{
    BUtlBoid boid(64);
    boid.SetTextMode(true);
    BMsgMessage(2, 3, 5, 1).WriteToBoid(boid);
    ASSERT_EQ(boid.GetLength(), 6);
    char text[7] = {};
    BUtlErrorCode code;
    boid.Seek(code, 0, 0);
    boid.Read(code, text, 6);
    EXPECT_STREQ(text, "53 21 ");
}

TEST(BMsgMessage, HeaderReadsBackFourBitsAndAnyPlayer)
{
    BUtlBoid boid(64);
    BMsgMessage(2, 3, 5, 1).WriteToBoid(boid);
    BMsgMessage(-1, 9, 6, 0x13).WriteToBoid(boid);
    BUtlErrorCode code;
    boid.Seek(code, 0, 0);

    BMsgMessage read(0, 0, 0, 0);
    read.ReadFromBoid(boid);
    EXPECT_EQ(HeaderOf(read), (Header{2, 3, 5, 1}));

    // The value's low byte carries into the player's bits: 0xF0 + 0x13 kept to
    // 8 bits is 0x03.
    read.ReadFromBoid(boid);
    EXPECT_EQ(HeaderOf(read), (Header{0, 9, 6, 3}));

    // At the end of the data nothing is read and the header stays.
    BMsgMessage untouched(1, 2, 3, 4);
    untouched.ReadFromBoid(boid);
    EXPECT_EQ(HeaderOf(untouched), (Header{1, 2, 3, 4}));
}

TEST(BMsgMessage, PlayerFifteenReadsBackAsAnyPlayer)
{
    BUtlBoid boid(64);
    BMsgMessage(-1, 4, 1, 0).WriteToBoid(boid);
    BUtlErrorCode code;
    boid.Seek(code, 0, 0);
    BMsgMessage read(0, 0, 0, 7);
    read.ReadFromBoid(boid);
    EXPECT_EQ(HeaderOf(read), (Header{-1, 4, 1, 0}));
}

TEST(BMsgMessage, ResetKeepsCategoryAndId)
{
    BMsgMessage message(3, 4, 1, 9);
    message.Reset();
    EXPECT_EQ(HeaderOf(message), (Header{-1, 4, 1, 0}));
}

TEST(BMsgMessage, EqualityComparesTheWholeHeader)
{
    const BMsgMessage base(2, 3, 5, 1);
    EXPECT_TRUE(base.IsEqual(BMsgMessage(2, 3, 5, 1)));
    EXPECT_FALSE(base.IsEqual(BMsgMessage(2, 3, 5, 0)));
    EXPECT_FALSE(base.IsEqual(BMsgMessage(1, 3, 5, 1)));
    EXPECT_FALSE(base.IsEqual(BMsgMessage(2, 4, 5, 1)));
    EXPECT_FALSE(base.IsEqual(BMsgMessage(2, 3, 6, 1)));
}

TEST(BMsgMessage, DescribeGivesTheClassName)
{
    BUtlString text("old");
    BMsgMessage(0, 0, 0, 0).Describe(text);
    EXPECT_STREQ(text.CStr(), "BMsgMessage");
    BMsgTestAlpha alpha;
    alpha.Describe(text);
    EXPECT_STREQ(text.CStr(), "BMsgTestAlpha");
}

TEST(BMsgMessage, DumpHeaderPrintsUnsignedBytes)
{
    LogCapture capture;
    BMsgMessage(-1, 4, 1, 0).DumpHeader();
    BMsgMessage(2, 3, 5, 0).DumpHeader();
    EXPECT_EQ(capture.Text(), "255 4 1 2 3 5 ");
}

TEST(BMsgMessage, ClassFieldsFollowTheHeader)
{
    BMsgTestAlpha alpha;
    alpha.SetPlayer(1);
    alpha.SetCategory(12);
    alpha.SetId(1);
    alpha.SetValue(1);
    alpha.payload = 0x01020304;
    const std::vector<uint8_t> expected = {0x1C, 0x11, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(Written(alpha), expected);
}

TEST(BMsgMessage, TypedHandleFromAMessageHandleChecksTheClass)
{
    BMsgMessageRef message(new BMsgTestAlpha);
    const BUtlRefHandle<BMsgTestAlpha> alpha(message);
    ASSERT_NE(alpha.Get(), nullptr);
    EXPECT_EQ(message.GetCount(), 2u);

    // Same category and id would not make a Beta of it.
    const BUtlRefHandle<BMsgTestBeta> beta(message);
    EXPECT_EQ(beta.Get(), nullptr);
    EXPECT_EQ(message.GetCount(), 2u);

    const BUtlRefHandle<BMsgTestBeta> fromPlain(BMsgMessageRef(new BMsgMessage(-1, 12, 2, 0)));
    EXPECT_EQ(fromPlain.Get(), nullptr);
}

// A boid that runs out (or failed before) makes one soft report; the header
// never touches it again, which would be a fatal report.
TEST(BMsgMessage, HeaderOnAFullOrFailedBoidStaysSoft)
{
    struct Case {
        const char* what;
        uint32_t size;     // of the boid written into
        uint32_t preload;  // bytes written before the header
    };
    const Case cases[] = {
        {"room for one byte", 1, 0},
        {"full before the header", 2, 2},
        {"failed before the header", 1, 2},
    };
    for (const Case& c : cases) {
        GetErrorReporter()->ResetForTests();
        BUtlBoid boid(c.size);
        const uint8_t filler[2] = {0xAA, 0xBB};
        BUtlErrorCode code;
        boid.Write(code, filler, c.preload);
        BMsgMessage(2, 3, 5, 1).WriteToBoid(boid);
        EXPECT_TRUE(boid.IsInvalid()) << c.what;
        EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen()) << c.what;
        EXPECT_FALSE(GetErrorReporter()->FatalPending()) << c.what;
        if (c.preload == 0) {
            EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::WriteBufferBroken) << c.what;
        }
    }

    // Reading: one byte of two gives the id and category, the missing byte
    // reads as 0 (player 0, value 0), with a soft report; a boid that had
    // failed is not read at all.
    GetErrorReporter()->ResetForTests();
    BUtlBoid shortData(4);
    BUtlErrorCode code;
    const uint8_t first = 0x53;
    shortData.Write(code, &first, 1);
    shortData.Seek(code, 0, 0);
    BMsgMessage read(1, 1, 1, 9);
    read.ReadFromBoid(shortData);
    EXPECT_EQ(HeaderOf(read), (Header{0, 3, 5, 0}));
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::ReadBufferBroken);
    EXPECT_FALSE(GetErrorReporter()->FatalPending());

    ASSERT_TRUE(shortData.IsInvalid());
    BMsgMessage untouched(1, 2, 3, 4);
    untouched.ReadFromBoid(shortData);
    EXPECT_EQ(HeaderOf(untouched), (Header{1, 2, 3, 4}));
    EXPECT_FALSE(GetErrorReporter()->FatalPending());
    GetErrorReporter()->ResetForTests();
}
