// Targa images: colour-mapped, true colour and grey, plain or run-length encoded
// (types 1, 2, 3, 9, 10, 11), of 8, 15, 16, 24 or 32 bits, into RGBA32 when the
// colour-map entries (colour-mapped images) or the pixels (the others) have 32
// bits, else RGB24. Rows are bottom-up unless descriptor bit 5 is set. The header
// flag is false.
#pragma once

#include <vector>

#include "engine/render/NiImageReader.h"

class NiTGAReader : public NiImageReader {
public:
    static constexpr uint32_t kHeaderBytes = 18;
    // first entry + length + 1 of a colour map stays below this.
    static constexpr uint32_t kMapLimit = 16384;

    bool CanRead(const char* extension) const override;
    // The pixel data handed in is filled when it has the file's size and layout.
    NiRefPtr<NiPixelData> ReadImage(NiByteStream& stream, NiPixelData* reuse) override;
    bool ReadHeader(NiByteStream& stream, uint32_t& width, uint32_t& height, NiPixelLayout& layout,
                    bool& flag) override;

private:
    struct MapEntry {
        uint8_t red, green, blue, alpha;
    };

    bool ReadColourMap(NiImageInput& input, std::vector<MapEntry>& map) const;
    // Converts count file pixels into the output; false for an index outside the map.
    bool ConvertPixels(const uint8_t* in, uint8_t* out, uint32_t count, const std::vector<MapEntry>& map) const;

    uint32_t m_uiImageType = 0;
    uint32_t m_uiDepth = 0;
    bool m_bTopDown = false;
    bool m_bMapped = false;
    bool m_bHasMap = false;
    uint32_t m_uiMapFirst = 0;
    uint32_t m_uiMapLength = 0;
    uint32_t m_uiMapEntryBits = 0;
};
