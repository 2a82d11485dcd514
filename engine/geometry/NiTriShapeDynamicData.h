// A triangle list of which only the leading vertices and triangles are in use,
// for meshes whose size changes from frame to frame (text, patches).
#pragma once

#include <cstdint>

#include "engine/geometry/NiTriShapeData.h"

class NiTriShapeDynamicData : public NiTriShapeData {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiTriShapeDynamicData() = default;
    // The caller's blocks are taken over (no copies); the bound covers the active
    // vertices only; the full counts are kept beside the active ones.
    NiTriShapeDynamicData(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours,
                          NiVec2* textures, uint16_t triangles, uint16_t* triangleList, uint16_t activeVertices,
                          uint16_t activeTriangles);

    // Stored as given; what is drawn never passes the full counts.
    void SetActiveVertexCount(uint16_t vertices) override { m_usActiveVertices = vertices; }
    uint16_t ActiveVertexCount() const override { return ActiveVerticesWithin(m_usActiveVertices); }
    void SetActiveTriangleCount(uint16_t triangles) override { m_usActiveTriangles = triangles; }
    uint16_t ActiveTriangleCount() const override;

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    uint16_t m_usActiveVertices = 0;
    uint16_t m_usActiveTriangles = 0;
};
NI_REGISTER_STREAM_CLASS(NiTriShapeDynamicData)
