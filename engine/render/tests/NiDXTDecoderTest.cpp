#include "engine/render/NiDXTDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/core/NiRamStream.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiRenderClasses.h"
#include "engine/render/NiDDSReader.h"
#include "engine/render/tests/NiImageFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rgba = std::array<uint8_t, 4>;

// A colour block: c0, c1 (little-endian) and one index byte a row.
Bytes ColourBlock(uint16_t c0, uint16_t c1, std::array<uint8_t, 4> rows)
{
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), rows[0], rows[1], rows[2], rows[3]};
}

// A DXT5 alpha block with index p % 8 for pixel p, packed 3 bits a pixel from the
// lowest bit up.
Bytes CountingAlphaBlock(uint8_t a0, uint8_t a1)
{
    uint64_t bits = 0;
    for (uint32_t p = 0; p < 16; ++p) {
        bits |= uint64_t(p % 8) << (3 * p);
    }
    Bytes b = {a0, a1};
    for (uint32_t i = 0; i < 6; ++i) {
        b.push_back(uint8_t(bits >> (8 * i)));
    }
    return b;
}

NiRefPtr<NiPixelData> Compressed(NiPixelLayout::Kind kind, uint32_t width, uint32_t height, const Bytes& blocks,
                                 uint32_t levels = 1)
{
    NiRefPtr<NiPixelData> p = new NiPixelData(width, height, NiPixelLayout(kind), levels);
    EXPECT_EQ(p->TotalSize(), blocks.size());
    std::copy(blocks.begin(), blocks.end(), p->Pixels());
    return p;
}

Rgba At(const NiPixelData& p, uint32_t x, uint32_t y, uint32_t level = 0)
{
    const uint8_t* q = p.PixelAt(x, y, level);
    return {q[0], q[1], q[2], q[3]};
}

}  // namespace

TEST(NiDXTDecoderTest, Dxt1WithEqualColoursMakesIndexThreeTransparent)
{
    NiDXTDecoder decoder;
    // c0 = c1 = 0xF800 (red 248); row 0 holds indices 0, 1, 2, 3 (0xE4), the rest 3.
    NiRefPtr<NiPixelData> out =
        decoder.Decompress(*Compressed(NiPixelLayout::DXT1, 4, 4, ColourBlock(0xF800, 0xF800, {0xE4, 0xFF, 0xFF, 0xFF})));
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->Layout().SameAs(NiPixelLayout::RGBA32));
    for (uint32_t x = 0; x < 3; ++x) {
        EXPECT_EQ(At(*out, x, 0), (Rgba{248, 0, 0, 255})) << x;
    }
    EXPECT_EQ(At(*out, 3, 0), (Rgba{248, 0, 0, 0}));
    EXPECT_EQ(At(*out, 2, 3), (Rgba{248, 0, 0, 0}));
}

TEST(NiDXTDecoderTest, Dxt1ColoursByTheOrderOfTheEndpoints)
{
    NiDXTDecoder decoder;
    const struct {
        uint16_t c0, c1;
        Rgba expected[4];
    } cases[] = {
        // c0 > c1: white (248, 252, 248) and black, thirds between them.
        {0xFFFF, 0x0000, {{248, 252, 248, 255}, {0, 0, 0, 255}, {165, 168, 165, 255}, {82, 84, 82, 255}}},
        // c0 < c1: blue 248 and red 248; their average twice, the second transparent.
        {0x001F, 0xF800, {{0, 0, 248, 255}, {248, 0, 0, 255}, {124, 0, 124, 255}, {124, 0, 124, 0}}},
    };
    for (const auto& c : cases) {
        NiRefPtr<NiPixelData> out =
            decoder.Decompress(*Compressed(NiPixelLayout::DXT1, 4, 4, ColourBlock(c.c0, c.c1, {0xE4, 0, 0, 0})));
        ASSERT_TRUE(out);
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(At(*out, i, 0), c.expected[i]) << c.c0 << " index " << i;
        }
        EXPECT_EQ(At(*out, 1, 2), c.expected[0]);
    }
}

TEST(NiDXTDecoderTest, Dxt5AlphaPalettesOfSixAndEightSteps)
{
    NiDXTDecoder decoder;
    const struct {
        uint8_t a0, a1;
        uint8_t palette[8];
    } cases[] = {
        // a0 <= a1: four fifths between, then 0 and 255.
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        // a0 > a1: six sevenths between (1530/7 = 218, 1275/7 = 182, ...).
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
    };
    for (const auto& c : cases) {
        Bytes block = CountingAlphaBlock(c.a0, c.a1);
        const Bytes colour = ColourBlock(0x07E0, 0x07E0, {0, 0, 0, 0});
        block.insert(block.end(), colour.begin(), colour.end());
        NiRefPtr<NiPixelData> out = decoder.Decompress(*Compressed(NiPixelLayout::DXT5, 4, 4, block));
        ASSERT_TRUE(out);
        for (uint32_t p = 0; p < 16; ++p) {
            EXPECT_EQ(At(*out, p % 4, p / 4), (Rgba{0, 252, 0, c.palette[p % 8]})) << int(c.a0) << " pixel " << p;
        }
    }
}

