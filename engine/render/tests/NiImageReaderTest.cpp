/*
 * Checks the BMP, TGA, SGI, DDS and NIF readers against small files built in memory. The helpers
 * wrap a file's bytes in a memory stream, run a reader's header or image call on it, and copy the
 * resulting pixels into a vector for comparison. Each format is tested for exact output bytes, for
 * refusal of bad headers or contents, and for failure when the file is cut at any length. Packed
 * files are also compared with plain ones of the same image. Expected pixels are written out by
 * hand or computed in the test, top row first and with red before blue.
 */
#include "engine/render/NiImageReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NiRamStream.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiBMPReader.h"
#include "engine/render/NiDDSReader.h"
#include "engine/render/NiNIFReader.h"
#include "engine/render/NiRenderClasses.h"
#include "engine/render/NiSGIReader.h"
#include "engine/render/NiTGAReader.h"
#include "engine/render/tests/NiImageFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each call opens its own stream at the first byte, so one file can be read many times, and by the
// same reader. With reuse left null the reader has no pixel data to fill and must make its own.
NiRefPtr<NiPixelData> Read(NiImageReader& reader, const Bytes& file, NiPixelData* reuse = nullptr)
{
    NiRamStream stream(file.data(), uint32_t(file.size()));
    return reader.ReadImage(stream, reuse);
}

// Runs the header call alone, so a test can tell a refusal by the header from a failure in the
// pixels that follow it.
bool Header(NiImageReader& reader, const Bytes& file, uint32_t& width, uint32_t& height, NiPixelLayout& layout,
            bool& flag)
{
    NiRamStream stream(file.data(), uint32_t(file.size()));
    return reader.ReadHeader(stream, width, height, layout, flag);
}

// The header gives this size, layout and flag.
void ExpectHeader(NiImageReader& reader, const Bytes& file, uint32_t width, uint32_t height,
                  const NiPixelLayout& layout, bool flag)
{
    uint32_t w = 0;
    uint32_t h = 0;
    NiPixelLayout l(NiPixelLayout::RAW24);
    // Starting from the opposite of the expected flag, and from size 0 above, makes a reader fail
    // here if it returns true without writing its outputs.
    bool f = !flag;
    // A failed assertion leaves this helper but not the calling test, which goes on with its next
    // line.
    ASSERT_TRUE(Header(reader, file, w, h, l, f));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_TRUE(l.SameAs(layout));
    EXPECT_EQ(f, flag);
}

// For tests that need just the verdict; the values read are dropped.
bool HeaderReads(NiImageReader& reader, const Bytes& file)
{
    uint32_t width = 0;
    uint32_t height = 0;
    NiPixelLayout layout;
    bool flag = false;
    return Header(reader, file, width, height, layout, flag);
}

// Copies one mipmap level into a vector, so that a comparison covers both its length and its
// bytes.
Bytes Level(const NiPixelData& p, uint32_t level = 0)
{
    return Bytes(p.LevelPixels(level), p.LevelPixels(level) + p.LevelSize(level));
}

// Every file cut short of its end fails, whatever field the cut falls in.
void ExpectEveryCutFails(NiImageReader& reader, const Bytes& file, const char* what)
{
    // The whole file has to read first. Otherwise a file that is wrong for some other reason would
    // fail at every cut and prove nothing.
    ASSERT_TRUE(Read(reader, file)) << what;
    // Cuts run from the empty file to one byte short of the end, so this suits files whose very
    // last byte is needed by the reader.
    for (size_t n = 0; n < file.size(); ++n) {
        const Bytes cut(file.begin(), file.begin() + long(n));
        EXPECT_FALSE(Read(reader, cut)) << what << " cut at " << n;
    }
}

// Joins the parts in the order given, so a test can list a file's packets, maps and colours one by
// one.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// ---- BMP ----------------------------------------------------------------------

// 3 x 2, 4 bits, three colours. Image rows (top first): indices 0 1 2 and 2 5 1;
// stored bottom row first, high nibble first, each row padded to 4 bytes.
Bytes OddWidth4BitBmp(uint32_t compression = 0)
{
    // Twelve bytes make three entries, and BmpFile writes that count, 12 / 4 = 3, into the header.
    const Bytes table = {10, 20, 30, 0, 0, 0, 255, 0, 0, 255, 0, 0};
    // Three pixels fill one and a half bytes. The low nibble F of 0x1F and 0x2F lies past the
    // width and must not turn up as a pixel.
    const Bytes rows = {0x25, 0x1F, 0, 0, 0x01, 0x2F, 0, 0};
    return BmpFile(3, 2, 4, table, rows, compression);
}

// 2 x 2, 8 bits, top-down (negative height), a full table of 256 colours
// (entry i stored as i, i + 1, i + 2).
Bytes TopDown8BitBmp(uint32_t compression = 0)
{
    Bytes table;
    for (uint32_t i = 0; i < 256; ++i) {
        // The sums wrap at a byte, so entry 255 is stored as 255, 0, 1.
        table.insert(table.end(), {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2), 0});
    }
    // The last argument puts a colour count of 0 in the header although 256 entries follow. The
    // reader has to take 0 as the full table for 8 bits.
    return BmpFile(2, -2, 8, table, {1, 2, 0, 0, 3, 4, 0, 0}, compression, 0, 0);
}

}  // namespace

// An extension must match whole and with its dot, in upper or lower case: "bmp", ".bm" and ".ddss"
// are all refused.
TEST(NiImageReaderTest, ReadersKnowTheirExtensions)
{
    NiBMPReader bmp;
    NiDDSReader dds;
    NiSGIReader sgi;
    NiTGAReader tga;
    NiNIFReader nif;
    // The cases hold references to the readers above, which keep them usable through the base
    // class without copying.
    const struct {
        NiImageReader& reader;
        std::vector<const char*> yes, no;
    } cases[] = {
        {bmp, {".bmp", ".BMP", ".Bmp"}, {"bmp", ".bm", ".dds", ""}},
        {dds, {".dds", ".DDS"}, {".bmp", ".ddss"}},
        {sgi, {".sgi", ".rgb", ".RGBA", ".int", ".inta"}, {".rgbx", ".tga"}},
        {tga, {".tga", ".TARGA"}, {".tg", ".nif"}},
        {nif, {".nif", ".NIF"}, {".kf", ".bmp"}},
    };
    for (const auto& c : cases) {
        for (const char* e : c.yes) {
            EXPECT_TRUE(c.reader.CanRead(e)) << e;
        }
        for (const char* e : c.no) {
            EXPECT_FALSE(c.reader.CanRead(e)) << e;
        }
        // A null extension has to be answered with false before any comparison of characters.
        EXPECT_FALSE(c.reader.CanRead(nullptr));
    }
}

