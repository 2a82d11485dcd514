// The rectangular patch: a tensor-product Bezier surface over the unit square,
// with the neighbour data of its four edges. The concrete classes fix the degree
// (2 and 3).
//
// Edges: 0 bottom (v = 0), 1 left (u = 0), 2 right (u = 1), 3 top (v = 1), each
// running towards the larger parameter. Control point k = j (d + 1) + i is the
// i-th along u in the j-th row along v.
#pragma once

#include <cstdint>

#include "engine/surface/NiBezierPatch.h"
#include "engine/surface/NiPatchNeighbours.h"

class NiBezierRectangle : public NiBezierPatch {
    NI_DECLARE_TYPE_RECORD
public:
    static constexpr uint8_t kMaxLevel = 6;
    static constexpr uint32_t kMaskBytes = 9;

    NiBezierRectangle();

    const NiPatchNeighbours<4>& Neighbours() const { return m_kNeighbours; }
    uint8_t PassParity() const { return m_ucParity; }
    const uint8_t* EdgeVertexMask(uint32_t edge) const { return m_aaucMask[edge]; }

    uint8_t MaxTessellationLevel() const override { return kMaxLevel; }
    // (2^L + 1)^2 lattice vertices row by row and two triangles per cell,
    // (a, a + 1, a + n) and (a + 1, a + n + 1, a + n).
    void TessellateUniform(uint8_t level) override;
    // The quadtree over the 65 x 65 lattice, every cell of the level split, finer
    // where edges look large and bend; neighbours are asked before a border midpoint.
    void TessellateAdaptive(uint8_t level) override;
    // Whether this patch splits the asker's shared-edge segment a0..a1 (positions in
    // 2^askerDepth steps along the edge).
    bool SplitsEdge(uint16_t a0, uint16_t a1, uint8_t askerDepth, uint8_t baseLevel, uint8_t askerParity,
                    int16_t edgeCode) override;

    // Subdivides the cell of the level at the lattice index and appends its triangles.
    virtual void SubdivideCell(uint8_t level, uint8_t baseLevel, uint16_t corner, const uint8_t incoming[4]);
    // May a segment on its parent cell's border, numbered as an edge of its cell, get its midpoint.
    virtual bool EdgeSplitAllowed(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1, uint8_t baseLevel,
                                  uint8_t edge);
    // The same for a middle line of its parent cell, seen from side 0 (below, left) or 1.
    virtual bool MidlineSplitAllowed(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1, uint8_t baseLevel,
                                     uint8_t side);
    virtual bool EdgeLargeOnScreen(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1);

    // The lattice index of (column, row).
    static uint32_t LatticeIndex(uint32_t column, uint32_t row) { return column + 65 * row; }

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // The patch part, then the neighbour indices and edge codes (not the parity or masks).
    void CopyInto(NiBezierRectangle* copy);
    // Bi(u) Bj(v) of degree D in control-point order, and Bi'(u) Bj(v), Bi(u) Bj'(v)
    // when normals are kept.
    template <uint32_t D>
    void RectangleBasis(float u, float v);
    // The curvature test of degree D on the iso-parameter curve through the segment.
    template <uint32_t D>
    bool RectangleEdgeNeedsSplit(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1);
    // The edge decision of a segment whose third test is the given one.
    template <class Third>
    bool DecideSegment(uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1, Third&& third)
    {
        const uint32_t mc = (c0 + c1) / 2;
        const uint32_t mr = (r0 + r1) / 2;
        const uint16_t a = uint16_t(c0), b = uint16_t(r0), c = uint16_t(c1), d = uint16_t(r1);
        return DecideEdge(LatticeIndex(mc, mr), float(mc) / 64.0f, float(mr) / 64.0f,
                          [&] { return EdgeLargeOnScreen(a, b, c, d) && EdgeNeedsSplit(a, b, c, d) && third(); });
    }

