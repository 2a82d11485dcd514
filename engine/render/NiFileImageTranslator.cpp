/*
 * Converts pixel data between layouts and picks layouts for texture preferences. Convert runs the
 * whole path: decode DXT, build mipmaps, derive bump offsets, then fill the reused or new pixel
 * data through ConvertInto. ConvertInto asks RouteFor how the pair of layouts is handled and runs
 * ConvertLevel on each level. There a PixelMap describes the move of channel bits, and look-up
 * tables made from it do the work per pixel. CanConvert answers from the two layouts alone,
 * without touching pixels.
 */
#include "engine/render/NiFileImageTranslator.h"

#include <cstring>

// The arguments are the red, green, blue and alpha masks and the bits per pixel. Masks apply to
// the pixel value whose lowest byte comes first in memory, which is the order StorePixel writes.
const NiPixelLayout NiFileImageTranslator::RGB555_REDLOW(0x001Fu, 0x03E0u, 0x7C00u, 0u, 16u);
const NiPixelLayout NiFileImageTranslator::RGBA1555_REDLOW(0x001Fu, 0x03E0u, 0x7C00u, 0x8000u, 16u);
const NiPixelLayout NiFileImageTranslator::RGB565_REDHIGH(0xF800u, 0x07E0u, 0x001Fu, 0u, 16u);
const NiPixelLayout NiFileImageTranslator::RGBA1555_REDHIGH(0x7C00u, 0x03E0u, 0x001Fu, 0x8000u, 16u);
const NiPixelLayout NiFileImageTranslator::RGBA4444_REDHIGH(0x0F00u, 0x00F0u, 0x000Fu, 0xF000u, 16u);
// The alpha mask is 0 although the pixel has 32 bits, so PixelMap sets up nothing for the top byte
// and it is written as zero.
const NiPixelLayout NiFileImageTranslator::RGB888_REDHIGH(0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0u, 32u);
const NiPixelLayout NiFileImageTranslator::RGBA8888_REDHIGH(0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u, 32u);

namespace {

using Kind = NiPixelLayout::Kind;

bool IsKind(const NiPixelLayout& layout, std::initializer_list<Kind> kinds)
{
    // The comparison is by kind only; masks and width are left to HasWidth and SameAs, which the
    // callers combine with it.
    for (Kind k : kinds) {
        if (layout.GetKind() == k) {
            return true;
        }
    }
    return false;
}

bool IsDirectKind(const NiPixelLayout& layout)
{
    return IsKind(layout, {NiPixelLayout::RGB, NiPixelLayout::RGBA, NiPixelLayout::BUMP, NiPixelLayout::BUMPLUMA});
}

bool IsBumpKind(const NiPixelLayout& layout)
{
    return IsKind(layout, {NiPixelLayout::BUMP, NiPixelLayout::BUMPLUMA});
}

bool IsColourKind(const NiPixelLayout& layout)
{
    return IsKind(layout, {NiPixelLayout::RGB, NiPixelLayout::RGBA});
}

bool HasWidth(const NiPixelLayout& layout, std::initializer_list<uint32_t> widths)
{
    for (uint32_t bits : widths) {
        if (layout.BitsPerPixel() == bits) {
            return true;
        }
    }
    return false;
}

bool IsPalette8(const NiPixelLayout& layout)
{
    return layout.SameAs(NiPixelLayout::PAL8) || layout.SameAs(NiPixelLayout::PALALPHA8);
}

// A channel wider than a byte cannot be packed from or unpacked into 8-bit values.
bool ChannelsFitBytes(const NiPixelLayout& layout)
{
    for (uint32_t c = 0; c < 4; ++c) {
        if (layout.ChannelBits(c) > 8) {
            return false;
        }
    }
    return true;
}

uint32_t MaskOf(const NiPixelLayout& layout, uint32_t channel)
{
    switch (channel) {
    case NiPixelLayout::RED: return layout.RedMask();
    case NiPixelLayout::GREEN: return layout.GreenMask();
    case NiPixelLayout::BLUE: return layout.BlueMask();
    default: return layout.AlphaMask();
    }
}

// One pixel of a direct layout into another in a single step: each channel is
// unpacked to a byte (low bits zero) and packed again by truncation, which comes
// to keeping the channel's top bits and moving them to the target's place. A
// target alpha without a source alpha is opaque.
struct PixelMap {
    // One lane a channel; a lane without a source or target channel keeps nothing.
    // A fixed count keeps the per-pixel work free of branches.
    struct Lane {
        // The defaults keep no bits, so a lane the constructor skips adds 0 to the result.
        uint32_t keep = 0;
        uint32_t left = 0;
        uint32_t right = 0;
    };
    Lane lanes[4];
    uint32_t constant = 0;

