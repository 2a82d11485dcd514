/*
 * Checks how a pixel layout turns channel masks, bit counts and kinds into its packed descriptor
 * and shift words, and how layouts stored in old files are corrected on loading. Layouts made in
 * memory are compared word by word through ExpectWords. The loading tests write a one-pixel file
 * in the old text-marked form with OldPixelFile, read it with LoadPixels and look at the layout
 * that comes out.
 */
#include "engine/render/NiPixelLayout.h"

#include <gtest/gtest.h>

#include "engine/core/NiStream.h"
#include "engine/render/NiPixelData.h"
#include "engine/render/NiRenderClasses.h"
#include "engine/render/tests/NiImageFixtures.h"

namespace {

// The eight words of a layout in the order the file stores them, so a row here and a word array
// for OldPixelFile list them alike. Rows are filled by position, so the field order matters.
struct LayoutWords {
    NiPixelLayout::Kind kind;
    uint32_t red, green, blue, alpha, bits, descriptor, shifts;
};

// Uses only non-fatal checks, so one run reports each word that differs, with the case's name.
void ExpectWords(const NiPixelLayout& l, const LayoutWords& w, const char* what)
{
    EXPECT_EQ(l.GetKind(), w.kind) << what;
    EXPECT_EQ(l.RedMask(), w.red) << what;
    EXPECT_EQ(l.GreenMask(), w.green) << what;
    EXPECT_EQ(l.BlueMask(), w.blue) << what;
    EXPECT_EQ(l.AlphaMask(), w.alpha) << what;
    EXPECT_EQ(l.BitsPerPixel(), w.bits) << what;
    EXPECT_EQ(l.Descriptor(), w.descriptor) << what;
    EXPECT_EQ(l.Shifts(), w.shifts) << what;
}

// A file of one 1 x 1 pixel data in the layout words given, of a version before
// 3.3.0.10 (dotted version line, three vendor lines, end marker).
std::vector<uint8_t> OldPixelFile(const std::string& version, const uint32_t words[8], uint32_t bytesPerPixel)
{
    FixtureBytes b;
    b.Text("VorlixCore File Format, Version " + version + "\n");
    b.Text(std::string(47, 'v') + "\n").Text(std::string(23, 'c') + "\n").Text(std::string(19, 'r') + "\n");
    // This older form has no binary version word and no object count. Each object is announced by
    // a sized marker text and its class name, here 16 and 11 characters.
    b.Le32(16).Text("Top Level Object").Le32(11).Text("NiPixelData");
    for (int i = 0; i < 8; ++i) {
        b.Le32(words[i]);
    }
    // No palette, then one level of 1 x 1 at offset 0. With a single pixel the total is the same
    // number as the bytes per pixel.
    b.Le32(0xFFFFFFFFu).Le32(1).Le32(bytesPerPixel).Le32(1).Le32(1).Le32(0).Le32(bytesPerPixel);
    b.Zeros(bytesPerPixel);
    b.Le32(11).Text("End Of File");
    return b.v;
}

// Registers the classes itself, since the tests here have no fixture to do it. The result is null
// when the read fails, when there is not exactly one top-level object, or when that object is not
// pixel data.
NiRefPtr<NiPixelData> LoadPixels(const std::vector<uint8_t>& file)
{
    NiRegisterRenderClasses();
    NiStream stream;
    if (!stream.ReadFromMemory(file.data(), uint32_t(file.size())) || stream.TopLevelCount() != 1) {
        return nullptr;
    }
    return NiKindCast<NiPixelData>(stream.TopLevelAt(0));
}

}  // namespace

// The shift word gives each channel five bits, red lowest, then green, blue and alpha. RGB24 has
// shifts 0, 8 and 16: 8 << 5 | 16 << 10 = 0x4100. RGBA32 adds 24 << 15, which gives 0xC4100.
TEST(NiPixelLayoutTest, StandardLayoutsHaveTheirWords)
{
    const struct {
        const NiPixelLayout& layout;
        LayoutWords words;
        const char* name;
    } cases[] = {
        {NiPixelLayout::RGB24, {NiPixelLayout::RGB, 0xFF, 0xFF00, 0xFF0000, 0, 24, 0x00820860, 0x00004100}, "RGB24"},
        {NiPixelLayout::RGBA32,
         {NiPixelLayout::RGBA, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 32, 0x20820881, 0x000C4100},
         "RGBA32"},
        {NiPixelLayout::PAL8, {NiPixelLayout::PAL, 0, 0, 0, 0, 8, 0x00000022, 0}, "PAL8"},
        {NiPixelLayout::PALALPHA8, {NiPixelLayout::PALALPHA, 0, 0, 0, 0, 8, 0x00000023, 0}, "PALALPHA8"},
        {NiPixelLayout::BUMP16, {NiPixelLayout::BUMP, 0xFF, 0xFF00, 0, 0, 16, 0x00020848, 0x00000100}, "BUMP16"},
        {NiPixelLayout::BUMPLUMA32,
         {NiPixelLayout::BUMPLUMA, 0xFF, 0xFF00, 0, 0xFF0000, 32, 0x20020889, 0x00080100},
         "BUMPLUMA32"},
    };
    for (const auto& c : cases) {
        ExpectWords(c.layout, c.words, c.name);
    }
    // The default is the PAL8 values.
    ExpectWords(NiPixelLayout(), cases[2].words, "default");
}

