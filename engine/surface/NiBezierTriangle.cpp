/*
 * Turns a triangular Bezier patch into triangles, either uniformly or adaptively on a triangular
 * grid with 128 steps along each edge. The adaptive pass splits a triangle into up to four
 * children, the middle one inverted, and shares midpoint decisions through the grid cache.
 * EdgeSplitAllowed, MidlineSplitAllowed and DecideSide pass a question on to ever longer segments,
 * and SplitsEdge takes it over from an adjoining patch. As parity flips at the end of a pass, a
 * finished patch can answer from its edge masks.
 */
#include "engine/surface/NiBezierTriangle.h"

#include <cstdlib>
#include <utility>

NI_IMPLEMENT_TYPE_RECORD(NiBezierTriangle, NiBezierPatch)

NiBezierTriangle::NiBezierTriangle() = default;

void NiBezierTriangle::TessellateUniform(uint8_t level)
{
    const uint32_t n = 1u << level;
    AnnounceOutput((n + 1) * (n + 2) / 2, n * n);
    const float step = 1.0f / float(n);
    for (uint32_t r = 0; r <= n; ++r) {
        for (uint32_t c = 0; c <= n - r; ++c) {
            EmitVertex(float(c) * step, float(r) * step);
        }
    }
    // Row r holds n - r + 1 vertices, so its first index is the sum of the rows before it. For n =
    // 4 the rows hold 5, 4, 3, 2 and 1, and row 2 starts at 2 * 5 - 1 = 9.
    auto rowStart = [n](uint32_t r) { return r * (n + 1) - r * (r - 1) / 2; };
    for (uint32_t r = 0; r < n; ++r) {
        const uint32_t a0 = rowStart(r);
        const uint32_t b0 = rowStart(r + 1);
        for (uint32_t c = 0; c < n - r; ++c) {
            const uint16_t a = uint16_t(a0 + c);
            const uint16_t b = uint16_t(b0 + c);
            AppendTriangle(a, uint16_t(a + 1), b);
            // The last upright triangle of a row touches the slanted edge and has no inverted
            // partner. Row r thus gives n - r upright and n - r - 1 inverted triangles, n * n in
            // total.
            if (c + 1 < n - r) {
                AppendTriangle(uint16_t(a + 1), uint16_t(b + 1), b);
            }
        }
    }
    FinishTessellation();
}

namespace {

// The coordinate that is the same at every point of a segment of the direction.
int32_t FixedCoordinate(int32_t c, int32_t r, uint8_t direction)
{
    // Along the slanted direction column plus row is constant, so 128 minus their sum is the third
    // coordinate; it is 0 on edge 2.
    return direction == 0 ? r : (direction == 1 ? c : 128 - c - r);
}

}  // namespace

// Corners enter the cache first under a new stamp, then the recursion runs, the masks are
// collected from the cache, and the parity flips last.
void NiBezierTriangle::TessellateAdaptive(uint8_t level)
{
    const uint32_t n = 1u << level;
    AnnounceOutput((n + 1) * (n + 2) / 2, n * n);
    EmitVertex(0.0f, 0.0f);
    EmitVertex(1.0f, 0.0f);
    EmitVertex(0.0f, 1.0f);
    NiPatchGridCache& cache = NiPatchGridCache::Get();
    cache.NewStamp();
    cache.Record(GridKey(0, 0), 0);
    cache.Record(GridKey(128, 0), 1);
    cache.Record(GridKey(0, 128), 2);
    cache.SetCurrentPatch(this);
    const NiVec3* p = m_pkPositions->Block();
    // Squared corner distances in edge order: corners 0-1, 0-2 and 1-2. They are set before the
    // recursion starts its edge tests.
    m_afCornerEdge[0] = p[1].Subtract(p[0]).SquaredLength();
    m_afCornerEdge[1] = p[2].Subtract(p[0]).SquaredLength();
    m_afCornerEdge[2] = p[1].Subtract(p[2]).SquaredLength();
    const uint8_t all[3] = {1, 1, 1};
    SubdivideTriangle(0, level, 0, 0, false, all);
    FillEdgeMask(m_aaucMask[0], kMaskBytes, 129, [](uint32_t t) { return GridKey(t, 0); });
    FillEdgeMask(m_aaucMask[1], kMaskBytes, 129, [](uint32_t t) { return GridKey(0, t); });
    // Edge 2 is walked from (128, 0) to (0, 128), so the mask position equals the row; SplitsEdge
    // relies on the same direction.
    FillEdgeMask(m_aaucMask[2], kMaskBytes, 129, [](uint32_t t) { return GridKey(128 - t, t); });
    m_ucParity = uint8_t(m_ucParity ^ 1u);
    FinishTessellation();
}

