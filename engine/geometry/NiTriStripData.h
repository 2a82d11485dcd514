// One unindexed strip: triangles + 2 vertices, triangle i made of vertices i, i+1
// and i+2, every second one turned so that all are wound alike.
#pragma once

#include <cstdint>

#include "engine/geometry/NiGeometryData.h"

class NiTriStripData : public NiTriBasedGeomData {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiTriStripData() = default;
    // Takes over the arrays; vertices - 2 triangles (none below 3 vertices), all in use.
    NiTriStripData(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours, NiVec2* textures);

    // Below 3 vertices no triangle, from the vertex count on all of them, else vertices - 2.
    void SetActiveVertexCount(uint16_t vertices) override;
    // Active triangles + 2, or 0 when none is active.
    uint16_t ActiveVertexCount() const override;
    void SetActiveTriangleCount(uint16_t triangles) override { m_usActiveTriangles = TrianglesWithin(triangles); }
    uint16_t ActiveTriangleCount() const override { return m_usActiveTriangles; }
    // Even i: (i, i+1, i+2); odd i: (i, i+2, i+1).
    void TriangleIndices(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const override;
    void CalculateNormals() override;
    // Triangles without their triangles + 2 vertices.
    const char* FileFormFault() const override;

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    uint16_t m_usActiveTriangles = 0;
};
NI_REGISTER_STREAM_CLASS(NiTriStripData)
