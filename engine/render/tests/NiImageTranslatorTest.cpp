/*
 * Tests that convert small hand-made images and compare the result byte for byte with values
 * worked out by hand. Most build a source with the helpers below, pass it to the file translator
 * held by the fixture, and check either the returned pixel data or the refusal. Several run the
 * base translator beside it to show that it handles equal layouts and scene files only. The reader
 * test goes through real files in a temporary folder, and the last test swaps the process-wide
 * current translator and has to put the first one back.
 */
#include "engine/render/NiFileImageTranslator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NiStream.h"
#include "engine/render/NiImageTranslator.h"
#include "engine/render/NiRenderClasses.h"
#include "engine/render/tests/NiImageFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A one-pixel (or one-row) image of the layout holding the bytes given.
NiRefPtr<NiPixelData> Image(const NiPixelLayout& layout, uint32_t width, uint32_t height, const Bytes& bytes)
{
    // The final argument is the level count, so the image has no mipmaps. The byte list must fill
    // the image exactly, because the copy takes its length from the list and not from the image.
    // The check is an EXPECT since a fatal assertion cannot be used in a function that returns a
    // value.
    NiRefPtr<NiPixelData> p = new NiPixelData(width, height, layout, 1);
    EXPECT_EQ(p->TotalSize(), bytes.size());
    std::copy(bytes.begin(), bytes.end(), p->Pixels());
    return p;
}

// Copies a level out as a vector, so one comparison covers both length and content and a failure
// prints the bytes.
Bytes LevelBytes(const NiPixelData& p, uint32_t level)
{
    return Bytes(p.LevelPixels(level), p.LevelPixels(level) + p.LevelSize(level));
}

// Every entry except the chosen one is zero in all channels. The alpha flag is separate from the
// entry's alpha value, so a test can store 0x40 there and still declare a palette without alpha.
// The result is a bare pointer meant to go straight to SetPalette.
NiPalette* PaletteWith(uint32_t index, NiPalette::Entry entry, bool alpha)
{
    NiPalette::Entry entries[NiPalette::kEntries] = {};
    entries[index] = entry;
    return new NiPalette(entries, alpha);
}

// A folder of its own for the files one test writes.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp needs the six X's at the end of a writable string and replaces them in place, so
        // after the call the pattern itself is the name of the new folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "vximgXXXXXX").string();
        m_kPath = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    // Removes the files along with the folder, so paths from Write are usable only while this
    // object lives.
    ~TempFolder() { std::filesystem::remove_all(m_kPath); }
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = m_kPath + "/" + name;
        // The stream is a temporary that dies at the end of this statement. That flushes and
        // closes the file before the path is handed out, so a reader sees all of it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // Only builds the name and creates nothing, which is how the tests name a file that is
    // missing.
    std::string Path(const std::string& name) const { return m_kPath + "/" + name; }

private:
    std::string m_kPath;
};

// Serialises the pixel data as the single root of a stream and returns the bytes, ready to be
// written out as a scene file. They are copied because the buffer is freed on return.
Bytes SavePixels(NiPixelData* pixels)
{
    NiStream stream;
    stream.AddRoot(pixels);
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t size = 0;
    EXPECT_TRUE(stream.WriteToMemory(buffer, size));
    return Bytes(buffer.get(), buffer.get() + size);
}

class NiImageTranslatorTest : public ::testing::Test {
protected:
    // Runs before each test, so registration happens repeatedly when several tests share a
    // process.
    void SetUp() override { NiRegisterRenderClasses(); }
    NiFileImageTranslator m_kFile;
};

// Bump layouts of 16 bits with a third channel, for the bump packers.
const NiPixelLayout kBump556(0x001Fu, 0x03E0u, 0xFC00u, 16u);
// A 24-bit layout whose green lies in the top byte: no converter writes it.
const NiPixelLayout kOddGreen24(0x000000FFu, 0x00FF0000u, 0x0000FF00u, 0u, 24u);
// Red has the third byte of the little-endian value, so blue comes first in memory: RGB24 bytes
// 0x11, 0x22, 0x33 become 0x33, 0x22, 0x11.
const NiPixelLayout kBgr24(0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0u, 24u);
// A 32-bit layout with a 16-bit red channel.
const NiPixelLayout kWideRed(0x0000FFFFu, 0x00FF0000u, 0xFF000000u, 0u, 32u);

}  // namespace

