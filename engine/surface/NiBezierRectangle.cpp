/*
 * Turns a rectangular Bezier patch into triangles, either as a regular grid or adaptively through
 * a quadtree on a 65 x 65 lattice. The adaptive pass subdivides cells recursively, and the shared
 * grid cache remembers whether a lattice point became a vertex, so cells meeting at an edge follow
 * one decision. Whether an edge may split is settled by moving to a side twice as long, in the
 * cell across or in the neighbouring patch, until the base level is reached. Parity and edge masks
 * let a patch that has finished its pass answer from what it built.
 */
#include "engine/surface/NiBezierRectangle.h"

NI_IMPLEMENT_TYPE_RECORD(NiBezierRectangle, NiBezierPatch)

NiBezierRectangle::NiBezierRectangle() = default;

// Vertices are numbered row by row, so the point above index a is a + n. At level 1 there are 2
// cells and 3 points a side: the cell at row 1, column 0 has a = 3 and gives (3, 4, 6) and (4, 7,
// 6).
void NiBezierRectangle::TessellateUniform(uint8_t level)
{
    const uint32_t cells = 1u << level;
    const uint32_t n = cells + 1;
    AnnounceOutput(n * n, 2 * cells * cells);
    // The cell count is a power of two, so the step is exact and the last row and column land on
    // exactly 1.0.
    const float step = 1.0f / float(cells);
    for (uint32_t r = 0; r < n; ++r) {
        for (uint32_t c = 0; c < n; ++c) {
            EmitVertex(float(c) * step, float(r) * step);
        }
    }
    for (uint32_t r = 0; r < cells; ++r) {
        for (uint32_t c = 0; c < cells; ++c) {
            const uint16_t a = uint16_t(r * n + c);
            AppendTriangle(a, uint16_t(a + 1), uint16_t(a + n));
            AppendTriangle(uint16_t(a + 1), uint16_t(a + n + 1), uint16_t(a + n));
        }
    }
    FinishTessellation();
}

namespace {

// The border edge a segment's fixed coordinate lies on (4: none).
uint8_t BorderEdge(bool horizontal, uint32_t fixed)
{
    if (horizontal) {
        return fixed == 0 ? 0 : (fixed == 64 ? 3 : 4);
    }
    return fixed == 0 ? 1 : (fixed == 64 ? 2 : 4);
}

}  // namespace

// Runs one adaptive pass. The order matters: corners are emitted and cached first, the recursion
// fills the cache, the masks are read from it, and the parity flips last.
void NiBezierRectangle::TessellateAdaptive(uint8_t level)
{
    const uint32_t cells = 1u << level;
    AnnounceOutput((cells + 1) * (cells + 1), 2 * cells * cells);
    EmitVertex(0.0f, 0.0f);
    EmitVertex(1.0f, 0.0f);
    EmitVertex(0.0f, 1.0f);
    EmitVertex(1.0f, 1.0f);
    NiPatchGridCache& cache = NiPatchGridCache::Get();
    // The new stamp has to come before the corners are recorded, since IsCurrent is what separates
    // this pass's entries from older ones.
    cache.NewStamp();
    cache.Record(LatticeIndex(0, 0), 0);
    cache.Record(LatticeIndex(64, 0), 1);
    cache.Record(LatticeIndex(0, 64), 2);
    cache.Record(LatticeIndex(64, 64), 3);
    cache.SetCurrentPatch(this);
    for (auto& mask : m_aaucMask) {
        for (uint8_t& byte : mask) {
            byte = 0;
        }
    }
    // The root cell has no parent that could forbid a split, so its four incoming flags are set.
    const uint8_t all[4] = {1, 1, 1, 1};
    SubdivideCell(0, level, 0, all);
    // The masks are taken while the cache still describes this patch; SplitsEdge later answers
    // from them.
    FillEdgeMask(m_aaucMask[0], kMaskBytes, 65, [](uint32_t p) { return LatticeIndex(p, 0); });
    FillEdgeMask(m_aaucMask[1], kMaskBytes, 65, [](uint32_t p) { return LatticeIndex(0, p); });
    FillEdgeMask(m_aaucMask[2], kMaskBytes, 65, [](uint32_t p) { return LatticeIndex(64, p); });
    FillEdgeMask(m_aaucMask[3], kMaskBytes, 65, [](uint32_t p) { return LatticeIndex(p, 64); });
    // Flipped only once the masks are complete. A neighbour whose parity still differs can then
    // read them instead of predicting this patch's decisions.
    m_ucParity = uint8_t(m_ucParity ^ 1u);
    FinishTessellation();
}