    PixelMap(const NiPixelLayout& source, const NiPixelLayout& target)
    {
        for (uint32_t c = 0; c < 4; ++c) {
            const uint32_t outMask = MaskOf(target, c);
            if (outMask == 0) {
                continue;
            }
            const uint32_t inMask = MaskOf(source, c);
            if (inMask == 0) {
                // Only a missing alpha is filled, with all its bits set. A missing colour channel
                // stays 0.
                if (c == NiPixelLayout::ALPHA) {
                    constant |= outMask;
                }
                continue;
            }
            // Example, 8-bit blue at 0x00FF0000 into 0x001F: 3 bits are dropped and a run of 5
            // kept, so keep is 0x00F80000. The delta is 0 + 5 - 16 - 8 = -19, and a shift right by
            // 19 puts the run at bit 0.
            const int32_t inBits = int32_t(NiPixelLayout::MaskBits(inMask));
            const int32_t outBits = int32_t(NiPixelLayout::MaskBits(outMask));
            const int32_t inShift = int32_t(NiPixelLayout::MaskShift(inMask));
            const int32_t outShift = int32_t(NiPixelLayout::MaskShift(outMask));
            Lane& lane = lanes[c];
            // Bits of the source channel below the target's width are dropped; the
            // kept run lands exactly on the target channel, so no mask is needed.
            const int32_t dropped = inBits > outBits ? inBits - outBits : 0;
            const uint32_t run = uint32_t(inBits - dropped);
            // The 64-bit one keeps the shift defined even for a run of 32 bits.
            lane.keep = uint32_t(((uint64_t(1) << run) - 1u) << (inShift + dropped));
            // The distance between the top ends of the two channels. Aligning the tops is what
            // leaves the low bits zero when a channel grows: 5 bits of 0x1F become 0xF8 in 8 bits.
            const int32_t delta = outShift + outBits - inShift - inBits;
            lane.left = delta > 0 ? uint32_t(delta) : 0;
            lane.right = delta < 0 ? uint32_t(-delta) : 0;
        }
    }

    uint32_t Apply(uint32_t pixel) const
    {
        // At most one of a lane's two shifts is not zero, so both can be applied without asking
        // which direction is meant.
        return constant | (((pixel & lanes[0].keep) << lanes[0].left) >> lanes[0].right) |
               (((pixel & lanes[1].keep) << lanes[1].left) >> lanes[1].right) |
               (((pixel & lanes[2].keep) << lanes[2].left) >> lanes[2].right) |
               (((pixel & lanes[3].keep) << lanes[3].left) >> lanes[3].right);
    }
};

template <uint32_t Bytes>
void StorePixel(uint8_t* p, uint32_t value)
{
    // Bytes are written one by one, lowest first, so the result depends neither on the host's byte
    // order nor on the alignment of p.
    p[0] = uint8_t(value);
    if constexpr (Bytes > 1) {
        p[1] = uint8_t(value >> 8);
    }
    if constexpr (Bytes > 2) {
        p[2] = uint8_t(value >> 16);
    }
    if constexpr (Bytes > 3) {
        p[3] = uint8_t(value >> 24);
    }
}

// The map is bitwise: the result of a pixel is the OR of the results of its bytes,
// so one table per byte position turns each pixel into a few look-ups.
struct ByteTables {
    // Only the first "bytes" tables are filled. A reader must use the same pixel size the tables
    // were built with, or it picks up unset entries.
    uint32_t table[4][256];
    uint32_t constant;