// Packing drops the low bits of each channel and shifts the rest to the channel's place; unpacking
// shifts back without filling the gap. Expected bytes are in memory order, low byte first, so the
// 16-bit value 0xFC00 is listed as 0x00, 0xFC.
TEST_F(NiImageTranslatorTest, RowConvertersPackAndUnpackByTruncation)
{
    using L = NiFileImageTranslator;
    struct Case {
        const char* name;
        // Layouts are held by address, so the table refers to the shared constants and the few
        // local ones alike.
        const NiPixelLayout* from;
        Bytes in;
        const NiPixelLayout* to;
        Bytes out;
    };
    const Case cases[] = {
        // red 0xFF >> 3 = 31 at 11, green 0x80 >> 2 = 32 at 5, blue 1 >> 3 = 0: 0xFC00.
        {"RGB24 to 5-6-5", &NiPixelLayout::RGB24, {0xFF, 0x80, 0x01}, &L::RGB565_REDHIGH, {0x00, 0xFC}},
        // 31 << 3 = 0xF8, 63 << 2 = 0xFC: the low bits stay zero.
        {"5-6-5 to RGB24", &L::RGB565_REDHIGH, {0xFF, 0xFF}, &NiPixelLayout::RGB24, {0xF8, 0xFC, 0xF8}},
        // No source alpha: the alpha bit is set.
        {"RGB24 to 1-5-5-5 red low", &NiPixelLayout::RGB24, {0, 0, 0}, &L::RGBA1555_REDLOW, {0x00, 0x80}},
        // 31 << 10 | 16 << 5 | 0 | 0x8000.
        {"RGB24 to 1-5-5-5 red high", &NiPixelLayout::RGB24, {0xFF, 0x80, 0x01}, &L::RGBA1555_REDHIGH, {0x00, 0xFE}},
        // alpha 4 << 12, red 15 << 8, green 8 << 4, blue 0.
        {"RGBA32 to 4-4-4-4", &NiPixelLayout::RGBA32, {0xFF, 0x80, 0x01, 0x40}, &L::RGBA4444_REDHIGH, {0x80, 0x4F}},
        {"4-4-4-4 to RGBA32", &L::RGBA4444_REDHIGH, {0x80, 0x4F}, &NiPixelLayout::RGBA32, {0xF0, 0x80, 0x00, 0x40}},
        {"RGBA32 to 8-8-8-8", &NiPixelLayout::RGBA32, {0x11, 0x22, 0x33, 0x44}, &L::RGBA8888_REDHIGH,
         {0x33, 0x22, 0x11, 0x44}},
        {"RGB24 to 8-8-8", &NiPixelLayout::RGB24, {0x11, 0x22, 0x33}, &L::RGB888_REDHIGH, {0x33, 0x22, 0x11, 0x00}},
        {"RGB24 to blue-first 24", &NiPixelLayout::RGB24, {0x11, 0x22, 0x33}, &kBgr24, {0x33, 0x22, 0x11}},
        {"8-8-8-8 to RGB24", &L::RGBA8888_REDHIGH, {0x33, 0x22, 0x11, 0x44}, &NiPixelLayout::RGB24, {0x11, 0x22, 0x33}},
        // A 1-bit alpha unpacks to 1 << 7.
        {"1-5-5-5 to RGBA32", &L::RGBA1555_REDLOW, {0x00, 0x80}, &NiPixelLayout::RGBA32, {0, 0, 0, 0x80}},
        // The third channel of a plain bump source is all ones.
        {"BUMP16 to BUMPLUMA32", &NiPixelLayout::BUMP16, {0x05, 0xFB}, &NiPixelLayout::BUMPLUMA32,
         {0x05, 0xFB, 0xFF, 0x00}},
        // du 5 >> 3 = 0, dv 0xFB >> 3 = 31 at 5, third 0x80 >> 2 = 32 at 10.
        {"BUMPLUMA32 to 5-5-6 bump", &NiPixelLayout::BUMPLUMA32, {0x05, 0xFB, 0x80, 0x00}, &kBump556, {0xE0, 0x83}},
    };
    for (const Case& c : cases) {
        // Adds the case name to any failure inside the loop body, since every case reports the
        // same source line.
        SCOPED_TRACE(c.name);
        NiRefPtr<NiPixelData> from = Image(*c.from, 1, 1, c.in);
        NiRefPtr<NiPixelData> to = new NiPixelData(1, 1, *c.to, 1);
        // Level -1 asks for all levels. A refusal here ends the whole test, so the cases after it
        // do not run.
        ASSERT_TRUE(m_kFile.ConvertInto(*to, *from, -1));
        EXPECT_EQ(LevelBytes(*to, 0), c.out);
    }
}

