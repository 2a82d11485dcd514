/*
 * Holds a triangle list in which triangle t owns vertices 3t to 3t + 2, so corners are computed
 * and no index block is kept. Beyond the base data it stores only the active triangle count, which
 * is written after the base part and read back in that order.
 */
#include "engine/geometry/NiTrianglesData.h"

#include "engine/core/NiStream.h"
#include "engine/geometry/NormalizeVectors.h"

NI_IMPLEMENT_TYPE_RECORD(NiTrianglesData, NiTriBasedGeomData)
NI_IMPLEMENT_STREAM_FACTORY(NiTrianglesData)

NiTrianglesData::NiTrianglesData(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours,
                                 NiVec2* textures)
    : NiTriBasedGeomData(vertices, positions, normals, colours, textures, uint16_t(vertices / 3)),
      m_usActiveTriangles(m_usTriangles)
{
}

void NiTrianglesData::TriangleIndices(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const
{
    if (triangle >= m_usTriangles) {
        a = b = c = 0;
        return;
    }
    // Triangle 4 has corners 12, 13 and 14.
    a = uint16_t(3u * triangle);
    b = uint16_t(a + 1);
    c = uint16_t(a + 2);
}

void NiTrianglesData::CalculateNormals()
{
    // Checked against the full count, as normals are computed for triangles outside the active
    // range too.
    if (m_pkVertex == nullptr || 3u * m_usTriangles > m_usVertices) {
        return;
    }
    PrepareNormals(true);
    for (uint32_t v = 0; v < 3u * m_usTriangles; v += 3) {
        const NiVec3 n = UnitFaceNormal(m_pkVertex[v], m_pkVertex[v + 1], m_pkVertex[v + 2]);
        // Stored rather than added up: no vertex belongs to two triangles, so the unit normal
        // needs no later scaling.
        m_pkNormal[v] = n;
        m_pkNormal[v + 1] = n;
        m_pkNormal[v + 2] = n;
    }
}

const char* NiTrianglesData::FileFormFault() const
{
    if (const char* fault = NiTriBasedGeomData::FileFormFault()) {
        return fault;
    }
    return 3u * m_usTriangles > m_usVertices ? "fewer vertices than 3 x triangles" : nullptr;
}

bool NiTrianglesData::ReadFromStream(NiStream& stream)
{
    return NiTriBasedGeomData::ReadFromStream(stream) && ReadActiveTriangles(stream, m_usActiveTriangles);
}

void NiTrianglesData::WriteToStream(NiStream& stream)
{
    NiTriBasedGeomData::WriteToStream(stream);
    stream.WriteU16(m_usActiveTriangles);
}

void NiTrianglesData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTriBasedGeomData::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiTrianglesData"));
}
