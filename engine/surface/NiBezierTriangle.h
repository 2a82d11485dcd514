// The triangular patch: a Bezier triangle over u >= 0, v >= 0, u + v <= 1 (w = 1 -
// u - v), with the neighbour data through which the patches of one mesh split
// their shared edges alike. The concrete classes fix the degree (2, 3, 4).
//
// Corners: 0 at (u, v) = (0, 0), 1 at (1, 0), 2 at (0, 1); edge 0 runs from corner
// 0 to corner 1, edge 1 from corner 0 to corner 2, edge 2 from corner 1 to corner 2.
// The control point of exponents (i, j, k) of u, v, w lies at j (d + 1) - j (j -
// 1) / 2 + i: rows of increasing j, within a row increasing i.
#pragma once

#include <cstdint>

#include "engine/surface/NiBezierPatch.h"
#include "engine/surface/NiPatchNeighbours.h"

class NiBezierTriangle : public NiBezierPatch {
    NI_DECLARE_TYPE_RECORD
public:
    static constexpr uint8_t kMaxLevel = 7;
    static constexpr uint32_t kMaskBytes = 17;

    NiBezierTriangle();

    const NiPatchNeighbours<3>& Neighbours() const { return m_kNeighbours; }
    uint8_t PassParity() const { return m_ucParity; }
    const uint8_t* EdgeVertexMask(uint32_t edge) const { return m_aaucMask[edge]; }
    float SquaredCornerEdgeLength(uint32_t edge) const { return m_afCornerEdge[edge]; }

    uint8_t MaxTessellationLevel() const override { return kMaxLevel; }
    // (N + 1)(N + 2) / 2 vertices row by row and N^2 triangles wound corner 0 ->
    // corner 1 -> corner 2, N = 2^level.
    void TessellateUniform(uint8_t level) override;
    // The grid of 128 steps refined where segments look large and bend, every grid
    // triangle of the level split; neighbours are asked before a border midpoint.
    void TessellateAdaptive(uint8_t level) override;
    // Whether this patch splits the asker's shared-edge segment a0..a1 (positions on
    // the asker's grid of 2^askerLevel steps).
    bool SplitsEdge(uint16_t a0, uint16_t a1, uint8_t askerLevel, uint8_t baseLevel, uint8_t askerParity,
                    int16_t edgeCode) override;

    // Subdivides the grid triangle of side 2^(7 - depth) at (column, row), upright or
    // inverted, and appends its triangles.
    virtual void SubdivideTriangle(uint8_t depth, uint8_t baseLevel, uint16_t column, uint16_t row, bool inverted,
                                   const uint8_t callerFlags[3]);
    // The balance test of a segment of direction number edge; the order of its ends
    // tells which grid triangle it is taken as an edge of.
    virtual bool EdgeSplitAllowed(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1, uint8_t baseLevel,
                                  uint8_t edge);
    // The balance test of a middle line (upright order), side 1 in an inverted
    // grid triangle.
    virtual bool MidlineSplitAllowed(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1, uint8_t baseLevel,
                                     uint8_t side);
    bool EdgeLargeOnScreen(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1);

    // The grid-cache key of grid point (column, row).
    static uint32_t GridKey(uint32_t column, uint32_t row) { return row * (259 - row) / 2 + column; }

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // The patch part, then the neighbour indices and edge codes (not the parity or masks).
    void CopyInto(NiBezierTriangle* copy);
    // The Bernstein weights of degree D at (u, v) in control-point order, and their
    // exact partial derivatives along u and v (w = 1 - u - v) when normals are kept.
    template <uint32_t D>
    void TriangleBasis(float u, float v);
    // The curvature test of degree D: the second derivative along the segment's
    // direction at its middle against the corner-edge length of that direction.
    template <uint32_t D>
    bool TriangleEdgeNeedsSplit(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1);
    // The edge decision of a segment whose balance test is the edge test (bit g + 1
    // of its fixed coordinate clear) or the middle-line test of side.
    bool DecideSide(int32_t c0, int32_t r0, int32_t c1, int32_t r1, uint8_t baseLevel, uint8_t direction,
                    uint8_t side);

    NiPatchNeighbours<3> m_kNeighbours;
    float m_afCornerEdge[3] = {};
    uint8_t m_ucParity = 0;
    uint8_t m_aaucMask[3][kMaskBytes] = {};
};