    NiPatchNeighbours<4> m_kNeighbours;
    uint8_t m_ucParity = 0;
    // Zeroed: a neighbour may read them before the first adaptive pass fills them.
    uint8_t m_aaucMask[4][kMaskBytes] = {};
};

// The Bernstein polynomials of degree D at t and, with derivatives, their derivatives.
template <uint32_t D>
void NiBernstein(float t, float* b, float* db)
{
    static_assert(D == 2 || D == 3);
    const float s = 1.0f - t;
    if constexpr (D == 2) {
        b[0] = s * s;
        b[1] = 2.0f * t * s;
        b[2] = t * t;
        if (db != nullptr) {
            db[0] = -2.0f * s;
            db[1] = 2.0f * (1.0f - 2.0f * t);
            db[2] = 2.0f * t;
        }
    } else {
        b[0] = s * s * s;
        b[1] = 3.0f * t * s * s;
        b[2] = 3.0f * t * t * s;
        b[3] = t * t * t;
        if (db != nullptr) {
            db[0] = -3.0f * s * s;
            db[1] = 3.0f * (1.0f - 3.0f * t) * s;
            db[2] = 3.0f * (2.0f - 3.0f * t) * t;
            db[3] = 3.0f * t * t;
        }
    }
}

template <uint32_t D>
bool NiBezierRectangle::RectangleEdgeNeedsSplit(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1)
{
    if (!HasSurface()) {
        return false;
    }
    const bool horizontal = row0 == row1;
    float b[D + 1];
    NiBernstein<D>(float(horizontal ? row0 : col0) / 64.0f, b, nullptr);
    NiVec3 q[D + 1];
    for (uint32_t a = 0; a <= D; ++a) {
        q[a] = NiVec3(0.0f, 0.0f, 0.0f);
        for (uint32_t t = 0; t <= D; ++t) {
            // Along u: Qa = sum over rows t; along v: Qa = sum over columns t.
            const uint32_t k = horizontal ? t * (D + 1) + a : a * (D + 1) + t;
            q[a].AddInPlace(ControlPoint(k).Scale(b[t]));
        }
    }
    const uint32_t start = horizontal ? col0 : row0;
    const uint32_t end = horizontal ? col1 : row1;
    const float d = (float(end) - float(start)) / 64.0f;
    NiVec3 second;
    if constexpr (D == 2) {
        second = q[0].Subtract(q[1].Scale(2.0f)).Add(q[2]).Scale(2.0f);
    } else {
        const float m = float((start + end) / 2) / 64.0f;
        const NiVec3 first = q[0].Subtract(q[1].Scale(2.0f)).Add(q[2]);
        const NiVec3 last = q[1].Subtract(q[2].Scale(2.0f)).Add(q[3]);
        second = first.Scale(1.0f - m).Add(last.Scale(m)).Scale(6.0f);
    }
    // NaN on either side answers no.
    return q[D].Subtract(q[0]).SquaredLength() * m_fCurvatureTolerance < second.SquaredLength() * d * d;
}

template <uint32_t D>
void NiBezierRectangle::RectangleBasis(float u, float v)
{
    const bool derivatives = m_pkNormals != nullptr;
    float bu[D + 1];
    float bv[D + 1];
    float du[D + 1];
    float dv[D + 1];
    NiBernstein<D>(u, bu, derivatives ? du : nullptr);
    NiBernstein<D>(v, bv, derivatives ? dv : nullptr);
    float* basis = m_pfBasis.get();
    for (uint32_t j = 0; j <= D; ++j) {
        for (uint32_t i = 0; i <= D; ++i) {
            basis[j * (D + 1) + i] = bu[i] * bv[j];
        }
    }
    if (derivatives) {
        for (uint32_t j = 0; j <= D; ++j) {
            for (uint32_t i = 0; i <= D; ++i) {
                m_pfBasisU[j * (D + 1) + i] = du[i] * bv[j];
                m_pfBasisV[j * (D + 1) + i] = bu[i] * dv[j];
            }
        }
    }
}
