/*
 * Stores indexed strips as a block of lengths and one block of indices, and turns a running
 * triangle number into corners. FileFormFault ties the two blocks to the triangle and vertex
 * counts; reading ends with that check, and the normals rely on it before they index anything.
 * Triangle queries share one cursor for the whole process, which remembers where the last query
 * ended.
 */
#include "engine/geometry/NiTriStripsData.h"

#include "engine/geometry/NiGeometryArrays.h"
#include "engine/geometry/NormalizeVectors.h"

NI_IMPLEMENT_TYPE_RECORD(NiTriStripsData, NiTriBasedGeomData)
NI_IMPLEMENT_STREAM_FACTORY(NiTriStripsData)

namespace {

// Where the last strip triangle query ended, for whichever data object asked last.
struct StripCursor {
    // SerialId of the data object the cursor belongs to; a query on another object starts again at
    // strip 0.
    uint32_t serial = 0xFFFFFFFFu;
    uint16_t lastTriangle = 0xFFFF;
    uint16_t strip = 0;
    // Triangle number within the current strip, once the walk has settled.
    uint32_t local = 0;
    // Entries of the index block taken up by the strips before the current one.
    uint32_t start = 0;
};

StripCursor g_kCursor;

uint32_t TrianglesOfStrip(uint16_t length)
{
    // The guard keeps lengths 0 to 2 from wrapping round in the unsigned subtraction.
    return length >= 3 ? length - 2u : 0u;
}

}  // namespace

NiTriStripsData::NiTriStripsData(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours,
                                 NiVec2* textures, uint16_t triangles, uint16_t strips, uint16_t* stripLengths,
                                 uint16_t* stripLists)
    : NiTriBasedGeomData(vertices, positions, normals, colours, textures, triangles),
      m_usStrips(strips),
      m_pusStripLengths(stripLengths),
      m_pusStripLists(stripLists)
{
}

NiTriStripsData::~NiTriStripsData()
{
    // The blocks given to the constructor must come from new[], as they are released here.
    delete[] m_pusStripLengths;
    delete[] m_pusStripLists;
}