TEST(NiImageReaderTest, BmpOfOddWidthExpandsItsNibbles)
{
    NiBMPReader reader;
    const Bytes file = OddWidth4BitBmp();
    // Pixels of 4 bits are announced as PAL8, since the reader widens each nibble to a byte of its
    // own.
    ExpectHeader(reader, file, 3, 2, NiPixelLayout::PAL8, true);

    NiRefPtr<NiPixelData> p = Read(reader, file);
    ASSERT_TRUE(p);
    // The second stored row, 0x01 0x2F, becomes the top row 0 1 2, and 0x25 0x1F becomes 2 5 1
    // below it.
    EXPECT_EQ(Level(*p), (Bytes{0, 1, 2, 2, 5, 1}));
    ASSERT_NE(p->Palette(), nullptr);
    const NiPalette::Entry* e = p->Palette()->Entries();
    EXPECT_FALSE(p->Palette()->HasAlpha());
    // Stored as blue 10, green 20, red 30, 0. The entry comes out red first, and its alpha is 255
    // and not the stored 0.
    EXPECT_EQ(e[0], (NiPalette::Entry{30, 20, 10, 255}));
    EXPECT_EQ(e[1], (NiPalette::Entry{255, 0, 0, 255}));
    EXPECT_EQ(e[2], (NiPalette::Entry{0, 255, 0, 255}));
    // Index 5 is beyond the three colours: opaque black.
    EXPECT_EQ(e[5], (NiPalette::Entry{0, 0, 0, 255}));
    EXPECT_EQ(e[255], (NiPalette::Entry{0, 0, 0, 255}));
}

TEST(NiImageReaderTest, BmpWithNegativeHeightIsTopDown)
{
    NiBMPReader reader;
    NiRefPtr<NiPixelData> p = Read(reader, TopDown8BitBmp());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Height(), 2u);
    // A height of -2 gives 2 rows in file order, without the two padding bytes that end each
    // stored row.
    EXPECT_EQ(Level(*p), (Bytes{1, 2, 3, 4}));
    // Entry 4 was stored blue 4, green 5, red 6.
    EXPECT_EQ(p->Palette()->Entries()[4], (NiPalette::Entry{6, 5, 4, 255}));
    // These files differ from the good ones in the compression field alone, so that field must be
    // what refuses them, at 8 bits and at 4.
    EXPECT_FALSE(Read(reader, TopDown8BitBmp(1)));
    EXPECT_FALSE(Read(reader, TopDown8BitBmp(2)));
    EXPECT_FALSE(Read(reader, OddWidth4BitBmp(1)));
}

TEST(NiImageReaderTest, BmpTrueColourIsReordered)
{
    NiBMPReader reader;
    // 2 x 2 of 24 bits, rows of 6 bytes padded to 8, bottom row first.
    const Bytes rows24 = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    NiRefPtr<NiPixelData> p = Read(reader, BmpFile(2, 2, 24, {}, rows24));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Layout().SameAs(NiPixelLayout::RGB24));
    EXPECT_EQ(p->Palette(), nullptr);
    // Each pixel's three bytes are reversed and the rows swapped: the second stored row 7 8 9, 10
    // 11 12 comes first as 9 8 7, 12 11 10.
    EXPECT_EQ(Level(*p), (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));

    // 1 x 2 of 32 bits, with 6 bytes between the header and the pixels, and a
    // colour table of 2 entries that is skipped.
    const Bytes rows32 = {1, 2, 3, 4, 5, 6, 7, 8};
    // The pixels start at 54 + 8 + 6 = 68. A reader that went on straight after the table would
    // take gap bytes for pixels.
    p = Read(reader, BmpFile(1, 2, 32, Bytes(8, 0xEE), rows32, 0, 6));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Layout().SameAs(NiPixelLayout::RGBA32));
    // The fourth byte stays in its place as alpha, so the stored 5 6 7 8 becomes 7 6 5 8.
    EXPECT_EQ(Level(*p), (Bytes{7, 6, 5, 8, 3, 2, 1, 4}));
}

