// How one pixel is stored: the kind of data (direct colour, palette index,
// block-compressed, bump offsets), which bits carry which channel and how many
// bits a pixel takes. Two layouts are the same exactly when their descriptor and
// shift words are equal; every comparison uses SameAs.
#pragma once

#include <bit>
#include <cstdint>

class NiStream;

class NiPixelLayout {
public:
    enum Kind : int32_t {
        RGB = 0,
        RGBA = 1,
        PAL = 2,       // one byte a pixel, indexing a palette without alpha
        PALALPHA = 3,  // one byte a pixel, indexing a palette with alpha
        DXT1 = 4,      // 4x4 blocks of 8 bytes
        DXT3 = 5,      // 4x4 blocks of 16 bytes
        DXT5 = 6,      // 4x4 blocks of 16 bytes
        RAW24 = 7,     // 24 bits a pixel, no channel masks
        BUMP = 8,      // signed du and dv bytes in the red and green slots
        BUMPLUMA = 9,  // du, dv and a third byte in the alpha slot
    };
    static constexpr int32_t kKinds = 10;
    enum Channel : uint32_t { RED = 0, GREEN = 1, BLUE = 2, ALPHA = 3 };

    // The standard layouts; their 24- and 32-bit pixels lie in memory as red,
    // green, blue (, alpha).
    static const NiPixelLayout RGB24;
    static const NiPixelLayout RGBA32;
    static const NiPixelLayout PAL8;
    static const NiPixelLayout PALALPHA8;
    static const NiPixelLayout BUMP16;
    static const NiPixelLayout BUMPLUMA32;

    // The constructors are constant expressions, so the standard layouts exist
    // before any start-up code of another file copies them.

    // The PAL8 values.
    constexpr NiPixelLayout() : NiPixelLayout(false) {}
    // Colour masks: RGBA when the alpha mask is set, else RGB. The bytes-per-pixel
    // field is only set for 16, 24 and 32 bits.
    constexpr NiPixelLayout(uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask,
                            uint32_t bitsPerPixel)
        : NiPixelLayout(alphaMask != 0 ? RGBA : RGB, redMask, greenMask, blueMask, alphaMask, bitsPerPixel)
    {
    }
    // Palettized: PALALPHA with the flag, else PAL; 8 bits, no masks.
    constexpr explicit NiPixelLayout(bool hasAlpha) : NiPixelLayout(hasAlpha ? PALALPHA : PAL, 0, 0, 0, 0, 8) {}
    // Bump offsets: BUMPLUMA when the third mask is set, else BUMP. The third
    // channel lies in the alpha slot.
    constexpr NiPixelLayout(uint32_t firstMask, uint32_t secondMask, uint32_t thirdMask, uint32_t bitsPerPixel)
        : NiPixelLayout(thirdMask != 0 ? BUMPLUMA : BUMP, firstMask, secondMask, 0, thirdMask, bitsPerPixel)
    {
    }
    // The layout of a kind: the standard layouts for RGB, RGBA, PAL, PALALPHA, BUMP
    // and BUMPLUMA; the DXT kinds (no masks, no bits) and RAW24 (no masks, 24 bits).
    // A value outside the kinds gives the PAL8 values.
    constexpr explicit NiPixelLayout(Kind kind) : NiPixelLayout(ForKind(kind)) {}
    // A plain number would silently pick the palettized constructor.
    NiPixelLayout(int) = delete;

    Kind GetKind() const { return static_cast<Kind>(m_iKind); }
    uint32_t RedMask() const { return m_uiRedMask; }
    uint32_t GreenMask() const { return m_uiGreenMask; }
    uint32_t BlueMask() const { return m_uiBlueMask; }
    uint32_t AlphaMask() const { return m_uiAlphaMask; }
    uint32_t BitsPerPixel() const { return m_uiBitsPerPixel; }
    uint32_t Descriptor() const { return m_uiDescriptor; }
    uint32_t Shifts() const { return m_uiShifts; }

