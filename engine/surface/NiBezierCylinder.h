// A ruled Bezier surface: two curves of the patch's degree d (control points
// 0..d and d + 1..2d + 1), straight across between them. Along the curves (u)
// it is a Bernstein polynomial of degree d, across (v) it runs linearly from the
// first curve to the second through k interior rows of vertices.
//
// Only u is refined by the adaptive scheme: the parameter range splits into a
// tree of strips, each spanning every row, so that neighbouring strips share
// every border vertex. Grid point (column i, row j) of the finest level has the
// cache key j c + i with c = RowVertexCount().
//
// A cylinder has its own control points (an indexed one is refused), degree 1
// or more and exactly 2 (d + 1) of them.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/surface/NiBezierPatch.h"

class NiBezierCylinder : public NiBezierPatch {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiBezierCylinder();

    uint16_t CoefficientCount() const { return m_usCoefficients; }
    uint16_t DerivativeCoefficientCount() const { return m_usDerivativeCoefficients; }
    const float* Binomials() const { return m_pfBinomial.get(); }
    const float* DerivativeBinomials() const { return m_pfDerivativeBinomial.get(); }
    uint8_t InteriorRowCount() const { return m_ucRows; }

    // The integer part of 15 - log2(3 (k + 1)): the finest grid keeps every key,
    // vertex index and list entry within 16 bits.
    uint8_t MaxTessellationLevel() const override;
    // Bernstein weights of degree d at u in the first d + 1 basis entries, and
    // their u-derivatives when normals are kept; v is not used.
    void ComputeBasis(float u, float v) override;
    // (1 - v) A + v B from the two curves' weighted sums; coordinates and colours
    // alike; the normal Tu x Tv with Tu the first curve's derivative alone.
    uint32_t EmitVertex(float u, float v) override;
    // 2^L + 1 columns, k + 2 rows, row by row; triangles (a, a + 1, b) and
    // (a + 1, b + 1, b) with b = a + 2^L + 1.
    void TessellateUniform(uint8_t level) override;
    // Every row's two ends, then the strip tree from the whole patch.
    void TessellateAdaptive(uint8_t level) override;
    // The curvature test of a row segment against the chord already tessellated;
    // yes emits and records the midpoint. A degree-1 curve never bends: no.
    bool EdgeNeedsSplit(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1) override;

    // Vertices per row at the maximum level: 2^MaxTessellationLevel + 1.
    virtual uint16_t RowVertexCount() const;
    // k + 2.
    virtual uint16_t RowCount() const;
    // Subdivides the strip of the level starting at the column: forced below the
    // base level, by the edge test down to the maximum; closes its leaves band by
    // band. scratch holds 3 (k + 2) keys shared by every call.
    virtual void SubdivideStrip(uint8_t level, uint8_t baseLevel, uint16_t column, uint16_t* scratch);

    NiObject* MakeCopy() override;
    // The patch part, then u8 k; the tables are built and the patch tessellated.
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // The coefficient counts, binomial tables and power arrays for the degree.
    void BuildTables();
    void SetInteriorRowCount(uint8_t rows) { m_ucRows = rows; }

private:
    // The vertex recorded for a grid key.
    uint16_t GridVertex(uint32_t key) const { return NiPatchGridCache::Get().Vertex(key); }
    // The midpoint's vertex unless it has one already.
    void EnsureMidpoint(uint32_t key, float u, float v);
    void CloseLeaf(uint32_t r0, uint32_t r1, const uint16_t* scratch);

    uint16_t m_usCoefficients = 0;
    uint16_t m_usDerivativeCoefficients = 0;
    std::unique_ptr<float[]> m_pfBinomial;
    std::unique_ptr<float[]> m_pfDerivativeBinomial;
    std::unique_ptr<float[]> m_pfPowerU;
    std::unique_ptr<float[]> m_pfPowerOneMinusU;
    uint8_t m_ucRows = 0;
};
NI_REGISTER_STREAM_CLASS(NiBezierCylinder)