    ByteTables(const PixelMap& map, uint32_t bytes) : constant(map.constant)
    {
        for (uint32_t k = 0; k < bytes; ++k) {
            for (uint32_t v = 0; v < 256; ++v) {
                // Apply adds the constant to each result. It is taken out here and put in once per
                // pixel by MapPixels. Example for a channel across two bytes: green 0x07E0 into
                // 0xFF00 gets 0x1C00 from byte 0xE0 and 0xE000 from byte 0x07, together 0xFC00.
                table[k][v] = map.Apply(v << (8 * k)) & ~map.constant;
            }
        }
    }
};

template <uint32_t In, uint32_t Out>
void MapPixels(const ByteTables& t, const uint8_t* in, uint8_t* out, uint32_t count)
{
    const uint32_t constant = t.constant;
    for (uint32_t i = 0; i < count; ++i, in += In, out += Out) {
        // Two bytes are read without a test, so In must be at least 2; one-byte sources go through
        // LookUpPixels instead.
        uint32_t value = constant | t.table[0][in[0]] | t.table[1][in[1]];
        if constexpr (In > 2) {
            value |= t.table[2][in[2]];
        }
        if constexpr (In > 3) {
            value |= t.table[3][in[3]];
        }
        StorePixel<Out>(out, value);
    }
}

template <uint32_t Out>
void LookUpPixels(const uint32_t table[256], const uint8_t* in, uint8_t* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, out += Out) {
        // The table holds finished target pixels, constant included, so nothing is left to
        // combine.
        StorePixel<Out>(out, table[in[i]]);
    }
}

template <uint32_t In>
void MapPixelsFrom(const ByteTables& map, uint32_t outBytes, const uint8_t* in, uint8_t* out, uint32_t count)
{
    // The sizes become template arguments here, once per run, which keeps tests of the pixel size
    // out of the loop. The default stands for 4 bytes; RouteFor lets only 16, 24 and 32 bits get
    // this far.
    switch (outBytes) {
    case 2: MapPixels<In, 2>(map, in, out, count); break;
    case 3: MapPixels<In, 3>(map, in, out, count); break;
    default: MapPixels<In, 4>(map, in, out, count); break;
    }
}

void MapPixelRun(const PixelMap& pixelMap, uint32_t inBytes, uint32_t outBytes, const uint8_t* in, uint8_t* out,
                 uint32_t count)
{
    // Building the tables costs 256 entries per source byte for each level, however small the
    // level is.
    const ByteTables map(pixelMap, inBytes);
    switch (inBytes) {
    case 2: MapPixelsFrom<2>(map, outBytes, in, out, count); break;
    case 3: MapPixelsFrom<3>(map, outBytes, in, out, count); break;
    default: MapPixelsFrom<4>(map, outBytes, in, out, count); break;
    }
}

void LookUpPixelRun(const uint32_t table[256], uint32_t outBytes, const uint8_t* in, uint8_t* out, uint32_t count)
{
    switch (outBytes) {
    case 2: LookUpPixels<2>(table, in, out, count); break;
    case 3: LookUpPixels<3>(table, in, out, count); break;
    default: LookUpPixels<4>(table, in, out, count); break;
    }
}

// How one level is converted, chosen by the source layout and the target's width.
enum class Route { None, Palette, Indices, Direct };

