/*
 * Decodes Targa images into RGB24 or RGBA32 pixel data. ReadHeader checks the fixed header, skips
 * the image id and keeps what the later steps need in members, so it has to succeed before
 * ReadColourMap and ConvertPixels are used. ReadImage then reads the colour map and the pixel rows
 * in file order, passing each row or packet through ConvertPixels. Plain images are written almost
 * directly into the pixel data; run-length images are first gathered in a growing buffer.
 */
#include "engine/render/NiTGAReader.h"

#include <cstring>

namespace {

// Rounds up to whole bytes, so 15 bits take (15 + 7) / 8 = 2 bytes, the same as 16.
uint32_t BytesFor(uint32_t bits)
{
    return (bits + 7) / 8;
}

}  // namespace

bool NiTGAReader::CanRead(const char* extension) const
{
    return ExtensionIsOneOf(extension, {".tga", ".targa"});
}

bool NiTGAReader::ReadHeader(NiByteStream& stream, uint32_t& width, uint32_t& height, NiPixelLayout& layout,
                             bool& flag)
{
    uint8_t h[kHeaderBytes];
    if (stream.Read(h, kHeaderBytes) != kHeaderBytes) {
        return false;
    }
    const uint32_t idLength = h[0];
    const bool hasMap = h[1] != 0;
    const uint32_t type = h[2];
    const uint32_t mapFirst = Little16(h + 3);
    const uint32_t mapLength = Little16(h + 5);
    const uint32_t mapBits = h[7];
    const uint32_t fileWidth = Little16(h + 12);
    const uint32_t fileHeight = Little16(h + 14);
    const uint32_t depth = h[16];
    const uint32_t descriptor = h[17];

    // 9, 10 and 11 are the run-length forms of 1, 2 and 3.
    const uint32_t base = type & ~8u;
    // Clearing bit 3 folds the run-length types onto the plain ones: 10 becomes 2. Type 0, an
    // image without data, is refused here as well.
    if (base != 1 && base != 2 && base != 3) {
        return false;
    }
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) {
        return false;
    }
    const bool mapped = base == 1;
    // Both values come from 16 bits, so the 32-bit sum cannot wrap. With first entry 0, a length
    // of 16382 passes and 16383 is refused.
    if (hasMap && mapFirst + mapLength + 1 >= kMapLimit) {
        return false;
    }
    // A colour-mapped image needs a map of entries it can read, and its pixels are
    // indices of 8 or 16 bits. The map of another image is only skipped.
    if (mapped && (!hasMap || depth > 16 ||
                   (mapBits != 8 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32))) {
        return false;
    }
    if (!SideInRange(fileWidth) || !SideInRange(fileHeight)) {
        return false;
    }
    // The id lies between header and colour map; skipping it leaves the stream at the map, where
    // ReadColourMap starts.
    if (!NiSkipBytes(stream, idLength)) {
        return false;
    }
    // Members are set only after every check has passed, so a refused header leaves no
    // half-changed state.
    m_uiWidth = fileWidth;
    m_uiHeight = fileHeight;
    // A colour-mapped image takes its layout from the map entries, not the indices: 8-bit indices
    // into 32-bit entries give RGBA32.
    m_kLayout = (mapped ? mapBits : depth) == 32 ? NiPixelLayout::RGBA32 : NiPixelLayout::RGB24;
    m_uiImageType = type;
    m_uiDepth = depth;
    m_bTopDown = (descriptor & 0x20) != 0;
    m_bMapped = mapped;
    m_bHasMap = hasMap;
    m_uiMapFirst = mapFirst;
    m_uiMapLength = mapLength;
    m_uiMapEntryBits = mapBits;
    return GiveHeader(width, height, layout, flag, false);
}

