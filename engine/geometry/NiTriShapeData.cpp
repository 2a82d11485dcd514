/*
 * Keeps an owned list of three indices per triangle over the base class's vertex arrays, builds
 * smooth normals from it, and streams, checks and compares it. The list length is held separately
 * from the triangle count, and the constructor and SetTriangleList set it to three times that
 * count. Reading tests this relation before it loads the list, then checks the finished record as
 * a whole. The optional shared-normal groups are owned too, and influence only the normals.
 */
#include "engine/geometry/NiTriShapeData.h"

#include "engine/geometry/NiGeometryArrays.h"
#include "engine/geometry/NormalizeVectors.h"

NI_IMPLEMENT_TYPE_RECORD(NiTriShapeData, NiTriBasedGeomData)
NI_IMPLEMENT_STREAM_FACTORY(NiTriShapeData)

NiTriShapeData::NiTriShapeData(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours,
                               NiVec2* textures, uint16_t triangles, uint16_t* triangleList)
    : NiTriBasedGeomData(vertices, positions, normals, colours, textures, triangles),
      m_uiTriListLength(3u * triangles),
      m_pusTriList(triangleList)
{
}

NiTriShapeData::~NiTriShapeData()
{
    delete[] m_pusTriList;
    FreeGroups();
}

// The index blocks go before the array that points to them. Pointer and count are then reset, so a
// second call does nothing and new groups can be stored straight after.
void NiTriShapeData::FreeGroups()
{
    for (uint16_t g = 0; g < m_usGroups; ++g) {
        delete[] m_pkGroups[g].m_pusIndices;
    }
    delete[] m_pkGroups;
    m_pkGroups = nullptr;
    m_usGroups = 0;
}

// The new list must come from new[], since the destructor releases it with delete[]. The length
// needs 32 bits: 65535 triangles make 196605 entries.
void NiTriShapeData::SetTriangleList(uint16_t triangles, uint16_t* triangleList)
{
    m_usTriangles = triangles;
    m_pusTriList = triangleList;
    m_uiTriListLength = 3u * triangles;
}

void NiTriShapeData::SetSharedNormalGroups(uint16_t count, NiSharedNormalGroup* groups)
{
    // The old groups are freed before the new pointer is stored, so the array already held must
    // not be passed in again.
    FreeGroups();
    m_pkGroups = groups;
    m_usGroups = groups != nullptr ? count : 0;
}

