/*
 * Decodes BMP files into pixel data, with rows stored top first and colours in red, green, blue
 * order. Reading goes in two steps: the header is checked and its values kept in members, then
 * ReadImage uses them to read the colour table, the gap before the pixels and the rows, moving
 * only forward through the stream. Because the members describe the latest accepted header, one
 * reader cannot decode two images at once.
 */
#include "engine/render/NiBMPReader.h"

#include <cstring>
#include <vector>

bool NiBMPReader::CanRead(const char* extension) const
{
    return ExtensionIsOneOf(extension, {".bmp"});
}

bool NiBMPReader::ReadHeader(NiByteStream& stream, uint32_t& width, uint32_t& height, NiPixelLayout& layout,
                             bool& flag)
{
    uint8_t h[kHeaderBytes];
    if (stream.Read(h, kHeaderBytes) != kHeaderBytes || h[0] != 'B' || h[1] != 'M') {
        return false;
    }
    // Sizes are signed in the file. Widening them to 64 bits lets even the lowest 32-bit height be
    // negated without overflow.
    const int64_t fileWidth = int32_t(Little32(h + 18));
    const int64_t fileHeight = int32_t(Little32(h + 22));
    const uint32_t bits = Little16(h + 28);
    const uint32_t compression = Little32(h + 30);
    uint32_t colours = Little32(h + 46);
    // Compression 1 and 2 are the run-length forms, which the row loop cannot unpack.
    if (compression == 1 || compression == 2 || !SideInRange(fileWidth) ||
        !SideInRange(fileHeight < 0 ? -fileHeight : fileHeight)) {
        return false;
    }
    NiPixelLayout fileLayout;
    switch (bits) {
    case 4:
    case 8:
        fileLayout = NiPixelLayout::PAL8;
        // Zero stands for a full table: 16 colours at 4 bits, 256 at 8.
        if (colours == 0) {
            colours = 1u << bits;
        }
        break;
    case 24: fileLayout = NiPixelLayout::RGB24; break;
    case 32: fileLayout = NiPixelLayout::RGBA32; break;
    default: return false;
    }
    if (colours > kMaxColours) {
        return false;
    }
    // Stored only once the checks above have passed, so a rejected header leaves the earlier
    // values alone.
    m_kLayout = fileLayout;
    m_uiWidth = uint32_t(fileWidth);
    m_uiHeight = uint32_t(fileHeight < 0 ? -fileHeight : fileHeight);
    m_bTopDown = fileHeight < 0;
    m_uiBits = bits;
    m_uiColours = colours;
    m_uiPixelOffset = Little32(h + 10);
    return GiveHeader(width, height, layout, flag, true);
}

NiRefPtr<NiPixelData> NiBMPReader::ReadImage(NiByteStream& stream, NiPixelData* reuse)
{
    if (!ReadHeaderOnly(stream)) {
        return nullptr;
    }
    NiImageInput input(stream);
    // Read at every depth, because a true-colour file may carry a table too and the stream has to
    // get past it.
    std::vector<uint8_t> table(size_t(m_uiColours) * 4);
    if (!input.Read(table.data(), uint32_t(table.size()))) {
        return nullptr;
    }
    const uint64_t tableEnd = uint64_t(kHeaderBytes) + table.size();
    if (m_uiPixelOffset > tableEnd && !input.Skip(m_uiPixelOffset - tableEnd)) {
        return nullptr;
    }

    NiRefPtr<NiPalette> palette;
    if (m_kLayout.IsPalettized()) {
        // Indices beyond the colours of the table read opaque black.
        NiPalette::Entry entries[NiPalette::kEntries];
        for (uint32_t i = 0; i < NiPalette::kEntries; ++i) {
            // Table entries are stored as blue, green, red and a spare byte, hence the reversed
            // indices.
            entries[i] = i < m_uiColours ? NiPalette::Entry{table[4 * i + 2], table[4 * i + 1], table[4 * i], 255}
                                         : NiPalette::Entry{0, 0, 0, 255};
        }
        palette = new NiPalette(entries, false);
    }

    // Rows are padded to four bytes.
    const uint32_t rowBytes = uint32_t(((uint64_t(m_uiWidth) * m_uiBits + 31) / 32) * 4);
    const uint32_t outBytes = m_kLayout.BitsPerPixel() / 8 * m_uiWidth;
    std::vector<uint8_t> row(rowBytes);
    NiRefPtr<NiPixelData> pixels;
    for (uint32_t r = 0; r < m_uiHeight; ++r) {
        if (!input.Read(row.data(), rowBytes)) {
            return nullptr;
        }
        if (!pixels) {
            // The first row is there: the image is worth its memory.
            pixels = PixelsFor(reuse);
            if (!pixels) {
                return nullptr;
            }
        }
        // A positive height means that the bottom row comes first, so row 0 of the file goes to
        // the last output row.
        uint8_t* out = pixels->LevelPixels(0) + uint64_t(m_bTopDown ? r : m_uiHeight - 1 - r) * outBytes;
        switch (m_uiBits) {
        case 4:
            // The high nibble is the first pixel.
            for (uint32_t x = 0; x < m_uiWidth; ++x) {
                out[x] = (x & 1) != 0 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
            }
            break;
        case 8: std::memcpy(out, row.data(), m_uiWidth); break;
        case 24: SwapRedBlue24(row.data(), out, m_uiWidth); break;
        default: SwapRedBlue32(row.data(), out, m_uiWidth); break;
        }
    }
    pixels->SetPalette(palette.Get());
    return pixels;
}
