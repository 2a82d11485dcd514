/*
 * Turns DXT1, DXT3 and DXT5 blocks into RGBA32 pixels. Decompress picks an alpha and a colour
 * routine by the layout's kind, checks the level sizes, then walks each level block by block. The
 * routines share the read position m_pucRead and each consumes 8 bytes, so a block's alpha routine
 * must run before its colour routine. The colour routines build four RGBA colours and leave the
 * choice per pixel to WriteIndexed. As read position, stride and routine pointers are members, a
 * decoder works on one image at a time.
 */
#include "engine/render/NiDXTDecoder.h"

#include <cstring>

namespace {

struct Colour {
    uint32_t red, green, blue;
};

Colour Expand565(uint32_t c)
{
    // Each channel lands in the top bits of a byte with the low bits zero: full red, 0x1F, becomes
    // 0xF8 and not 0xFF, full green 0xFC.
    return {(c >> 8) & 0xF8, (c >> 3) & 0xFC, (c << 3) & 0xF8};
}

// (a * wa + b * wb) / (wa + wb) per channel.
Colour Blend(const Colour& a, uint32_t wa, const Colour& b, uint32_t wb)
{
    // The division truncates: channels of 248 and 0 with weights 2 and 1 give 496 / 3 = 165.
    const uint32_t sum = wa + wb;
    return {(a.red * wa + b.red * wb) / sum, (a.green * wa + b.green * wb) / sum, (a.blue * wa + b.blue * wb) / sum};
}

void Store(uint8_t out[4], const Colour& c, uint8_t alpha)
{
    out[0] = uint8_t(c.red);
    out[1] = uint8_t(c.green);
    out[2] = uint8_t(c.blue);
    out[3] = alpha;
}

}  // namespace

NiDXTDecoder::NiDXTDecoder()
{
    // Scaling by 1/15 and then 255 maps nibble 8 to 136 and 15 to 255; the table leaves one
    // look-up per DXT3 alpha byte.
    for (uint32_t v = 0; v < 256; ++v) {
        m_aaucNibbles[v][0] = uint8_t(float(v & 15) * 0.06666667f * 255.0f);
        m_aaucNibbles[v][1] = uint8_t(float(v >> 4) * 0.06666667f * 255.0f);
    }
}

void NiDXTDecoder::DecodeDXT3Alpha(uint8_t alphas[16])
{
    // Two pixels a byte, the low nibble first.
    for (uint32_t i = 0; i < 8; ++i) {
        const uint8_t* pair = m_aaucNibbles[m_pucRead[i]];
        alphas[2 * i] = pair[0];
        alphas[2 * i + 1] = pair[1];
    }
    m_pucRead += 8;
}

void NiDXTDecoder::DecodeDXT5Alpha(uint8_t alphas[16])
{
    const uint32_t a0 = m_pucRead[0];
    const uint32_t a1 = m_pucRead[1];
    uint8_t palette[8] = {uint8_t(a0), uint8_t(a1)};
    if (a0 <= a1) {
        // Four steps between the ends, plus fixed 0 and 255: a0 = 100 and a1 = 200 give 120, 140,
        // 160 and 180.
        for (uint32_t i = 1; i <= 4; ++i) {
            palette[1 + i] = uint8_t(((5 - i) * a0 + i * a1) / 5);
        }
        palette[6] = 0;
        palette[7] = 255;
    } else {
        // Six steps between the ends: a0 = 200 and a1 = 60 give 180, 160, 140, 120, 100 and 80.
        for (uint32_t i = 1; i <= 6; ++i) {
            palette[1 + i] = uint8_t(((7 - i) * a0 + i * a1) / 7);
        }
    }
    // 48 bits of 3-bit indices, least significant first.
    uint64_t bits = 0;
    // Indices straddle byte borders (pixel 2 takes bits 6 to 8), so the six bytes are joined into
    // one value first.
    for (uint32_t i = 0; i < 6; ++i) {
        bits |= uint64_t(m_pucRead[2 + i]) << (8 * i);
    }
    for (uint32_t p = 0; p < 16; ++p) {
        alphas[p] = palette[(bits >> (3 * p)) & 7];
    }
    m_pucRead += 8;
}

void NiDXTDecoder::WriteIndexed(const uint8_t colours[4][4], const uint8_t* alphas, const Target& target) const
{
    // Four indices a byte, least significant first, one byte a row.
    const uint8_t* indices = m_pucRead + 4;
    // Clipped rows and columns are left out, but m_pucRead is not moved here; the caller steps
    // over the whole block whatever was written.
    for (uint32_t y = 0; y < target.rows; ++y) {
        uint8_t* out = target.first + uint64_t(y) * m_uiStride;
        const uint32_t row = indices[y];
        for (uint32_t x = 0; x < target.columns; ++x, out += 4) {
            std::memcpy(out, colours[(row >> (2 * x)) & 3], 4);
            if (alphas != nullptr) {
                // The alphas keep four entries a row even in a clipped block, hence 4 * y and not
                // target.columns.
                out[3] = alphas[4 * y + x];
            }
        }
    }
}