// Decides the four edge midpoints, recurses into the quadrants that qualify, then fills the rest
// of the cell with a fan. The cell's corners must already be vertices in the cache; for a child
// they are a parent corner, two split midpoints and the parent's centre.
void NiBezierRectangle::SubdivideCell(uint8_t level, uint8_t baseLevel, uint16_t corner, const uint8_t incoming[4])
{
    NiPatchGridCache& cache = NiPatchGridCache::Get();
    // The cell side in lattice steps: 64 at level 0, 16 at level 2, 1 at level 6. At level 6 h is
    // 0 and the midpoints coincide with corners, which is harmless because no edge is split there.
    const uint32_t s = 1u << (kMaxLevel - level);
    const uint32_t h = s / 2;
    const uint32_t col = corner % 65u;
    const uint32_t row = corner / 65u;
    const uint32_t c = corner;
    // Numbered row by row from the lower left: 0, 2, 6 and 8 are corners, 4 is the centre.
    const uint32_t p[9] = {c, c + h, c + s, c + 65 * h, c + 65 * h + h, c + 65 * h + s, c + 65 * s,
                           c + 65 * s + h, c + 65 * s + s};
    // Each edge's ends (column, row) and its midpoint among the nine points.
    const uint32_t ends[4][4] = {{col, row, col + s, row},
                                 {col, row, col, row + s},
                                 {col + s, row, col + s, row + s},
                                 {col, row + s, col + s, row + s}};
    static constexpr int kMid[4] = {1, 3, 5, 7};
    uint8_t flags[4] = {0, 0, 0, 0};
    if (level < kMaxLevel) {
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t mid = p[kMid[k]];
            const uint16_t c0 = uint16_t(ends[k][0]), r0 = uint16_t(ends[k][1]);
            const uint16_t c1 = uint16_t(ends[k][2]), r1 = uint16_t(ends[k][3]);
            if (level < baseLevel) {
                // Above the base level the split is forced, so the pass yields at least the
                // uniform grid of that level.
                flags[k] = 1;
            } else if (incoming[k] == 0) {
                // The incoming flags belong to the parent. The lower left child's right edge lies
                // on the parent's middle line, and incoming[2] tells whether the lower right
                // quadrant is subdivided too; without it a midpoint here would leave a T-junction.
                flags[k] = 0;
            } else if (cache.IsCurrent(mid)) {
                // The point was already decided, for example by the cell across the edge. Reusing
                // that answer keeps both sides matching.
                flags[k] = cache.Vertex(mid) != NiPatchGridCache::kNoVertex;
            } else {
                // Cheapest to reject first: the permission test, which may recurse into
                // neighbours, runs only for an edge that is large and bends.
                flags[k] = EdgeLargeOnScreen(c0, r0, c1, r1) && EdgeNeedsSplit(c0, r0, c1, r1) &&
                           EdgeSplitAllowed(c0, r0, c1, r1, baseLevel, uint8_t(k));
            }
            if (flags[k] != 0) {
                // The centre is needed as soon as one edge splits, but a second split edge finds
                // it current and does not emit it again.
                if (!cache.IsCurrent(p[4])) {
                    cache.Record(p[4], uint16_t(EmitVertex(float(col + h) / 64.0f, float(row + h) / 64.0f)));
                }
                if (!cache.IsCurrent(mid)) {
                    const uint32_t mc = (uint32_t(c0) + c1) / 2;
                    const uint32_t mr = (uint32_t(r0) + r1) / 2;
                    cache.Record(mid, uint16_t(EmitVertex(float(mc) / 64.0f, float(mr) / 64.0f)));
                }
            } else {
                // Records the refusal as well, so that a cell visited later does not decide this
                // midpoint anew.
                cache.Record(mid, NiPatchGridCache::kNoVertex);
            }
        }
    }
    const uint8_t bottom = flags[0], left = flags[1], right = flags[2], top = flags[3];
    // A quadrant is subdivided when both cell edges it touches are split.
    if (bottom && left) {
        SubdivideCell(uint8_t(level + 1), baseLevel, uint16_t(p[0]), flags);
    }
    if (bottom && right) {
        SubdivideCell(uint8_t(level + 1), baseLevel, uint16_t(p[1]), flags);
    }
    if (left && top) {
        SubdivideCell(uint8_t(level + 1), baseLevel, uint16_t(p[3]), flags);
    }
    if (right && top) {
        SubdivideCell(uint8_t(level + 1), baseLevel, uint16_t(p[4]), flags);
    }
    // The triangles listed below all run counter-clockwise in the (u, v) plane; keep that order
    // when changing a pattern.
    auto emit = [&](int a, int b, int d) {
        AppendTriangle(cache.Vertex(p[a]), cache.Vertex(p[b]), cache.Vertex(p[d]));
    };
    // The fan around the centre for each split pattern (bottom left right top).
    switch ((bottom << 3) | (left << 2) | (right << 1) | top) {
    case 0x0:
        // Since 65 = 64 + 1, this bit alternates like a checkerboard and so does the diagonal.
        // With side 2, corners 2 (column 2, row 0) and 130 (column 0, row 2) have bit 1 set, while
        // 132 (column 2, row 2) has it clear.
        if (GridBit(corner, kMaxLevel - level)) {
            emit(0, 2, 6), emit(2, 8, 6);
        } else {
            emit(0, 8, 6), emit(0, 2, 8);
        }
        break;
    case 0x1: emit(4, 7, 6), emit(4, 6, 0), emit(4, 0, 2), emit(4, 2, 8), emit(4, 8, 7); break;
    case 0x2: emit(4, 5, 8), emit(4, 8, 6), emit(4, 6, 0), emit(4, 0, 2), emit(4, 2, 5); break;
    case 0x3: emit(4, 7, 6), emit(4, 6, 0), emit(4, 0, 2), emit(4, 2, 5); break;
    case 0x4: emit(4, 3, 0), emit(4, 0, 2), emit(4, 2, 8), emit(4, 8, 6), emit(4, 6, 3); break;
    case 0x5: emit(4, 3, 0), emit(4, 0, 2), emit(4, 2, 8), emit(4, 8, 7); break;
    case 0x6: emit(4, 3, 0), emit(4, 0, 2), emit(4, 2, 5), emit(4, 5, 8), emit(4, 8, 6), emit(4, 6, 3); break;
    case 0x7: emit(4, 3, 0), emit(4, 0, 2), emit(4, 2, 5); break;
    case 0x8: emit(4, 0, 1), emit(4, 6, 0), emit(4, 8, 6), emit(4, 2, 8), emit(4, 1, 2); break;
    case 0x9: emit(4, 0, 1), emit(4, 6, 0), emit(4, 7, 6), emit(4, 8, 7), emit(4, 2, 8), emit(4, 1, 2); break;
    case 0xA: emit(4, 0, 1), emit(4, 6, 0), emit(4, 8, 6), emit(4, 5, 8); break;
    case 0xB: emit(4, 0, 1), emit(4, 6, 0), emit(4, 7, 6); break;
    case 0xC: emit(4, 6, 3), emit(4, 8, 6), emit(4, 2, 8), emit(4, 1, 2); break;
    case 0xD: emit(4, 8, 7), emit(4, 2, 8), emit(4, 1, 2); break;
    case 0xE: emit(4, 6, 3), emit(4, 8, 6), emit(4, 5, 8); break;
    // With all four edges split the quadrants cover the whole cell and nothing is left to fill.
    default: break;
    }
}