// The source byte is an index, so the converter has to pack the palette entry and not the pixel.
// Whether the entry's alpha counts depends on the palette kind: the same 0x40 comes out as 0xFF
// from PAL8 and as 0x40 from PALALPHA8.
TEST_F(NiImageTranslatorTest, PalettesConvertTo16_24And32Bits)
{
    using L = NiFileImageTranslator;
    struct Case {
        const char* name;
        bool alpha;
        const NiPixelLayout* to;
        Bytes out;
    };
    // Entry 1 is (0xFF, 0x80, 0x01, 0x40); the pixel indexes it.
    const Case cases[] = {
        {"PAL8 to 5-6-5", false, &L::RGB565_REDHIGH, {0x00, 0xFC}},
        {"PAL8 to RGB24", false, &NiPixelLayout::RGB24, {0xFF, 0x80, 0x01}},
        {"PAL8 to blue-first 24", false, &kBgr24, {0x01, 0x80, 0xFF}},
        // PAL8 has no alpha: opaque.
        {"PAL8 to 8-8-8-8", false, &L::RGBA8888_REDHIGH, {0x01, 0x80, 0xFF, 0xFF}},
        {"PALALPHA8 to 8-8-8-8", true, &L::RGBA8888_REDHIGH, {0x01, 0x80, 0xFF, 0x40}},
        // 0x40 >> 7 = 0: the alpha bit stays clear.
        {"PALALPHA8 to 1-5-5-5", true, &L::RGBA1555_REDHIGH, {0x00, 0x7E}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NiRefPtr<NiPixelData> from = Image(c.alpha ? NiPixelLayout::PALALPHA8 : NiPixelLayout::PAL8, 1, 1, {1});
        // Layout and palette get the same alpha flag, so the two agree in each case.
        from->SetPalette(PaletteWith(1, {0xFF, 0x80, 0x01, 0x40}, c.alpha));
        NiRefPtr<NiPixelData> to = new NiPixelData(1, 1, *c.to, 1);
        ASSERT_TRUE(m_kFile.ConvertInto(*to, *from, -1));
        EXPECT_EQ(LevelBytes(*to, 0), c.out);
    }
    // Without a palette there is nothing to look up.
    NiRefPtr<NiPixelData> bare = Image(NiPixelLayout::PAL8, 1, 1, {1});
    // PAL8 to RGB24 succeeds in the table above, so the missing palette is the only reason left
    // for this refusal.
    NiRefPtr<NiPixelData> to = new NiPixelData(1, 1, NiPixelLayout::RGB24, 1);
    EXPECT_FALSE(m_kFile.ConvertInto(*to, *bare, -1));
}

// The indexes stay as they are and only the palette changes. The source entry at 200 has alpha 0,
// which must not leak through, because a palette without alpha means opaque.
TEST_F(NiImageTranslatorTest, PaletteGainingAlphaIsOpaqueThroughout)
{
    NiRefPtr<NiPixelData> from = Image(NiPixelLayout::PAL8, 2, 1, {7, 200});
    from->SetPalette(PaletteWith(200, {1, 2, 3, 0}, false));
    NiRefPtr<NiPixelData> to = m_kFile.Convert(from.Get(), NiPixelLayout::PALALPHA8, nullptr, false);
    ASSERT_TRUE(to);
    EXPECT_EQ(LevelBytes(*to, 0), (Bytes{7, 200}));
    ASSERT_NE(to->Palette(), nullptr);
    // The result needs a palette of its own: setting alpha to 0xFF in a shared one would change
    // the source image too.
    EXPECT_NE(to->Palette(), from->Palette());
    EXPECT_TRUE(to->Palette()->HasAlpha());
    // Checks the unused entries as well, since a pixel could be given any index later.
    for (uint32_t i = 0; i < NiPalette::kEntries; ++i) {
        EXPECT_EQ(to->Palette()->Entries()[i].alpha, 0xFF) << i;
    }
    EXPECT_EQ(to->Palette()->Entries()[200].red, 1);
}

// Both entry points must refuse the same pairs: ConvertInto by returning false, Convert by
// returning a null pointer. Sizes and level counts match here, so only the layouts can be the
// cause.
TEST_F(NiImageTranslatorTest, PairsWithoutAConverterFail)
{
    struct Case {
        const char* name;
        const NiPixelLayout* from;
        const NiPixelLayout* to;
    };
    const Case cases[] = {
        {"16 bits to 16 bits", &NiFileImageTranslator::RGB565_REDHIGH, &NiFileImageTranslator::RGBA4444_REDHIGH},
        {"colour to palette", &NiPixelLayout::RGB24, &NiPixelLayout::PAL8},
        {"bump to colour", &NiPixelLayout::BUMP16, &NiFileImageTranslator::RGB565_REDHIGH},
        {"channel wider than a byte", &NiPixelLayout::RGB24, &kWideRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NiRefPtr<NiPixelData> from = new NiPixelData(2, 2, *c.from, 1);
        NiRefPtr<NiPixelData> to = new NiPixelData(2, 2, *c.to, 1);
        EXPECT_FALSE(m_kFile.ConvertInto(*to, *from, -1));
        EXPECT_FALSE(m_kFile.Convert(from.Get(), *c.to, nullptr, false));
    }
}

// A refused call must leave the target untouched, with no rows written before the mismatch is
// found. The source is filled with 0xAB while new targets start at zero, so a stray write would
// show in the first byte.
TEST_F(NiImageTranslatorTest, ConvertIntoChecksSizesAndLevelsBeforeWriting)
{
    NiRefPtr<NiPixelData> from = new NiPixelData(4, 4, NiPixelLayout::RGB24, 1);
    std::fill(from->Pixels(), from->Pixels() + from->TotalSize(), 0xAB);
    NiRefPtr<NiPixelData> wider = new NiPixelData(8, 4, NiPixelLayout::RGBA32, 1);
    // A level count of 0 asks for a mipmap chain, which gives this target levels the source lacks.
    NiRefPtr<NiPixelData> moreLevels = new NiPixelData(4, 4, NiPixelLayout::RGBA32, 0);
    for (NiPixelData* target : {wider.Get(), moreLevels.Get()}) {
        // With -1 the level counts must agree as well as the sizes, so the second target fails
        // although its top level fits.
        EXPECT_FALSE(m_kFile.ConvertInto(*target, *from, -1));
        EXPECT_EQ(target->Pixels()[0], 0);
    }
    // One level that both have converts; one only the target has does not.
    EXPECT_TRUE(m_kFile.ConvertInto(*moreLevels, *from, 0));
    EXPECT_EQ(moreLevels->Pixels()[0], 0xAB);
    // Level 1 exists in the target but not in the source, so there is nothing to read from.
    EXPECT_FALSE(m_kFile.ConvertInto(*moreLevels, *from, 1));
    // A reuse pixel data that does not fit is left alone and a new one made.
    NiRefPtr<NiPixelData> made = m_kFile.Convert(from.Get(), NiPixelLayout::RGBA32, wider.Get(), false);
    ASSERT_TRUE(made);
    EXPECT_NE(made.Get(), wider.Get());
    EXPECT_EQ(wider->Pixels()[0], 0);
    // Byte 3 is the alpha of the first pixel; RGB24 has none to give, so it is filled as opaque.
    EXPECT_EQ(LevelBytes(*made, 0)[3], 0xFF);
}

TEST_F(NiImageTranslatorTest, ReusePixelDataOfTheTargetIsFilled)
{
    NiRefPtr<NiPixelData> from = Image(NiPixelLayout::RGB24, 1, 1, {0xFF, 0x80, 0x01});
    NiRefPtr<NiPixelData> reuse = new NiPixelData(1, 1, NiFileImageTranslator::RGB565_REDHIGH, 1);
    // Compares addresses, not contents: a fitting reuse must be the very object returned, so that
    // a caller holding it sees the new pixels.
    EXPECT_EQ(m_kFile.Convert(from.Get(), NiFileImageTranslator::RGB565_REDHIGH, reuse.Get(), false).Get(),
              reuse.Get());
    EXPECT_EQ(LevelBytes(*reuse, 0), (Bytes{0x00, 0xFC}));
    // Asked for mipmaps, a one-level reuse is not taken.
    EXPECT_NE(m_kFile.Convert(from.Get(), NiFileImageTranslator::RGB565_REDHIGH, reuse.Get(), true).Get(),
              reuse.Get());
    // The source itself comes back when it is the reuse of its own layout.
    EXPECT_EQ(m_kFile.Convert(from.Get(), NiPixelLayout::RGB24, from.Get(), false).Get(), from.Get());
}

// CanConvert answers from the two layouts alone, without an image. The file column is for the
// translator of the fixture, the base column for the plain one, which says yes to the equal pair
// only. The answer is not a list of the row converters: 5-6-5 unpacks to RGB24 in the first test,
// while the 16-bit source here gets false.
TEST_F(NiImageTranslatorTest, CanConvertTable)
{
    using L = NiFileImageTranslator;
    // Needs a named object, because the table keeps its address.
    const NiPixelLayout dxt1(NiPixelLayout::DXT1);
    struct Case {
        const char* name;
        const NiPixelLayout* from;
        const NiPixelLayout* to;
        bool file;
        bool base;
    };
    const Case cases[] = {
        {"equal", &L::RGB565_REDHIGH, &L::RGB565_REDHIGH, true, true},
        {"never compresses", &NiPixelLayout::RGBA32, &dxt1, false, false},
        {"24 bits red low", &NiPixelLayout::RGBA32, &NiPixelLayout::RGB24, true, false},
        {"24 bits red high", &NiPixelLayout::RGB24, &kBgr24, true, false},
        {"24 bits, green mask 0xFF0000", &NiPixelLayout::RGB24, &kOddGreen24, false, false},
        {"palette to 16 bits", &NiPixelLayout::PAL8, &L::RGB565_REDHIGH, true, false},
        {"palette gains alpha", &NiPixelLayout::PAL8, &NiPixelLayout::PALALPHA8, true, false},
        {"palette to bump", &NiPixelLayout::PALALPHA8, &NiPixelLayout::BUMP16, false, false},
        {"bump to bump", &NiPixelLayout::BUMP16, &NiPixelLayout::BUMPLUMA32, true, false},
        {"bump to colour", &NiPixelLayout::BUMP16, &L::RGB565_REDHIGH, false, false},
        {"heights to bump", &NiPixelLayout::RGB24, &NiPixelLayout::BUMP16, true, false},
        {"blocks to colour", &dxt1, &L::RGBA4444_REDHIGH, true, false},
        {"colour to palette", &NiPixelLayout::RGBA32, &NiPixelLayout::PAL8, false, false},
        {"16-bit source", &L::RGB565_REDHIGH, &NiPixelLayout::RGBA32, false, false},
        {"wide channel", &NiPixelLayout::RGBA32, &kWideRed, false, false},
    };
    NiImageTranslator base;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_kFile.CanConvert(*c.from, *c.to), c.file);
        EXPECT_EQ(base.CanConvert(*c.from, *c.to), c.base);
    }
}