// The descriptor holds the bytes per pixel from bit 5 and the channel bit counts from bits 8, 14,
// 20 and 26. For 5-6-5 that is 2 << 5 | 5 << 8 | 6 << 14 | 5 << 20 = 0x00518540, and the shifts
// are 11 | 5 << 5 = 0xAB.
TEST(NiPixelLayoutTest, ConstructorsComputeDescriptorAndShifts)
{
    const struct {
        // Held by value, because the rows build temporaries; the standard layouts in the test
        // above can be held by reference.
        NiPixelLayout layout;
        LayoutWords words;
        const char* name;
    } cases[] = {
        // 5-6-5: counts 5, 6, 5 at shifts 11, 5, 0; 2 bytes a pixel.
        {NiPixelLayout(0xF800, 0x07E0, 0x001F, 0, 16),
         {NiPixelLayout::RGB, 0xF800, 0x07E0, 0x001F, 0, 16, 0x00518540, 0x000000AB},
         "565"},
        // 1-5-5-5 red high: kind 1 | 2 << 5, counts 5, 5, 5, 1; shifts 10, 5, 0, 15.
        {NiPixelLayout(0x7C00, 0x03E0, 0x001F, 0x8000, 16),
         {NiPixelLayout::RGBA, 0x7C00, 0x03E0, 0x001F, 0x8000, 16, 0x04514541, 0x000780AA},
         "1555"},
        // A colour layout of 8 bits keeps 0 bytes a pixel: 3-3-2 gives 0x00 | counts 3, 3, 2.
        {NiPixelLayout(0xE0, 0x1C, 0x03, 0, 8),
         {NiPixelLayout::RGB, 0xE0, 0x1C, 0x03, 0, 8, 0x00000300 | (3u << 14) | (2u << 20), 5u | (2u << 5)},
         "332"},
        {NiPixelLayout(true), {NiPixelLayout::PALALPHA, 0, 0, 0, 0, 8, 0x23, 0}, "palette with alpha"},
        {NiPixelLayout(false), {NiPixelLayout::PAL, 0, 0, 0, 0, 8, 0x22, 0}, "palette"},
        // Bump with a third channel: its count and shift go to the alpha fields.
        {NiPixelLayout(0x00FF, 0xFF00, 0xFF0000u, 24),
         {NiPixelLayout::BUMPLUMA, 0xFF, 0xFF00, 0, 0xFF0000, 24, 0x20020869, 0x00080100},
         "bump luma 24"},
        {NiPixelLayout(NiPixelLayout::DXT1), {NiPixelLayout::DXT1, 0, 0, 0, 0, 0, 4, 0}, "DXT1"},
        {NiPixelLayout(NiPixelLayout::DXT3), {NiPixelLayout::DXT3, 0, 0, 0, 0, 0, 5, 0}, "DXT3"},
        {NiPixelLayout(NiPixelLayout::DXT5), {NiPixelLayout::DXT5, 0, 0, 0, 0, 0, 6, 0}, "DXT5"},
        {NiPixelLayout(NiPixelLayout::RAW24), {NiPixelLayout::RAW24, 0, 0, 0, 0, 24, 0x67, 0}, "RAW24"},
        {NiPixelLayout(NiPixelLayout::RGBA),
         {NiPixelLayout::RGBA, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 32, 0x20820881, 0x000C4100},
         "kind RGBA"},
        {NiPixelLayout(NiPixelLayout::BUMP), {NiPixelLayout::BUMP, 0xFF, 0xFF00, 0, 0, 16, 0x00020848, 0x100}, "kind BUMP"},
    };
    for (const auto& c : cases) {
        ExpectWords(c.layout, c.words, c.name);
    }
}