Route RouteFor(const NiPixelLayout& source, const NiPixelLayout& target)
{
    // PixelMap could move wider channels, but the rule of the class is that they are not
    // converted, so they are refused for either side.
    if (!ChannelsFitBytes(source) || !ChannelsFitBytes(target)) {
        return Route::None;
    }
    const bool wide = HasWidth(target, {16, 24, 32});
    // Palettized sources are settled here for good. Their bytes are indices, so the direct route,
    // which moves channel bits, would give meaningless colours.
    if (IsPalette8(source)) {
        if (IsColourKind(target) && wide) {
            return Route::Palette;
        }
        return IsPalette8(target) ? Route::Indices : Route::None;
    }
    // These two sources reach a target of any kind with a fitting width, bump kinds included.
    // Convert therefore has to make the offsets before it calls ConvertInto.
    if (source.SameAs(NiPixelLayout::RGB24) || source.SameAs(NiPixelLayout::RGBA32)) {
        return wide ? Route::Direct : Route::None;
    }
    if (source.SameAs(NiPixelLayout::BUMP16) || source.SameAs(NiPixelLayout::BUMPLUMA32)) {
        return IsBumpKind(target) && HasWidth(target, {16, 32}) ? Route::Direct : Route::None;
    }
    // Other packed colour layouts only go to RGB24 or RGBA32. CanConvert does not list them as
    // sources, so this way is open to callers of ConvertInto and not announced there.
    if (IsColourKind(source) && HasWidth(source, {16, 24, 32}) &&
        (target.SameAs(NiPixelLayout::RGBA32) || target.SameAs(NiPixelLayout::RGB24))) {
        return Route::Direct;
    }
    return Route::None;
}

// The palette as four-byte pixels (red lowest); a palette without alpha is opaque.
const NiPixelLayout kPaletteWithAlpha(0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u, 32u);
const NiPixelLayout kPaletteOpaque(0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0u, 32u);

bool ConvertLevel(NiPixelData& target, const NiPixelData& source, uint32_t level, Route route)
{
    // Pixels are handled as one run, with no padding between rows on either side.
    const uint32_t count = source.Width(level) * source.Height(level);
    const uint8_t* in = source.LevelPixels(level);
    uint8_t* out = target.LevelPixels(level);
    const NiPixelLayout& to = target.Layout();
    switch (route) {
    case Route::Palette: {
        const NiPalette* palette = source.Palette();
        if (palette == nullptr) {
            return false;
        }
        const bool alpha = source.Layout().SameAs(NiPixelLayout::PALALPHA8);
        // The source layout decides about alpha, not the entries: for a PAL8 source the opaque
        // layout has no alpha mask, so PixelMap ignores the alpha bytes and makes each pixel
        // opaque.
        const PixelMap map(alpha ? kPaletteWithAlpha : kPaletteOpaque, to);
        uint32_t table[256];
        // Every entry is converted once up front, so a pixel costs one look-up. All 256 are needed
        // because an index byte can have any value.
        for (uint32_t i = 0; i < 256; ++i) {
            const NiPalette::Entry& e = palette->Entries()[i];
            table[i] = map.Apply(uint32_t(e.red) | (uint32_t(e.green) << 8) | (uint32_t(e.blue) << 16) |
                                 (uint32_t(e.alpha) << 24));
        }
        LookUpPixelRun(table, to.BitsPerPixel() / 8, in, out, count);
        return true;
    }
    case Route::Indices:
        // An index takes one byte, so the pixel count is also the byte count. The indices stay
        // valid because GivePalette hands over the entries in the same order.
        std::memcpy(out, in, count);
        return true;
    case Route::Direct:
        MapPixelRun(PixelMap(source.Layout(), to), source.Layout().BitsPerPixel() / 8, to.BitsPerPixel() / 8, in,
                    out, count);
        return true;
    case Route::None: break;
    }
    return false;
}

