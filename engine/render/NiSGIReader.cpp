/*
 * Decodes SGI images, plain or run-length coded, into RGB24 or RGBA32 pixels. ReadHeader checks
 * the header and keeps its values in members that the later steps depend on; ReadImage then picks
 * the plain or the run-length path. Both paths read their data whole before asking for the pixel
 * object, split each row into one pointer per channel and let StoreRow interleave them. The file
 * keeps channels apart, while the image holds them side by side.
 */
#include "engine/render/NiSGIReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

bool NiSGIReader::CanRead(const char* extension) const
{
    return ExtensionIsOneOf(extension, {".sgi", ".rgb", ".rgba", ".int", ".inta"});
}

bool NiSGIReader::ReadHeader(NiByteStream& stream, uint32_t& width, uint32_t& height, NiPixelLayout& layout,
                             bool& flag)
{
    uint8_t h[kHeaderBytes];
    if (stream.Read(h, kHeaderBytes) != kHeaderBytes || Big16(h) != kMagic) {
        return false;
    }
    const uint32_t storage = h[2];
    const uint32_t bytesPerChannel = h[3];
    const uint32_t xSize = Big16(h + 6);
    const uint32_t ySize = Big16(h + 8);
    const uint32_t channels = Big16(h + 10);
    // Run-length data is accepted with one byte per channel only, which lets DecodeRow work in
    // single bytes. The limit of 4 channels matches the fixed pointer arrays used by the row
    // loops.
    if (storage > 1 || (bytesPerChannel != 1 && bytesPerChannel != 2) || (storage == 1 && bytesPerChannel != 1) ||
        channels < 1 || channels > 4 || !SideInRange(xSize) || !SideInRange(ySize)) {
        return false;
    }
    m_uiWidth = xSize;
    m_uiHeight = ySize;
    // The second of two channels is alpha, so 2 and 4 channels need four bytes a pixel, while 1
    // and 3 fit in three.
    m_kLayout = channels == 2 || channels == 4 ? NiPixelLayout::RGBA32 : NiPixelLayout::RGB24;
    m_bRunLength = storage == 1;
    m_uiBytesPerChannel = bytesPerChannel;
    m_uiChannels = channels;
    return GiveHeader(width, height, layout, flag, false);
}

NiRefPtr<NiPixelData> NiSGIReader::ReadImage(NiByteStream& stream, NiPixelData* reuse)
{
    // This has to come first: the choice below and both readers use the members set from the
    // header.
    if (!ReadHeaderOnly(stream)) {
        return nullptr;
    }
    NiImageInput input(stream);
    return m_bRunLength ? ReadRunLength(input, reuse) : ReadPlain(input, reuse);
}

namespace {

// Reads bytes bytes whole. A count the file cannot back fails without a large
// allocation: the buffer starts at what a sound file of the image holds (likely,
// at most kFirstBlock) and beyond that grows only as the file delivers.
bool ReadWhole(NiImageInput& input, uint64_t bytes, uint64_t likely, std::vector<uint8_t>& data)
{
    constexpr uint64_t kFirstBlock = 16u << 20;
    constexpr uint64_t kPiece = 65536;
    // The first read is the smallest of the bytes wanted, the likely size and 16 MiB. If 40 MiB
    // are wanted and at least 16 MiB are likely, the buffer grows 16, 32, 40 MiB.
    uint64_t next = bytes < likely ? bytes : likely;
    next = next < kFirstBlock ? next : kFirstBlock;
    data.clear();
    while (true) {
        const size_t at = data.size();
        data.resize(size_t(next));
        if (!input.Read(data.data() + at, uint32_t(next - at))) {
            return false;
        }
        if (next == bytes) {
            return true;
        }
        // Doubling, in steps of at most 1 GiB.
        const uint64_t step = next < (uint64_t(1) << 30) ? next : (uint64_t(1) << 30);
        // The step is at least 64 KiB, so a small start grows quickly, and at most 1 GiB, so the
        // length passed to Read fits in 32 bits.
        const uint64_t grown = next + (step > kPiece ? step : kPiece);
        next = grown < bytes ? grown : bytes;
    }
}

}  // namespace

void NiSGIReader::StoreRow(NiPixelData& pixels, uint32_t fileRow, const uint8_t* const channels[4]) const
{
    // The file's first row is the bottom row of the image.
    uint8_t* out = pixels.LevelPixels(0) + uint64_t(m_uiHeight - 1 - fileRow) * m_uiWidth * pixels.BytesPerPixel();
    const uint8_t* c0 = channels[0];
    const uint8_t* c1 = channels[1];
    const uint8_t* c2 = channels[2];
    const uint8_t* c3 = channels[3];
    const uint32_t width = m_uiWidth;
    // Pointers beyond the channel count are null, so each case reads only the channels it has. The
    // step of 3 or 4 bytes must agree with the layout chosen in ReadHeader.
    switch (m_uiChannels) {
    case 1:
        // Grey.
        for (uint32_t x = 0; x < width; ++x, out += 3) {
            out[0] = out[1] = out[2] = c0[x];
        }
        break;
    case 2:
        // Grey and alpha.
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            out[0] = out[1] = out[2] = c0[x];
            out[3] = c1[x];
        }
        break;
    case 3: InterleaveRgb(c0, c1, c2, out, width); break;
    default:
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            out[0] = c0[x];
            out[1] = c1[x];
            out[2] = c2[x];
            out[3] = c3[x];
        }
        break;
    }
}

