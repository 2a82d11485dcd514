// Expands DXT1, DXT3 and DXT5 pixel data into RGBA32 for renderers without
// block-compression support. Blocks are decoded left to right, top to bottom;
// edge blocks of sides that are not multiples of 4 write only the pixels inside.
#pragma once

#include <cstdint>

#include "engine/core/NiRefPtr.h"
#include "engine/render/NiPixelData.h"

class NiDXTDecoder {
public:
    NiDXTDecoder();

    // New RGBA32 pixel data of the same size and level count; null when the input
    // is not of a DXT kind or its levels do not hold their blocks.
    NiRefPtr<NiPixelData> Decompress(const NiPixelData& compressed);

private:
    // The 16 pixels of one block, four bytes each (red, green, blue, alpha), row by row.
    using BlockRoutine = void (NiDXTDecoder::*)(uint8_t* pixels);

    void DecodeDXT3Alpha(uint8_t* pixels);
    void DecodeDXT5Alpha(uint8_t* pixels);
    void DecodeDXT1Colour(uint8_t* pixels);
    // DXT3 and DXT5: always four colours, red, green and blue only.
    void DecodeFourColours(uint8_t* pixels);

    BlockRoutine m_pfnAlpha = nullptr;  // none for DXT1
    BlockRoutine m_pfnColour = nullptr;
    const uint8_t* m_pucRead = nullptr;
    uint32_t m_uiStride = 0;  // output row, in bytes
    // For a byte v: (v & 15) and (v >> 4) expanded from 4 to 8 bits.
    uint8_t m_aaucNibbles[256][2];
};