TEST(NiPixelLayoutTest, OnlyTheFirstRunOfAMaskCounts)
{
    // 0x0F0F has runs at bits 0-3 and 8-11. Only the lowest is used, so red has shift 0 and 4
    // bits, not 8.
    const NiPixelLayout twoRuns(0x0F0F, 0xF000, 0, 0, 16);
    EXPECT_EQ(twoRuns.ChannelShift(NiPixelLayout::RED), 0u);
    EXPECT_EQ(twoRuns.ChannelBits(NiPixelLayout::RED), 4u);
    EXPECT_EQ(twoRuns.ChannelShift(NiPixelLayout::GREEN), 12u);
    EXPECT_EQ(twoRuns.ChannelBits(NiPixelLayout::GREEN), 4u);
    // An empty mask gives 0 for both values, and the search for its first set bit has to end.
    EXPECT_EQ(twoRuns.ChannelBits(NiPixelLayout::BLUE), 0u);
    EXPECT_EQ(twoRuns.ChannelShift(NiPixelLayout::BLUE), 0u);
    // The two extremes: a run that fills the word and one that starts at its top bit. Neither may
    // look past bit 31.
    EXPECT_EQ(NiPixelLayout::MaskBits(0xFFFFFFFFu), 32u);
    EXPECT_EQ(NiPixelLayout::MaskShift(0x80000000u), 31u);
    EXPECT_EQ(NiPixelLayout::RGBA32.ChannelShift(NiPixelLayout::ALPHA), 24u);
    EXPECT_EQ(NiPixelLayout::RGBA32.ChannelBits(NiPixelLayout::ALPHA), 8u);
    // Index 4 is past the last channel and gives 0, although all four channels here have 8 bits.
    EXPECT_EQ(NiPixelLayout::RGBA32.ChannelBits(4), 0u);
}

TEST(NiPixelLayoutTest, SameAsComparesOnlyDescriptorAndShifts)
{
    // 8 and 12 bits both leave the bytes-per-pixel field 0: same descriptor.
    const NiPixelLayout eight(0x0F, 0xF0, 0xF00, 0, 8);
    const NiPixelLayout twelve(0x0F, 0xF0, 0xF00, 0, 12);
    EXPECT_NE(eight.BitsPerPixel(), twelve.BitsPerPixel());
    // The bit counts differ but are not part of the comparison, so layouts with equal packed words
    // pass as the same.
    EXPECT_TRUE(eight.SameAs(twelve));
    // Same counts at other shifts differ.
    EXPECT_FALSE(NiPixelLayout(0xF0, 0x0F, 0xF00, 0, 8).SameAs(eight));
    // The palette kinds have no masks or shifts to tell them apart; only the descriptor differs,
    // 0x22 against 0x23.
    EXPECT_FALSE(NiPixelLayout::PAL8.SameAs(NiPixelLayout::PALALPHA8));
    EXPECT_TRUE(NiPixelLayout(NiPixelLayout::RGB).SameAs(NiPixelLayout::RGB24));
}

TEST(NiPixelLayoutTest, OldFilesGetTheStandardByteOrder)
{
    // Red is in the high byte here: shifts 16, 8 and 0 pack to 16 | 8 << 5 = 0x110. The descriptor
    // equals that of RGB24, since it holds counts and not positions.
    const uint32_t oldRgb[8] = {0, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 24, 0x00820860, 0x00000110};
    const uint32_t oldRgba[8] = {1, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF, 32, 0x20820881, 0x00002218};
    // A 16-bit layout from the same old version, which has to come through unchanged.
    const uint32_t rgb565[8] = {0, 0xF800, 0x07E0, 0x001F, 0, 16, 0x00518540, 0x000000AB};
    const struct {
        const uint32_t* words;
        uint32_t bytes;
        const char* version;
        uint32_t redMask;  // after loading
        uint32_t shifts;
    } cases[] = {
        {oldRgb, 3, "3.3.0.8", 0x000000FF, 0x00004100},
        {oldRgb, 3, "3.3.0.9", 0x00FF0000, 0x00000110},
        {oldRgba, 4, "3.3.0.8", 0x000000FF, 0x000C4100},
        {oldRgba, 4, "3.3.0.9", 0xFF000000, 0x00002218},
        {rgb565, 2, "3.3.0.8", 0xF800, 0x000000AB},
    };
    for (const auto& c : cases) {
        NiRefPtr<NiPixelData> pixels = LoadPixels(OldPixelFile(c.version, c.words, c.bytes));
        ASSERT_TRUE(pixels) << c.version << " " << NiStream::LastErrorText();
        EXPECT_EQ(pixels->Layout().RedMask(), c.redMask) << c.version;
        EXPECT_EQ(pixels->Layout().Shifts(), c.shifts) << c.version;
    }
    // Alpha was stored as 0x000000FF, so this shows that the other masks are replaced along with
    // red.
    NiRefPtr<NiPixelData> fixed = LoadPixels(OldPixelFile("3.3.0.8", oldRgba, 4));
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->Layout().AlphaMask(), 0xFF000000u);  // the whole standard record
    EXPECT_TRUE(fixed->Layout().SameAs(NiPixelLayout::RGBA32));
}

TEST(NiPixelLayoutTest, AKindOutsideTheKindsFailsTheLoad)
{
    // As a signed number 0xFFFFFFFF is -1, so a test against the upper limit alone would let it
    // through.
    for (uint32_t kind : {10u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
        // The other words are those of PAL8, so the kind is the only thing wrong with the record.
        const uint32_t words[8] = {kind, 0, 0, 0, 0, 8, 0x22, 0};
        EXPECT_FALSE(LoadPixels(OldPixelFile("3.3.0.9", words, 1))) << kind;
        EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord) << kind;
    }
}
