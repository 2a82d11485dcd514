// An indexed triangle list over the vertex arrays, with optional shared-normal
// groups: for each vertex, the other vertices (seams where positions are repeated
// for texturing) whose normals are summed with its own.
#pragma once

#include <cstdint>

#include "engine/geometry/NiGeometryData.h"

// The vertices whose normals join one vertex's; the indices are a new[] block.
struct NiSharedNormalGroup {
    uint16_t m_usCount = 0;
    uint16_t* m_pusIndices = nullptr;
};

class NiTriShapeData : public NiTriBasedGeomData {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiTriShapeData() = default;
    // Takes over the arrays and the list of three indices per triangle; no groups.
    NiTriShapeData(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours, NiVec2* textures,
                   uint16_t triangles, uint16_t* triangleList);
    // Frees the list and the groups.
    ~NiTriShapeData() override;

    uint32_t TriListLength() const { return m_uiTriListLength; }
    uint16_t* TriList() const { return m_pusTriList; }
    // Stores the count, the list and its length 3 x count; the old list stays the caller's.
    void SetTriangleList(uint16_t triangles, uint16_t* triangleList);
    uint16_t SharedNormalGroupCount() const { return m_usGroups; }
    const NiSharedNormalGroup* SharedNormalGroups() const { return m_pkGroups; }
    // Takes over a new[] array of groups (one per vertex to take effect), freeing the old ones.
    void SetSharedNormalGroups(uint16_t count, NiSharedNormalGroup* groups);

    // Smooth normals: every face adds its unit normal to its corners (and to their
    // groups' vertices); then the active normals are scaled to unit length.
    void CalculateNormals() override;
    void TriangleIndices(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const override;
    // A list not 3 x triangles long, or an index or group entry not below the vertex count.
    const char* FileFormFault() const override;

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    // The list lengths and lists; the groups are not compared.
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    uint32_t m_uiTriListLength = 0;
    uint16_t* m_pusTriList = nullptr;
    NiSharedNormalGroup* m_pkGroups = nullptr;
    uint16_t m_usGroups = 0;

private:
    void FreeGroups();
};
NI_REGISTER_STREAM_CLASS(NiTriShapeData)
