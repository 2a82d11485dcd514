/*
 * Draws an unindexed triangle list and supplies its corners for queries and collision. Display
 * reports the active counts, while TriangleCorners and the collision list work from the full
 * triangle count. Without data of the right type nothing is drawn and no triangle is returned.
 */
#include "engine/geometry/NiTriangles.h"

#include "engine/core/NiCamera.h"
#include "engine/core/NiRenderer.h"

NI_IMPLEMENT_TYPE_RECORD(NiTriangles, NiTriBasedGeom)
NI_IMPLEMENT_STREAM_FACTORY(NiTriangles)

bool NiTriangles::TriangleCorners(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const
{
    const NiTrianglesData* data = NiKindCast<NiTrianglesData>(m_spModelData.Get());
    // The range is tested here because TriangleIndices would answer 0, 0, 0 without reporting a
    // failure.
    if (data == nullptr || triangle >= data->TriangleCount()) {
        return false;
    }
    data->TriangleIndices(triangle, a, b, c);
    return true;
}

uint16_t NiTriangles::CollisionTriangleList(std::vector<uint16_t>& list)
{
    // 0, 1, 2, ... : three consecutive vertices per triangle.
    list.clear();
    const NiTrianglesData* data = NiKindCast<NiTrianglesData>(m_spModelData.Get());
    const uint32_t vertices = data != nullptr ? data->VertexCount() : 0;
    const uint32_t triangles = data != nullptr ? data->TriangleCount() : 0;
    // The smaller count wins, so no listed index reaches the vertex count: 10 vertices with 4
    // triangles list 3, indices 0 to 8. Even 65535 vertices end at index 65534, within 16 bits.
    const uint32_t listed = triangles < vertices / 3 ? triangles : vertices / 3;
    for (uint32_t v = 0; v < 3 * listed; ++v) {
        list.push_back(uint16_t(v));
    }
    return uint16_t(listed);
}

void NiTriangles::Display(NiCamera* camera)
{
    NiTrianglesData* data = NiKindCast<NiTrianglesData>(m_spModelData.Get());
    if (data == nullptr || !BeginDisplay(camera)) {
        return;
    }
    camera->Renderer()->DrawTriangles(data, m_kWorld, m_kWorldBound);
    FinishDisplay(nullptr, data->ActiveTriangleCount(), data->ActiveVertexCount(), false);
}

NiObject* NiTriangles::MakeCopy()
{
    auto* copy = new NiTriangles;
    CopyInto(copy);
    return copy;
}

void NiTriangles::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTriBasedGeom::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiTriangles"));
}