TEST(NiImageReaderTest, BmpRefusesWhatItCannotRead)
{
    NiBMPReader reader;
    // A 2 x 2 image of 24 bits needs 16 bytes, so with 64 here the small cases cannot fail for
    // want of pixels.
    const Bytes rows(64, 0);
    Bytes badMagic = BmpFile(2, 2, 24, {}, rows);
    badMagic[1] = 'N';
    // The sides are tried just outside the range 1 to 16384. The most negative height,
    // -2147483648, has no positive counterpart in an int32_t, so it has to be refused before its
    // sign is turned. The case of 300 entries declares them without storing any.
    const struct {
        Bytes file;
        const char* what;
    } cases[] = {
        {badMagic, "magic"},
        {BmpFile(2, 2, 16, {}, rows), "16 bits"},
        {BmpFile(2, 2, 1, Bytes(8, 0), rows), "1 bit"},
        {BmpFile(2, 2, 8, Bytes(257 * 4, 0), rows), "257 colours"},
        {BmpFile(2, 2, 24, {}, rows, 0, 0, 300), "a table of 300 entries"},
        {BmpFile(0, 2, 24, {}, rows), "width 0"},
        {BmpFile(-2, 2, 24, {}, rows), "negative width"},
        {BmpFile(16385, 1, 24, {}, rows), "width 16385"},
        {BmpFile(2, 0, 24, {}, rows), "height 0"},
        {BmpFile(2, -16385, 24, {}, rows), "height -16385"},
        {BmpFile(2, int32_t(0x80000000u), 24, {}, rows), "the most negative height"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(HeaderReads(reader, c.file)) << c.what;
        EXPECT_FALSE(Read(reader, c.file)) << c.what;
    }
    // The largest sides pass the header (the pixels are then missing).
    EXPECT_TRUE(HeaderReads(reader, BmpFile(16384, -16384, 32, {}, rows)));
    // The header claims 16384 x 16384 x 4 bytes, which is 1 GB, and 64 bytes follow. The read has
    // to end in null, not in a partly filled image.
    EXPECT_FALSE(Read(reader, BmpFile(16384, -16384, 32, {}, rows)));
}

TEST(NiImageReaderTest, BmpCutAnywhereFails)
{
    NiBMPReader reader;
    // This file ends in two padding bytes, so even a cut that takes no pixel away has to fail.
    ExpectEveryCutFails(reader, OddWidth4BitBmp(), "4 bits");
    // Here the cuts also fall inside the skipped table and the gap, whose bytes must exist
    // although their values are not used.
    ExpectEveryCutFails(reader, BmpFile(1, 2, 32, Bytes(8, 0xEE), Bytes(8, 1), 0, 6), "32 bits with a gap");
}

TEST(NiImageReaderTest, ReadersFillPixelDataOfTheSameShape)
{
    NiBMPReader reader;
    const Bytes rows24 = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    NiRefPtr<NiPixelData> same = new NiPixelData(2, 2, NiPixelLayout::RGB24);
    NiRefPtr<NiPixelData> p = Read(reader, BmpFile(2, 2, 24, {}, rows24), same.Get());
    // Comparing the pointers shows that the given object itself was filled and returned, with no
    // new one made.
    EXPECT_EQ(p.Get(), same.Get());
    EXPECT_EQ(same->Pixels()[0], 9);
    NiRefPtr<NiPixelData> wider = new NiPixelData(4, 2, NiPixelLayout::RGB24);
    p = Read(reader, BmpFile(2, 2, 24, {}, rows24), wider.Get());
    ASSERT_TRUE(p);
    EXPECT_NE(p.Get(), wider.Get());
    // An object of another width is left as it was: its first byte is still 0, where the image's
    // first byte would be 9.
    EXPECT_EQ(wider->Pixels()[0], 0);
    NiRefPtr<NiPixelData> otherLayout = new NiPixelData(2, 2, NiPixelLayout::RGBA32);
    p = Read(reader, BmpFile(2, 2, 24, {}, rows24), otherLayout.Get());
    // Equal sides are not enough. The layout must match too, as 3 bytes a pixel do not fill an
    // image of 4.
    EXPECT_NE(p.Get(), otherLayout.Get());
}

// ---- TGA ----------------------------------------------------------------------

namespace {

// A 3 x 2 image, top row A B C, bottom row D E F, with E = F = A so that a run
// can cross the end of the first stored row; colours as blue, green, red.
const Bytes kA = {10, 20, 30}, kB = {40, 50, 60}, kC = {70, 80, 90}, kD = {100, 110, 120};
// The expected rows hold red first, so A, stored as 10 20 30, reads 30 20 10 here.
const Bytes kTopRow = {30, 20, 10, 60, 50, 40, 90, 80, 70};
const Bytes kBottomRow = {120, 110, 100, 30, 20, 10, 30, 20, 10};

// The fields not set here keep their defaults: no id, no colour map, and a descriptor of 0, which
// means the bottom row is stored first.
TgaHeader Tga(uint32_t type, uint32_t width, uint32_t height, uint32_t depth)
{
    TgaHeader h;
    h.type = type;
    h.width = width;
    h.height = height;
    h.depth = depth;
    return h;
}

Bytes PlainTga()
{
    // D, E and F come first because the bottom row is stored first; E and F are both A.
    return TgaFile(Tga(2, 3, 2, 24), Concat({kD, kA, kA, kA, kB, kC}));
}

// Raw D; a run of three A (E, F and then A of the next row); raw B C.
Bytes RunLengthTga()
{
    // A packet's low seven bits hold its pixel count less one, and the top bit marks a run. So
    // 0x00 is one raw pixel, 0x82 a run of three and 0x01 two raw pixels, which makes the six of a
    // 3 x 2 image.
    return TgaFile(Tga(10, 3, 2, 24), Concat({{0x00}, kD, {0x82}, kA, {0x01}, kB, kC}));
}

// One row of pixels with a map of three entries numbered from 2, so the valid indices are 2, 3 and
// 4. An index must have 2 taken from it before it can address the stored entries.
TgaHeader MappedTga(uint32_t type, uint32_t entryBits, uint32_t width, uint32_t depth = 8)
{
    TgaHeader h = Tga(type, width, 1, depth);
    h.mapType = 1;
    h.mapFirst = 2;
    h.mapLength = 3;
    h.mapBits = entryBits;
    return h;
}

}  // namespace

// A run-length image claiming 65535 x 65535 pixels (12 GB) whose packets cover
// only its first rows fails when they run out, before any image is made for it.
TEST(NiImageReaderTest, TgaRunsClaimingAHugeImageFailWithoutMakingIt)
{
    NiTGAReader reader;
    Bytes packets;
    // The 1024 runs of 128 make 131072 pixels, just two more than two rows of 65535 hold.
    for (int i = 0; i < 1024; ++i) {
        packets.push_back(0xFF);  // a run of 128
        packets.insert(packets.end(), kA.begin(), kA.end());
    }
    const uint32_t before = NiRefObject::LiveObjectCount();
    EXPECT_FALSE(Read(reader, TgaFile(Tga(10, 65535, 65535, 24), packets)));
    // The count must be back where it was, so a failed read leaves no object behind.
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before);
}

TEST(NiImageReaderTest, TgaRunsAcrossRowsDecodeAsTheirPlainTwin)
{
    NiTGAReader reader;
    NiRefPtr<NiPixelData> plain = Read(reader, PlainTga());
    NiRefPtr<NiPixelData> packed = Read(reader, RunLengthTga());
    ASSERT_TRUE(plain);
    ASSERT_TRUE(packed);
    EXPECT_TRUE(plain->Layout().SameAs(NiPixelLayout::RGB24));
    // Checking the plain image against written-out bytes first makes it a sound measure for the
    // packed one.
    EXPECT_EQ(Level(*plain), Concat({kTopRow, kBottomRow}));
    EXPECT_EQ(Level(*packed), Level(*plain));

    // Descriptor bit 5: the top row comes first, and an id of 3 bytes is skipped.
    TgaHeader topDown = Tga(2, 3, 2, 24);
    topDown.descriptor = 0x20;
    topDown.idLength = 3;
    // If the three id bytes were taken for a pixel, every colour after them would move by one
    // place. The rows are given top first here, so the result must equal the bottom-up file's.
    NiRefPtr<NiPixelData> p = Read(reader, TgaFile(topDown, Concat({{9, 9, 9}, kA, kB, kC, kD, kA, kA})));
    ASSERT_TRUE(p);
    EXPECT_EQ(Level(*p), Level(*plain));
    ExpectHeader(reader, RunLengthTga(), 3, 2, NiPixelLayout::RGB24, false);
}