// Decides the three midpoints, then either emits triangles or recurses into the corners whose two
// edges are both split. The three corners must already be vertices in the cache.
void NiBezierTriangle::SubdivideTriangle(uint8_t depth, uint8_t baseLevel, uint16_t column, uint16_t row,
                                         bool inverted, const uint8_t callerFlags[3])
{
    NiPatchGridCache& cache = NiPatchGridCache::Get();
    // A negative side turns the triangle by half a turn, so one set of formulas serves both
    // orientations and the winding stays the same. At depth 7 the half side is 0, but no edge is
    // split at that depth.
    const int32_t s = inverted ? -(1 << (7 - depth)) : (1 << (7 - depth));
    const int32_t h = s / 2;
    const int32_t c = column;
    const int32_t r = row;
    // Corners R0, R1, R2 and midpoints m01, m02, m12 as (column, row).
    const int32_t pc[6] = {c, c + s, c, c + h, c, c + h};
    // At depth 0 the points are (0, 0), (128, 0), (0, 128), then the midpoints (64, 0), (0, 64)
    // and (64, 64).
    const int32_t pr[6] = {r, r, r + s, r, r + h, r + h};
    // Edge k runs between these corners; its midpoint is point 3 + k.
    static constexpr int kEnds[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    uint8_t flags[3] = {0, 0, 0};
    if (depth < 7) {
        for (uint32_t k = 0; k < 3; ++k) {
            const int a = kEnds[k][0];
            const int b = kEnds[k][1];
            const uint32_t mid = GridKey(uint32_t(pc[3 + k]), uint32_t(pr[3 + k]));
            if (depth < baseLevel) {
                flags[k] = 1;
            } else if (callerFlags[k] == 0) {
                // A child's inner edge is parallel to the caller's edge of the same number. It may
                // split only if that one did, because the middle child across it exists only when
                // the caller's three edges are all split.
                flags[k] = 0;
            } else if (cache.IsCurrent(mid)) {
                // The triangle on the other side may have decided this midpoint already; following
                // it avoids a crack.
                flags[k] = cache.Vertex(mid) != NiPatchGridCache::kNoVertex;
            } else {
                const uint16_t c0 = uint16_t(pc[a]), r0 = uint16_t(pr[a]), c1 = uint16_t(pc[b]), r1 = uint16_t(pr[b]);
                flags[k] = EdgeLargeOnScreen(c0, r0, c1, r1) && EdgeNeedsSplit(c0, r0, c1, r1) &&
                           EdgeSplitAllowed(c0, r0, c1, r1, baseLevel, uint8_t(k));
            }
            if (flags[k] != 0) {
                // A forced split can meet a midpoint its neighbour has emitted, so the check
                // prevents a duplicate vertex.
                if (!cache.IsCurrent(mid)) {
                    cache.Record(mid, uint16_t(EmitVertex(float(pc[3 + k]) / 128.0f, float(pr[3 + k]) / 128.0f)));
                }
            } else {
                // Stores the no as well, so the triangle across finds it instead of testing again.
                cache.Record(mid, NiPatchGridCache::kNoVertex);
            }
        }
    }
    auto child = [&](int point, bool childInverted) {
        SubdivideTriangle(uint8_t(depth + 1), baseLevel, uint16_t(pc[point]), uint16_t(pr[point]), childInverted,
                          flags);
    };
    auto emit = [&](int a, int b, int d) {
        AppendTriangle(cache.Vertex(GridKey(uint32_t(pc[a]), uint32_t(pr[a]))),
                       cache.Vertex(GridKey(uint32_t(pc[b]), uint32_t(pr[b]))),
                       cache.Vertex(GridKey(uint32_t(pc[d]), uint32_t(pr[d]))));
    };
    enum { R0 = 0, R1, R2, M01, M02, M12 };
    switch (flags[0] | (flags[1] << 1) | (flags[2] << 2)) {
    case 0:
        emit(R0, R1, R2);
        break;
    case 1:
        emit(R0, M01, R2), emit(M01, R1, R2);
        break;
    case 2:
        emit(R0, R1, M02), emit(R1, R2, M02);
        break;
    case 4:
        emit(R0, R1, M12), emit(R0, M12, R2);
        break;
    // With two edges split, the corner between them becomes a child and two triangles fill the
    // remaining quadrilateral. The child's inner edge stays whole, since the third flag it
    // receives is 0.
    case 3:
        child(R0, inverted);
        emit(M01, R1, M02), emit(R1, R2, M02);
        break;
    case 5:
        child(M01, inverted);
        emit(R0, M01, R2), emit(M12, R2, M01);
        break;
    case 6:
        child(M02, inverted);
        emit(R0, R1, M12), emit(R0, M12, M02);
        break;
    default:
        child(R0, inverted);
        child(M01, inverted);
        child(M02, inverted);
        // The middle child starts at M12 and runs backwards. At depth 0 that is (64, 64) with side
        // -64, giving the corners (64, 64), (0, 64) and (64, 0).
        child(M12, !inverted);
        break;
    }
}

bool NiBezierTriangle::EdgeLargeOnScreen(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1)
{
    return SegmentLargeOnScreen(GridKey(col0, row0), float(col0) / 128.0f, float(row0) / 128.0f,
                                GridKey(col1, row1), float(col1) / 128.0f, float(row1) / 128.0f);
}

// Asks the size and bend tests first, then hands the permission question to one of the two split
// tests. The ends may come in either order, and that order matters to EdgeSplitAllowed, which
// reads the orientation from it.
bool NiBezierTriangle::DecideSide(int32_t c0, int32_t r0, int32_t c1, int32_t r1, uint8_t baseLevel,
                                  uint8_t direction, uint8_t side)
{
    const uint16_t a = uint16_t(c0), b = uint16_t(r0), c = uint16_t(c1), d = uint16_t(r1);
    const int32_t mc = (c0 + c1) / 2;
    const int32_t mr = (r0 + r1) / 2;
    // Columns change only in directions 0 and 2, rows in 1 and 2, so the row difference serves
    // both of the latter.
    const uint32_t length = uint32_t(direction == 0 ? std::abs(c1 - c0) : std::abs(r1 - r0));
    const bool midline = GridBit(FixedCoordinate(c0, r0, direction), GridLog2(length) + 1);
    return DecideEdge(GridKey(uint32_t(mc), uint32_t(mr)), float(mc) / 128.0f, float(mr) / 128.0f, [&] {
        if (!EdgeLargeOnScreen(a, b, c, d) || !EdgeNeedsSplit(a, b, c, d)) {
            return false;
        }
        if (!midline) {
            return EdgeSplitAllowed(a, b, c, d, baseLevel, direction);
        }
        // The middle-line test takes the segment in upright order.
        const bool reversed = direction == 0 ? c0 > c1 : r0 > r1;
        return reversed ? MidlineSplitAllowed(c, d, a, b, baseLevel, side)
                        : MidlineSplitAllowed(a, b, c, d, baseLevel, side);
    });
}

bool NiBezierTriangle::SplitsEdge(uint16_t a0, uint16_t a1, uint8_t askerLevel, uint8_t baseLevel,
                                  uint8_t askerParity, int16_t edgeCode)
{
    EdgeAsk ask;
    // Askers finer than this grid do not occur.
    if (askerLevel > kMaxLevel || !ReadAsk(a0, a1, askerLevel, edgeCode, 3, ask)) {
        return true;
    }
    int32_t p0 = ask.p0, p1 = ask.p1, s = ask.p1 - ask.p0;
    const int32_t e = ask.edge;
    const bool h = ask.secondHalf;
    // Brings the asker's steps to 128ths. A rectangle asks in 64ths at level 6, so its 16..32
    // becomes 32..64 with s = 32.
    const uint32_t shift = 7u - askerLevel;
    p0 <<= shift;
    p1 <<= shift;
    s <<= shift;
    // With differing parity this patch's pass is done and its mask holds the answer; with equal
    // parity the decision has to be worked out below.
    if (askerParity != m_ucParity) {
        return MaskBit(m_aaucMask[e], uint32_t(p0 + p1) / 2);
    }
    const int32_t S = 2 * s;
    int32_t c0, r0, c1, r1;
    uint8_t direction;
    // Picks the other side, through the segment's outer end, of the upright border triangle with
    // side S. On edge 0 the second half 32..64 gives the slanted side from (64, 0) to (0, 64), the
    // first half 0..32 the vertical side from (0, 0) to (0, 64).
    if (e == 0) {
        if (!h) {
            c0 = p0, r0 = 0, c1 = p0, r1 = S, direction = 1;
        } else {
            c0 = p1, r0 = 0, c1 = p1 - S, r1 = S, direction = 2;
        }
    } else if (e == 1) {
        if (!h) {
            c0 = 0, r0 = p0, c1 = S, r1 = p0, direction = 0;
        } else {
            c0 = S, r0 = p1 - S, c1 = 0, r1 = p1, direction = 2;
        }
    } else if (!h) {
        c0 = 128 - p0 - S, r0 = p0, c1 = 128 - p0, r1 = p0, direction = 0;
    } else {
        c0 = 128 - p1, r0 = p1 - S, c1 = 128 - p1, r1 = p1, direction = 1;
    }
    return DecideSide(c0, r0, c1, r1, baseLevel, direction, 0);
}

// The ends must come in the corner order of the asking triangle, because a descending order is how
// an inverted triangle is recognised. Lengths double from one question to the next, which ends the
// recursion at the base level.
bool NiBezierTriangle::EdgeSplitAllowed(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1,
                                        uint8_t baseLevel, uint8_t edge)
{
    int32_t c0 = col0, r0 = row0, c1 = col1, r1 = row1;
    const bool inverted = r0 > r1 || (edge == 0 && c0 > c1);
    if (inverted) {
        std::swap(c0, c1);
        std::swap(r0, r1);
    }
    const int32_t s = edge == 0 ? c1 - c0 : r1 - r0;
    if (s <= 0) {
        return false;
    }
    const uint32_t g = GridLog2(uint32_t(s));
    // A base-level side is split without asking: triangles of that size exist wherever the patch
    // does.
    if (int32_t(g) == 7 - int32_t(baseLevel)) {
        return true;
    }
    // An odd multiple of s lies inside the parent triangle, so no triangle across the parent's
    // border is involved.
    if (GridBit(FixedCoordinate(c0, r0, edge), g)) {
        return true;
    }
    // Only upright triangles have a side on the patch border, so an inverted one skips the
    // neighbour lookup.
    if (!inverted) {
        const bool border = (edge == 0 && r0 == 0) || (edge == 1 && c0 == 0) || (edge == 2 && c0 + r0 == 128);
        if (border) {
            const int16_t code = m_kNeighbours.code[edge];
            const NiRefPtr<NiBezierPatch> other = code != 0 ? NeighbourPatch(m_kNeighbours.index[edge]) : nullptr;
            // No neighbour, or one that cannot be used: an open border.
            if (other == nullptr) {
                return true;
            }
            // The position runs with the column on edge 0 and with the row on edges 1 and 2, in
            // 128ths as the 7 passed below says.
            const uint16_t q0 = uint16_t(edge == 0 ? c0 : r0);
            const uint16_t q1 = uint16_t(edge == 0 ? c1 : r1);
            return other->SplitsEdge(q0, q1, 7, baseLevel, m_ucParity, code);
        }
    }
    const bool h = GridBit(edge == 0 ? c0 : r0, g);
    const int32_t S = 2 * s;
    const int32_t hs = h ? s : 0;
    // A and B step back to where the parent's side starts. On the slanted edge columns fall as
    // rows rise, so there P adds the offset and Q subtracts it.
    const int32_t A = c0 - hs, B = r0 - hs, P = c0 + hs, Q = r0 - hs;
    int32_t x0, y0, x1, y1;
    uint8_t direction;
    if (!inverted) {
        switch (edge * 2 + (h ? 1 : 0)) {
        // Upright edge 0 at row 64, columns 0..32: A = 0 and S = 64, so the side runs from (0, 64)
        // to (64, 0). It belongs to the inverted triangle with corners (64, 64), (0, 64) and (64,
        // 0), and its ends follow that triangle's corner order.
        case 0: x0 = A, y0 = r0, x1 = A + S, y1 = r0 - S, direction = 2; break;
        case 1: x0 = A + S, y0 = r0, x1 = A + S, y1 = r0 - S, direction = 1; break;
        case 2: x0 = c0 - S, y0 = B + S, x1 = c0, y1 = B, direction = 2; break;
        case 3: x0 = c0, y0 = B + S, x1 = c0 - S, y1 = B + S, direction = 0; break;
        case 4: x0 = P, y0 = Q + S, x1 = P, y1 = Q, direction = 1; break;
        default: x0 = P, y0 = Q + S, x1 = P - S, y1 = Q + S, direction = 0; break;
        }
    } else {
        switch (edge * 2 + (h ? 1 : 0)) {
        case 0: x0 = A, y0 = r0, x1 = A, y1 = r0 + S, direction = 1; break;
        case 1: x0 = A + S, y0 = r0, x1 = A, y1 = r0 + S, direction = 2; break;
        case 2: x0 = c0, y0 = B, x1 = c0 + S, y1 = B, direction = 0; break;
        case 3: x0 = c0 + S, y0 = B, x1 = c0, y1 = B + S, direction = 2; break;
        case 4: x0 = P - S, y0 = Q, x1 = P, y1 = Q, direction = 0; break;
        default: x0 = P - S, y0 = Q, x1 = P - S, y1 = Q + S, direction = 1; break;
        }
    }
    // The grid triangle across is inverted when the owner is upright.
    return DecideSide(x0, y0, x1, y1, baseLevel, direction, inverted ? 0 : 1);
}

// Expects the ends in ascending order; DecideSide swaps them beforehand, as a descending segment
// would be refused by the length check.
bool NiBezierTriangle::MidlineSplitAllowed(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1,
                                           uint8_t baseLevel, uint8_t side)
{
    const int32_t c0 = col0, r0 = row0, c1 = col1, r1 = row1;
    const uint8_t direction = r0 == r1 ? 0 : (c0 == c1 ? 1 : 2);
    const int32_t s = direction == 0 ? c1 - c0 : r1 - r0;
    if (s <= 0) {
        return false;
    }
    const uint32_t g = GridLog2(uint32_t(s));
    if (int32_t(g) == 7 - int32_t(baseLevel)) {
        return true;
    }
    // The middle lines of an upright parent start at an even multiple of s and those of an
    // inverted one at an odd multiple, so the bit has to agree with the side before the parent's
    // coordinates can be derived.
    if (uint8_t(GridBit(direction == 0 ? c0 : r0, g)) != side) {
        return true;
    }
    int32_t x0, y0, x1, y1;
    // Each branch yields the parent's full side parallel to the segment. For (32, 16) to (48, 16)
    // with side 0, s is 16 and the result is (32, 0) to (64, 0).
    if (direction == 0) {
        if (side) {
            x0 = c0 - s, y0 = r0 + s, x1 = c1, y1 = r0 + s;
        } else {
            x0 = c0, y0 = r0 - s, x1 = c1 + s, y1 = r0 - s;
        }
    } else if (direction == 1) {
        if (side) {
            x0 = c0 + s, y0 = r0 - s, x1 = c0 + s, y1 = r1;
        } else {
            x0 = c0 - s, y0 = r0, x1 = c0 - s, y1 = r1 + s;
        }
    } else if (side) {
        x0 = c0, y0 = r0 - s, x1 = c1 - s, y1 = r1;
    } else {
        x0 = c0 + s, y0 = r0, x1 = c1, y1 = r1 + s;
    }
    return DecideSide(x0, y0, x1, y1, baseLevel, direction, side);
}

bool NiBezierTriangle::ReadFromStream(NiStream& stream)
{
    // Reads in the order WriteToStream writes, and leaves the neighbour table untouched if the
    // base part fails.
    return NiBezierPatch::ReadFromStream(stream) && m_kNeighbours.Read(stream);
}

void NiBezierTriangle::WriteToStream(NiStream& stream)
{
    NiBezierPatch::WriteToStream(stream);
    m_kNeighbours.Write(stream);
}

bool NiBezierTriangle::IsSameAs(const NiObject* other) const
{
    const NiBezierTriangle* o = NiKindCast<NiBezierTriangle>(other);
    // The cast result is checked before its table is compared, so an object of another kind simply
    // counts as different.
    return NiBezierPatch::IsSameAs(other) && o != nullptr && o->m_kNeighbours == m_kNeighbours;
}

void NiBezierTriangle::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiBezierPatch::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiBezierTriangle"));
    m_kNeighbours.AddDebugLines(lines);
}

void NiBezierTriangle::CopyInto(NiBezierTriangle* copy)
{
    NiBezierPatch::CopyInto(copy);
    // Only the neighbour table is added here; parity and edge masks are not carried over to the
    // copy.
    copy->m_kNeighbours = m_kNeighbours;
}
