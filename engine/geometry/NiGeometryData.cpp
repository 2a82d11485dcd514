/*
 * Owns the vertex arrays that geometries share, and reads, writes and compares them. One vertex
 * count governs positions, normals and colours, while texture coordinates hold several sets of
 * that length in one block. Arrays handed in become the object's own and are released with
 * delete[], so they must come from new[]. Each object gets a serial id when constructed, and
 * BumpRevision marks later edits. The triangle base adds a triangle count after the common part of
 * the record, so its stream methods call the base first.
 */
#include "engine/geometry/NiGeometryData.h"

#include "engine/core/NiRenderer.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiGeometryArrays.h"

NI_IMPLEMENT_TYPE_RECORD(NiGeometryData, NiObject)
NI_IMPLEMENT_TYPE_RECORD(NiTriBasedGeomData, NiGeometryData)

namespace {

// Ids in construction order from 1, so that 0 is never one.
uint32_t NextSerialId()
{
    // After 4294967295 the counter wraps to 0 and is set to 1 at once, so ids can repeat only
    // after the whole range is used.
    static uint32_t s_uiNext = 1;
    const uint32_t id = s_uiNext++;
    if (s_uiNext == 0) {
        s_uiNext = 1;
    }
    return id;
}

// Clears the old pointer even when the array is kept, since SetArrays stores the replacement
// straight afterwards.
template <class T>
void FreeUnlessSame(T*& old, const T* replacement)
{
    if (old != replacement) {
        delete[] old;
    }
    old = nullptr;
}

}  // namespace

NiGeometryData::NiGeometryData() : m_uiSerialId(NextSerialId())
{
}

NiGeometryData::NiGeometryData(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours,
                               NiVec2* textures)
    : m_usVertices(vertices),
      m_usTextureSets(textures != nullptr ? 1 : 0),
      m_pkVertex(positions),
      m_pkNormal(normals),
      m_pkColor(colours),
      m_pkTexture(textures),
      m_uiSerialId(NextSerialId())
{
    // Without vertices or positions there is nothing to fit, and the bound keeps its default
    // value.
    if (m_usVertices > 0 && m_pkVertex != nullptr) {
        FitBound();
    }
}

NiGeometryData::~NiGeometryData()
{
    // Comes before the arrays are freed, so the renderers are told while the data is still whole.
    NiRenderer::PurgeGeometryDataAll(this);
    FreeArrays();
}

// The pointers are cleared because ReadFromStream also calls this on a living object: if that read
// fails early, the destructor then finds null and not freed memory.
void NiGeometryData::FreeArrays()
{
    delete[] m_pkVertex;
    delete[] m_pkNormal;
    delete[] m_pkColor;
    delete[] m_pkTexture;
    m_pkVertex = nullptr;
    m_pkNormal = nullptr;
    m_pkColor = nullptr;
    m_pkTexture = nullptr;
}

void NiGeometryData::FitBound()
{
    m_kBound.FitPoints(m_pkVertex != nullptr ? m_usVertices : 0, m_pkVertex);
}

NiVec2* NiGeometryData::TextureSet(uint16_t n) const
{
    if (m_pkTexture == nullptr || n >= m_usTextureSets) {
        return nullptr;
    }
    // The sets lie one after another: with 100 vertices, set 2 starts at element 200.
    return m_pkTexture + size_t(n) * m_usVertices;
}

// Counts up from 65535 to 1, so a bump never leaves the revision at 0.
void NiGeometryData::BumpRevision()
{
    ++m_usRevision;
    if (m_usRevision == 0) {
        m_usRevision = 1;
    }
}

// Overwrites the pointers without freeing what they held; ReplaceArrays is the variant that
// releases the old arrays first. Textures count as a single set, and with 0 vertices the former
// bound stays.
void NiGeometryData::SetArrays(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours,
                               NiVec2* textures)
{
    m_usVertices = vertices;
    m_pkVertex = positions;
    m_pkNormal = normals;
    m_pkColor = colours;
    m_pkTexture = textures;
    m_usTextureSets = textures != nullptr ? 1 : 0;
    if (m_usVertices > 0) {
        FitBound();
    }
}