bool NiTGAReader::ReadColourMap(NiImageInput& input, std::vector<MapEntry>& map) const
{
    map.clear();
    if (!m_bHasMap) {
        return true;
    }
    const uint32_t entryBytes = BytesFor(m_uiMapEntryBits);
    // The map still has to be passed over, or its bytes would be read as pixels: 256 entries of 24
    // bits are 768 bytes.
    if (!m_bMapped) {
        return input.Skip(uint64_t(m_uiMapLength) * entryBytes);
    }
    std::vector<uint8_t> raw(size_t(m_uiMapLength) * entryBytes);
    if (!input.Read(raw.data(), uint32_t(raw.size()))) {
        return false;
    }
    map.resize(m_uiMapLength);
    for (uint32_t i = 0; i < m_uiMapLength; ++i) {
        const uint8_t* e = raw.data() + size_t(i) * entryBytes;
        MapEntry& m = map[i];
        switch (m_uiMapEntryBits) {
        case 8: m = {e[0], e[0], e[0], 255}; break;
        case 15:
        case 16: {
            const uint32_t v = Little16(e);
            // Five bits a channel, red highest, shifted up to eight, so a full channel of 31
            // becomes 248. The top bit is ignored and alpha is opaque.
            m = {uint8_t(((v >> 10) & 0x1F) << 3), uint8_t(((v >> 5) & 0x1F) << 3), uint8_t((v & 0x1F) << 3), 255};
            break;
        }
        // Entries are stored blue, green, red.
        case 24: m = {e[2], e[1], e[0], 255}; break;
        default: m = {e[2], e[1], e[0], e[3]}; break;
        }
    }
    return true;
}

bool NiTGAReader::ConvertPixels(const uint8_t* in, uint8_t* out, uint32_t count, const std::vector<MapEntry>& map) const
{
    if (m_bMapped) {
        const uint32_t inBytes = m_uiDepth == 8 ? 1 : 2;
        // Must agree with the layout ReadHeader chose, since the caller sizes its rows by that
        // layout.
        const uint32_t outBytes = m_uiMapEntryBits == 32 ? 4 : 3;
        for (uint32_t i = 0; i < count; ++i, in += inBytes, out += outBytes) {
            const uint32_t index = m_uiDepth == 8 ? in[0] : Little16(in);
            // The lower bound is tested first because the unsigned subtraction would wrap below
            // it. A map with first entry 16 and 4 entries accepts indices 16 to 19.
            if (index < m_uiMapFirst || index - m_uiMapFirst >= map.size()) {
                return false;
            }
            const MapEntry& m = map[index - m_uiMapFirst];
            out[0] = m.red;
            out[1] = m.green;
            out[2] = m.blue;
            if (outBytes == 4) {
                out[3] = m.alpha;
            }
        }
        return true;
    }
    switch (m_uiDepth) {
    case 8:
        for (uint32_t i = 0; i < count; ++i, out += 3) {
            out[0] = in[i];
            out[1] = in[i];
            out[2] = in[i];
        }
        break;
    case 15:
    case 16:
        for (uint32_t i = 0; i < count; ++i, in += 2, out += 3) {
            const uint32_t v = Little16(in);
            out[0] = uint8_t(((v >> 10) & 0x1F) << 3);
            out[1] = uint8_t(((v >> 5) & 0x1F) << 3);
            out[2] = uint8_t((v & 0x1F) << 3);
        }
        break;
    case 24: SwapRedBlue24(in, out, count); break;
    default: SwapRedBlue32(in, out, count); break;
    }
    return true;
}

