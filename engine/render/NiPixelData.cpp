/*
 * Builds, copies, loads, saves and compares an image whose mipmap levels share one heap block.
 * Parallel tables hold the level widths, heights and start offsets, and m_uiLevels guards access
 * to them: it is set after tables and pixels are in place, and FreeAll returns it to 0. Loading
 * takes two steps, ReadFromStream for sizes and pixels and then ResolveLinks for the palette.
 * WriteToStream must keep the field order that ReadFromStream expects. The block comes from the C
 * allocator, which lets loading grow it with realloc.
 */
#include "engine/render/NiPixelData.h"

#include <bit>
#include <cstdlib>
#include <cstring>

NI_IMPLEMENT_TYPE_RECORD(NiPixelData, NiObject)
NI_IMPLEMENT_STREAM_FACTORY(NiPixelData)

namespace {

// A 32-bit side has at most 32 levels (2^31 down to 1).
constexpr uint32_t kMaxLevels = 32;
// Pixel bytes are read from a file in pieces of this size.
constexpr uint32_t kReadPiece = 65536;

// Zero marks layouts in which a single pixel has no address of its own; PixelAt tests for it.
// Otherwise 24 bits give 3 and a palette index of 8 bits gives 1.
uint32_t BytesPerPixelFor(const NiPixelLayout& layout)
{
    return layout.IsBlockCompressed() ? 0 : layout.BitsPerPixel() / 8;
}

}  // namespace

uint32_t NiPixelData::LevelCountFor(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0) {
        return 0;
    }
    if (!std::has_single_bit(width) || !std::has_single_bit(height)) {
        return 1;
    }
    // The longer side decides: for 256 x 64, bit_width(256) is 9, so there are 9 levels, and the
    // shorter side is held at 1 for the last two.
    return 1 + uint32_t(std::bit_width(width > height ? width : height)) - 1;
}

uint64_t NiPixelData::LevelSizeFor(const NiPixelLayout& layout, uint32_t width, uint32_t height)
{
    if (layout.IsBlockCompressed()) {
        // Sides round up to whole blocks: 5 x 3 pixels take 2 x 1 blocks, 16 bytes in DXT1 and 32
        // in the other two kinds, and 1 x 1 still takes a full block. Widening before adding 3
        // keeps a side near 2^32 from wrapping.
        const uint64_t blocks = ((uint64_t(width) + 3) / 4) * ((uint64_t(height) + 3) / 4);
        return blocks * (layout.GetKind() == NiPixelLayout::DXT1 ? 8 : 16);
    }
    return uint64_t(width) * height * BytesPerPixelFor(layout);
}

uint8_t* NiPixelData::AllocatePixels(uint32_t bytes)
{
    // calloc hands out fresh zero pages untouched, so a large image costs memory
    // only as it is filled. Blocks are released with free (FreePixels).
    return bytes > 0 ? static_cast<uint8_t*>(std::calloc(bytes, 1)) : nullptr;
}

void NiPixelData::FreePixels(uint8_t* pixels)
{
    // free ignores null, so an image without pixels needs no test before coming here.
    std::free(pixels);
}

// A refused level count, an oversized image or a failed pixel allocation shows only as
// LevelCount() being 0; the layout is kept even then.
NiPixelData::NiPixelData(uint32_t width, uint32_t height, const NiPixelLayout& layout, uint32_t levels)
    : m_kLayout(layout), m_uiBytesPerPixel(BytesPerPixelFor(layout))
{
    if (levels == 0) {
        levels = LevelCountFor(width, height);
    }
    if (levels == 0 || levels > kMaxLevels) {
        return;
    }
    m_puiWidths = std::make_unique<uint32_t[]>(levels);
    m_puiHeights = std::make_unique<uint32_t[]>(levels);
    m_puiOffsets = std::make_unique<uint32_t[]>(levels + 1);
    uint64_t total = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        // Shifting a 32-bit value by 32 or more is undefined, hence the bound. Sides that reach 0
        // are stored as 1, so 8 x 2 continues as 4 x 1, 2 x 1 and 1 x 1. A side passed as 0 is
        // also stored as 1 when the caller gives a level count.
        const uint32_t w = i < 32 ? width >> i : 0;
        const uint32_t h = i < 32 ? height >> i : 0;
        m_puiWidths[i] = w > 0 ? w : 1;
        m_puiHeights[i] = h > 0 ? h : 1;
        m_puiOffsets[i] = uint32_t(total);
        total += LevelSizeFor(layout, m_puiWidths[i], m_puiHeights[i]);
        // The 64-bit sum is tested after each level, before the next offset or the final total is
        // narrowed to 32 bits.
        if (total > 0xFFFFFFFFu) {
            FreeAll();
            return;
        }
    }
    m_puiOffsets[levels] = uint32_t(total);
    m_pucPixels = AllocatePixels(uint32_t(total));
    if (total > 0 && m_pucPixels == nullptr) {
        FreeAll();
        return;
    }
    m_uiLevels = levels;
}