// An array passed in again is kept and not freed, so a caller can change only the normals by
// handing back the current positions, colours and textures. An array handed back must still hold
// the new number of vertices.
void NiGeometryData::ReplaceArrays(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours,
                                   NiVec2* textures)
{
    FreeUnlessSame(m_pkVertex, positions);
    FreeUnlessSame(m_pkNormal, normals);
    FreeUnlessSame(m_pkColor, colours);
    FreeUnlessSame(m_pkTexture, textures);
    SetArrays(vertices, positions, normals, colours, textures);
}

void NiGeometryData::PrepareNormals(bool zero)
{
    if (m_pkNormal == nullptr) {
        // An array already present is reused at its size. A new one is not filled here unless zero
        // is set, so a caller that adds up face normals has to ask for zeros.
        m_pkNormal = new NiVec3[m_usVertices > 0 ? m_usVertices : 1];
    }
    if (zero) {
        for (uint16_t i = 0; i < m_usVertices; ++i) {
            m_pkNormal[i] = NiVec3::ZERO;
        }
    }
}

// ---- Virtual operations --------------------------------------------------------------

void NiGeometryData::SetActiveVertexCount(uint16_t)
{
}

// The base has no active subset, so its setter does nothing and every vertex counts as active.
uint16_t NiGeometryData::ActiveVertexCount() const
{
    return m_usVertices;
}

void NiGeometryData::CalculateNormals()
{
}

void NiGeometryData::SetActiveTriangleCount(uint16_t)
{
}

uint16_t NiGeometryData::ActiveTriangleCount() const
{
    return 0;
}

// The base has no triangles; the outputs are still set, so a caller does not read unset values.
void NiGeometryData::TriangleIndices(uint16_t, uint16_t& a, uint16_t& b, uint16_t& c) const
{
    a = b = c = 0;
}

// Returns null when the data fits the file form, otherwise the reason. With 20000 vertices, 3
// texture sets make 60000 entries and fit, while 4 make 80000 and do not.
const char* NiGeometryData::FileFormFault() const
{
    if (m_pkTexture != nullptr && TextureEntries() > kMaxTextureEntries) {
        return "texture sets x vertices pass 65535";
    }
    return nullptr;
}

bool NiGeometryData::CheckFileForm(NiStream& stream) const
{
    const char* fault = FileFormFault();
    return fault == nullptr || stream.FailRecord("%s", fault);
}

// ---- Stream ------------------------------------------------------------------------

bool NiGeometryData::ReadFromStream(NiStream& stream)
{
    // The block readers overwrite the pointers without freeing them, so arrays from before would
    // leak.
    FreeArrays();
    // The order is the file's layout, and WriteToStream must match it. The vertex count comes
    // first because each block after it takes its length from it; the chain stops at the first
    // read that fails.
    if (!NiObject::ReadFromStream(stream) || !stream.ReadU16(m_usVertices) ||
        !ReadOptionalBlock(stream, m_usVertices, m_pkVertex, "vertex positions") ||
        !ReadOptionalBlock(stream, m_usVertices, m_pkNormal, "vertex normals") || !m_kBound.ReadFromStream(stream) ||
        !ReadOptionalBlock(stream, m_usVertices, m_pkColor, "vertex colours") || !stream.ReadU16(m_usTextureSets)) {
        return false;
    }
    uint32_t present = 0;
    if (!stream.ReadU32(present)) {
        return false;
    }
    // The set count stays as read although there is no array; TextureSet returns null in that
    // case.
    if (present == 0) {
        return true;
    }
    // Checked before the read: a short block would leave later sets outside it.
    if (TextureEntries() > kMaxTextureEntries) {
        return stream.FailRecord("texture sets x vertices pass 65535");
    }
    return ReadFloatBlock(stream, TextureEntries(), m_pkTexture, "texture coordinates");
}