template <uint32_t D>
bool NiBezierTriangle::TriangleEdgeNeedsSplit(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1)
{
    // Direction 0 along (1, 0), 1 along (0, 1), 2 along (1, -1).
    if (!HasSurface()) {
        return false;
    }
    const uint32_t direction = row0 == row1 ? 0 : (col0 == col1 ? 1 : 2);
    const float steps = direction == 0 ? float(int32_t(col1) - int32_t(col0)) : float(int32_t(row1) - int32_t(row0));
    const float d = steps / 128.0f;
    const float u = float((uint32_t(col0) + col1) / 2) / 128.0f;
    const float v = float((uint32_t(row0) + row1) / 2) / 128.0f;
    const float w = 1.0f - u - v;
    auto at = [this](uint32_t i, uint32_t j) -> const NiVec3& {
        return ControlPoint(j * (D + 1) - j * (j - 1) / 2 + i);
    };
    float pu[D - 1];
    float pv[D - 1];
    float pw[D - 1];
    pu[0] = pv[0] = pw[0] = 1.0f;
    for (uint32_t e = 1; e + 1 < D; ++e) {
        pu[e] = pu[e - 1] * u;
        pv[e] = pv[e - 1] * v;
        pw[e] = pw[e - 1] * w;
    }
    uint32_t fact[D + 1];
    fact[0] = 1;
    for (uint32_t i = 1; i <= D; ++i) {
        fact[i] = fact[i - 1] * i;
    }
    NiVec3 a(0.0f, 0.0f, 0.0f);
    // Exponents (i, j, k) of u, v, w over degree D - 2; w's exponent is implied.
    for (uint32_t j = 0; j + 2 <= D; ++j) {
        for (uint32_t i = 0; i + j + 2 <= D; ++i) {
            const uint32_t k = D - 2 - i - j;
            const float f = float(fact[D - 2]) / float(fact[i] * fact[j] * fact[k]) * pu[i] * pv[j] * pw[k];
            NiVec3 second;
            if (direction == 0) {
                second = at(i + 2, j).Subtract(at(i + 1, j).Scale(2.0f)).Add(at(i, j));
            } else if (direction == 1) {
                second = at(i, j + 2).Subtract(at(i, j + 1).Scale(2.0f)).Add(at(i, j));
            } else {
                second = at(i + 2, j).Subtract(at(i + 1, j + 1).Scale(2.0f)).Add(at(i, j + 2));
            }
            a.AddInPlace(second.Scale(f));
        }
    }
    a = a.Scale(float(D * (D - 1)));
    const float reference = m_afCornerEdge[direction] * m_fCurvatureTolerance;
    // NaN on either side answers no.
    return reference < a.SquaredLength() * d * d;
}

template <uint32_t D>
void NiBezierTriangle::TriangleBasis(float u, float v)
{
    static_assert(D >= 2 && D <= 4);
    const float w = 1.0f - u - v;
    float* b = m_pfBasis.get();
    // The weights written out (the innermost loop of tessellation), in index order.
    if constexpr (D == 2) {
        b[0] = w * w, b[1] = 2 * u * w, b[2] = u * u, b[3] = 2 * v * w, b[4] = 2 * u * v, b[5] = v * v;
    } else if constexpr (D == 3) {
        const float uu = u * u, vv = v * v, ww = w * w;
        b[0] = ww * w, b[1] = 3 * u * ww, b[2] = 3 * uu * w, b[3] = uu * u, b[4] = 3 * v * ww;
        b[5] = 6 * u * v * w, b[6] = 3 * uu * v, b[7] = 3 * vv * w, b[8] = 3 * u * vv, b[9] = vv * v;
    } else {
        const float uu = u * u, vv = v * v, ww = w * w;
        b[0] = ww * ww, b[1] = 4 * u * ww * w, b[2] = 6 * uu * ww, b[3] = 4 * uu * u * w, b[4] = uu * uu;
        b[5] = 4 * v * ww * w, b[6] = 12 * u * v * ww, b[7] = 12 * uu * v * w, b[8] = 4 * uu * u * v;
        b[9] = 6 * vv * ww, b[10] = 12 * u * vv * w, b[11] = 6 * uu * vv, b[12] = 4 * vv * v * w;
        b[13] = 4 * u * vv * v, b[14] = vv * vv;
    }
    if (m_pkNormals == nullptr) {
        return;
    }
    // The exact partial derivatives of f u^i v^j w^k with dw/du = dw/dv = -1.
    constexpr auto kFactors = [] {
        struct Table {
            float f[(D + 1) * (D + 2) / 2];
        } t{};
        uint32_t fact[D + 1] = {};
        fact[0] = 1;
        for (uint32_t i = 1; i <= D; ++i) {
            fact[i] = fact[i - 1] * i;
        }
        uint32_t index = 0;
        for (uint32_t j = 0; j <= D; ++j) {
            for (uint32_t i = 0; i + j <= D; ++i) {
                t.f[index++] = float(fact[D]) / float(fact[i] * fact[j] * fact[D - i - j]);
            }
        }
        return t;
    }();
    float pu[D + 1];
    float pv[D + 1];
    float pw[D + 1];
    pu[0] = pv[0] = pw[0] = 1.0f;
    for (uint32_t e = 1; e <= D; ++e) {
        pu[e] = pu[e - 1] * u;
        pv[e] = pv[e - 1] * v;
        pw[e] = pw[e - 1] * w;
    }
    uint32_t index = 0;
    for (uint32_t j = 0; j <= D; ++j) {
        for (uint32_t i = 0; i + j <= D; ++i, ++index) {
            const uint32_t k = D - i - j;
            const float f = kFactors.f[index];
            const float dk = k > 0 ? float(k) * pu[i] * pv[j] * pw[k - 1] : 0.0f;
            const float di = i > 0 ? float(i) * pu[i - 1] * pv[j] * pw[k] : 0.0f;
            const float dj = j > 0 ? float(j) * pu[i] * pv[j - 1] * pw[k] : 0.0f;
            m_pfBasisU[index] = f * (di - dk);
            m_pfBasisV[index] = f * (dj - dk);
        }
    }
}