// The palette of a palettized target made from the source's; every entry of a
// palette gaining alpha is opaque, so no pixel turns transparent by accident.
void GivePalette(NiPixelData& target, const NiPixelData& source)
{
    const NiPalette* from = source.Palette();
    if (from == nullptr) {
        // A palette left from earlier contents would not belong to the new indices, so it is
        // removed.
        target.SetPalette(nullptr);
        return;
    }
    // The alpha changes below go into a copy, so the source keeps its own palette as it was.
    NiRefPtr<NiPalette> copy = new NiPalette(*from);
    const bool alpha = target.Layout().SameAs(NiPixelLayout::PALALPHA8);
    if (alpha && !source.Layout().SameAs(NiPixelLayout::PALALPHA8)) {
        for (uint32_t i = 0; i < NiPalette::kEntries; ++i) {
            copy->Entries()[i].alpha = 0xFF;
        }
    }
    // The flag follows the target's layout. Going from PALALPHA8 to PAL8 clears it while the alpha
    // bytes of the entries stay as they are.
    copy->SetHasAlpha(alpha);
    target.SetPalette(copy.Get());
}

// The level below one of upWidth x upHeight pixels: 2 x 2 pixels summed and shifted
// right by 2; in a one-pixel row or column, two pixels (the next in memory) by 1.
template <uint32_t Bytes>
void BoxFilter(const uint8_t* up, uint32_t upWidth, uint32_t upHeight, uint8_t* out)
{
    // With one side of 1 pixel the neighbour along the other side is also the next pixel in
    // memory, so rows and columns share this loop. A 1 x 1 level gives a count of 0 and writes
    // nothing.
    if (upWidth == 1 || upHeight == 1) {
        const uint32_t count = (upWidth == 1 ? upHeight : upWidth) / 2;
        for (uint32_t i = 0; i < count * Bytes; i += Bytes) {
            for (uint32_t c = 0; c < Bytes; ++c) {
                out[i + c] = uint8_t((up[2 * i + c] + up[2 * i + Bytes + c]) >> 1);
            }
        }
        return;
    }
    const size_t row = size_t(upWidth) * Bytes;
    // Halving rounds down: of 5 columns the first 4 make 2 output pixels and the last is not read.
    // The same holds for rows.
    const uint32_t width = upWidth / 2;
    for (uint32_t y = 0; y < upHeight / 2; ++y) {
        const uint8_t* top = up + 2 * y * row;
        const uint8_t* bottom = top + row;
        // i counts output bytes, so 2 * i is the left one of the two source pixels. out runs on
        // from row to row, which needs output rows without padding.
        for (uint32_t i = 0; i < width * Bytes; i += Bytes, out += Bytes) {
            for (uint32_t c = 0; c < Bytes; ++c) {
                // The sum is an int of at most 1020, so it cannot overflow, and the shift
                // truncates: 10, 20, 30 and 41 sum to 101 and give 25.
                out[c] = uint8_t((top[2 * i + c] + top[2 * i + Bytes + c] + bottom[2 * i + c] +
                                  bottom[2 * i + Bytes + c]) >> 2);
            }
        }
    }
}

}  // namespace

NiFileImageTranslator::NiFileImageTranslator()
{
    // The list holds addresses of this object's own readers, so it is valid only as long as the
    // translator lives. The last reader is inherited from the base class.
    m_kReaders = {&m_kBMPReader, &m_kDDSReader, &m_kSGIReader, &m_kTGAReader, &m_kNIFReader};
}