void NiGeometryData::WriteToStream(NiStream& stream)
{
    // Tested before any of the record is written, with the same limit that ReadFromStream puts on
    // the texture block.
    if (FileFormFault() != nullptr) {
        stream.FailWrite();
    }
    NiObject::WriteToStream(stream);
    stream.WriteU16(m_usVertices);
    WriteOptionalBlock(stream, m_usVertices, m_pkVertex);
    WriteOptionalBlock(stream, m_usVertices, m_pkNormal);
    m_kBound.WriteToStream(stream);
    WriteOptionalBlock(stream, m_usVertices, m_pkColor);
    stream.WriteU16(m_usTextureSets);
    WriteOptionalBlock(stream, uint16_t(TextureEntries()), m_pkTexture);
}

bool NiGeometryData::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other)) {
        return false;
    }
    const NiGeometryData* o = NiKindCast<NiGeometryData>(other);
    // Both counts are compared before the blocks that use them, since SameBlocks takes one length
    // for both sides. The serial id and the revision take no part, so two separate objects with
    // equal contents match.
    return o != nullptr && o->m_usVertices == m_usVertices && SameBlocks(m_usVertices, m_pkVertex, o->m_pkVertex) &&
           SameBlocks(m_usVertices, m_pkNormal, o->m_pkNormal) && SameBlocks(m_usVertices, m_pkColor, o->m_pkColor) &&
           o->m_usTextureSets == m_usTextureSets && SameBlocks(TextureEntries(), m_pkTexture, o->m_pkTexture) &&
           m_kBound.Equals(o->m_kBound);
}

void NiGeometryData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiObject::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiGeometryData"));
    lines.Append(MakeDebugUShort("m_usVertices", m_usVertices));
    lines.Append(MakeDebugPointer("m_pkVertex", m_pkVertex));
    lines.Append(MakeDebugPointer("m_pkNormal", m_pkNormal));
    lines.Append(MakeDebugSphere("m_kBound", m_kBound));
    lines.Append(MakeDebugPointer("m_pkColor", m_pkColor));
    lines.Append(MakeDebugUShort("m_usTextureSets", m_usTextureSets));
    lines.Append(MakeDebugPointer("m_pkTexture", m_pkTexture));
}

// ---- Triangle data base -------------------------------------------------------------

NiTriBasedGeomData::NiTriBasedGeomData(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours,
                                       NiVec2* textures, uint16_t triangles)
    : NiGeometryData(vertices, positions, normals, colours, textures), m_usTriangles(triangles)
{
}

bool NiTriBasedGeomData::ReadFromStream(NiStream& stream)
{
    return NiGeometryData::ReadFromStream(stream) && stream.ReadU16(m_usTriangles);
}

bool NiTriBasedGeomData::ReadActiveTriangles(NiStream& stream, uint16_t& active)
{
    if (!stream.ReadU16(active)) {
        return false;
    }
    // The stored number is not handed on as it is: the caller gets what TrianglesWithin makes of
    // it. The file-form check comes last and decides the result.
    active = TrianglesWithin(active);
    return CheckFileForm(stream);
}

void NiTriBasedGeomData::WriteToStream(NiStream& stream)
{
    NiGeometryData::WriteToStream(stream);
    stream.WriteU16(m_usTriangles);
}

bool NiTriBasedGeomData::IsSameAs(const NiObject* other) const
{
    if (!NiGeometryData::IsSameAs(other)) {
        return false;
    }
    // Only the count is compared at this level, so a class that holds index lists has to compare
    // those itself.
    const NiTriBasedGeomData* o = NiKindCast<NiTriBasedGeomData>(other);
    return o != nullptr && o->m_usTriangles == m_usTriangles;
}

void NiTriBasedGeomData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiGeometryData::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiTriBasedGeomData"));
    lines.Append(MakeDebugUShort("m_usTriangles", m_usTriangles));
}
