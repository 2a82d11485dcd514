#include "engine/geometry/NiTriStrip.h"

#include "engine/core/NiCamera.h"
#include "engine/core/NiRenderer.h"

NI_IMPLEMENT_TYPE_RECORD(NiTriStrip, NiTriBasedGeom)
NI_IMPLEMENT_STREAM_FACTORY(NiTriStrip)

bool NiTriStrip::TriangleCorners(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const
{
    // In strip order, as the strip lies: triangle i is (i, i+1, i+2).
    const NiTriStripData* data = NiKindCast<NiTriStripData>(m_spModelData.Get());
    if (data == nullptr || triangle >= data->TriangleCount()) {
        return false;
    }
    a = triangle;
    b = uint16_t(triangle + 1);
    c = uint16_t(triangle + 2);
    return true;
}

uint16_t NiTriStrip::CollisionTriangleList(std::vector<uint16_t>& list)
{
    // Every second triangle turned, so that all are wound alike. Fewer than 3
    // vertices give none, and the tree is never given more triangles than the list has.
    list.clear();
    const uint32_t vertices = m_spModelData ? m_spModelData->VertexCount() : 0;
    const uint32_t listed = vertices >= 3 ? vertices - 2 : 0;
    for (uint32_t t = 0; t < listed; ++t) {
        const bool odd = (t & 1) != 0;
        list.insert(list.end(), {uint16_t(t), uint16_t(odd ? t + 2 : t + 1), uint16_t(odd ? t + 1 : t + 2)});
    }
    const NiTriStripData* data = NiKindCast<NiTriStripData>(m_spModelData.Get());
    const uint32_t triangles = data != nullptr ? data->TriangleCount() : 0;
    return uint16_t(triangles < listed ? triangles : listed);
}

void NiTriStrip::Display(NiCamera* camera)
{
    NiTriStripData* data = NiKindCast<NiTriStripData>(m_spModelData.Get());
    if (data == nullptr || !BeginDisplay(camera)) {
        return;
    }
    camera->Renderer()->DrawTriStrip(data, m_kWorld, m_kWorldBound);
    FinishDisplay("NiTriStrip", data->ActiveTriangleCount(), data->ActiveVertexCount(), true);
}

NiObject* NiTriStrip::MakeCopy()
{
    auto* copy = new NiTriStrip;
    CopyInto(copy);
    return copy;
}

void NiTriStrip::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTriBasedGeom::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiTriStrip"));
}
