/*
 * Reads DXT-compressed DDS files. ReadHeader checks the 128 bytes before the pixels and turns them
 * into a size, a layout and a level count kept in the members; ReadImage takes the header first,
 * then copies the blocks unexpanded, level by level, into pixel data.
 */
#include "engine/render/NiDDSReader.h"

#include <bit>
#include <cstring>

namespace {

// Description flags that every file sets: caps, height, width, pixel format, linear size.
constexpr uint32_t kRequiredFlags = 0x81007;
// The depth flag alone does not refuse a file: with a depth of 0 it still counts as a flat image.
constexpr uint32_t kFlagDepth = 0x20;
constexpr uint32_t kPixelFormatFourCC = 0x4;
constexpr uint32_t kCapsComplex = 0x8;
constexpr uint32_t kCapsMipmap = 0x400000;
constexpr uint32_t kCapsRefused = 0x102;  // alpha-only and other caps no DXT texture carries
constexpr uint32_t kCaps2CubeMap = 0x200;

}  // namespace

bool NiDDSReader::CanRead(const char* extension) const
{
    return ExtensionIsOneOf(extension, {".dds"});
}

bool NiDDSReader::ReadHeader(NiByteStream& stream, uint32_t& width, uint32_t& height, NiPixelLayout& layout,
                             bool& flag)
{
    uint8_t h[kHeaderBytes];
    if (stream.Read(h, kHeaderBytes) != kHeaderBytes || std::memcmp(h, "DDS ", 4) != 0) {
        return false;
    }
    // Offsets count from the magic, so each is 4 more than in the description that follows it.
    const uint32_t flags = Little32(h + 8);
    const uint32_t fileHeight = Little32(h + 12);
    const uint32_t fileWidth = Little32(h + 16);
    const uint32_t depth = Little32(h + 24);
    const uint32_t mipmaps = Little32(h + 28);
    const uint32_t formatFlags = Little32(h + 80);
    const uint8_t* fourCC = h + 84;
    const uint32_t caps = Little32(h + 108);
    const uint32_t caps2 = Little32(h + 112);
    if ((flags & kRequiredFlags) != kRequiredFlags || ((flags & kFlagDepth) != 0 && depth != 0) ||
        (formatFlags & kPixelFormatFourCC) == 0 || (caps & kCapsRefused) != 0 || (caps2 & kCaps2CubeMap) != 0 ||
        !SideInRange(fileWidth) || !SideInRange(fileHeight)) {
        return false;
    }
    NiPixelLayout::Kind kind;
    if (std::memcmp(fourCC, "DXT1", 4) == 0) {
        kind = NiPixelLayout::DXT1;
    } else if (std::memcmp(fourCC, "DXT3", 4) == 0) {
        kind = NiPixelLayout::DXT3;
    } else if (std::memcmp(fourCC, "DXT5", 4) == 0) {
        kind = NiPixelLayout::DXT5;
    } else {
        return false;
    }
    // A chain of 0 levels would be no image: the file then holds its top level only.
    uint32_t levels = 1;
    // The stored count matters only when both caps are set; otherwise a count of, say, 5 is
    // ignored and one level is read.
    if ((caps & kCapsComplex) != 0 && (caps & kCapsMipmap) != 0 && mipmaps > 1) {
        // The longer side halves down to 1: 256 by 64 gives bit_width(256) = 9 levels, so a count
        // of 10 is refused.
        const uint32_t fullChain = uint32_t(std::bit_width(fileWidth > fileHeight ? fileWidth : fileHeight));
        if (mipmaps > fullChain) {
            return false;
        }
        levels = mipmaps;
    }
    // Stored only after all the checks, so a refused header leaves the members as they were.
    m_uiWidth = fileWidth;
    m_uiHeight = fileHeight;
    m_kLayout = NiPixelLayout(kind);
    m_uiLevels = levels;
    return GiveHeader(width, height, layout, flag, levels > 1);
}

NiRefPtr<NiPixelData> NiDDSReader::ReadImage(NiByteStream& stream, NiPixelData* reuse)
{
    if (!ReadHeaderOnly(stream)) {
        return nullptr;
    }
    NiRefPtr<NiPixelData> pixels = PixelsFor(reuse);
    if (!pixels) {
        return nullptr;
    }
    // The levels lie one after another, as in the pixel data.
    NiImageInput input(stream);
    for (uint32_t level = 0; level < m_uiLevels; ++level) {
        // One failed read gives null, even when earlier levels were filled.
        if (!input.Read(pixels->LevelPixels(level), pixels->LevelSize(level))) {
            return nullptr;
        }
    }
    return pixels;
}