void NiTriShapeData::TriangleIndices(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const
{
    if (triangle >= m_usTriangles || m_pusTriList == nullptr || 3u * triangle + 2 >= m_uiTriListLength) {
        // A triangle out of range reads as three times vertex 0, a triangle with no area, so the
        // outputs are set on every path.
        a = b = c = 0;
        return;
    }
    const uint16_t* t = m_pusTriList + 3u * triangle;
    a = t[0];
    b = t[1];
    c = t[2];
}

void NiTriShapeData::CalculateNormals()
{
    if (m_pkVertex == nullptr) {
        return;
    }
    // The loop below adds into m_pkNormal without testing it, so this call has to come first.
    PrepareNormals(true);
    // Groups are looked up by vertex number, so they are used only when there is exactly one per
    // vertex; otherwise they are ignored.
    const bool useGroups = m_pkGroups != nullptr && m_usGroups == m_usVertices;
    const uint16_t triangles = ActiveTriangleCount();
    for (uint16_t i = 0; i < triangles; ++i) {
        uint16_t corner[3];
        TriangleIndices(i, corner[0], corner[1], corner[2]);
        if (corner[0] >= m_usVertices || corner[1] >= m_usVertices || corner[2] >= m_usVertices) {
            continue;  // data built in code past its vertices: nothing to add to
        }
        const NiVec3 n = UnitFaceNormal(m_pkVertex[corner[0]], m_pkVertex[corner[1]], m_pkVertex[corner[2]]);
        for (uint16_t v : corner) {
            // Each face adds a unit normal, so a large face weighs no more than a small one. Faces
            // facing (0,0,1) and (1,0,0) sum to (1,0,1) at a shared corner, which scales to about
            // (0.71,0,0.71).
            m_pkNormal[v].AddInPlace(n);
            if (!useGroups) {
                continue;
            }
            const NiSharedNormalGroup& group = m_pkGroups[v];
            // Counts down from the last entry: a count of 3 visits 2, 1, 0, and a count of 0
            // visits nothing. A group that listed its own vertex would add the face to it twice.
            for (uint16_t k = group.m_usCount; k-- > 0;) {
                if (group.m_pusIndices[k] < m_usVertices) {
                    m_pkNormal[group.m_pusIndices[k]].AddInPlace(n);
                }
            }
        }
    }
    NormalizeVectors(m_pkNormal, ActiveVerticesWithin(ActiveVertexCount()), sizeof(NiVec3));
}

const char* NiTriShapeData::FileFormFault() const
{
    if (const char* fault = NiTriBasedGeomData::FileFormFault()) {
        return fault;
    }
    // Length and pointer are tested before the indices, because the next check walks
    // m_uiTriListLength entries. An empty list may be null.
    if (m_uiTriListLength != 3u * m_usTriangles || (m_uiTriListLength > 0 && m_pusTriList == nullptr)) {
        return "the triangle list is not 3 x triangles long";
    }
    if (!IndicesBelow(m_pusTriList, m_uiTriListLength, m_usVertices)) {
        return "a triangle index is not below the vertex count";
    }
    for (uint16_t g = 0; g < m_usGroups; ++g) {
        if (!IndicesBelow(m_pkGroups[g].m_pusIndices, m_pkGroups[g].m_usCount, m_usVertices)) {
            return "a shared-normal entry is not below the vertex count";
        }
    }
    return nullptr;
}

bool NiTriShapeData::ReadFromStream(NiStream& stream)
{
    if (!NiTriBasedGeomData::ReadFromStream(stream) || !stream.ReadU32(m_uiTriListLength)) {
        return false;
    }
    // The length is checked before the list is read: it alone says how far the record goes.
    if (m_uiTriListLength != 3u * m_usTriangles) {
        return stream.FailRecord("the triangle list is not 3 x triangles long");
    }
    uint16_t groups = 0;
    if (!ReadIndexBlock(stream, m_uiTriListLength, m_pusTriList, "triangle indices") || !stream.ReadU16(groups)) {
        return false;
    }
    if (groups > 0) {
        // Grown group by group, so a count the file cannot back costs no large block.
        NiSharedNormalGroup* made = new NiSharedNormalGroup[groups];
        // The array is handed over before its indices are read, so when a read fails midway the
        // object already owns it and frees it. Groups not reached yet still hold 0 and null.
        SetSharedNormalGroups(groups, made);
        for (uint16_t g = 0; g < groups; ++g) {
            if (!stream.ReadU16(made[g].m_usCount) ||
                !ReadIndexBlock(stream, made[g].m_usCount, made[g].m_pusIndices, "shared-normal indices")) {
                // The count may have been read without its indices; clearing it keeps the group
                // from claiming entries it does not have.
                made[g].m_usCount = 0;
                return false;
            }
        }
    }
    return CheckFileForm(stream);
}

void NiTriShapeData::WriteToStream(NiStream& stream)
{
    // The order must match ReadFromStream: base data, list length, list, group count, then each
    // group's count and indices.
    NiTriBasedGeomData::WriteToStream(stream);
    stream.WriteU32(m_uiTriListLength);
    if (m_pusTriList != nullptr) {
        stream.WriteArray(m_pusTriList, m_uiTriListLength);
    }
    stream.WriteU16(m_usGroups);
    for (uint16_t g = 0; g < m_usGroups; ++g) {
        stream.WriteU16(m_pkGroups[g].m_usCount);
        if (m_pkGroups[g].m_pusIndices != nullptr) {
            stream.WriteArray(m_pkGroups[g].m_pusIndices, m_pkGroups[g].m_usCount);
        }
    }
}

bool NiTriShapeData::IsSameAs(const NiObject* other) const
{
    if (!NiTriBasedGeomData::IsSameAs(other)) {
        return false;
    }
    const NiTriShapeData* o = NiKindCast<NiTriShapeData>(other);
    // The lengths are compared first, so SameBlocks runs over a length that holds for both lists.
    return o != nullptr && o->m_uiTriListLength == m_uiTriListLength &&
           SameBlocks(m_uiTriListLength, m_pusTriList, o->m_pusTriList);
}

void NiTriShapeData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTriBasedGeomData::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiTriShapeData"));
    lines.Append(MakeDebugUInt("m_uiTriListLength", m_uiTriListLength));
    lines.Append(MakeDebugPointer("m_pusTriList", m_pusTriList));
}
