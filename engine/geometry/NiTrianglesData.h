// An unindexed triangle list: every three consecutive vertices form a triangle,
// and only the leading triangles in use are drawn.
#pragma once

#include <cstdint>

#include "engine/geometry/NiGeometryData.h"

class NiTrianglesData : public NiTriBasedGeomData {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiTrianglesData() = default;
    // Takes over the arrays; vertices / 3 triangles, all in use.
    NiTrianglesData(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours, NiVec2* textures);

    // vertices / 3 triangles in use.
    void SetActiveVertexCount(uint16_t vertices) override { SetActiveTriangleCount(uint16_t(vertices / 3)); }
    uint16_t ActiveVertexCount() const override { return uint16_t(3u * m_usActiveTriangles); }
    void SetActiveTriangleCount(uint16_t triangles) override { m_usActiveTriangles = TrianglesWithin(triangles); }
    uint16_t ActiveTriangleCount() const override { return m_usActiveTriangles; }
    void TriangleIndices(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const override;
    // Flat normals: each triangle's unit normal stored into its three vertices.
    void CalculateNormals() override;
    // Fewer than 3 x triangles vertices.
    const char* FileFormFault() const override;

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    uint16_t m_usActiveTriangles = 0;
};
NI_REGISTER_STREAM_CLASS(NiTrianglesData)
