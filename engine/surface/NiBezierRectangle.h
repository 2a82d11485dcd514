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
    // Until the adaptive subdivision is built, the uniform grid at the level.
    void TessellateAdaptive(uint8_t level) override;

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
