/*
 * Defines the shared standard layouts, unpacks channel data from the packed descriptor and shift
 * words, and moves a layout to and from a stream. Reading and writing use the same order of eight
 * words, and reading also converts two layouts of older files.
 */
#include "engine/render/NiPixelLayout.h"

#include "engine/core/NiStream.h"

namespace {

constexpr uint32_t kVersionNewByteOrder = NiMakeVersion(3, 3, 0, 9);

}  // namespace

constinit const NiPixelLayout NiPixelLayout::RGB24(NiPixelLayout::RGB);
constinit const NiPixelLayout NiPixelLayout::RGBA32(NiPixelLayout::RGBA);
constinit const NiPixelLayout NiPixelLayout::PAL8(NiPixelLayout::PAL);
constinit const NiPixelLayout NiPixelLayout::PALALPHA8(NiPixelLayout::PALALPHA);
constinit const NiPixelLayout NiPixelLayout::BUMP16(NiPixelLayout::BUMP);
constinit const NiPixelLayout NiPixelLayout::BUMPLUMA32(NiPixelLayout::BUMPLUMA);

uint32_t NiPixelLayout::ChannelBits(uint32_t channel) const
{
    // Counts start at bit 8, six bits each: for RGBA32, GREEN shifts by 14 and yields 8.
    return channel <= ALPHA ? (m_uiDescriptor >> (8 + 6 * channel)) & 0x3F : 0;
}

uint32_t NiPixelLayout::ChannelShift(uint32_t channel) const
{
    // Five bits each from bit 0: for RGBA32, BLUE shifts by 10 and yields 16.
    return channel <= ALPHA ? (m_uiShifts >> (5 * channel)) & 0x1F : 0;
}

void NiPixelLayout::WriteToStream(NiStream& stream) const
{
    stream.WriteS32(m_iKind);
    stream.WriteU32(m_uiRedMask);
    stream.WriteU32(m_uiGreenMask);
    stream.WriteU32(m_uiBlueMask);
    stream.WriteU32(m_uiAlphaMask);
    stream.WriteU32(m_uiBitsPerPixel);
    stream.WriteU32(m_uiDescriptor);
    stream.WriteU32(m_uiShifts);
}

bool NiPixelLayout::ReadFromStream(NiStream& stream)
{
    // Reading into a local leaves this layout unchanged on failure.
    NiPixelLayout read;
    if (!stream.ReadS32(read.m_iKind) || !stream.ReadU32(read.m_uiRedMask) || !stream.ReadU32(read.m_uiGreenMask) ||
        !stream.ReadU32(read.m_uiBlueMask) || !stream.ReadU32(read.m_uiAlphaMask) ||
        !stream.ReadU32(read.m_uiBitsPerPixel) || !stream.ReadU32(read.m_uiDescriptor) ||
        !stream.ReadU32(read.m_uiShifts)) {
        return false;
    }
    if (read.m_iKind < 0 || read.m_iKind >= kKinds) {
        return stream.FailRecord("pixel layout kind %d is not one of the %d kinds", read.m_iKind, kKinds);
    }
    if (stream.FileVersion() < kVersionNewByteOrder) {
        // Older files stored the standard layouts with red in the high bytes.
        static constexpr NiPixelLayout s_kOldRGB24(0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0u, 24u);
        static constexpr NiPixelLayout s_kOldRGBA32(0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 32u);
        // SameAs tells old from new by the shift word alone: RGB24 has 272 in the old order and
        // 16640 in the new, with equal descriptors. Only the description is replaced; no pixel
        // bytes are moved here.
        if (read.SameAs(s_kOldRGB24)) {
            read = RGB24;
        } else if (read.SameAs(s_kOldRGBA32)) {
            read = RGBA32;
        }
    }
    *this = read;
    return true;
}
