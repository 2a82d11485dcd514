/*
 * Runs the whole converter on files in the test's temporary folder: a small bitmap is converted,
 * loaded back and compared, and then the failing requests each have to return 1. Some of those
 * reuse the bitmap, so it is removed only at the end.
 */
#include "tools/vximgconv/ImgConv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/NiStream.h"
#include "engine/render/NiFileImageTranslator.h"
#include "engine/render/tests/NiImageFixtures.h"

namespace {

// Returns the path even when the file could not be opened; the failed expectation is recorded by
// then.
std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = ::testing::TempDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

}  // namespace

TEST(ImgConvTest, BitmapBecomesPixelDataOfTheLayoutNamed)
{
    // A 2 x 2 bitmap of 24 bits, bottom row first, stored blue, green, red and padded
    // to 8 bytes a row: top row (0xFF, 0x80, 0x01) twice.
    const std::vector<uint8_t> rows = {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x80, 0xFF, 0x01, 0x80, 0xFF, 0, 0};
    const std::string input = WriteFile("imgconv_in.bmp", BmpFile(2, 2, 24, {}, rows));
    const std::string output = ::testing::TempDir() + "imgconv_out.nif";
    std::string error;
    ASSERT_EQ(ImgConvRun(input, output, "rgb565", true, error), 0) << error;
    NiStream stream;
    ASSERT_TRUE(stream.ReadFile(output.c_str()));
    ASSERT_EQ(stream.TopLevelCount(), 1u);
    auto* pixels = NiKindCast<NiPixelData>(stream.TopLevelAt(0));
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(pixels->Layout().SameAs(NiFileImageTranslator::RGB565_REDHIGH));
    // 2 x 2 halves once to 1 x 1, which makes two levels.
    EXPECT_EQ(pixels->LevelCount(), 2u);
    // 0xFC00 (see the converter's worked value), little-endian.
    EXPECT_EQ(pixels->PixelAt(0, 0)[0], 0x00);
    // 31 << 11 for red plus 32 << 5 for green is 0xFC00, high byte second. The bottom row is
    // black, so this also shows that the rows were turned top first.
    EXPECT_EQ(pixels->PixelAt(0, 0)[1], 0xFC);
    std::remove(output.c_str());

    EXPECT_EQ(ImgConvRun(input, output, "rgb48", false, error), 1);
    EXPECT_NE(error.find("unknown layout"), std::string::npos);
    // pal8 is a known name, so this failure has to come from a later step than the lookup.
    EXPECT_EQ(ImgConvRun(input, output, "pal8", false, error), 1);
    EXPECT_EQ(ImgConvRun(input + ".missing.bmp", output, "rgb24", false, error), 1);
    EXPECT_EQ(ImgConvRun(input, ::testing::TempDir() + "no/such/folder/out.nif", "rgb24", false, error), 1);
    std::remove(input.c_str());
}
