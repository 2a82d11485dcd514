// SGI images of 1 to 4 channels (grey; grey and alpha; red, green, blue; and
// alpha), plain or run-length encoded, into RGB24 or (2 and 4 channels) RGBA32.
// Numbers are big-endian; channels are stored plane after plane, bottom row
// first. Of 2-byte channels the high byte is kept; run-length files of 2-byte
// channels are refused. The header flag is false.
#pragma once

#include "engine/render/NiImageReader.h"

class NiSGIReader : public NiImageReader {
public:
    static constexpr uint32_t kHeaderBytes = 512;
    static constexpr uint16_t kMagic = 474;

    bool CanRead(const char* extension) const override;
    // The pixel data handed in is filled when it has the file's size and layout.
    NiRefPtr<NiPixelData> ReadImage(NiByteStream& stream, NiPixelData* reuse) override;
    bool ReadHeader(NiByteStream& stream, uint32_t& width, uint32_t& height, NiPixelLayout& layout,
                    bool& flag) override;

private:
    // The image after the header; the file's data is read before the pixel data is made.
    NiRefPtr<NiPixelData> ReadPlain(NiImageInput& input, NiPixelData* reuse) const;
    NiRefPtr<NiPixelData> ReadRunLength(NiImageInput& input, NiPixelData* reuse) const;
    // Decodes one row's packets; false for packets past the row's width or bytes.
    bool DecodeRow(const uint8_t* in, uint32_t length, uint8_t* row) const;
    // Puts one file row, a row of values of each channel, into its place in the pixels.
    void StoreRow(NiPixelData& pixels, uint32_t fileRow, const uint8_t* const channels[4]) const;

    bool m_bRunLength = false;
    uint32_t m_uiBytesPerChannel = 0;
    uint32_t m_uiChannels = 0;
};
