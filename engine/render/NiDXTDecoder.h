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
    // Where one block's pixels go: the first pixel, and how many columns and rows
    // of the block lie inside the image (the row stride is m_uiStride).
    struct Target {
        uint8_t* first;
        uint32_t columns;
        uint32_t rows;
    };
    // The alpha block into 16 alpha values, row by row.
    using AlphaRoutine = void (NiDXTDecoder::*)(uint8_t alphas[16]);
    // The colour block into the target; alphas (from the alpha block) or null.
    using ColourRoutine = void (NiDXTDecoder::*)(const uint8_t* alphas, const Target& target);

    void DecodeDXT3Alpha(uint8_t alphas[16]);
    void DecodeDXT5Alpha(uint8_t alphas[16]);
    void DecodeDXT1Colour(const uint8_t* alphas, const Target& target);
    // DXT3 and DXT5: always four colours; the alpha comes from the alpha block.
    void DecodeFourColours(const uint8_t* alphas, const Target& target);
    // Writes the pixels the block's 2-bit indices pick from the four colours
    // (red, green, blue, alpha each), the alpha replaced when alphas are given.
    void WriteIndexed(const uint8_t colours[4][4], const uint8_t* alphas, const Target& target) const;

    AlphaRoutine m_pfnAlpha = nullptr;  // none for DXT1
    ColourRoutine m_pfnColour = nullptr;
    const uint8_t* m_pucRead = nullptr;
    uint32_t m_uiStride = 0;  // output row, in bytes
    // For a byte v: (v & 15) and (v >> 4) expanded from 4 to 8 bits.
    uint8_t m_aaucNibbles[256][2];
};