bool NiFileImageTranslator::CanConvert(const NiPixelLayout& source, const NiPixelLayout& target)
{
    // Equal layouts are answered first, so block-compressed ones and those with wide channels
    // still pass when nothing has to change.
    if (source.SameAs(target)) {
        return true;
    }
    if (target.IsBlockCompressed() || !ChannelsFitBytes(target)) {
        return false;
    }
    // Of the 24-bit targets only those with green in the middle byte and red in the lowest or
    // highest one are accepted.
    if (target.BitsPerPixel() == 24 && !(target.GreenMask() == 0x0000FF00u &&
                                         (target.RedMask() == 0x000000FFu || target.RedMask() == 0x00FF0000u))) {
        return false;
    }
    const bool wide = HasWidth(target, {16, 24, 32});
    if (IsPalette8(source)) {
        return IsColourKind(target) ? wide : IsPalette8(target);
    }
    if (source.SameAs(NiPixelLayout::BUMP16) || source.SameAs(NiPixelLayout::BUMPLUMA32)) {
        return IsBumpKind(target) && wide;
    }
    // Block-compressed sources count like RGBA32, since Convert decodes them to that layout first.
    if (source.SameAs(NiPixelLayout::RGB24) || source.SameAs(NiPixelLayout::RGBA32) || source.IsBlockCompressed()) {
        return IsDirectKind(target) && wide;
    }
    return false;
}

bool NiFileImageTranslator::ConvertInto(NiPixelData& target, const NiPixelData& source, int32_t level)
{
    // This must come before the route is chosen: RouteFor knows no way for some equal pairs, such
    // as DXT data, which are copied as they are.
    if (target.Layout().SameAs(source.Layout())) {
        return CopyInto(target, source, level);
    }
    uint32_t first = 0;
    uint32_t end = 0;
    if (!LevelsToConvert(target, source, level, first, end)) {
        return false;
    }
    const Route route = RouteFor(source.Layout(), target.Layout());
    // The missing palette is caught before the first level is written, so a failed call leaves the
    // target's pixels alone. ConvertLevel's result needs no test after this.
    if (route == Route::None || (route == Route::Palette && source.Palette() == nullptr)) {
        return false;
    }
    for (uint32_t i = first; i < end; ++i) {
        ConvertLevel(target, source, i, route);
    }
    // The palette serves all levels of the target, so it is replaced even when a single level was
    // converted.
    if (route == Route::Indices) {
        GivePalette(target, source);
    }
    target.RaiseRevision();
    return true;
}

NiRefPtr<NiPixelData> NiFileImageTranslator::MakeMipmaps(const NiPixelData& source, NiPixelData* reuse)
{
    const NiPixelLayout& from = source.Layout();
    const NiPixelLayout* chainLayout = nullptr;
    // Palettized sources get a chain in colours because indices cannot be averaged: the mean of
    // indices 10 and 20 is 15, an entry that need not resemble either.
    if (from.SameAs(NiPixelLayout::PAL8) || from.SameAs(NiPixelLayout::RGB24)) {
        chainLayout = &NiPixelLayout::RGB24;
    } else if (from.SameAs(NiPixelLayout::PALALPHA8) || from.SameAs(NiPixelLayout::RGBA32)) {
        chainLayout = &NiPixelLayout::RGBA32;
    } else {
        return nullptr;
    }
    const uint32_t width = source.Width(0);
    const uint32_t height = source.Height(0);
    const uint32_t levels = NiPixelData::LevelCountFor(width, height);
    NiRefPtr<NiPixelData> chain;
    // The reuse data must match in layout, size and full level count, since all of its levels are
    // overwritten. Otherwise a new chain is made and reuse stays untouched.
    if (reuse != nullptr && reuse->Layout().SameAs(*chainLayout) && reuse->LevelCount() > 1 &&
        reuse->LevelCount() == levels && reuse->Width(0) == width && reuse->Height(0) == height) {
        chain = reuse;
    } else {
        chain = new NiPixelData(width, height, *chainLayout, levels);
        if (chain->LevelCount() != levels) {
            return nullptr;
        }
    }
    if (levels == 0 || !ConvertInto(*chain, source, 0)) {
        return nullptr;
    }
    const uint32_t bytes = chain->BytesPerPixel();
    // Each level is filtered from the one just above it, so the levels must be made in rising
    // order, starting from the converted level 0.
    for (uint32_t level = 1; level < levels; ++level) {
        const uint32_t upWidth = chain->Width(level - 1);
        const uint32_t upHeight = chain->Height(level - 1);
        if (bytes == 3) {
            BoxFilter<3>(chain->LevelPixels(level - 1), upWidth, upHeight, chain->LevelPixels(level));
        } else {
            BoxFilter<4>(chain->LevelPixels(level - 1), upWidth, upHeight, chain->LevelPixels(level));
        }
    }
    // BoxFilter writes straight into the level memory, so the revision is raised once more when
    // the last level is done.
    chain->RaiseRevision();
    return chain;
}