// Each halving takes 64 down by a factor of two, 64, 32, 16, 8, 4, 2, 1, hence seven levels. The
// pattern gives sums that do not divide evenly, so the test tells truncation from rounding: red
// sums to 6, and 6 >> 2 is 1 where rounding would give 2.
TEST_F(NiImageTranslatorTest, MipmapChainOf64x64HasSevenBoxFilteredLevels)
{
    // Red alternates 0, 3 along x, green is 4y, blue 255, alpha 0.
    NiRefPtr<NiPixelData> from = new NiPixelData(64, 64, NiPixelLayout::RGBA32, 1);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            uint8_t* p = from->PixelAt(x, y);
            p[0] = (x & 1) ? 3 : 0;
            // The largest value is 4 * 63 = 252, so the byte does not wrap.
            p[1] = uint8_t(4 * y);
            p[2] = 255;
            p[3] = 0;
        }
    }
    NiRefPtr<NiPixelData> out = m_kFile.Convert(from.Get(), NiFileImageTranslator::RGBA8888_REDHIGH, nullptr, true);
    ASSERT_TRUE(out);
    // Fatal, because the checks below read from levels 1 and 6.
    ASSERT_EQ(out->LevelCount(), 7u);
    EXPECT_EQ(out->Width(6), 1u);
    EXPECT_EQ(out->Height(6), 1u);
    // Level 1: red (0 + 3 + 0 + 3) >> 2 = 1; green at row y: (2 * 8y + 2 * (8y + 4)) >> 2 = 8y + 2.
    // Stored blue, green, red, alpha.
    const uint8_t* p = out->PixelAt(5, 1, 1);
    // With y = 1 the green is 8 + 2 = 10.
    EXPECT_EQ(Bytes(p, p + 4), (Bytes{255, 10, 1, 0}));
    p = out->PixelAt(31, 31, 1);
    // With y = 31 the green is 248 + 2 = 250.
    EXPECT_EQ(Bytes(p, p + 4), (Bytes{255, 250, 1, 0}));
    // Red stays 1 all the way down; blue 255.
    p = out->PixelAt(0, 0, 6);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[2], 1);
    EXPECT_EQ(p[3], 0);

    // A width of 100 is not a power of two. The request for mipmaps is then dropped, but the
    // conversion still succeeds with one level.
    NiRefPtr<NiPixelData> odd = new NiPixelData(100, 64, NiPixelLayout::RGBA32, 1);
    NiRefPtr<NiPixelData> single = m_kFile.Convert(odd.Get(), NiFileImageTranslator::RGBA8888_REDHIGH, nullptr, true);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->LevelCount(), 1u);
}