    // The descriptor's field: 1 for the palettized kinds, 2 to 4 for 16 to 32 bits, else 0.
    uint32_t DescriptorBytesPerPixel() const { return (m_uiDescriptor >> 5) & 0x7; }
    // Bits of one channel and its shift, from the descriptor and shift words; 0 for
    // a channel number above ALPHA.
    uint32_t ChannelBits(uint32_t channel) const;
    uint32_t ChannelShift(uint32_t channel) const;

    bool IsBlockCompressed() const { return m_iKind == DXT1 || m_iKind == DXT3 || m_iKind == DXT5; }
    bool IsPalettized() const { return m_iKind == PAL || m_iKind == PALALPHA; }

    // Equal descriptor and shift words; kind, masks and bits are not compared.
    bool SameAs(const NiPixelLayout& other) const
    {
        return m_uiDescriptor == other.m_uiDescriptor && m_uiShifts == other.m_uiShifts;
    }

    // The eight words in record order.
    void WriteToStream(NiStream& stream) const;
    // The eight words, then, for files before 3.3.0.9, the old byte orders of the
    // standard 24- and 32-bit layouts become the standard ones. A kind outside the
    // kinds fails the load.
    bool ReadFromStream(NiStream& stream);

    // Shift (zero bits below the lowest set bit) and count (length of the run of
    // ones starting there; only that first run counts) of a mask; 0 and 0 for 0.
    static constexpr uint32_t MaskShift(uint32_t mask) { return mask == 0 ? 0 : uint32_t(std::countr_zero(mask)); }
    static constexpr uint32_t MaskBits(uint32_t mask)
    {
        return mask == 0 ? 0 : uint32_t(std::countr_one(mask >> MaskShift(mask)));
    }

private:
    constexpr NiPixelLayout(int32_t kind, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha, uint32_t bits)
        : m_iKind(kind), m_uiRedMask(red), m_uiGreenMask(green), m_uiBlueMask(blue), m_uiAlphaMask(alpha),
          m_uiBitsPerPixel(bits), m_uiDescriptor(0), m_uiShifts(0)
    {
        const uint32_t masks[4] = {red, green, blue, alpha};
        const bool palettized = kind == PAL || kind == PALALPHA;
        const uint32_t bytes = palettized ? 1 : (bits == 16 || bits == 24 || bits == 32 ? bits / 8 : 0);
        m_uiDescriptor = (uint32_t(kind) & 0x1F) | (bytes << 5);
        for (uint32_t c = 0; c < 4; ++c) {
            m_uiDescriptor |= (MaskBits(masks[c]) & 0x3F) << (8 + 6 * c);
            m_uiShifts |= (MaskShift(masks[c]) & 0x1F) << (5 * c);
        }
    }
    static constexpr NiPixelLayout ForKind(Kind kind)
    {
        switch (kind) {
        case RGB: return NiPixelLayout(0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0u, 24u);
        case RGBA: return NiPixelLayout(0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u, 32u);
        case PAL: return NiPixelLayout(false);
        case PALALPHA: return NiPixelLayout(true);
        case BUMP: return NiPixelLayout(0x000000FFu, 0x0000FF00u, 0u, 16u);
        case BUMPLUMA: return NiPixelLayout(0x000000FFu, 0x0000FF00u, 0x00FF0000u, 32u);
        case DXT1:
        case DXT3:
        case DXT5: return NiPixelLayout(int32_t(kind), 0, 0, 0, 0, 0);
        case RAW24: return NiPixelLayout(int32_t(kind), 0, 0, 0, 0, 24);
        }
        return NiPixelLayout(false);
    }

    int32_t m_iKind;
    uint32_t m_uiRedMask;
    uint32_t m_uiGreenMask;
    uint32_t m_uiBlueMask;
    uint32_t m_uiAlphaMask;
    uint32_t m_uiBitsPerPixel;
    // Bits 0-4 kind, 5-7 bytes per pixel, then 6 bits each: red, green, blue and alpha counts.
    uint32_t m_uiDescriptor;
    // 5 bits each: red, green, blue and alpha shifts; bits 20-31 zero.
    uint32_t m_uiShifts;
};