NiRefPtr<NiPixelData> NiFileImageTranslator::MakeBumpOffsets(const NiPixelData& source)
{
    // An alpha channel in the source decides the result: its byte becomes the luma value, which
    // BUMP16 has no place for.
    const bool luma = source.Layout().SameAs(NiPixelLayout::RGBA32);
    if (!luma && !source.Layout().SameAs(NiPixelLayout::RGB24)) {
        return nullptr;
    }
    NiRefPtr<NiPixelData> bump = new NiPixelData(source.Width(0), source.Height(0),
                                                 luma ? NiPixelLayout::BUMPLUMA32 : NiPixelLayout::BUMP16,
                                                 source.LevelCount());
    if (bump->LevelCount() != source.LevelCount()) {
        return nullptr;
    }
    const uint32_t in = source.BytesPerPixel();
    const uint32_t outBytes = bump->BytesPerPixel();
    for (uint32_t level = 0; level < source.LevelCount(); ++level) {
        const uint32_t w = source.Width(level);
        const uint32_t h = source.Height(level);
        const uint8_t* heights = source.LevelPixels(level);
        uint8_t* out = bump->LevelPixels(level);
        // The height is the first byte of a pixel; the other colour bytes are not looked at.
        // Reading steps by the source's pixel size, writing by the bump layout's.
        auto at = [&](uint32_t x, uint32_t y) { return heights[(size_t(y) * w + x) * in]; };
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x, out += outBytes) {
                // Forward differences; the last column and row look back instead.
                uint8_t du = 0;
                uint8_t dv = 0;
                if (w > 1) {
                    // The byte holds the difference modulo 256: from 10 down to 4 is -6, stored as
                    // 0xFA. In a row of heights 5, 9 and 20 the offsets are 4, 11 and 11, the last
                    // one repeating its neighbour. A side of one pixel has no neighbour and keeps
                    // 0.
                    du = x + 1 < w ? uint8_t(at(x + 1, y) - at(x, y)) : uint8_t(at(x, y) - at(x - 1, y));
                }
                if (h > 1) {
                    dv = y + 1 < h ? uint8_t(at(x, y + 1) - at(x, y)) : uint8_t(at(x, y) - at(x, y - 1));
                }
                out[0] = du;
                out[1] = dv;
                if (luma) {
                    out[2] = heights[(size_t(y) * w + x) * in + 3];
                }
            }
        }
    }
    return bump;
}