NiRefPtr<NiPixelData> NiSGIReader::ReadPlain(NiImageInput& input, NiPixelData* reuse) const
{
    // Plane after plane, each row by row: all planes are read, then each row of the
    // image takes its values from every plane.
    const uint64_t planeBytes = uint64_t(m_uiWidth) * m_uiHeight * m_uiBytesPerChannel;
    // 64-bit arithmetic is needed: two 16-bit sides, two bytes and four channels can exceed 32
    // bits.
    const uint64_t bytes = planeBytes * m_uiChannels;
    std::vector<uint8_t> data;
    if (!ReadWhole(input, bytes, bytes, data)) {
        return nullptr;
    }
    NiRefPtr<NiPixelData> pixels = PixelsFor(reuse);
    if (!pixels) {
        return nullptr;
    }
    // Holds one row of every channel at once, because StoreRow needs them together. It stays empty
    // for one-byte channels, whose rows are used straight from data.
    std::vector<uint8_t> high(m_uiBytesPerChannel == 2 ? size_t(m_uiWidth) * m_uiChannels : 0);
    for (uint32_t r = 0; r < m_uiHeight; ++r) {
        const uint8_t* channels[4] = {};
        for (uint32_t c = 0; c < m_uiChannels; ++c) {
            const uint8_t* row = data.data() + c * planeBytes + uint64_t(r) * m_uiWidth * m_uiBytesPerChannel;
            if (m_uiBytesPerChannel == 2) {
                // The high-order byte comes first.
                uint8_t* kept = high.data() + size_t(c) * m_uiWidth;
                for (uint32_t x = 0; x < m_uiWidth; ++x) {
                    // Keeps the high byte and drops the low one without rounding: 0x12FF becomes
                    // 0x12.
                    kept[x] = row[2 * x];
                }
                row = kept;
            }
            channels[c] = row;
        }
        StoreRow(*pixels, r, channels);
    }
    return pixels;
}

NiRefPtr<NiPixelData> NiSGIReader::ReadRunLength(NiImageInput& input, NiPixelData* reuse) const
{
    // Row offsets (from the start of the file) and lengths, channel after channel.
    const uint32_t rows = m_uiHeight * m_uiChannels;
    // Each row has a 4-byte offset and a 4-byte length, with all the offsets before all the
    // lengths.
    std::vector<uint8_t> tables(size_t(rows) * 8);
    if (!input.Read(tables.data(), uint32_t(tables.size()))) {
        return nullptr;
    }
    const uint64_t dataStart = uint64_t(kHeaderBytes) + tables.size();
    uint64_t dataBytes = 0;
    for (uint32_t i = 0; i < rows; ++i) {
        dataBytes += Big32(tables.data() + size_t(rows) * 4 + size_t(i) * 4);
    }
    // The data behind the tables, read whole. A row of packets of 127 values
    // takes at most width + width / 127 + 2 bytes.
    std::vector<uint8_t> data;
    // For a width of 256 the likely row size is 256 + 2 + 2 = 260 bytes: packets of 127, 127 and 2
    // values with three header bytes, and a closing zero.
    if (!ReadWhole(input, dataBytes, uint64_t(rows) * (m_uiWidth + m_uiWidth / 127 + 2), data)) {
        return nullptr;
    }
    NiRefPtr<NiPixelData> pixels = PixelsFor(reuse);
    if (!pixels) {
        return nullptr;
    }

    std::vector<uint8_t> values(size_t(m_uiWidth) * m_uiChannels);
    for (uint32_t r = 0; r < m_uiHeight; ++r) {
        const uint8_t* channels[4] = {};
        for (uint32_t c = 0; c < m_uiChannels; ++c) {
            // With 2 rows and 3 channels, row 1 of channel 2 is entry 5: its offset is at byte 20
            // of the tables and its length at byte 24 + 20 = 44.
            const uint32_t i = c * m_uiHeight + r;
            const uint64_t offset = Big32(tables.data() + size_t(i) * 4);
            const uint64_t length = Big32(tables.data() + size_t(rows) * 4 + size_t(i) * 4);
            // Offsets count from the start of the file, data from the end of the tables. Testing
            // the lower bound first keeps the subtraction from wrapping, and 64-bit values keep
            // the sum from overflowing.
            if (offset < dataStart || offset - dataStart + length > dataBytes) {
                return nullptr;
            }
            uint8_t* row = values.data() + size_t(c) * m_uiWidth;
            if (!DecodeRow(data.data() + (offset - dataStart), uint32_t(length), row)) {
                return nullptr;
            }
            channels[c] = row;
        }
        StoreRow(*pixels, r, channels);
    }
    return pixels;
}

// Expands one channel row. The low 7 bits of a packet header are a count; the high bit means that
// many literal bytes follow, otherwise one byte is repeated. With a width of 6, the bytes 0x83 1 2
// 3 0x02 9 0x00 give 1 2 3 9 9 0. An empty input gives a row of zeros.
bool NiSGIReader::DecodeRow(const uint8_t* in, uint32_t length, uint8_t* row) const
{
    const uint8_t* end = in + length;
    uint32_t x = 0;
    while (in < end) {
        const uint8_t header = *in++;
        const uint32_t count = header & 0x7F;
        // A zero count closes the row, and bytes after it are ignored.
        if (count == 0) {
            break;
        }
        // x never passes the width, so the subtraction cannot wrap, and a packet that would
        // overrun the row fails the image.
        if (count > m_uiWidth - x) {
            return false;
        }
        if ((header & 0x80) != 0) {
            // Literal bytes must lie within this row's own length, not merely within the data
            // read.
            if (count > uint64_t(end - in)) {
                return false;
            }
            std::memcpy(row + x, in, count);
            in += count;
        } else {
            if (in == end) {
                return false;
            }
            std::memset(row + x, *in++, count);
        }
        x += count;
    }
    // A row that ends early is zero to its end.
    std::memset(row + x, 0, m_uiWidth - x);
    return true;
}