NiRefPtr<NiPixelData> NiTGAReader::ReadImage(NiByteStream& stream, NiPixelData* reuse)
{
    if (!ReadHeaderOnly(stream)) {
        return nullptr;
    }
    NiImageInput input(stream);
    std::vector<MapEntry> map;
    if (!ReadColourMap(input, map)) {
        return nullptr;
    }

    // The first row is decoded into a row of its own; once it is whole the pixel
    // data is made, so a header claiming a large image costs nothing when its data
    // is missing.
    const uint32_t inBytes = BytesFor(m_uiDepth);
    const uint32_t outBytes = m_kLayout.BitsPerPixel() / 8;
    const uint64_t rowBytes = uint64_t(m_uiWidth) * outBytes;
    std::vector<uint8_t> firstRow(rowBytes);
    NiRefPtr<NiPixelData> pixels;
    // Gives a file row its place in the image: bottom-up with height 4, file row 0 goes to row 3.
    // It needs pixels to be set already.
    auto rowAddress = [&](uint32_t fileRow) {
        return pixels->LevelPixels(0) + uint64_t(m_bTopDown ? fileRow : m_uiHeight - 1 - fileRow) * rowBytes;
    };
    auto makePixels = [&] {
        pixels = PixelsFor(reuse);
        if (pixels) {
            std::memcpy(rowAddress(0), firstRow.data(), rowBytes);
        }
        return bool(pixels);
    };
    // Where file row r goes; null when there is no memory for the image.
    auto rowStart = [&](uint32_t r) -> uint8_t* {
        if (r == 0) {
            return firstRow.data();
        }
        return pixels || makePixels() ? rowAddress(r) : nullptr;
    };

    if (m_uiImageType < 8) {
        std::vector<uint8_t> row(size_t(m_uiWidth) * inBytes);
        for (uint32_t r = 0; r < m_uiHeight; ++r) {
            if (!input.Read(row.data(), uint32_t(row.size()))) {
                return nullptr;
            }
            uint8_t* out = rowStart(r);
            if (out == nullptr || !ConvertPixels(row.data(), out, m_uiWidth, map)) {
                return nullptr;
            }
        }
        // An image of a single row never asks rowStart for row 1, so its pixel data is made here.
        return pixels || makePixels() ? pixels : nullptr;
    }

    // Packets run on across row ends, and stop at the last pixel of the image.
    // A few bytes of packets may claim many rows, so the rows are decoded into
    // memory that grows as they arrive, and the image is made once they all have.
    std::vector<uint8_t> decoded;
    // Growing may move the buffer, so addresses from earlier calls are void; the loop takes a new
    // one at each row start.
    auto decodedRow = [&](uint32_t row) {
        decoded.resize(uint64_t(row + 1) * rowBytes);
        return decoded.data() + uint64_t(row) * rowBytes;
    };
    uint32_t x = 0;
    uint32_t r = 0;
    uint8_t* out = decodedRow(0);
    uint8_t converted[4] = {};
    while (r < m_uiHeight) {
        uint8_t header = 0;
        if (!input.ReadByte(header)) {
            return nullptr;
        }
        const bool run = (header & 0x80) != 0;
        // The low seven bits hold the count less one: 0x83 is a run of 4 pixels, 0x03 is 4
        // separate pixels.
        uint32_t count = (header & 0x7Fu) + 1u;
        const uint8_t* packet = input.Take(run ? inBytes : 0);
        // A run stores one pixel, which is converted once here and then copied.
        if (run && (packet == nullptr || !ConvertPixels(packet, converted, 1, map))) {
            return nullptr;
        }
        while (count > 0 && r < m_uiHeight) {
            // Cuts the packet at the row end. With width 10 and x at 8, a packet of 5 puts 2
            // pixels here and 3 in the next row.
            const uint32_t span = count < m_uiWidth - x ? count : m_uiWidth - x;
            if (run && outBytes == 4) {
                for (uint32_t i = 0; i < span; ++i, out += 4) {
                    std::memcpy(out, converted, 4);
                }
            } else if (run) {
                // Four pixels of three bytes a step.
                const uint8_t four[12] = {converted[0], converted[1], converted[2], converted[0], converted[1],
                                          converted[2], converted[0], converted[1], converted[2], converted[0],
                                          converted[1], converted[2]};
                // A span of 7 takes one step of four pixels and then three single ones.
                uint32_t i = 0;
                for (; i + 4 <= span; i += 4, out += 12) {
                    std::memcpy(out, four, 12);
                }
                for (; i < span; ++i, out += 3) {
                    std::memcpy(out, four, 3);
                }
            } else {
                packet = input.Take(span * inBytes);
                if (packet == nullptr || !ConvertPixels(packet, out, span, map)) {
                    return nullptr;
                }
                out += uint64_t(span) * outBytes;
            }
            count -= span;
            x += span;
            if (x == m_uiWidth) {
                x = 0;
                if (++r < m_uiHeight) {
                    out = decodedRow(r);
                }
            }
        }
    }
    pixels = PixelsFor(reuse);
    if (!pixels) {
        return nullptr;
    }
    // The buffer holds rows in file order; rowAddress turns them over where the image is
    // bottom-up.
    for (uint32_t row = 0; row < m_uiHeight; ++row) {
        std::memcpy(rowAddress(row), decoded.data() + uint64_t(row) * rowBytes, rowBytes);
    }
    return pixels;
}
