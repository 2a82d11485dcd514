// The readers of image files. Each turns one format into NiPixelData in a
// standard pixel layout, its first row the top row of the image. ReadHeader reads
// the header only (size, layout and a flag of the reader's own meaning) and keeps
// its values; ReadImage reads the header again and then the image.
//
// Readers take any byte stream and skip by reading, so files and memory serve
// alike. Everything read is checked before use: a header value out of range, a
// count the file cannot back or a short read fails (false, or null), and no
// half-read image is ever handed out.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/core/NiByteStream.h"
#include "engine/core/NiRefPtr.h"
#include "engine/render/NiPixelData.h"
#include "engine/render/NiPixelLayout.h"

class NiImageReader {
public:
    // Sides of an image read from a file.
    static constexpr uint32_t kMaxSide = 16384;

    virtual ~NiImageReader() = default;

    // The extension with its point (".bmp"), compared without case.
    virtual bool CanRead(const char* extension) const = 0;
    // The pixel data handed in is filled when it has the size and layout of the file
    // (see each reader); otherwise new pixel data is made.
    virtual NiRefPtr<NiPixelData> ReadImage(NiByteStream& stream, NiPixelData* reuse) = 0;
    virtual bool ReadHeader(NiByteStream& stream, uint32_t& width, uint32_t& height, NiPixelLayout& layout,
                            bool& flag) = 0;

protected:
    // Reads a header for ReadImage; its values stay in the members.
    bool ReadHeaderOnly(NiByteStream& stream);
    // Hands the header kept to ReadHeader's outputs, with the reader's flag; true.
    bool GiveHeader(uint32_t& width, uint32_t& height, NiPixelLayout& layout, bool& flag, bool value) const;
    // Levels of the file whose header was read last.
    virtual uint32_t HeaderLevels() const { return 1; }
    // The pixel data to fill for the header kept: the reuse one when it has the
    // header's size, layout and HeaderLevels, else new; null when there is no memory
    // for it. Readers call it once the file has shown data, so that a header
    // claiming a large image costs nothing when its data is missing.
    NiRefPtr<NiPixelData> PixelsFor(NiPixelData* reuse) const;

    static bool ExtensionIsOneOf(const char* extension, std::initializer_list<const char*> known);
    static bool SideInRange(uint64_t side) { return side >= 1 && side <= kMaxSide; }

    // Blue, green, red (, alpha) pixels into red, green, blue (, alpha); in and out
    // are the same place or do not overlap.
    static void SwapRedBlue24(const uint8_t* in, uint8_t* out, uint32_t count);
    static void SwapRedBlue32(const uint8_t* in, uint8_t* out, uint32_t count);
    // Rows of red, green and blue values into red, green, blue pixels.
    static void InterleaveRgb(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* out,
                              uint32_t count);

    static uint16_t Little16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
    static uint32_t Little32(const uint8_t* p)
    {
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    static uint16_t Big16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
    static uint32_t Big32(const uint8_t* p)
    {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }

    // The header read last.
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    NiPixelLayout m_kLayout;
};

// Exact reads over a byte stream through a buffer of its own, so that readers of
// small packets do not pay one stream call a byte. It may read ahead of what it
// hands out; readers hold no stream between calls, so that is never seen.
class NiImageInput {
public:
    explicit NiImageInput(NiByteStream& stream) : m_kStream(stream) {}
    NiImageInput(const NiImageInput&) = delete;
    NiImageInput& operator=(const NiImageInput&) = delete;

    // False when the stream holds fewer bytes.
    bool Read(void* destination, uint32_t bytes);
    bool ReadByte(uint8_t& value)
    {
        if (m_uiAt < m_uiValid) {
            value = m_aucBuffer[m_uiAt++];
            return true;
        }
        return Read(&value, 1);
    }
    bool Skip(uint64_t bytes);
    // The next bytes (at most kBuffer) in one piece, handed out and valid until the
    // next call; null when the stream holds fewer.
    const uint8_t* Take(uint32_t bytes);
    // Bytes handed out so far.
    uint64_t Consumed() const { return m_ulConsumed + m_uiAt; }

private:
    static constexpr uint32_t kBuffer = 16384;
    // Reads of at least this size skip the buffer once it is empty.
    static constexpr uint32_t kDirect = 1024;

    bool Refill();

    NiByteStream& m_kStream;
    uint8_t m_aucBuffer[kBuffer];
    uint32_t m_uiAt = 0;
    uint32_t m_uiValid = 0;
    uint64_t m_ulConsumed = 0;  // bytes of the buffers before the current one, and direct reads
};

// Skips bytes of a stream by reading them.
bool NiSkipBytes(NiByteStream& stream, uint64_t bytes);
