/*
 * Holds the vertex data of one unindexed strip and derives its triangles from vertex positions
 * alone. The only state added to the base is the active triangle count; the active vertex count is
 * worked out from it, so the two cannot drift apart. Corner queries and normals follow the same
 * winding, with odd triangles turned.
 */
#include "engine/geometry/NiTriStripData.h"

#include "engine/core/NiStream.h"
#include "engine/geometry/NormalizeVectors.h"

NI_IMPLEMENT_TYPE_RECORD(NiTriStripData, NiTriBasedGeomData)
NI_IMPLEMENT_STREAM_FACTORY(NiTriStripData)

NiTriStripData::NiTriStripData(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours,
                               NiVec2* textures)
    : NiTriBasedGeomData(vertices, positions, normals, colours, textures, uint16_t(vertices >= 3 ? vertices - 2 : 0)),
      m_usActiveTriangles(m_usTriangles)
{
}

void NiTriStripData::SetActiveVertexCount(uint16_t vertices)
{
    if (vertices < 3) {
        m_usActiveTriangles = 0;
    } else if (vertices >= m_usVertices) {
        // The form check admits spare vertices beyond triangles + 2, so the stored triangle count
        // is taken here rather than one derived from the vertices.
        m_usActiveTriangles = m_usTriangles;
    } else {
        // With 10 vertices and 8 triangles, asking for 6 vertices gives 4 triangles, and
        // ActiveVertexCount answers 6 again.
        m_usActiveTriangles = TrianglesWithin(uint16_t(vertices - 2));
    }
}

uint16_t NiTriStripData::ActiveVertexCount() const
{
    return m_usActiveTriangles == 0 ? 0 : uint16_t(m_usActiveTriangles + 2);
}

void NiTriStripData::TriangleIndices(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const
{
    if (triangle >= m_usTriangles) {
        a = b = c = 0;
        return;
    }
    a = triangle;
    b = uint16_t(triangle + ((triangle & 1) != 0 ? 2 : 1));
    c = uint16_t(triangle + ((triangle & 1) != 0 ? 1 : 2));
}

void NiTriStripData::CalculateNormals()
{
    const uint32_t t = ActiveTriangleCount();
    // Triangle t - 1 reads vertex t + 1, hence t + 2 vertices are needed; an empty strip needs
    // none and passes.
    if (m_pkVertex == nullptr || (t > 0 && t + 2 > m_usVertices)) {
        return;
    }
    PrepareNormals(true);
    auto add = [this](uint32_t a, uint32_t b, uint32_t c) {
        const NiVec3 n = UnitFaceNormal(m_pkVertex[a], m_pkVertex[b], m_pkVertex[c]);
        m_pkNormal[a].AddInPlace(n);
        m_pkNormal[b].AddInPlace(n);
        m_pkNormal[c].AddInPlace(n);
    };
    // In pairs: the even triangle, then the odd one in the even one's winding.
    for (uint32_t k = 0; k < t / 2; ++k) {
        // For t = 5 the pairs are (0,1,2), (1,3,2) and (2,3,4), (3,5,4); triangle 4 is left over.
        add(2 * k, 2 * k + 1, 2 * k + 2);
        add(2 * k + 1, 2 * k + 3, 2 * k + 2);
    }
    if ((t & 1) != 0) {
        // With t odd the last triangle, t - 1, is even and needs no turn.
        add(t - 1, t, t + 1);
    }
    NormalizeVectors(m_pkNormal, ActiveVerticesWithin(ActiveVertexCount()), sizeof(NiVec3));
}

const char* NiTriStripData::FileFormFault() const
{
    if (const char* fault = NiTriBasedGeomData::FileFormFault()) {
        return fault;
    }
    return m_usTriangles > 0 && m_usTriangles + 2u > m_usVertices ? "fewer vertices than triangles + 2" : nullptr;
}

bool NiTriStripData::ReadFromStream(NiStream& stream)
{
    // The active count follows the base part, in the order WriteToStream puts them, and is read
    // only if the base part succeeded.
    return NiTriBasedGeomData::ReadFromStream(stream) && ReadActiveTriangles(stream, m_usActiveTriangles);
}

void NiTriStripData::WriteToStream(NiStream& stream)
{
    NiTriBasedGeomData::WriteToStream(stream);
    stream.WriteU16(m_usActiveTriangles);
}

void NiTriStripData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTriBasedGeomData::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiTriStripData"));
}