TEST(NiImageReaderTest, TgaColourMapsOfEachEntrySize)
{
    NiTGAReader reader;
    // Entries of two bytes are stored low byte first: 0xE0 0x03 is 0x03E0, whose green field is
    // 31, and 31 << 3 = 248. The entry 0x801F has its top bit set and must still give plain blue.
    // An entry of one byte is grey and is copied to all three colours.
    const struct {
        uint32_t bits;
        Bytes map;
        const NiPixelLayout& layout;
        Bytes expected;  // the three entries in output order
    } cases[] = {
        {8, {10, 20, 30}, NiPixelLayout::RGB24, {10, 10, 10, 20, 20, 20, 30, 30, 30}},
        // 5-5-5 red, green, blue (top bit ignored), each shifted left by 3.
        {15, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x80}, NiPixelLayout::RGB24, {248, 0, 0, 0, 248, 0, 0, 0, 248}},
        {16, {0x21, 0x04, 0xFF, 0x7F, 0x00, 0x00}, NiPixelLayout::RGB24, {8, 8, 8, 248, 248, 248, 0, 0, 0}},
        {24, {1, 2, 3, 4, 5, 6, 7, 8, 9}, NiPixelLayout::RGB24, {3, 2, 1, 6, 5, 4, 9, 8, 7}},
        {32,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         NiPixelLayout::RGBA32,
         {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12}},
    };
    for (const auto& c : cases) {
        // Indices 2, 3, 4: the map's first entry is 2.
        NiRefPtr<NiPixelData> p = Read(reader, TgaFile(MappedTga(1, c.bits, 3), Concat({c.map, {2, 3, 4}})));
        ASSERT_TRUE(p) << c.bits;
        EXPECT_TRUE(p->Layout().SameAs(c.layout)) << c.bits;
        // Indices 2, 3, 4 name the stored entries in order, so the pixels must equal the whole
        // converted map.
        EXPECT_EQ(Level(*p), c.expected) << c.bits;
        // The run-length form: a run of two index-3 pixels and a raw index 4.
        const size_t entry = c.expected.size() / 3;
        // Builds the second entry twice and then the third, which is what index 3 repeated and a
        // single index 4 stand for.
        Bytes twice(c.expected.begin() + long(entry), c.expected.begin() + long(2 * entry));
        twice.insert(twice.end(), c.expected.begin() + long(entry), c.expected.end());
        // In a mapped image the packets carry indices, not colours. 0x81 repeats index 3 twice,
        // and 0x00 brings one raw index.
        p = Read(reader, TgaFile(MappedTga(9, c.bits, 3), Concat({c.map, {0x81, 3, 0x00, 4}})));
        ASSERT_TRUE(p) << c.bits;
        EXPECT_EQ(Level(*p), twice) << c.bits;
    }
    // 16-bit indices.
    NiRefPtr<NiPixelData> p = Read(reader, TgaFile(MappedTga(1, 24, 2, 16), Concat({{1, 2, 3, 4, 5, 6, 7, 8, 9},
                                                                                     {4, 0, 2, 0}})));
    ASSERT_TRUE(p);
    // The index bytes 4, 0 are low byte first and give 4, the third entry 7 8 9, which comes out
    // as 9 8 7. Index 2 gives the first entry.
    EXPECT_EQ(Level(*p), (Bytes{9, 8, 7, 3, 2, 1}));
}

TEST(NiImageReaderTest, TgaGreyAndTrueColourDepths)
{
    NiTGAReader reader;
    // A true-colour image's colour map is skipped, whatever its entry size:
    // two entries of 12 bits take 2 bytes each.
    TgaHeader withMap = Tga(2, 1, 1, 24);
    withMap.mapType = 1;
    withMap.mapLength = 2;
    // Twelve bits round up to two bytes, so four bytes have to be passed over before the pixel 1 2
    // 3.
    withMap.mapBits = 12;
    // Grey pixels of 8 bits spread to three equal bytes. At 16 bits, 0x21 0x84 is 0x8421: each
    // field is 1 and gives 8, and the top bit makes no alpha. The last two cases announce 128
    // pixels for an image of two, so the count must be held to what the image still has room for.
    const struct {
        TgaHeader header;
        Bytes pixels;
        const NiPixelLayout& layout;
        Bytes expected;
    } cases[] = {
        {Tga(3, 2, 1, 8), {7, 200}, NiPixelLayout::RGB24, {7, 7, 7, 200, 200, 200}},
        {withMap, {9, 9, 9, 9, 1, 2, 3}, NiPixelLayout::RGB24, {3, 2, 1}},
        {Tga(11, 3, 1, 8), {0x82, 9}, NiPixelLayout::RGB24, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {Tga(2, 2, 1, 16), {0xFF, 0x7F, 0x21, 0x84}, NiPixelLayout::RGB24, {248, 248, 248, 8, 8, 8}},
        {Tga(2, 1, 1, 15), {0x00, 0x7C}, NiPixelLayout::RGB24, {248, 0, 0}},
        {Tga(2, 2, 1, 32), {1, 2, 3, 4, 5, 6, 7, 8}, NiPixelLayout::RGBA32, {3, 2, 1, 4, 7, 6, 5, 8}},
        // A run longer than the image stops at its last pixel.
        {Tga(10, 2, 1, 24), {0xFF, 1, 2, 3}, NiPixelLayout::RGB24, {3, 2, 1, 3, 2, 1}},
        {Tga(10, 2, 1, 24), {0x7F, 1, 2, 3, 4, 5, 6}, NiPixelLayout::RGB24, {3, 2, 1, 6, 5, 4}},
    };
    for (const auto& c : cases) {
        NiRefPtr<NiPixelData> p = Read(reader, TgaFile(c.header, c.pixels));
        ASSERT_TRUE(p) << c.header.type << " " << c.header.depth;
        EXPECT_TRUE(p->Layout().SameAs(c.layout));
        EXPECT_EQ(Level(*p), c.expected) << c.header.type << " " << c.header.depth;
    }
}

// The cases marked true pass the header because the fault lies in an index, which shows up when
// the pixels are read.
TEST(NiImageReaderTest, TgaRefusesWhatItCannotRead)
{
    NiTGAReader reader;
    const Bytes map = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    TgaHeader noMap = MappedTga(1, 24, 1);
    // Type 1 looks its pixels up in a map, so a header that says there is none cannot be honoured.
    noMap.mapType = 0;
    TgaHeader mapTooFar = MappedTga(1, 24, 1);
    mapTooFar.mapFirst = 16000;
    mapTooFar.mapLength = 383;  // 16000 + 383 + 1 reaches 16384
    TgaHeader mapJustFits = mapTooFar;
    mapJustFits.mapLength = 382;
    // With the map numbered 2 to 4, the index 1 falls before it and 5 after it; both would read
    // outside the stored entries. A run needs the same check as single pixels. Map entries of 12
    // bits are refused here, though a true-colour image may skip a map of that size.
    const struct {
        Bytes file;
        bool header;  // whether the header alone passes
        const char* what;
    } cases[] = {
        {TgaFile(Tga(4, 1, 1, 24), {1, 2, 3}), false, "type 4"},
        {TgaFile(Tga(0, 1, 1, 24), {1, 2, 3}), false, "type 0"},
        {TgaFile(Tga(12, 1, 1, 24), {1, 2, 3}), false, "type 12"},
        {TgaFile(Tga(2, 1, 1, 12), {1, 2}), false, "depth 12"},
        {TgaFile(Tga(2, 1, 1, 0), {}), false, "depth 0"},
        {TgaFile(Tga(2, 0, 1, 24), {}), false, "width 0"},
        {TgaFile(Tga(2, 1, 0, 24), {}), false, "height 0"},
        {TgaFile(Tga(2, 16385, 1, 24), {}), false, "width 16385"},
        {TgaFile(noMap, {3}), false, "a colour-mapped image without a map"},
        {TgaFile(mapTooFar, {}), false, "a map reaching 16384"},
        {TgaFile(MappedTga(1, 12, 1), Concat({Bytes(6, 0), {2}})), false, "map entries of 12 bits"},
        {TgaFile(MappedTga(1, 24, 1, 24), Concat({map, {2, 0, 0}})), false, "map indices of 24 bits"},
        {TgaFile(MappedTga(1, 24, 1), Concat({map, {1}})), true, "an index below the map's first"},
        {TgaFile(MappedTga(1, 24, 1), Concat({map, {5}})), true, "an index past the map"},
        {TgaFile(MappedTga(9, 24, 2), Concat({map, {0x81, 7}})), true, "a run of an index past the map"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HeaderReads(reader, c.file), c.header) << c.what;
        EXPECT_FALSE(Read(reader, c.file)) << c.what;
    }
    // 16000 + 382 + 1 = 16383 stays below the limit. The header alone is read, so the missing map
    // bytes do not matter.
    EXPECT_TRUE(HeaderReads(reader, TgaFile(mapJustFits, {})));
}

TEST(NiImageReaderTest, TgaCutAnywhereFails)
{
    NiTGAReader reader;
    ExpectEveryCutFails(reader, PlainTga(), "type 2");
    // Its 15 packet bytes let the cuts fall on a packet's first byte, inside a raw colour and
    // inside a run's colour.
    ExpectEveryCutFails(reader, RunLengthTga(), "type 10");
    // Map and packets are both cut here: twelve map bytes, then a run and a raw index.
    ExpectEveryCutFails(reader, TgaFile(MappedTga(9, 32, 3), Concat({Bytes(12, 1), {0x81, 3, 0x00, 4}})), "type 9");
}

// ---- SGI ----------------------------------------------------------------------

namespace {

// planes[c][r]: a width x height image whose values repeat in places, so that the
// run-length form has both kinds of packets.
SgiPlanes Planes(uint32_t width, uint32_t height, uint32_t channels)
{
    SgiPlanes planes(channels, std::vector<Bytes>(height, Bytes(width)));
    for (uint32_t c = 0; c < channels; ++c) {
        for (uint32_t r = 0; r < height; ++r) {
            for (uint32_t x = 0; x < width; ++x) {
                // Four columns in a row share a value and the next three differ. In channel 1, row
                // 2, they are 42 42 42 42 53 66 79, which SgiEncodeRow writes as a repeat packet
                // and then a literal one.
                planes[c][r][x] = x % 7 < 4 ? uint8_t(40 * c + r) : uint8_t(x * 13 + c);
            }
        }
    }
    return planes;
}

// Row r of the file lands in row height - 1 - r of the image.
Bytes Interleaved(const SgiPlanes& planes, uint32_t width, uint32_t height)
{
    const uint32_t channels = uint32_t(planes.size());
    // Two or four channels include alpha and need 4 bytes a pixel; one or three give 3.
    const uint32_t out = channels == 2 || channels == 4 ? 4 : 3;
    Bytes pixels(size_t(width) * height * out);
    for (uint32_t r = 0; r < height; ++r) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = pixels.data() + (size_t(height - 1 - r) * width + x) * out;
            if (channels <= 2) {
                // A single colour channel is grey, so it fills red, green and blue alike.
                p[0] = p[1] = p[2] = planes[0][r][x];
                if (channels == 2) {
                    p[3] = planes[1][r][x];
                }
            } else {
                for (uint32_t c = 0; c < channels; ++c) {
                    p[c] = planes[c][r][x];
                }
            }
        }
    }
    return pixels;
}

}  // namespace