// Once a side is down to one pixel there is no second row or column to add, so two pixels are
// summed and shifted by 1 instead of four by 2. Each level is made from the one before it, which
// is why the last step averages 15 and 35.
TEST_F(NiImageTranslatorTest, MipmapsOfOnePixelRowsAndColumnsSumTwo)
{
    // A row of four reds: (10 + 20) >> 1 = 15, (30 + 41) >> 1 = 35, then (15 + 35) >> 1 = 25.
    // The column gives the same by rows.
    for (bool column : {false, true}) {
        SCOPED_TRACE(column ? "column" : "row");
        // The same twelve bytes serve as a 4 x 1 and a 1 x 4 image, so both directions must give
        // identical levels.
        NiRefPtr<NiPixelData> from =
            Image(NiPixelLayout::RGB24, column ? 1 : 4, column ? 4 : 1, {10, 0, 0, 20, 0, 0, 30, 0, 0, 41, 0, 0});
        NiRefPtr<NiPixelData> out = m_kFile.MakeMipmaps(*from, nullptr);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->LevelCount(), 3u);
        EXPECT_EQ(LevelBytes(*out, 1), (Bytes{15, 0, 0, 35, 0, 0}));
        EXPECT_EQ(LevelBytes(*out, 2), (Bytes{25, 0, 0}));
    }
    // A palette source is built in RGB24; other layouts give no chain.
    NiRefPtr<NiPixelData> pal = Image(NiPixelLayout::PAL8, 2, 1, {1, 1});
    pal->SetPalette(PaletteWith(1, {9, 8, 7, 0}, false));
    NiRefPtr<NiPixelData> chain = m_kFile.MakeMipmaps(*pal, nullptr);
    ASSERT_TRUE(chain);
    EXPECT_TRUE(chain->Layout().SameAs(NiPixelLayout::RGB24));
    EXPECT_EQ(LevelBytes(*chain, 1), (Bytes{9, 8, 7}));
    NiRefPtr<NiPixelData> bump = new NiPixelData(2, 2, NiPixelLayout::BUMP16, 1);
    EXPECT_FALSE(m_kFile.MakeMipmaps(*bump, nullptr));
}