bool NiBezierRectangle::EdgeLargeOnScreen(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1)
{
    return SegmentLargeOnScreen(LatticeIndex(col0, row0), float(col0) / 64.0f, float(row0) / 64.0f,
                                LatticeIndex(col1, row1), float(col1) / 64.0f, float(row1) / 64.0f);
}

bool NiBezierRectangle::SplitsEdge(uint16_t a0, uint16_t a1, uint8_t askerDepth, uint8_t baseLevel,
                                   uint8_t askerParity, int16_t edgeCode)
{
    EdgeAsk ask;
    // An ask that cannot be read is answered with yes, the same as an open border.
    if (!ReadAsk(a0, a1, askerDepth, edgeCode, 4, ask)) {
        return true;
    }
    int32_t p0 = ask.p0, p1 = ask.p1, s = ask.p1 - ask.p0;
    const int32_t e = ask.edge;
    const bool h = ask.secondHalf;
    // Converts the asker's steps to 64ths of the edge. An asker at depth 7 sending 32..64 becomes
    // 16..32 with s = 16; one at depth 4 sending 4..8 becomes the same.
    if (askerDepth > kMaxLevel) {
        const int k = askerDepth - kMaxLevel;
        p0 >>= k, p1 >>= k, s >>= k;
    } else {
        const int k = kMaxLevel - askerDepth;
        p0 <<= k, p1 <<= k, s <<= k;
    }
    if (s <= 0) {
        return true;
    }
    // Differing parity means this patch has already run its pass, so the midpoint is looked up in
    // the finished mask.
    if (askerParity != m_ucParity) {
        return MaskBit(m_aaucMask[e], uint32_t(p0 + p1) / 2);
    }
    // The side of this patch's cell of side 2s perpendicular to edge e through the
    // segment's outer end: it is split exactly when the midpoint is used here.
    const uint32_t a = uint32_t(h ? p1 : p0);
    // For edge 0 with the segment 16..32 as second half, a = 32 and S = 32, which gives the side
    // from (32, 0) to (32, 32).
    const uint32_t S = uint32_t(2 * s);
    uint32_t c0, r0, c1, r1;
    switch (e) {
    case 0: c0 = a, r0 = 0, c1 = a, r1 = S; break;
    case 3: c0 = a, r0 = 64 - S, c1 = a, r1 = 64; break;
    case 1: c0 = 0, r0 = a, c1 = S, r1 = a; break;
    default: c0 = 64 - S, r0 = a, c1 = 64, r1 = a; break;
    }
    const bool horizontal = r0 == r1;
    const uint8_t border = BorderEdge(horizontal, horizontal ? r0 : c0);
    return DecideSegment(c0, r0, c1, r1, [&] {
        return border < 4 ? EdgeSplitAllowed(uint16_t(c0), uint16_t(r0), uint16_t(c1), uint16_t(r1), baseLevel, border)
                          : MidlineSplitAllowed(uint16_t(c0), uint16_t(r0), uint16_t(c1), uint16_t(r1), baseLevel,
                                                uint8_t(h));
    });
}