TEST(NiImageReaderTest, SgiPlainInterleavesItsPlanesBottomUp)
{
    NiSGIReader reader;
    // Red rows 10 11 / 12 13 (bottom first), green 20.., blue 30..
    const SgiPlanes planes = {{{10, 11}, {12, 13}}, {{20, 21}, {22, 23}}, {{30, 31}, {32, 33}}};
    NiRefPtr<NiPixelData> p = Read(reader, SgiPlainFile(2, 2, planes));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Layout().SameAs(NiPixelLayout::RGB24));
    // The file holds whole planes, so a pixel's bytes lie far apart in it. The second row of each
    // plane gives the top image row: 12 22 32, then 13 23 33.
    EXPECT_EQ(Level(*p), (Bytes{12, 22, 32, 13, 23, 33, 10, 20, 30, 11, 21, 31}));
    ExpectHeader(reader, SgiPlainFile(2, 2, planes), 2, 2, NiPixelLayout::RGB24, false);

    // One channel is grey; two are grey and alpha.
    p = Read(reader, SgiPlainFile(2, 1, {{{5, 6}}}));
    ASSERT_TRUE(p);
    EXPECT_EQ(Level(*p), (Bytes{5, 5, 5, 6, 6, 6}));
    p = Read(reader, SgiPlainFile(2, 1, {{{5, 6}}, {{100, 200}}}));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Layout().SameAs(NiPixelLayout::RGBA32));
    EXPECT_EQ(Level(*p), (Bytes{5, 5, 5, 100, 6, 6, 6, 200}));

    // Two bytes a channel: the high byte (first) is kept.
    FixtureBytes wide = SgiHeader(0, 2, 2, 1, 1);
    // Two values, 0x1234 and 0xABCD, stored high byte first. Keeping the wrong half would give
    // 0x34 and 0xCD.
    wide.Add({0x12, 0x34, 0xAB, 0xCD});
    p = Read(reader, wide.v);
    ASSERT_TRUE(p);
    EXPECT_EQ(Level(*p), (Bytes{0x12, 0x12, 0x12, 0xAB, 0xAB, 0xAB}));
}

TEST(NiImageReaderTest, SgiRunLengthDecodesAsPlain)
{
    NiSGIReader reader;
    // The channel count decides both the output layout and how many encoded rows the offset table
    // lists, so each count from 1 to 4 is run.
    for (uint32_t channels = 1; channels <= 4; ++channels) {
        // Nineteen columns hold two full rounds of the seven-column pattern and part of a third,
        // so a row ends in the middle of a pattern.
        const SgiPlanes planes = Planes(19, 5, channels);
        NiRefPtr<NiPixelData> plain = Read(reader, SgiPlainFile(19, 5, planes));
        NiRefPtr<NiPixelData> packed = Read(reader, SgiRunLengthFile(19, 5, planes));
        ASSERT_TRUE(plain) << channels;
        ASSERT_TRUE(packed) << channels;
        EXPECT_EQ(Level(*plain), Interleaved(planes, 19, 5)) << channels;
        EXPECT_EQ(Level(*packed), Level(*plain)) << channels;
    }
}

