/*
 * Line geometry and its data: NiLinesData adds an owned flag array to the base vertex data, and
 * NiLines hands that data to the renderer. Loading, saving and comparing each run the base step
 * first, because the flag array is as long as the vertex count that the base handles. Drawing goes
 * through BeginDisplay and then a single DrawLines call.
 */
#include "engine/geometry/NiLines.h"

#include <algorithm>
#include <memory>

#include "engine/core/NiCamera.h"
#include "engine/core/NiRenderer.h"
#include "engine/geometry/NiLitEffectLists.h"

NI_IMPLEMENT_TYPE_RECORD(NiLinesData, NiGeometryData)
NI_IMPLEMENT_STREAM_FACTORY(NiLinesData)
NI_IMPLEMENT_TYPE_RECORD(NiLines, NiGeometry)
NI_IMPLEMENT_STREAM_FACTORY(NiLines)

NiLinesData::NiLinesData(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours,
                         NiVec2* textures, uint8_t* flags)
    : NiGeometryData(vertices, positions, normals, colours, textures), m_pkFlags(flags)
{
}

NiLinesData::~NiLinesData()
{
    delete[] m_pkFlags;
}

bool NiLinesData::ReadFromStream(NiStream& stream)
{
    // The old flags go before the base read, which brings in a new vertex count; a load that fails
    // later then leaves null rather than an array of the wrong length.
    delete[] m_pkFlags;
    m_pkFlags = nullptr;
    if (!NiGeometryData::ReadFromStream(stream)) {
        return false;
    }
    std::unique_ptr<uint8_t[]> flags;
    if (!stream.ReadArray(m_usVertices, flags, "line flags")) {
        return false;
    }
    // The member takes ownership once the whole array has been read; until then the unique_ptr
    // frees it on failure.
    m_pkFlags = flags.release();
    return CheckFileForm(stream);
}

void NiLinesData::WriteToStream(NiStream& stream)
{
    NiGeometryData::WriteToStream(stream);
    for (uint16_t i = 0; i < m_usVertices; ++i) {
        stream.WriteU8(m_pkFlags != nullptr ? m_pkFlags[i] : 0);
    }
}

bool NiLinesData::IsSameAs(const NiObject* other) const
{
    if (!NiGeometryData::IsSameAs(other)) {
        return false;
    }
    const NiLinesData* o = NiKindCast<NiLinesData>(other);
    // An absent array differs from a present one, even if all the present flags are clear. Past
    // this test one null check serves both objects.
    if (o == nullptr || (m_pkFlags == nullptr) != (o->m_pkFlags == nullptr)) {
        return false;
    }
    return m_pkFlags == nullptr || std::equal(m_pkFlags, m_pkFlags + m_usVertices, o->m_pkFlags);
}

void NiLinesData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiGeometryData::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiLinesData"));
    lines.Append(MakeDebugPointer("m_pkFlags", m_pkFlags));
}

void NiLines::ApplyEffectLists(NiEffectListSet* set)
{
    ApplyLitEffectLists(m_spEffectLists, set);
}

void NiLines::Display(NiCamera* camera)
{
    NiLinesData* data = NiKindCast<NiLinesData>(m_spModelData.Get());
    if (data == nullptr || !BeginDisplay(camera)) {
        return;
    }
    camera->Renderer()->DrawLines(data, m_kWorld, m_kWorldBound);
}

NiObject* NiLines::MakeCopy()
{
    auto* copy = new NiLines;
    CopyInto(copy);
    return copy;
}

void NiLines::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiGeometry::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiLines"));
}