// Each further question concerns a segment twice as long, so the recursion ends at the side length
// of a base-level cell.
bool NiBezierRectangle::EdgeSplitAllowed(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1,
                                         uint8_t baseLevel, uint8_t edge)
{
    const bool horizontal = row0 == row1;
    const uint32_t start = horizontal ? col0 : row0;
    const uint32_t end = horizontal ? col1 : row1;
    const uint32_t fixed = horizontal ? row0 : col0;
    if (end <= start) {
        return false;
    }
    const uint32_t s = end - start;
    const uint32_t g = GridLog2(s);
    // The sides of base-level cells exist on both sides of any edge. With base level 2 this holds
    // for s = 16, where g = 4.
    if (int32_t(g) == kMaxLevel - int32_t(baseLevel)) {
        return true;
    }
    // An odd multiple of s is a middle line of the parent cell, not its border, so there is no
    // cell across to consult here.
    if (GridBit(fixed, g)) {
        return true;
    }
    // A horizontal segment is a bottom or top edge, a vertical one a left or right edge.
    if (edge > 3 || horizontal != (edge == 0 || edge == 3)) {
        return true;
    }
    const bool onBorder = (edge == 0 && fixed == 0) || (edge == 3 && fixed == 64) || (edge == 1 && fixed == 0) ||
                          (edge == 2 && fixed == 64);
    if (onBorder) {
        const int16_t code = m_kNeighbours.code[edge];
        // The reference held here keeps the neighbour alive while it is being asked.
        const NiRefPtr<NiBezierPatch> other = code != 0 ? NeighbourPatch(m_kNeighbours.index[edge]) : nullptr;
        // No neighbour, or one that cannot be used: an open border.
        if (other == nullptr) {
            return true;
        }
        // The parity passed is the one before this pass's flip, and kMaxLevel tells the neighbour
        // that positions are in 64ths.
        return other->SplitsEdge(uint16_t(start), uint16_t(end), kMaxLevel, baseLevel, m_ucParity, code);
    }
    // Both guards keep the unsigned fixed - S below from wrapping around.
    if (!horizontal && edge == 1 && fixed < 2 * s) {
        return true;
    }
    if (horizontal && edge == 0 && fixed < 2 * s) {
        return true;
    }
    // The cell across, through its side perpendicular to the segment at the outer end.
    const bool h = GridBit(start, g);
    const uint32_t at = h ? end : start;
    const uint32_t S = 2 * s;
    uint32_t c0, r0, c1, r1;
    uint8_t sideEdge;
    // For the right edge at column 32, rows 0..16, the cell across spans columns 32..64. Here h is
    // false, so the side asked about runs from (32, 0) to (64, 0) as edge 0.
    if (!horizontal) {
        c0 = edge == 1 ? fixed - S : fixed;
        c1 = c0 + S;
        r0 = r1 = at;
        sideEdge = h ? 3 : 0;
    } else {
        r0 = edge == 0 ? fixed - S : fixed;
        r1 = r0 + S;
        c0 = c1 = at;
        sideEdge = h ? 2 : 1;
    }
    const uint32_t sideFixed = horizontal ? c0 : r0;
    const bool midline = GridBit(sideFixed, g + 1);
    return DecideSegment(c0, r0, c1, r1, [&] {
        return midline ? MidlineSplitAllowed(uint16_t(c0), uint16_t(r0), uint16_t(c1), uint16_t(r1), baseLevel,
                                             uint8_t(h))
                       : EdgeSplitAllowed(uint16_t(c0), uint16_t(r0), uint16_t(c1), uint16_t(r1), baseLevel, sideEdge);
    });
}