NiPixelData::NiPixelData(const NiPixelData& other)
    : NiObject(other), m_kLayout(other.m_kLayout), m_uiBytesPerPixel(other.m_uiBytesPerPixel)
{
    if (other.m_spPalette) {
        m_spPalette = new NiPalette(*other.m_spPalette);
    }
    const uint32_t levels = other.m_uiLevels;
    if (levels == 0) {
        return;
    }
    m_puiWidths = std::make_unique<uint32_t[]>(levels);
    m_puiHeights = std::make_unique<uint32_t[]>(levels);
    m_puiOffsets = std::make_unique<uint32_t[]>(levels + 1);
    std::memcpy(m_puiWidths.get(), other.m_puiWidths.get(), sizeof(uint32_t) * levels);
    std::memcpy(m_puiHeights.get(), other.m_puiHeights.get(), sizeof(uint32_t) * levels);
    std::memcpy(m_puiOffsets.get(), other.m_puiOffsets.get(), sizeof(uint32_t) * (levels + 1));
    // The size is asked of the other image, because TotalSize of this one gives 0 until m_uiLevels
    // is set below.
    const uint32_t total = other.TotalSize();
    m_pucPixels = AllocatePixels(total);
    if (total > 0 && m_pucPixels == nullptr) {
        FreeAll();
        return;
    }
    if (total > 0) {
        std::memcpy(m_pucPixels, other.m_pucPixels, total);
    }
    m_uiLevels = levels;
}

NiPixelData::~NiPixelData()
{
    FreeAll();
}

void NiPixelData::FreeAll()
{
    FreePixels(m_pucPixels);
    m_pucPixels = nullptr;
    m_puiWidths.reset();
    m_puiHeights.reset();
    m_puiOffsets.reset();
    m_uiLevels = 0;
}

uint8_t* NiPixelData::PixelAt(uint32_t x, uint32_t y, uint32_t level)
{
    // The level is tested before the tables are indexed; an empty image has null tables and must
    // return here.
    if (m_uiBytesPerPixel == 0 || m_kLayout.IsBlockCompressed() || level >= m_uiLevels || x >= m_puiWidths[level] ||
        y >= m_puiHeights[level]) {
        return nullptr;
    }
    // Rows follow each other without padding. In a 24-bit level 4 pixels wide, pixel (1, 2) lies
    // (2 * 4 + 1) * 3 = 27 bytes after the start of the level.
    return m_pucPixels + m_puiOffsets[level] + (uint64_t(y) * m_puiWidths[level] + x) * m_uiBytesPerPixel;
}

const uint8_t* NiPixelData::PixelAt(uint32_t x, uint32_t y, uint32_t level) const
{
    // Casting const away is sound here because the other overload only computes an address and
    // changes no member.
    return const_cast<NiPixelData*>(this)->PixelAt(x, y, level);
}

// Tables and pixels are gathered in locals and moved into the members at the end, so a failed read
// leaves the existing levels in place. Of the palette only the link id is read here.
bool NiPixelData::ReadFromStream(NiStream& stream)
{
    uint32_t levels = 0;
    uint32_t bytesPerPixel = 0;
    if (!NiObject::ReadFromStream(stream) || !m_kLayout.ReadFromStream(stream) || !stream.ReadLinkId() ||
        !stream.ReadU32(levels) || !stream.ReadU32(bytesPerPixel)) {
        return false;
    }
    // The limit also bounds the array read below to 96 words, so levels * 3 cannot overflow.
    if (levels > kMaxLevels) {
        return stream.FailRecord("%u pixel levels are more than %u", levels, kMaxLevels);
    }
    if (bytesPerPixel != BytesPerPixelFor(m_kLayout)) {
        return stream.FailRecord("%u bytes per pixel do not match the layout's %u", bytesPerPixel,
                                 BytesPerPixelFor(m_kLayout));
    }
    std::unique_ptr<uint32_t[]> triples;
    uint32_t total = 0;
    if (!stream.ReadArray(levels * 3, triples, "level sizes") || !stream.ReadU32(total)) {
        return false;
    }
    auto widths = std::make_unique<uint32_t[]>(levels + 1);
    auto heights = std::make_unique<uint32_t[]>(levels + 1);
    auto offsets = std::make_unique<uint32_t[]>(levels + 1);
    for (uint32_t i = 0; i < levels; ++i) {
        widths[i] = triples[3 * i];
        heights[i] = triples[3 * i + 1];
        offsets[i] = triples[3 * i + 2];
    }
    // With the total as the closing offset, the last level is measured like the others. When there
    // are no levels this entry is offsets[0], so the next test then demands a total of 0.
    offsets[levels] = total;
    if (offsets[0] != 0) {
        return stream.FailRecord("the first pixel level starts at %u, not 0", offsets[0]);
    }
    for (uint32_t i = 0; i < levels; ++i) {
        const uint64_t need = LevelSizeFor(m_kLayout, widths[i], heights[i]);
        // The order is tested first because the unsigned difference would wrap. A level may have
        // more bytes than it needs; the surplus stays in the block and is saved again.
        if (offsets[i + 1] < offsets[i] || offsets[i + 1] - offsets[i] < need) {
            return stream.FailRecord("pixel level %u of %u x %u has %lld bytes, less than its %llu", i, widths[i],
                                     heights[i], (long long)offsets[i + 1] - (long long)offsets[i],
                                     (unsigned long long)need);
        }
    }

    // The block grows only as far as the file delivers, so a total the file cannot
    // back fails without a large allocation.
    uint8_t* block = nullptr;
    uint32_t capacity = 0;
    for (uint64_t at = 0; at < total; at += kReadPiece) {
        const uint32_t piece = total - at < kReadPiece ? uint32_t(total - at) : kReadPiece;
        if (at + piece > capacity) {
            // Doubles what is needed so far, or takes the whole total once half of it is reached.
            // For a total of 1000000 the capacity goes 131072, 393216, 917504, 1000000. Doubling
            // only below half the total keeps the result within 32 bits.
            capacity = at + piece >= total / 2 ? total : uint32_t(2 * (at + piece));
            uint8_t* grown = static_cast<uint8_t*>(std::realloc(block, capacity));
            if (grown == nullptr) {
                // A failed realloc leaves the old block allocated, so it must be released here.
                FreePixels(block);
                return stream.FailRecord("no memory for %u pixel bytes", total);
            }
            block = grown;
        }
        if (!stream.ReadBytes(block + at, piece)) {
            FreePixels(block);
            return false;
        }
    }
    // The old block and tables go only now, when nothing further can fail.
    FreeAll();
    m_pucPixels = block;
    m_puiWidths = std::move(widths);
    m_puiHeights = std::move(heights);
    m_puiOffsets = std::move(offsets);
    m_uiLevels = levels;
    m_uiBytesPerPixel = bytesPerPixel;
    return true;
}