TEST(NiImageReaderTest, SgiRefusesBadHeadersAndRows)
{
    NiSGIReader reader;
    FixtureBytes badMagic = SgiHeader(0, 1, 1, 1, 1);
    // The magic number 474 is 0x01DA, stored high byte first, so this makes it 475.
    badMagic.v[1] = 0xDB;
    // One encoded row needs an 8-byte table, so its data starts at 512 + 8 = 520. Moving the
    // offset by -1 points it into the table, and by 1 makes it end one byte past the file. In SGI
    // rows the top bit marks a literal, the reverse of Targa: 0x84 promises four values where two
    // are left, and 0x03 repeats a value three times in a row of two.
    const struct {
        Bytes file;
        bool header;
        const char* what;
    } cases[] = {
        {badMagic.Add({1}).v, false, "magic"},
        {SgiHeader(2, 1, 1, 1, 1).Add({1}).v, false, "storage 2"},
        {SgiHeader(0, 3, 1, 1, 1).Add({1, 1, 1}).v, false, "3 bytes a channel"},
        {SgiHeader(1, 2, 1, 1, 1).Add(Bytes(16, 0)).v, false, "run-length of 2 bytes a channel"},
        {SgiHeader(0, 1, 1, 1, 0).v, false, "no channels"},
        {SgiHeader(0, 1, 1, 1, 5).Add(Bytes(5, 0)).v, false, "5 channels"},
        {SgiHeader(0, 1, 0, 1, 1).v, false, "width 0"},
        {SgiHeader(0, 1, 1, 16385, 1).v, false, "height 16385"},
        {SgiEncodedRowsFile(2, 1, 1, {{0x82, 1, 2, 0}}, -1), true, "a row before the data"},
        {SgiEncodedRowsFile(2, 1, 1, {{0x82, 1, 2, 0}}, 1), true, "a row running past the data"},
        {SgiEncodedRowsFile(2, 1, 1, {{0x03, 7, 0}}), true, "a repeat past the width"},
        {SgiEncodedRowsFile(2, 1, 1, {{0x01, 7, 0x82, 1, 2, 0}}), true, "a literal past the width"},
        {SgiEncodedRowsFile(4, 1, 1, {{0x84, 1, 2}}), true, "a literal past the row's bytes"},
        {SgiEncodedRowsFile(4, 1, 1, {{0x02}}), true, "a repeat without its value"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HeaderReads(reader, c.file), c.header) << c.what;
        EXPECT_FALSE(Read(reader, c.file)) << c.what;
    }
    // A row that ends early leaves the rest of the row zero.
    NiRefPtr<NiPixelData> p = Read(reader, SgiEncodedRowsFile(3, 1, 1, {{0x81, 9, 0}}));
    ASSERT_TRUE(p);
    // The literal 0x81 brings one value and the 0 count ends the row, so columns 1 and 2 must be
    // zero and not whatever the memory held before.
    EXPECT_EQ(Level(*p), (Bytes{9, 9, 9, 0, 0, 0, 0, 0, 0}));
}

TEST(NiImageReaderTest, SgiCutAnywhereFails)
{
    NiSGIReader reader;
    ExpectEveryCutFails(reader, SgiPlainFile(3, 2, Planes(3, 2, 3)), "plain");
    // The last byte is the 0 count that closes the last row. Losing it costs no pixel, yet the
    // row's stored length says it is there, so the cut has to fail.
    ExpectEveryCutFails(reader, SgiRunLengthFile(9, 2, Planes(9, 2, 2)), "run-length");
}

// ---- DDS ----------------------------------------------------------------------

namespace {

// Consecutive values make each byte tell its own position, so a block read from the wrong place
// shows up at once.
Bytes Counting(size_t n, uint8_t start = 1)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = uint8_t(start + i);
    }
    return b;
}

// The defaults describe a file without a mipmap chain: a level count takes effect when kChainCaps
// is given too.
DdsHeader Dds(uint32_t width, uint32_t height, const char* fourCC, uint32_t mipmaps = 0, uint32_t caps = 0x1000)
{
    DdsHeader h;
    h.width = width;
    h.height = height;
    h.fourCC = fourCC;
    h.mipmaps = mipmaps;
    h.caps = caps;
    return h;
}

constexpr uint32_t kChainCaps = 0x401008;  // complex, mipmap, texture

}  // namespace

TEST(NiImageReaderTest, DdsKeepsItsBlocksLevelByLevel)
{
    NiDDSReader reader;
    // 8 x 4 DXT1 with its full chain of 4 levels: 2, 1, 1 and 1 blocks of 8 bytes.
    const Bytes blocks = Counting(40);
    const Bytes file = DdsFile(Dds(8, 4, "DXT1", 4, kChainCaps), blocks);
    ExpectHeader(reader, file, 8, 4, NiPixelLayout(NiPixelLayout::DXT1), true);
    NiRefPtr<NiPixelData> p = Read(reader, file);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->LevelCount(), 4u);
    // Blocks cover 4 x 4 pixels and smaller levels still take a whole one, so the levels 8 x 4, 4
    // x 2, 2 x 1 and 1 x 1 need 16 + 8 + 8 + 8 = 40 bytes.
    EXPECT_EQ(p->TotalSize(), 40u);
    EXPECT_EQ(Bytes(p->Pixels(), p->Pixels() + 40), blocks);
    // Level 1 starts after the 16 bytes of the top level, so its first value is 17.
    EXPECT_EQ(Level(*p, 1), Counting(8, 17));
    ExpectEveryCutFails(reader, file, "DXT1 chain");

    // The same pixel data is filled when it has the file's level count.
    NiRefPtr<NiPixelData> reuse = new NiPixelData(8, 4, NiPixelLayout(NiPixelLayout::DXT1), 4);
    EXPECT_EQ(Read(reader, file, reuse.Get()).Get(), reuse.Get());
    NiRefPtr<NiPixelData> oneLevel = new NiPixelData(8, 4, NiPixelLayout(NiPixelLayout::DXT1), 1);
    // Size and layout match here and the level count does not. One level has no room for the
    // chain, so a new object must be made.
    EXPECT_NE(Read(reader, file, oneLevel.Get()).Get(), oneLevel.Get());

    // DXT3 and DXT5 blocks take 16 bytes: 8 x 4 with a second level is 32 + 16 = 48, and 5 x 3
    // rounds up to two blocks, 32. The value 0x401000 lacks the complex bit and so does not count
    // as a chain.
    const struct {
        DdsHeader header;
        NiPixelLayout::Kind kind;
        uint32_t levels, bytes;
    } cases[] = {
        // Without the chain caps, or with a count of 1 or 0, only the top level is read.
        {Dds(8, 4, "DXT1", 4), NiPixelLayout::DXT1, 1, 16},
        {Dds(8, 4, "DXT1", 4, 0x401000), NiPixelLayout::DXT1, 1, 16},
        {Dds(8, 4, "DXT1", 1, kChainCaps), NiPixelLayout::DXT1, 1, 16},
        {Dds(8, 4, "DXT1", 0, kChainCaps), NiPixelLayout::DXT1, 1, 16},
        {Dds(8, 4, "DXT3", 2, kChainCaps), NiPixelLayout::DXT3, 2, 48},
        {Dds(5, 3, "DXT5", 0), NiPixelLayout::DXT5, 1, 32},
    };
    for (const auto& c : cases) {
        // All cases get 64 bytes, more than any of them uses, so bytes left over after the last
        // level must not make a read fail.
        p = Read(reader, DdsFile(c.header, Counting(64)));
        ASSERT_TRUE(p) << c.header.fourCC;
        EXPECT_EQ(p->Layout().GetKind(), c.kind);
        EXPECT_EQ(p->LevelCount(), c.levels);
        EXPECT_EQ(p->TotalSize(), c.bytes);
        EXPECT_EQ(Bytes(p->Pixels(), p->Pixels() + c.bytes), Counting(c.bytes));
    }
}