void NiDXTDecoder::DecodeDXT1Colour(const uint8_t* alphas, const Target& target)
{
    const uint32_t c0 = uint32_t(m_pucRead[0] | (m_pucRead[1] << 8));
    const uint32_t c1 = uint32_t(m_pucRead[2] | (m_pucRead[3] << 8));
    const Colour e0 = Expand565(c0);
    const Colour e1 = Expand565(c1);
    uint8_t colours[4][4];
    Store(colours[0], e0, 255);
    Store(colours[1], e1, 255);
    // The stored 16-bit values are compared, not the expanded colours: their order tells which of
    // the two tables the block uses.
    if (c0 <= c1) {
        // The average, opaque and then transparent.
        const Colour average = Blend(e0, 1, e1, 1);
        Store(colours[2], average, 255);
        Store(colours[3], average, 0);
    } else {
        Store(colours[2], Blend(e0, 2, e1, 1), 255);
        Store(colours[3], Blend(e0, 1, e1, 2), 255);
    }
    WriteIndexed(colours, alphas, target);
    m_pucRead += 8;
}

void NiDXTDecoder::DecodeFourColours(const uint8_t* alphas, const Target& target)
{
    // Unlike in DXT1, the order of the two end colours has no meaning here.
    const Colour e0 = Expand565(uint32_t(m_pucRead[0] | (m_pucRead[1] << 8)));
    const Colour e1 = Expand565(uint32_t(m_pucRead[2] | (m_pucRead[3] << 8)));
    uint8_t colours[4][4];
    Store(colours[0], e0, 255);
    Store(colours[1], e1, 255);
    Store(colours[2], Blend(e0, 2, e1, 1), 255);
    Store(colours[3], Blend(e0, 1, e1, 2), 255);
    WriteIndexed(colours, alphas, target);
    m_pucRead += 8;
}

NiRefPtr<NiPixelData> NiDXTDecoder::Decompress(const NiPixelData& compressed)
{
    switch (compressed.Layout().GetKind()) {
    case NiPixelLayout::DXT1:
        // With no alpha routine a block is 8 bytes long, and the alpha of the colour table, 0 for
        // a transparent entry, reaches the output.
        m_pfnAlpha = nullptr;
        m_pfnColour = &NiDXTDecoder::DecodeDXT1Colour;
        break;
    case NiPixelLayout::DXT3:
        m_pfnAlpha = &NiDXTDecoder::DecodeDXT3Alpha;
        m_pfnColour = &NiDXTDecoder::DecodeFourColours;
        break;
    case NiPixelLayout::DXT5:
        m_pfnAlpha = &NiDXTDecoder::DecodeDXT5Alpha;
        m_pfnColour = &NiDXTDecoder::DecodeFourColours;
        break;
    default:
        return nullptr;
    }
    const uint32_t levels = compressed.LevelCount();
    NiRefPtr<NiPixelData> out = new NiPixelData(compressed.Width(0), compressed.Height(0), NiPixelLayout::RGBA32,
                                                levels);
    if (out->LevelCount() != levels) {
        return nullptr;
    }
    // Stored levels (from a scene file) need not have the computed sizes: each must
    // hold the blocks of the level it is decoded into.
    for (uint32_t level = 0; level < levels; ++level) {
        const uint64_t need = NiPixelData::LevelSizeFor(compressed.Layout(), out->Width(level), out->Height(level));
        if (compressed.LevelSize(level) < need) {
            return nullptr;
        }
    }
    uint8_t alphas[16];
    for (uint32_t level = 0; level < levels; ++level) {
        const uint32_t width = out->Width(level);
        const uint32_t height = out->Height(level);
        m_uiStride = width * 4;
        // Set anew for each level, as a stored level may be longer than its blocks need.
        m_pucRead = compressed.LevelPixels(level);
        uint8_t* target = out->LevelPixels(level);
        // A side of 6 pixels takes two blocks, the second with 2 columns or rows inside.
        for (uint32_t by = 0; by < height; by += 4) {
            for (uint32_t bx = 0; bx < width; bx += 4) {
                if (m_pfnAlpha != nullptr) {
                    (this->*m_pfnAlpha)(alphas);
                }
                // Only the pixels inside the image.
                const Target block = {target + uint64_t(by) * m_uiStride + uint64_t(bx) * 4,
                                      width - bx < 4 ? width - bx : 4, height - by < 4 ? height - by : 4};
                (this->*m_pfnColour)(m_pfnAlpha != nullptr ? alphas : nullptr, block);
            }
        }
    }
    return out;
}