void NiPixelData::ResolveLinks(NiStream& stream)
{
    // The base goes first because its part of the record, with any links of its own, was read
    // before the palette's link id.
    NiObject::ResolveLinks(stream);
    m_spPalette = stream.ResolveNextLink<NiPalette>();
}

bool NiPixelData::RegisterForSave(NiStream& stream)
{
    if (!NiObject::RegisterForSave(stream)) {
        return false;
    }
    // The palette is registered as an object of its own, since WriteToStream stores only a link to
    // it.
    if (m_spPalette) {
        m_spPalette->RegisterForSave(stream);
    }
    return true;
}

void NiPixelData::WriteToStream(NiStream& stream)
{
    NiObject::WriteToStream(stream);
    m_kLayout.WriteToStream(stream);
    stream.WriteLinkId(m_spPalette.Get());
    stream.WriteU32(m_uiLevels);
    stream.WriteU32(m_uiBytesPerPixel);
    // Width, height and offset are interleaved level by level, as the triples that ReadFromStream
    // takes apart; the total follows as a separate word.
    for (uint32_t i = 0; i < m_uiLevels; ++i) {
        stream.WriteU32(m_puiWidths[i]);
        stream.WriteU32(m_puiHeights[i]);
        stream.WriteU32(m_puiOffsets[i]);
    }
    stream.WriteU32(TotalSize());
    stream.WriteBytes(m_pucPixels, TotalSize());
}

bool NiPixelData::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other)) {
        return false;
    }
    const NiPixelData* o = NiKindCast<NiPixelData>(other);
    if (o == nullptr || !o->m_kLayout.SameAs(m_kLayout)) {
        return false;
    }
    // Two missing palettes count as equal, one missing palette as a difference.
    if (!m_spPalette || !o->m_spPalette) {
        if (m_spPalette || o->m_spPalette) {
            return false;
        }
    } else if (!m_spPalette->IsSameAs(o->m_spPalette.Get())) {
        return false;
    }
    if (o->m_uiLevels != m_uiLevels || o->m_uiBytesPerPixel != m_uiBytesPerPixel) {
        return false;
    }
    const size_t words = sizeof(uint32_t) * m_uiLevels;
    // Empty images have null tables, hence the guard. Including the extra offset entry proves the
    // totals equal, so the pixel comparison below can use this image's size for both blocks. The
    // revision plays no part.
    if (m_uiLevels > 0 && (std::memcmp(m_puiWidths.get(), o->m_puiWidths.get(), words) != 0 ||
                           std::memcmp(m_puiHeights.get(), o->m_puiHeights.get(), words) != 0 ||
                           std::memcmp(m_puiOffsets.get(), o->m_puiOffsets.get(), words + sizeof(uint32_t)) != 0)) {
        return false;
    }
    return TotalSize() == 0 || std::memcmp(m_pucPixels, o->m_pucPixels, TotalSize()) == 0;
}

void NiPixelData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiObject::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader(NiPixelData::TypeRecord().ClassName()));
}