NiRefPtr<NiPixelData> NiFileImageTranslator::Convert(NiPixelData* source, const NiPixelLayout& target,
                                                     NiPixelData* reuse, bool mipmaps)
{
    if (source == nullptr) {
        return nullptr;
    }
    // The reference keeps the current stage alive while each step below replaces it with its own
    // result.
    NiRefPtr<NiPixelData> from = source;
    // Data of the target's own compressed kind stays as it is, and with it the stored blocks.
    if (from->Layout().IsBlockCompressed() && from->Layout().GetKind() != target.GetKind()) {
        from = m_kDecoder.Decompress(*from);
        if (!from) {
            return nullptr;
        }
    }
    // When mipmaps are wanted, reuse data with a single level has no room for them and is passed
    // over.
    const bool reusable = reuse != nullptr && reuse->Layout().SameAs(target) && (!mipmaps || reuse->LevelCount() > 1);
    // A palettized target gets no chain, as the averages would be new colours outside the palette.
    // If MakeMipmaps refuses the source, the conversion goes on with the one level there is.
    if (mipmaps && from->LevelCount() <= 1 && IsDirectKind(target)) {
        // The chain may be built straight into the reuse pixel data when it is the target.
        if (NiRefPtr<NiPixelData> chain = MakeMipmaps(*from, reusable ? reuse : nullptr)) {
            from = chain;
        }
    }
    // Offsets come before the reuse pixel data is filled, so a bump target never
    // receives packed colours.
    if (IsBumpKind(target) && !IsBumpKind(from->Layout())) {
        // The chain has to be built from heights before this step. Offsets are signed bytes, which
        // the box filter would average as unsigned ones: 0xFA (-6) and 6 would give 128 instead of
        // 0.
        from = MakeBumpOffsets(*from);
        if (!from) {
            return nullptr;
        }
    }
    if (reusable) {
        // The two are the same when MakeMipmaps has filled the reuse data directly; then nothing
        // is left to convert. If ConvertInto refuses, say because the sizes differ, new pixel data
        // is made below.
        if (reuse == from.Get() || ConvertInto(*reuse, *from, -1)) {
            return reuse;
        }
    }
    NiRefPtr<NiPixelData> made = new NiPixelData(from->Width(0), from->Height(0), target, from->LevelCount());
    // The level count is compared first, so nothing is converted into pixel data that came out
    // with another number of levels.
    if (made->LevelCount() != from->LevelCount() || !ConvertInto(*made, *from, -1)) {
        return nullptr;
    }
    return made;
}

const NiPixelLayout* NiFileImageTranslator::LayoutForPrefs(const NiTexture::FormatPrefs& prefs, bool alpha)
{
    // The results point to static constants, so the caller does not own them and may compare
    // addresses.
    const bool withAlpha = alpha && prefs.m_eAlpha != NiTexture::NONE;
    switch (prefs.m_ePixelLayout) {
    // The 32-bit preference has room for alpha anyway and ignores withAlpha.
    case NiTexture::TRUE_COLOR_32: return &NiPixelLayout::RGBA32;
    case NiTexture::HIGH_COLOR_16: return withAlpha ? &RGBA1555_REDLOW : &RGB555_REDLOW;
    case NiTexture::PALETTIZED: return withAlpha ? &NiPixelLayout::PALALPHA8 : &NiPixelLayout::PAL8;
    case NiTexture::PIX_DEFAULT: return withAlpha ? &NiPixelLayout::RGBA32 : &NiPixelLayout::RGB24;
    default: return nullptr;
    }
}

const NiPixelLayout* NiFileImageTranslator::DeviceLayoutForPrefs(const NiTexture::FormatPrefs& prefs, bool alpha)
{
    // In this method the alpha argument alone decides whether there is an alpha channel; m_eAlpha
    // only selects between the two 16-bit forms at the end.
    if (prefs.m_ePixelLayout == NiTexture::PALETTIZED) {
        return alpha ? &NiPixelLayout::PALALPHA8 : &NiPixelLayout::PAL8;
    }
    const bool sixteen = prefs.m_ePixelLayout == NiTexture::HIGH_COLOR_16 ||
                         prefs.m_ePixelLayout == NiTexture::COMPRESSED;
    if (!alpha) {
        return sixteen ? &RGB565_REDHIGH : &RGB888_REDHIGH;
    }
    if (!sixteen) {
        return &RGBA8888_REDHIGH;
    }
    // One alpha bit is enough for on-or-off transparency and leaves 5 bits a colour; any other
    // alpha preference gets 4 bits for each channel.
    return prefs.m_eAlpha == NiTexture::BINARY ? &RGBA1555_REDHIGH : &RGBA4444_REDHIGH;
}