bool NiBezierRectangle::MidlineSplitAllowed(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1,
                                            uint8_t baseLevel, uint8_t side)
{
    const bool horizontal = row0 == row1;
    uint32_t start = horizontal ? col0 : row0;
    uint32_t end = horizontal ? col1 : row1;
    uint32_t fixed = horizontal ? row0 : col0;
    if (end <= start) {
        return false;
    }
    const uint32_t s = end - start;
    const uint32_t g = GridLog2(s);
    if (int32_t(g) == kMaxLevel - int32_t(baseLevel) || !GridBit(fixed, g)) {
        return true;
    }
    // The parent's whole middle line, moved s across to the parent's parallel side.
    if (GridBit(start, g)) {
        start -= s;
    } else {
        end += s;
    }
    if (side != 0) {
        fixed += s;
    } else if (fixed >= s) {
        fixed -= s;
    } else {
        return true;
    }
    if (fixed > 64 || end > 64) {
        return true;
    }
    const uint32_t c0 = horizontal ? start : fixed, c1 = horizontal ? end : fixed;
    const uint32_t r0 = horizontal ? fixed : start, r1 = horizontal ? fixed : end;
    const uint8_t border = BorderEdge(horizontal, fixed);
    return DecideSegment(c0, r0, c1, r1, [&] {
        return border < 4 ? EdgeSplitAllowed(uint16_t(c0), uint16_t(r0), uint16_t(c1), uint16_t(r1), baseLevel, border)
                          : MidlineSplitAllowed(uint16_t(c0), uint16_t(r0), uint16_t(c1), uint16_t(r1), baseLevel,
                                                side);
    });
}

bool NiBezierRectangle::ReadFromStream(NiStream& stream)
{
    // The neighbour table follows the base data, in the order WriteToStream uses, and is not read
    // if the base part fails.
    return NiBezierPatch::ReadFromStream(stream) && m_kNeighbours.Read(stream);
}

void NiBezierRectangle::WriteToStream(NiStream& stream)
{
    NiBezierPatch::WriteToStream(stream);
    m_kNeighbours.Write(stream);
}

bool NiBezierRectangle::IsSameAs(const NiObject* other) const
{
    const NiBezierRectangle* o = NiKindCast<NiBezierRectangle>(other);
    // Parity and masks are pass state and take no part in the comparison.
    return NiBezierPatch::IsSameAs(other) && o != nullptr && o->m_kNeighbours == m_kNeighbours;
}

void NiBezierRectangle::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiBezierPatch::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiBezierRectangle"));
    m_kNeighbours.AddDebugLines(lines);
}

void NiBezierRectangle::CopyInto(NiBezierRectangle* copy)
{
    NiBezierPatch::CopyInto(copy);
    copy->m_kNeighbours = m_kNeighbours;
}
