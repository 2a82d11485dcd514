/*
 * Draws a set of indexed strips and hands their triangles to corner queries and to the collision
 * code. Both paths go through the data's TriangleIndices, so they agree on corners and winding.
 * Each method first casts the model data to the strips type and gives an empty result, or draws
 * nothing, when that fails.
 */
#include "engine/geometry/NiTriStrips.h"

#include "engine/core/NiCamera.h"
#include "engine/core/NiRenderer.h"

NI_IMPLEMENT_TYPE_RECORD(NiTriStrips, NiTriBasedGeom)
NI_IMPLEMENT_STREAM_FACTORY(NiTriStrips)

bool NiTriStrips::TriangleCorners(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const
{
    const NiTriStripsData* data = NiKindCast<NiTriStripsData>(m_spModelData.Get());
    // TriangleIndices has no return value and answers 0, 0, 0 out of range, so the refusal has to
    // come from here.
    if (data == nullptr || triangle >= data->TriangleCount()) {
        return false;
    }
    data->TriangleIndices(triangle, a, b, c);
    return true;
}

uint16_t NiTriStrips::CollisionTriangleList(std::vector<uint16_t>& list)
{
    // The strips' triangles in order, each wound as it is drawn.
    list.clear();
    const NiTriStripsData* data = NiKindCast<NiTriStripsData>(m_spModelData.Get());
    const uint16_t triangles = data != nullptr ? data->TriangleCount() : 0;
    for (uint16_t t = 0; t < triangles; ++t) {
        uint16_t a = 0;
        uint16_t b = 0;
        uint16_t c = 0;
        data->TriangleIndices(t, a, b, c);
        // Three entries go in for each triangle, so triangle t starts at entry 3 x t of the list.
        list.insert(list.end(), {a, b, c});
    }
    return triangles;
}

void NiTriStrips::Display(NiCamera* camera)
{
    NiTriStripsData* data = NiKindCast<NiTriStripsData>(m_spModelData.Get());
    // FinishDisplay is reached only after BeginDisplay has agreed.
    if (data == nullptr || !BeginDisplay(camera)) {
        return;
    }
    camera->Renderer()->DrawTriStrips(data, m_spSkinInstance.Get(), m_kWorld, m_kWorldBound);
    // The full counts: strips draw all their triangles.
    FinishDisplay(nullptr, data->TriangleCount(), data->VertexCount(), false);
}

NiObject* NiTriStrips::MakeCopy()
{
    auto* copy = new NiTriStrips;
    CopyInto(copy);
    return copy;
}

void NiTriStrips::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTriBasedGeom::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiTriStrips"));
}
