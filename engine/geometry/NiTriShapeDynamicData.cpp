/*
 * Extends the triangle list with active counts, so that a mesh can use only the front part of
 * arrays sized for more. The full counts stay in the base class fields and describe the storage;
 * the active ones are streamed after the base record and take part in comparison.
 */
#include "engine/geometry/NiTriShapeDynamicData.h"

#include <algorithm>

NI_IMPLEMENT_TYPE_RECORD(NiTriShapeDynamicData, NiTriShapeData)
NI_IMPLEMENT_STREAM_FACTORY(NiTriShapeDynamicData)

NiTriShapeDynamicData::NiTriShapeDynamicData(uint16_t vertices, NiVec3* positions, NiVec3* normals,
                                             NiFloatRgba* colours, NiVec2* textures, uint16_t triangles,
                                             uint16_t* triangleList, uint16_t activeVertices,
                                             uint16_t activeTriangles)
    : NiTriShapeData(activeVertices, positions, normals, colours, textures, activeTriangles, triangleList),
      m_usActiveVertices(activeVertices),
      m_usActiveTriangles(activeTriangles)
{
    // The base was constructed with the active counts, so the full sizes replace them here, list
    // length included. With 10 of 50 triangles active the length goes from 30 to 150, the true
    // size of the list.
    m_usVertices = vertices;
    m_usTriangles = triangles;
    m_uiTriListLength = 3u * triangles;
}

uint16_t NiTriShapeDynamicData::ActiveTriangleCount() const
{
    // Limited on each call, as the stored count may have been set without regard to the triangle
    // count.
    return TrianglesWithin(m_usActiveTriangles);
}

bool NiTriShapeDynamicData::ReadFromStream(NiStream& stream)
{
    if (!NiTriShapeData::ReadFromStream(stream) || !stream.ReadU16(m_usActiveVertices) ||
        !stream.ReadU16(m_usActiveTriangles)) {
        return false;
    }
    // The base record is read first because its counts are the limits here. An active count that
    // is too large is lowered, not refused: 120 active of 100 vertices becomes 100.
    m_usActiveVertices = std::min(m_usActiveVertices, m_usVertices);
    m_usActiveTriangles = TrianglesWithin(m_usActiveTriangles);
    return true;
}

void NiTriShapeDynamicData::WriteToStream(NiStream& stream)
{
    NiTriShapeData::WriteToStream(stream);
    stream.WriteU16(m_usActiveVertices);
    stream.WriteU16(m_usActiveTriangles);
}

bool NiTriShapeDynamicData::IsSameAs(const NiObject* other) const
{
    if (!NiTriShapeData::IsSameAs(other)) {
        return false;
    }
    const NiTriShapeDynamicData* o = NiKindCast<NiTriShapeDynamicData>(other);
    return o != nullptr && o->m_usActiveVertices == m_usActiveVertices &&
           o->m_usActiveTriangles == m_usActiveTriangles;
}

void NiTriShapeDynamicData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTriShapeData::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiTriShapeDynamicData"));
    lines.Append(MakeDebugUShort("m_usActiveVertices", m_usActiveVertices));
    lines.Append(MakeDebugUShort("m_usActiveTriangles", m_usActiveTriangles));
}
