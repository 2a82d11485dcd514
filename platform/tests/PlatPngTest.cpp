/*
 * Writes tiny pictures with PlatWritePng and reads them back with the test reader, comparing size,
 * channels and each byte. The other tests check refusals: bad arguments create no file, and a
 * write that fails late leaves neither a changed target nor its ".part" file.
 */
#include "platform/PlatPng.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/testing/PlatPngRead.h"

namespace {

// The process id keeps test runs going on at the same time from sharing a file.
std::string OutPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string("vx_png_") + std::to_string(getpid()) + "_" + name)).string();
}

TEST(PlatPng, RowsComeBackAsWritten)
{
    struct Case {
        uint32_t channels;
        size_t stride;  // 0: packed
    };
    // 3 x 2 pixels; the padded case leaves two bytes after each row.
    for (const Case& c : {Case{3, 0}, Case{4, 0}, Case{3, 11}, Case{4, 14}}) {
        // A row of 3 pixels has 9 or 12 bytes of colour; strides 11 and 14 each add two bytes of
        // padding.
        const size_t row = c.stride != 0 ? c.stride : 3 * c.channels;
        // Padding keeps 0xEE (238), which no pixel byte equals: the largest is 100 + 11 * 7 = 177.
        // Padding taken for pixels would therefore be noticed.
        std::vector<uint8_t> pixels(row * 2, 0xEE);
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t i = 0; i < 3 * c.channels; ++i) {
                pixels[y * row + i] = uint8_t(y * 100 + i * 7);
            }
        }
        const std::string path = OutPath("rows.png");
        std::string error;
        ASSERT_TRUE(PlatWritePng(path, pixels.data(), 3, 2, c.channels, c.stride, &error)) << error;
        // Rows go to the ".part" file first, and a successful write renames it to the target.
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
        PlatPngPicture back;
        ASSERT_TRUE(PlatReadPngForTest(path, &back, &error)) << error;
        EXPECT_EQ(back.width, 3u);
        EXPECT_EQ(back.height, 2u);
        EXPECT_EQ(back.channels, c.channels);
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t i = 0; i < 3 * c.channels; ++i) {
                // The picture read back is packed, so its rows are indexed without the stride.
                EXPECT_EQ(back.bytes[y * 3 * c.channels + i], uint8_t(y * 100 + i * 7)) << y << " " << i;
            }
        }
        std::filesystem::remove(path);
    }
}

TEST(PlatPng, NothingToWriteIsRefused)
{
    const uint8_t pixel[4] = {1, 2, 3, 4};
    std::string error;
    const std::string path = OutPath("refused.png");
    EXPECT_FALSE(PlatWritePng(path, nullptr, 1, 1, 3, 0, &error));
    EXPECT_FALSE(PlatWritePng(path, pixel, 0, 1, 3, 0, &error));
    EXPECT_FALSE(PlatWritePng(path, pixel, 1, 1, 2, 0, &error));
    // A stride shorter than a row.
    EXPECT_FALSE(PlatWritePng(path, pixel, 2, 1, 3, 4, &error));
    // Two pixels of three channels need 6 bytes, so the stride of 4 above is refused. The reason
    // is looked at once, after the last refusal.
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PlatPng, AFailedWriteLeavesTheTargetAsItWas)
{
    // The target is a folder: the rename fails after the rows were written,
    // and neither the folder nor a temporary file is left changed.
    const std::string path = OutPath("folder.png");
    // Clears what an earlier run with the same process id may have left.
    std::filesystem::remove_all(path);
    std::filesystem::create_directory(path);
    std::filesystem::create_directory(path + "/inside");
    const uint8_t pixel[3] = {9, 8, 7};
    std::string error;
    EXPECT_FALSE(PlatWritePng(path, pixel, 1, 1, 3, 0, &error));
    // The temporary file could be written here, so the reason names the target; in the case below
    // it cannot even be opened.
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    // A folder that does not exist names the temporary file in the reason.
    const std::string nowhere = OutPath("no-such-folder/x.png");
    EXPECT_FALSE(PlatWritePng(nowhere, pixel, 1, 1, 3, 0, &error));
    EXPECT_NE(error.find("x.png.part"), std::string::npos) << error;
    std::filesystem::remove_all(path);
}

}  // namespace
