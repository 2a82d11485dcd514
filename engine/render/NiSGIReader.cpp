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
    if (storage > 1 || (bytesPerChannel != 1 && bytesPerChannel != 2) || (storage == 1 && bytesPerChannel != 1) ||
        channels < 1 || channels > 4 || !SideInRange(xSize) || !SideInRange(ySize)) {
        return false;
    }
    m_uiWidth = xSize;
    m_uiHeight = ySize;
    m_kLayout = channels == 2 || channels == 4 ? NiPixelLayout::RGBA32 : NiPixelLayout::RGB24;
    m_bRunLength = storage == 1;
    m_uiBytesPerChannel = bytesPerChannel;
    m_uiChannels = channels;
    width = m_uiWidth;
    height = m_uiHeight;
    layout = m_kLayout;
    flag = false;
    return true;
}

NiRefPtr<NiPixelData> NiSGIReader::ReadImage(NiByteStream& stream, NiPixelData* reuse)
{
    NiRefPtr<NiPixelData> pixels = BeginImage(stream, reuse);
    if (!pixels) {
        return nullptr;
    }
    NiImageInput input(stream);
    const bool read = m_bRunLength ? ReadRunLength(input, *pixels) : ReadPlain(input, *pixels);
    return read ? pixels : nullptr;
}

void NiSGIReader::StoreRow(NiPixelData& pixels, uint32_t channel, uint32_t fileRow, const uint8_t* values) const
{
    // The file's first row is the bottom row of the image.
    const uint32_t stride = pixels.BytesPerPixel();
    uint8_t* out = pixels.LevelPixels(0) + uint64_t(m_uiHeight - 1 - fileRow) * m_uiWidth * stride;
    const bool grey = m_uiChannels <= 2 && channel == 0;
    // Grey and alpha: the second channel is alpha.
    const uint32_t slot = m_uiChannels == 2 && channel == 1 ? 3 : channel;
    for (uint32_t x = 0; x < m_uiWidth; ++x, out += stride) {
        const uint8_t v = values[x];
        if (grey) {
            out[0] = v;
            out[1] = v;
            out[2] = v;
        } else {
            out[slot] = v;
        }
    }
}

bool NiSGIReader::ReadPlain(NiImageInput& input, NiPixelData& pixels) const
{
    const uint32_t rowBytes = m_uiWidth * m_uiBytesPerChannel;
    std::vector<uint8_t> row(rowBytes);
    std::vector<uint8_t> values(m_uiWidth);
    for (uint32_t c = 0; c < m_uiChannels; ++c) {
        for (uint32_t r = 0; r < m_uiHeight; ++r) {
            if (!input.Read(row.data(), rowBytes)) {
                return false;
            }
            const uint8_t* v = row.data();
            if (m_uiBytesPerChannel == 2) {
                // The high-order byte comes first.
                for (uint32_t x = 0; x < m_uiWidth; ++x) {
                    values[x] = row[2 * x];
                }
                v = values.data();
            }
            StoreRow(pixels, c, r, v);
        }
    }
    return true;
}

bool NiSGIReader::ReadRunLength(NiImageInput& input, NiPixelData& pixels) const
{
    // Row offsets (from the start of the file) and lengths, channel after channel.
    const uint32_t rows = m_uiHeight * m_uiChannels;
    std::vector<uint8_t> tables(size_t(rows) * 8);
    if (!input.Read(tables.data(), uint32_t(tables.size()))) {
        return false;
    }
    const uint64_t dataStart = uint64_t(kHeaderBytes) + tables.size();
    uint64_t dataBytes = 0;
    for (uint32_t i = 0; i < rows; ++i) {
        dataBytes += Big32(tables.data() + size_t(rows) * 4 + size_t(i) * 4);
    }
    // The data behind the tables, read whole; it grows only as the file delivers.
    std::vector<uint8_t> data;
    constexpr uint32_t kPiece = 65536;
    while (data.size() < dataBytes) {
        const uint64_t left = dataBytes - data.size();
        const uint32_t piece = left < kPiece ? uint32_t(left) : kPiece;
        const size_t at = data.size();
        data.resize(at + piece);
        if (!input.Read(data.data() + at, piece)) {
            return false;
        }
    }

    std::vector<uint8_t> values(m_uiWidth);
    for (uint32_t c = 0; c < m_uiChannels; ++c) {
        for (uint32_t r = 0; r < m_uiHeight; ++r) {
            const uint32_t i = c * m_uiHeight + r;
            const uint64_t offset = Big32(tables.data() + size_t(i) * 4);
            const uint64_t length = Big32(tables.data() + size_t(rows) * 4 + size_t(i) * 4);
            if (offset < dataStart || offset - dataStart + length > dataBytes) {
                return false;
            }
            const uint8_t* in = data.data() + (offset - dataStart);
            const uint8_t* end = in + length;
            std::fill(values.begin(), values.end(), uint8_t(0));
            uint32_t x = 0;
            while (in < end) {
                const uint8_t header = *in++;
                const uint32_t count = header & 0x7F;
                if (count == 0) {
                    break;
                }
                if (count > m_uiWidth - x) {
                    return false;
                }
                if ((header & 0x80) != 0) {
                    if (count > uint64_t(end - in)) {
                        return false;
                    }
                    std::memcpy(values.data() + x, in, count);
                    in += count;
                } else {
                    if (in == end) {
                        return false;
                    }
                    std::memset(values.data() + x, *in++, count);
                }
                x += count;
            }
            StoreRow(pixels, c, r, values.data());
        }
    }
    return true;
}
