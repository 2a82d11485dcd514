// Reads a PNG back for tests, through libpng on its own (none of the
// project's writer is used), so a test sees what a person's viewer would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PlatPngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    // 3 (RGB) or 4 (RGBA) bytes a pixel, rows top first, packed.
    uint32_t channels = 0;
    std::vector<uint8_t> bytes;
};

// False with the reason when the file is no 8-bit RGB or RGBA PNG.
bool PlatReadPngForTest(const std::string& path, PlatPngPicture* picture, std::string* error);