TEST(NiDXTDecoderTest, Dxt3AlphaNibblesAndFourColours)
{
    NiDXTDecoder decoder;
    // Low nibble first: 0xF0 gives 0 then 255, 0x31 gives 17 then 51, 0x7A 170 then 119.
    Bytes block = {0xF0, 0x31, 0x7A, 0, 0, 0, 0, 0xFF};
    // c0 < c1 still gives four colours in DXT3: black, white, a third and two thirds.
    const Bytes colour = ColourBlock(0x0000, 0xFFFF, {0xE4, 0, 0, 0});
    block.insert(block.end(), colour.begin(), colour.end());
    NiRefPtr<NiPixelData> out = decoder.Decompress(*Compressed(NiPixelLayout::DXT3, 4, 4, block));
    ASSERT_TRUE(out);
    EXPECT_EQ(At(*out, 0, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(At(*out, 1, 0), (Rgba{248, 252, 248, 255}));
    EXPECT_EQ(At(*out, 2, 0), (Rgba{82, 84, 82, 17}));
    EXPECT_EQ(At(*out, 3, 0), (Rgba{165, 168, 165, 51}));
    EXPECT_EQ(At(*out, 0, 1), (Rgba{0, 0, 0, 170}));
    EXPECT_EQ(At(*out, 1, 1), (Rgba{0, 0, 0, 119}));
    EXPECT_EQ(At(*out, 3, 3), (Rgba{0, 0, 0, 255}));
}

TEST(NiDXTDecoderTest, PartialBlocksWriteOnlyInsideTheImage)
{
    NiDXTDecoder decoder;
    // 5 x 3: a red block, then a green one of which only column 0, rows 0-2 lie inside.
    Bytes blocks = ColourBlock(0xF800, 0xF800, {0, 0, 0, 0});
    const Bytes green = ColourBlock(0x07E0, 0x07E0, {0, 0, 0, 0});
    blocks.insert(blocks.end(), green.begin(), green.end());
    NiRefPtr<NiPixelData> out = decoder.Decompress(*Compressed(NiPixelLayout::DXT1, 5, 3, blocks));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Width(), 5u);
    EXPECT_EQ(out->Height(), 3u);
    EXPECT_EQ(out->TotalSize(), 5u * 3u * 4u);
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(At(*out, x, y), x < 4 ? (Rgba{248, 0, 0, 255}) : (Rgba{0, 252, 0, 255})) << x << "," << y;
        }
    }
}

TEST(NiDXTDecoderTest, DdsWithMipmapsDecodesEveryLevel)
{
    // 4 x 4 DXT1 with 3 levels: red, green and blue blocks.
    Bytes blocks = ColourBlock(0xF800, 0xF800, {0, 0, 0, 0});
    for (uint16_t c : {uint16_t(0x07E0), uint16_t(0x001F)}) {
        const Bytes b = ColourBlock(c, c, {0, 0, 0, 0});
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    DdsHeader h;
    h.mipmaps = 3;
    h.caps = 0x401008;
    const Bytes file = DdsFile(h, blocks);
    NiRamStream stream(file.data(), uint32_t(file.size()));
    NiDDSReader reader;
    NiRefPtr<NiPixelData> compressed = reader.ReadImage(stream, nullptr);
    ASSERT_TRUE(compressed);
    NiDXTDecoder decoder;
    NiRefPtr<NiPixelData> out = decoder.Decompress(*compressed);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->LevelCount(), 3u);
    EXPECT_EQ(out->Width(2), 1u);
    EXPECT_EQ(At(*out, 3, 3, 0), (Rgba{248, 0, 0, 255}));
    EXPECT_EQ(At(*out, 1, 1, 1), (Rgba{0, 252, 0, 255}));
    EXPECT_EQ(At(*out, 0, 0, 2), (Rgba{0, 0, 248, 255}));
}

TEST(NiDXTDecoderTest, OnlyBlockCompressedDataDecodes)
{
    NiDXTDecoder decoder;
    for (const NiPixelLayout& layout : {NiPixelLayout::RGBA32, NiPixelLayout::PAL8, NiPixelLayout(NiPixelLayout::RAW24)}) {
        NiRefPtr<NiPixelData> p = new NiPixelData(4, 4, layout);
        EXPECT_FALSE(decoder.Decompress(*p));
    }
    // No levels: nothing to decode, an empty image.
    NiRefPtr<NiPixelData> empty = new NiPixelData(0, 0, NiPixelLayout(NiPixelLayout::DXT5), 0);
    NiRefPtr<NiPixelData> out = decoder.Decompress(*empty);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->LevelCount(), 0u);
}

TEST(NiDXTDecoderTest, StoredLevelsShortOfTheirBlocksAreRefused)
{
    // A scene's DXT1 pixel data of 16 x 16 whose second level is stored as 4 x 4
    // (one block of 8 bytes) where decoding needs 8 x 8 (four blocks).
    FixtureBytes b;
    b.Text("VorlixCore File Format, Version 4.0.0.2\n").Le32(0x04000002).Le32(1);
    b.Le32(11).Text("NiPixelData");
    const NiPixelLayout dxt1(NiPixelLayout::DXT1);
    b.Le32(4).Le32(0).Le32(0).Le32(0).Le32(0).Le32(0).Le32(dxt1.Descriptor()).Le32(0);
    b.Le32(0xFFFFFFFFu).Le32(2).Le32(0);
    b.Le32(16).Le32(16).Le32(0).Le32(4).Le32(4).Le32(128).Le32(136).Zeros(136);
    b.Le32(1).Le32(0);
    NiRegisterRenderClasses();
    NiStream stream;
    ASSERT_TRUE(stream.ReadFromMemory(b.v.data(), uint32_t(b.v.size()))) << NiStream::LastErrorText();
    NiPixelData* stored = NiKindCast<NiPixelData>(stream.TopLevelAt(0));
    ASSERT_NE(stored, nullptr);
    NiDXTDecoder decoder;
    EXPECT_FALSE(decoder.Decompress(*stored));
}