// The red byte is the height. du is the right neighbour minus this pixel and dv the pixel below
// minus this one. The last column and row have no such neighbour and repeat the difference from
// the pixel before them.
TEST_F(NiImageTranslatorTest, BumpOffsetsLookBackInTheLastRowAndColumn)
{
    // Heights (red bytes), 3 x 2:   10  30  25
    //                               15   5 200
    NiRefPtr<NiPixelData> heights = Image(NiPixelLayout::RGB24, 3, 2,
                                          {10, 0, 0, 30, 0, 0, 25, 0, 0, 15, 0, 0, 5, 0, 0, 200, 0, 0});
    NiRefPtr<NiPixelData> bump = m_kFile.Convert(heights.Get(), NiPixelLayout::BUMP16, nullptr, false);
    ASSERT_TRUE(bump);
    // du: 30-10=20, 25-30=-5, (last) 25-30=-5; 5-15=-10, 200-5=195, (last) 195.
    // dv: 15-10=5, 5-30=-25, 200-25=175; the last row repeats them.
    EXPECT_EQ(LevelBytes(*bump, 0), (Bytes{20, 5, 0xFB, 0xE7, 0xFB, 175, 0xF6, 5, 195, 0xE7, 195, 175}));

    // 2 x 2 with alpha 9 and mipmaps: level 0 du 10, 10 / 30, 30, dv 30, 50 / 30, 50; the
    // 1 x 1 level (height (10+20+40+70) >> 2) has no neighbours: du = dv = 0; alpha third.
    NiRefPtr<NiPixelData> luma = Image(NiPixelLayout::RGBA32, 2, 2, {10, 0, 0, 9, 20, 0, 0, 9, 40, 0, 0, 9, 70, 0, 0, 9});
    // The third channel comes from the source alpha, here 9, and the fourth byte stays zero.
    NiRefPtr<NiPixelData> out = m_kFile.Convert(luma.Get(), NiPixelLayout::BUMPLUMA32, nullptr, true);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->LevelCount(), 2u);
    EXPECT_EQ(LevelBytes(*out, 0), (Bytes{10, 30, 9, 0, 10, 50, 9, 0, 30, 30, 9, 0, 30, 50, 9, 0}));
    // Offsets of a smaller level come from that level's own heights. Averaging the level 0 du
    // values 10, 10, 30, 30 would have given 20, not 0.
    EXPECT_EQ(LevelBytes(*out, 1), (Bytes{0, 0, 9, 0}));
}