void NiTriStripsData::TriangleIndices(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const
{
    // Set first, so that every early return leaves three zeros.
    a = b = c = 0;
    if (triangle >= m_usTriangles || m_pusStripLengths == nullptr || m_pusStripLists == nullptr) {
        return;
    }
    StripCursor& k = g_kCursor;
    // Only the direct successor of the last triangle moves the cursor on; any other number, a
    // repeat included, walks from the first strip.
    if (k.serial == SerialId() && triangle == uint16_t(k.lastTriangle + 1)) {
        ++k.local;
    } else {
        k.serial = SerialId();
        k.strip = 0;
        k.start = 0;
        k.local = triangle;
    }
    k.lastTriangle = triangle;
    // Lengths 5, 2, 4 hold 3, 0 and 2 triangles. Triangle 4 leaves local 1 after the first strip
    // and passes the empty second one, ending in strip 2 with start 7. Being odd there, it takes
    // entries 9, 8 and 10.
    while (k.strip < m_usStrips && k.local >= TrianglesOfStrip(m_pusStripLengths[k.strip])) {
        k.local -= TrianglesOfStrip(m_pusStripLengths[k.strip]);
        k.start += m_pusStripLengths[k.strip];
        ++k.strip;
    }
    if (k.strip >= m_usStrips || k.start + k.local + 2 >= StripIndexCount()) {
        return;  // lengths that do not cover the triangles (data built in code)
    }
    const uint16_t* p = m_pusStripLists + k.start;
    const uint32_t t = k.local;
    a = (t & 1) != 0 ? p[t + 1] : p[t];
    b = (t & 1) != 0 ? p[t] : p[t + 1];
    c = p[t + 2];
}

void NiTriStripsData::CalculateNormals()
{
    // The form check proves that the lengths fit the index block and that each index is below the
    // vertex count, so the loops below index without tests of their own.
    if (m_pkVertex == nullptr || FileFormFault() != nullptr) {
        return;
    }
    PrepareNormals(true);
    const uint16_t* s = m_pusStripLists;
    for (uint16_t strip = 0; strip < m_usStrips; ++strip) {
        const uint16_t length = m_pusStripLengths[strip];
        for (uint32_t k = 2; k < length; ++k) {
            const uint16_t a = s[k - 2];
            // Here k is the triangle's last position, so odd k means an odd triangle. It gives
            // (p1, p3, p2) for k = 3, the same winding as the (p2, p1, p3) of TriangleIndices.
            const uint16_t b = (k & 1) != 0 ? s[k] : s[k - 1];
            const uint16_t c = (k & 1) != 0 ? s[k - 1] : s[k];
            const NiVec3 n = UnitFaceNormal(m_pkVertex[a], m_pkVertex[b], m_pkVertex[c]);
            m_pkNormal[a].AddInPlace(n);
            m_pkNormal[b].AddInPlace(n);
            m_pkNormal[c].AddInPlace(n);
        }
        // Strips too short for a triangle still occupy their entries and must be stepped over.
        s += length;
    }
    NormalizeVectors(m_pkNormal, m_usVertices, sizeof(NiVec3));
}

const char* NiTriStripsData::FileFormFault() const
{
    if (const char* fault = NiTriBasedGeomData::FileFormFault()) {
        return fault;
    }
    if (StripIndexCount() > 0xFFFFu) {
        return "triangles + 2 x strips pass 65535";
    }
    // 65535 lengths of 65535 add up to 4294836225, which still fits 32 bits.
    uint32_t sum = 0;
    for (uint16_t i = 0; m_pusStripLengths != nullptr && i < m_usStrips; ++i) {
        sum += m_pusStripLengths[i];
    }
    // Without strips the sum is 0, so such data passes only if it has no triangles either.
    if ((m_usStrips > 0 && (m_pusStripLengths == nullptr || m_pusStripLists == nullptr)) ||
        sum != StripIndexCount()) {
        return "the strip lengths miss the strip index count";
    }
    if (!IndicesBelow(m_pusStripLists, sum, m_usVertices)) {
        return "a strip index is not below the vertex count";
    }
    return nullptr;
}

bool NiTriStripsData::ReadFromStream(NiStream& stream)
{
    if (!NiTriBasedGeomData::ReadFromStream(stream) || !stream.ReadU16(m_usStrips)) {
        return false;
    }
    if (m_usStrips > 0) {
        // 65000 triangles in 300 strips would need 65600 indices; this is refused before either
        // block is read.
        if (StripIndexCount() > 0xFFFFu) {
            return stream.FailRecord("triangles + 2 x strips pass 65535");
        }
        // Lengths come before indices, as WriteToStream lays them out.
        if (!ReadIndexBlock(stream, m_usStrips, m_pusStripLengths, "strip lengths") ||
            !ReadIndexBlock(stream, StripIndexCount(), m_pusStripLists, "strip indices")) {
            return false;
        }
    }
    return CheckFileForm(stream);
}

void NiTriStripsData::WriteToStream(NiStream& stream)
{
    NiTriBasedGeomData::WriteToStream(stream);
    stream.WriteU16(m_usStrips);
    if (m_usStrips > 0 && m_pusStripLengths != nullptr && m_pusStripLists != nullptr) {
        stream.WriteArray(m_pusStripLengths, m_usStrips);
        stream.WriteArray(m_pusStripLists, uint16_t(StripIndexCount()));
    }
}

bool NiTriStripsData::IsSameAs(const NiObject* other) const
{
    if (!NiTriBasedGeomData::IsSameAs(other)) {
        return false;
    }
    const NiTriStripsData* o = NiKindCast<NiTriStripsData>(other);
    // The strip count is compared first because it sets how many lengths are compared in both
    // objects.
    return o != nullptr && o->m_usStrips == m_usStrips &&
           SameBlocks(m_usStrips, m_pusStripLengths, o->m_pusStripLengths) &&
           SameBlocks(StripIndexCount(), m_pusStripLists, o->m_pusStripLists);
}

void NiTriStripsData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTriBasedGeomData::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiTriStripsData"));
    lines.Append(MakeDebugUShort("m_usStrips", m_usStrips));
    lines.Append(MakeDebugPointer("m_pusStripLengths", m_pusStripLengths));
    lines.Append(MakeDebugPointer("m_pusStripLists", m_pusStripLists));
}