TEST(NiImageReaderTest, DdsRefusesWhatItCannotRead)
{
    NiDDSReader reader;
    // Starts from a header that reads well and applies one change, so a refusal can be put down to
    // that change. The 64 block bytes exceed the 8 that a 4 x 4 DXT1 image needs.
    auto with = [](auto change) {
        DdsHeader h = Dds(4, 4, "DXT1");
        change(h);
        return DdsFile(h, Bytes(64, 0));
    };
    Bytes badMagic = with([](DdsHeader&) {});
    badMagic[3] = '!';
    // The huge chain would overflow any sum of level sizes, so the count has to be checked against
    // the image's sides before it is used.
    const struct {
        Bytes file;
        const char* what;
    } cases[] = {
        {badMagic, "magic"},
        {with([](DdsHeader& h) { h.flags = 0x1007; }), "no linear-size flag"},
        {with([](DdsHeader& h) { h.flags = 0x81006; }), "no caps flag"},
        {with([](DdsHeader& h) { h.flags |= 0x20, h.depth = 1; }), "a depth"},
        {with([](DdsHeader& h) { h.formatFlags = 0x40; }), "no FourCC"},
        {with([](DdsHeader& h) { h.fourCC = "DXT2"; }), "DXT2"},
        {with([](DdsHeader& h) { h.fourCC = "RGBA"; }), "RGBA"},
        {with([](DdsHeader& h) { h.caps |= 0x2; }), "caps 0x2"},
        {with([](DdsHeader& h) { h.caps |= 0x100; }), "caps 0x100"},
        {with([](DdsHeader& h) { h.caps2 = 0x200; }), "a cube map"},
        {with([](DdsHeader& h) { h.width = 0; }), "width 0"},
        {with([](DdsHeader& h) { h.height = 16385; }), "height 16385"},
        // 4 x 4 has 3 levels at most.
        {with([](DdsHeader& h) { h.mipmaps = 4, h.caps = kChainCaps; }), "a chain longer than the size allows"},
        {with([](DdsHeader& h) { h.mipmaps = 0xFFFFFFFFu, h.caps = kChainCaps; }), "a huge chain"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(HeaderReads(reader, c.file)) << c.what;
        EXPECT_FALSE(Read(reader, c.file)) << c.what;
    }
    EXPECT_TRUE(Read(reader, with([](DdsHeader& h) { h.flags |= 0x20; })));  // depth flag with depth 0
    // Levels of 4, 2 and 1 pixels a side are the longest chain for this size, so the limit itself
    // is accepted.
    EXPECT_TRUE(Read(reader, with([](DdsHeader& h) { h.mipmaps = 3, h.caps = kChainCaps; })));
}

// ---- NIF ----------------------------------------------------------------------

namespace {

// Saves the given objects as the roots of a stream and returns the file's bytes. The callers keep
// their own references to the objects while this runs.
Bytes SaveRoots(std::initializer_list<NiObject*> roots)
{
    // Runs on every call, so registering the same classes again has to do no harm.
    NiRegisterRenderClasses();
    NiStream stream;
    for (NiObject* r : roots) {
        stream.AddRoot(r);
    }
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t size = 0;
    // An ASSERT macro returns without a value and cannot stand in a function that returns bytes,
    // so a failed save is noted and the helper goes on.
    EXPECT_TRUE(stream.WriteToMemory(buffer, size));
    // The bytes are copied because the buffer is freed when this function returns.
    return Bytes(buffer.get(), buffer.get() + size);
}

}  // namespace

TEST(NiImageReaderTest, NifGivesItsOnePixelData)
{
    NiNIFReader reader;
    // The last argument, 0, gives the full chain here: 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
    NiRefPtr<NiPixelData> stored = new NiPixelData(8, 2, NiPixelLayout::RGBA32, 0);
    // One marked byte shows that the pixels came through the file, which a comparison of two blank
    // images would not.
    stored->Pixels()[9] = 99;
    const Bytes file = SaveRoots({stored.Get()});
    NiRefPtr<NiPixelData> p = Read(reader, file);
    ASSERT_TRUE(p);
    // The reader has to hand back an object loaded from the bytes. The pointer check keeps the
    // comparison below from matching an object with itself.
    EXPECT_NE(p.Get(), stored.Get());
    EXPECT_TRUE(p->IsSameAs(stored.Get()));
    ExpectHeader(reader, file, 8, 2, NiPixelLayout::RGBA32, true);  // 4 levels
    NiRefPtr<NiPixelData> single = new NiPixelData(3, 2, NiPixelLayout::RGB24, 1);
    // With a single level the flag is false, where the four levels above made it true.
    ExpectHeader(reader, SaveRoots({single.Get()}), 3, 2, NiPixelLayout::RGB24, false);
}

TEST(NiImageReaderTest, NifOfAnythingButOnePixelDataGivesNull)
{
    NiNIFReader reader;
    NiRefPtr<NiPixelData> a = new NiPixelData(2, 2, NiPixelLayout::RGB24);
    NiRefPtr<NiPixelData> b = new NiPixelData(2, 2, NiPixelLayout::RGB24);
    NiPalette::Entry entries[NiPalette::kEntries] = {};
    NiRefPtr<NiPalette> palette = new NiPalette(entries, false);
    // A file with two roots does not say which image is meant, so it is refused even though both
    // are pixel data.
    const Bytes two = SaveRoots({a.Get(), b.Get()});
    const Bytes notPixels = SaveRoots({palette.Get()});
    const Bytes none = SaveRoots({});
    const Bytes garbage = {'n', 'o', 't', ' ', 'a', ' ', 'N', 'I', 'F', '\n'};
    // One reader takes all four files, and both calls must refuse each of them. What one failed
    // load leaves in its stream must not reach the next.
    for (const Bytes* file : {&two, &notPixels, &none, &garbage}) {
        EXPECT_FALSE(Read(reader, *file));
        EXPECT_FALSE(HeaderReads(reader, *file));
    }
    // The reader's stream serves the next file as well.
    EXPECT_TRUE(Read(reader, SaveRoots({a.Get()})));
    // This reader has already failed several times, and the helper begins by reading the whole
    // file, so it must still be fit for use.
    ExpectEveryCutFails(reader, SaveRoots({a.Get()}), "pixel data");
}

TEST(NiImageReaderTest, WideRowsReorderEveryPixel)
{
    // Rows long enough for the reordering's wide steps and its tail: every stored
    // pixel's first and third bytes change places.
    for (uint32_t bytesPerPixel : {3u, 4u}) {
        // Rows run from 15 bytes (5 pixels of 3) to 160 (40 of 4), so they are both shorter and
        // longer than a wide step and leave tails of different lengths.
        for (uint32_t width : {5u, 6u, 11u, 13u, 40u}) {
            const uint32_t height = 2;
            // Rounds the row up to a multiple of 4: 5 pixels of 3 bytes are 15 and take 16, while
            // rows of 4-byte pixels need no padding.
            const uint32_t padded = (width * bytesPerPixel + 3) & ~3u;
            Bytes rows(size_t(padded) * height, 0);
            Bytes expected(size_t(width) * height * bytesPerPixel);
            for (uint32_t r = 0; r < height; ++r) {
                for (uint32_t x = 0; x < width; ++x) {
                    uint8_t* in = rows.data() + size_t(r) * padded + size_t(x) * bytesPerPixel;
                    // Stored bottom row first: file row r is image row height - 1 - r.
                    uint8_t* out = expected.data() + (size_t(height - 1 - r) * width + x) * bytesPerPixel;
                    for (uint32_t c = 0; c < bytesPerPixel; ++c) {
                        // The value depends on row, column and channel, so a pixel moved to a
                        // neighbouring place or row changes the result. Large sums wrap at a byte.
                        in[c] = uint8_t(r * 97 + x * 5 + c + 1);
                    }
                    // The expected bytes are set one at a time, with none of the wide steps the
                    // reader may use.
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    if (bytesPerPixel == 4) {
                        out[3] = in[3];
                    }
                }
            }
            NiBMPReader bmp;
            NiRefPtr<NiPixelData> p = Read(bmp, BmpFile(int32_t(width), int32_t(height), bytesPerPixel * 8, {}, rows));
            ASSERT_TRUE(p) << width;
            EXPECT_EQ(Level(*p), expected) << "BMP " << bytesPerPixel << " x " << width;

            // The same rows unpadded as a Targa, and as raw packets of 3 pixels.
            Bytes plain;
            Bytes packed;
            for (uint32_t r = 0; r < height; ++r) {
                const auto start = rows.begin() + long(size_t(r) * padded);
                // Targa rows have no padding, so just the pixel bytes of each row are taken.
                plain.insert(plain.end(), start, start + long(width * bytesPerPixel));
            }
            for (size_t at = 0; at < plain.size(); at += 3 * bytesPerPixel) {
                // The last packet may be shorter: 5 x 2 pixels split into 3, 3, 3 and 1. Packets
                // take no notice of row ends, so here the second one starts in the first row and
                // ends in the next.
                const size_t n = std::min<size_t>(3 * bytesPerPixel, plain.size() - at);
                // The count less one stays far below 0x80, so the top bit is clear and the packet
                // is raw.
                packed.push_back(uint8_t(n / bytesPerPixel - 1));
                packed.insert(packed.end(), plain.begin() + long(at), plain.begin() + long(at + n));
            }
            NiTGAReader tga;
            p = Read(tga, TgaFile(Tga(2, width, height, bytesPerPixel * 8), plain));
            ASSERT_TRUE(p) << width;
            // Both Targa files store the bottom row first, as the bitmap does, so the same
            // expected bytes serve all three.
            EXPECT_EQ(Level(*p), expected) << "TGA " << bytesPerPixel << " x " << width;
            p = Read(tga, TgaFile(Tga(10, width, height, bytesPerPixel * 8), packed));
            ASSERT_TRUE(p) << width;
            EXPECT_EQ(Level(*p), expected) << "TGA packets " << bytesPerPixel << " x " << width;
        }
    }
}

TEST(NiImageReaderTest, TgaPacketsAcrossTheReadBufferDecodeAsPlain)
{
    // 200 x 40 pixels of 24 bits: 24,000 bytes of raw packets of up to 128 pixels,
    // and runs between them, so packets straddle every refill of the reader's buffer.
    const uint32_t width = 200;
    const uint32_t height = 40;
    Bytes plain;
    Bytes packed;
    uint32_t i = 0;
    // Each round adds 128 raw pixels and a run of 5. Sixty rounds make 7980 of the 8000 pixels,
    // and the last one has 20 raw pixels and no run.
    while (i < width * height) {
        const uint32_t raw = std::min(128u, width * height - i);
        packed.push_back(uint8_t(raw - 1));
        for (uint32_t k = 0; k < raw; ++k, ++i) {
            // The low and high bytes of the pixel number are both stored, so a pixel lost or
            // doubled at a refill puts all later ones out of step.
            const Bytes pixel = {uint8_t(i), uint8_t(i >> 8), uint8_t(i * 7)};
            plain.insert(plain.end(), pixel.begin(), pixel.end());
            packed.insert(packed.end(), pixel.begin(), pixel.end());
        }
        const uint32_t run = std::min(5u, width * height - i);
        // Without this check a run of 0 would be written as 0xFF, since 0 - 1 wraps, and would
        // stand for 128 pixels.
        if (run > 0) {
            // The third byte is fixed here, before the inner loop moves i, so all pixels of the
            // run share it and differ from other runs.
            const Bytes pixel = {9, 8, uint8_t(i)};
            packed.push_back(uint8_t(0x80 | (run - 1)));
            packed.insert(packed.end(), pixel.begin(), pixel.end());
            for (uint32_t k = 0; k < run; ++k, ++i) {
                plain.insert(plain.end(), pixel.begin(), pixel.end());
            }
        }
    }
    NiTGAReader reader;
    NiRefPtr<NiPixelData> a = Read(reader, TgaFile(Tga(2, width, height, 24), plain));
    NiRefPtr<NiPixelData> b = Read(reader, TgaFile(Tga(10, width, height, 24), packed));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    // Guards the test itself. Sixty rounds of 389 bytes and a last packet of 61 make 23401, above
    // 16384 x 1.4 = 22937.6, so the data cannot fit in 16384 bytes.
    EXPECT_GT(packed.size(), 16384u * 1.4);
    EXPECT_EQ(Level(*b), Level(*a));
    // Pixel 0 of the bottom file row is the last image row's first: stored 0, 0, 0.
    EXPECT_EQ(a->PixelAt(0, height - 1)[2], 0);
    // Pixel 1 is stored as 1, 0, 7 and comes out as 7, 0, 1, which checks the plain image by
    // itself and not just against its packed twin.
    EXPECT_EQ(a->PixelAt(1, height - 1)[0], 7);  // red from the third stored byte of pixel 1
}