// The row converters work on single pixels, so a block has to be expanded before it can be packed.
TEST_F(NiImageTranslatorTest, BlockCompressedSourcesAreDecodedFirst)
{
    // One DXT1 block: both colours white (0xFFFF), every index 0.
    NiRefPtr<NiPixelData> blocks = Image(NiPixelLayout(NiPixelLayout::DXT1), 4, 4, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
    NiRefPtr<NiPixelData> out = m_kFile.Convert(blocks.Get(), NiFileImageTranslator::RGB565_REDHIGH, nullptr, false);
    ASSERT_TRUE(out);
    // Sixteen pixels of two bytes make 32 bytes. White keeps all its bits through decoding and
    // truncation, so each pixel is 0xFFFF again.
    EXPECT_EQ(LevelBytes(*out, 0), Bytes(32, 0xFF));
}

// LayoutForPrefs may answer null, as for COMPRESSED and BUMPMAP, while DeviceLayoutForPrefs falls
// back to an uncompressed layout in those cases. With 16 bits and alpha, the device side takes
// 1-5-5-5 for BINARY and 4-4-4-4 for the other preferences listed, whereas the first function
// keeps to 1-5-5-5 or drops alpha.
TEST_F(NiImageTranslatorTest, LayoutsForPreferences)
{
    using L = NiFileImageTranslator;
    using T = NiTexture;
    struct Case {
        // Plain integers, so that the table can also hold 9, a value that matches none of the
        // named layouts and must be handled.
        uint32_t pixel;
        uint32_t alphaPref;
        bool alpha;
        const NiPixelLayout* layout;  // operation 7
        const NiPixelLayout* device;  // operation 8
    };
    const Case cases[] = {
        {T::TRUE_COLOR_32, T::SMOOTH, false, &NiPixelLayout::RGBA32, &L::RGB888_REDHIGH},
        {T::TRUE_COLOR_32, T::SMOOTH, true, &NiPixelLayout::RGBA32, &L::RGBA8888_REDHIGH},
        {T::HIGH_COLOR_16, T::BINARY, false, &L::RGB555_REDLOW, &L::RGB565_REDHIGH},
        {T::HIGH_COLOR_16, T::BINARY, true, &L::RGBA1555_REDLOW, &L::RGBA1555_REDHIGH},
        {T::HIGH_COLOR_16, T::SMOOTH, true, &L::RGBA1555_REDLOW, &L::RGBA4444_REDHIGH},
        // Alpha preference NONE: operation 7 ignores the wish, operation 8 does not.
        {T::HIGH_COLOR_16, T::NONE, true, &L::RGB555_REDLOW, &L::RGBA4444_REDHIGH},
        {T::PALETTIZED, T::NONE, true, &NiPixelLayout::PAL8, &NiPixelLayout::PALALPHA8},
        {T::PALETTIZED, T::SMOOTH, true, &NiPixelLayout::PALALPHA8, &NiPixelLayout::PALALPHA8},
        {T::PALETTIZED, T::SMOOTH, false, &NiPixelLayout::PAL8, &NiPixelLayout::PAL8},
        {T::PIX_DEFAULT, T::ALPHA_DEFAULT, false, &NiPixelLayout::RGB24, &L::RGB888_REDHIGH},
        {T::PIX_DEFAULT, T::ALPHA_DEFAULT, true, &NiPixelLayout::RGBA32, &L::RGBA8888_REDHIGH},
        {T::COMPRESSED, T::BINARY, false, nullptr, &L::RGB565_REDHIGH},
        {T::COMPRESSED, T::BINARY, true, nullptr, &L::RGBA1555_REDHIGH},
        {T::BUMPMAP, T::SMOOTH, true, nullptr, &L::RGBA8888_REDHIGH},
        {9, T::SMOOTH, false, nullptr, &L::RGB888_REDHIGH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixel << "," << c.alphaPref << "," << c.alpha);
        NiTexture::FormatPrefs prefs;
        prefs.m_ePixelLayout = c.pixel;
        prefs.m_eAlpha = c.alphaPref;
        // Pointers are compared, so the functions must return the shared constants themselves and
        // not equal copies. A null in the table means no layout is offered.
        EXPECT_EQ(m_kFile.LayoutForPrefs(prefs, c.alpha), c.layout);
        EXPECT_EQ(m_kFile.DeviceLayoutForPrefs(prefs, c.alpha), c.device);
    }
}

namespace {

// A reader that accepts ".tga" after the Targa reader and counts its turns.
class CountingReader : public NiImageReader {
public:
    bool CanRead(const char* extension) const override { return ExtensionIsOneOf(extension, {".tga"}); }
    // Counts the call and fails, so that the search result stays null and the count is the only
    // trace of the reader having been asked.
    NiRefPtr<NiPixelData> ReadImage(NiByteStream&, NiPixelData*) override
    {
        ++turns;
        return nullptr;
    }
    bool ReadHeader(NiByteStream&, uint32_t&, uint32_t&, NiPixelLayout&, bool&) override
    {
        ++turns;
        return false;
    }
    int turns = 0;
};

class CountingTranslator : public NiFileImageTranslator {
public:
    // The base constructor has already run here, so the counter lands behind the readers it put in
    // the list. The list holds the address of a member, which lives exactly as long as this
    // object's own part.
    CountingTranslator() { m_kReaders.push_back(&counter); }
    CountingReader counter;
};

}  // namespace

// Covers which readers are tried for a name, in what order, and when the search stops early.
TEST_F(NiImageTranslatorTest, ReadersTakeTurnsByExtension)
{
    TempFolder folder;
    NiRefPtr<NiPixelData> stored = new NiPixelData(4, 2, NiPixelLayout::RGB24, 1);
    // One non-zero byte, the blue of the second pixel, so that the comparison after reading cannot
    // pass on a blank image.
    stored->Pixels()[5] = 77;
    const std::string nif = folder.Write("image.nif", SavePixels(stored.Get()));
    NiRefPtr<NiPixelData> read = m_kFile.ReadImageFile(nif.c_str(), nullptr);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->IsSameAs(stored.Get()));
    uint32_t w = 0;
    uint32_t h = 0;
    NiPixelLayout layout;
    // Starts as true so that the false checked below must have been written by the call.
    bool mipmapped = true;
    EXPECT_TRUE(m_kFile.ReadImageInfo(nif.c_str(), w, h, layout, mipmapped));
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 2u);
    EXPECT_TRUE(layout.SameAs(NiPixelLayout::RGB24));
    EXPECT_FALSE(mipmapped);
    // The base translator reads scene files too, but no bitmap.
    NiImageTranslator base;
    EXPECT_TRUE(base.ReadImageFile(nif.c_str(), nullptr));
    // The three pixel bytes are followed by one zero because bitmap rows are padded to four bytes.
    const std::string bmp = folder.Write("image.bmp", BmpFile(1, 1, 24, {}, {1, 2, 3, 0}));
    EXPECT_TRUE(m_kFile.ReadImageFile(bmp.c_str(), nullptr));
    EXPECT_FALSE(base.ReadImageFile(bmp.c_str(), nullptr));

    // A file that cannot be opened ends the search at the Targa reader; a file the
    // Targa reader refuses passes the turn on.
    CountingTranslator counting;
    EXPECT_FALSE(counting.ReadImageFile(folder.Path("missing.tga").c_str(), nullptr));
    EXPECT_FALSE(counting.ReadImageInfo(folder.Path("missing.tga").c_str(), w, h, layout, mipmapped));
    // Both calls fail whichever reader ends the search, so only this count shows that the second
    // reader was never reached.
    EXPECT_EQ(counting.counter.turns, 0);
    // Three bytes are too few for a Targa header, so the file opens but cannot be read as one.
    const std::string bad = folder.Write("bad.tga", {1, 2, 3});
    EXPECT_FALSE(counting.ReadImageFile(bad.c_str(), nullptr));
    EXPECT_EQ(counting.counter.turns, 1);
    EXPECT_FALSE(m_kFile.ReadImageFile(folder.Path("image.xyz").c_str(), nullptr));
}

// Without converters the translator can still copy: equal layouts succeed, and even a palette that
// would merely gain alpha is refused.
TEST_F(NiImageTranslatorTest, BaseTranslatorConvertsEqualLayoutsOnly)
{
    NiImageTranslator base;
    NiRefPtr<NiPixelData> from = Image(NiPixelLayout::PAL8, 2, 1, {4, 5});
    from->SetPalette(PaletteWith(4, {1, 2, 3, 4}, false));
    EXPECT_FALSE(base.Convert(from.Get(), NiPixelLayout::PALALPHA8, nullptr, false));
    EXPECT_EQ(base.Convert(from.Get(), NiPixelLayout::PAL8, from.Get(), false).Get(), from.Get());
    // A fitting reuse gets the bytes and a palette equal to the source's.
    NiRefPtr<NiPixelData> reuse = new NiPixelData(2, 1, NiPixelLayout::PAL8, 1);
    EXPECT_EQ(base.Convert(from.Get(), NiPixelLayout::PAL8, reuse.Get(), false).Get(), reuse.Get());
    // The comparison covers content, so the reuse must have received the palette along with the
    // indexes.
    EXPECT_TRUE(reuse->IsSameAs(from.Get()));
    // One of another size is not used: a copy comes back.
    NiRefPtr<NiPixelData> other = new NiPixelData(4, 1, NiPixelLayout::PAL8, 1);
    NiRefPtr<NiPixelData> copy = base.Convert(from.Get(), NiPixelLayout::PAL8, other.Get(), false);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), other.Get());
    // The source itself comes back only when it was passed as the reuse; here the caller gets an
    // independent object.
    EXPECT_NE(copy.Get(), from.Get());
    EXPECT_TRUE(copy->IsSameAs(from.Get()));
}

// The current translator is shared by the whole process, so the starting one is restored before
// the test ends.
TEST_F(NiImageTranslatorTest, OneTranslatorIsCurrent)
{
    NiImageTranslator* start = NiImageTranslator::Current();
    ASSERT_NE(start, nullptr);
    // Holds a reference of its own, since replacing the current translator gives up the one kept
    // there and could otherwise destroy the object that is restored later.
    NiRefPtr<NiImageTranslator> keep = start;
    NiRefPtr<NiImageTranslator> file = new NiFileImageTranslator;
    NiImageTranslator::SetCurrent(file.Get());
    EXPECT_EQ(NiImageTranslator::Current(), file.Get());
    // One reference is the local pointer, the other belongs to the current slot.
    EXPECT_EQ(file->RefCount(), 2u);
    // Null is ignored, so there is still a current translator afterwards.
    NiImageTranslator::SetCurrent(nullptr);
    EXPECT_EQ(NiImageTranslator::Current(), file.Get());
    NiImageTranslator::SetCurrent(start);
    // Being replaced gives back the slot's reference and leaves just the local one.
    EXPECT_EQ(file->RefCount(), 1u);
    // The name comes back with its backslash unchanged, in a new array that the caller must free
    // with delete[].
    char* path = NiImageTranslator::PlatformPath("a\\b.tga");
    EXPECT_STREQ(path, "a\\b.tga");
    delete[] path;
}
