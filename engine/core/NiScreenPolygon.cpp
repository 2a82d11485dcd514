/*
 * Draws a polygon given in framebuffer coordinates, with optional texture coordinates and colours,
 * and loads, saves, copies and compares it. One vertex count sizes all three arrays, which come
 * either as copies of a caller's data or from a stream as flat groups of floats. Properties sit in
 * a table of the polygon's own: loading first reads their link ids, and ResolveLinks fills the
 * table later, when the linked objects can be looked up. Drawing sets that table on the renderer
 * before passing it the arrays.
 */
#include "engine/core/NiScreenPolygon.h"

#include <algorithm>
#include <cstring>

#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiRenderer.h"
#include "shell/input/BUtlInputManager.h"

NI_IMPLEMENT_TYPE_RECORD(NiScreenPolygon, NiObject)
NI_IMPLEMENT_STREAM_FACTORY(NiScreenPolygon)

namespace {

constexpr uint32_t kPollWhileDrawing = 2;

// count groups of width floats from the stream into an array of T (null for 0).
template <class T>
bool ReadFloatGroups(NiStream& stream, uint16_t count, uint32_t width, std::unique_ptr<T[]>& out, const char* what)
{
    // This proves only that T is a whole number of floats. The caller must pass a width equal to
    // sizeof(T) / sizeof(float), because the array is sized by T and the copy by width: 4 vertices
    // of width 3 make 12 floats, or 48 bytes.
    static_assert(sizeof(T) % sizeof(float) == 0);
    std::unique_ptr<float[]> floats;
    if (!stream.ReadArray(uint32_t(count) * width, floats, what)) {
        return false;
    }
    // Replaced only after the read has succeeded, so a failed read leaves the earlier array in
    // place.
    out.reset(count > 0 ? new T[count] : nullptr);
    if (count > 0) {
        std::memcpy(static_cast<void*>(out.get()), floats.get(), size_t(count) * width * sizeof(float));
    }
    return true;
}

template <class T>
void WriteFloatGroups(NiStream& stream, uint16_t count, const T* values)
{
    // The width follows from T here, so it has to agree with the number ReadFromStream passes for
    // the same array.
    stream.WriteArray(reinterpret_cast<const float*>(values), uint32_t(count) * (sizeof(T) / sizeof(float)));
}

template <class T>
std::unique_ptr<T[]> CopyOf(uint16_t count, const T* values)
{
    if (values == nullptr || count == 0) {
        return nullptr;
    }
    std::unique_ptr<T[]> copy(new T[count]);
    std::copy(values, values + count, copy.get());
    return copy;
}

// One count measures both arrays, so callers must have found the two counts equal first. A null
// array matches only another null one.
template <class T>
bool SameArrays(uint16_t count, const T* a, const T* b)
{
    if ((a == nullptr) != (b == nullptr)) {
        return false;
    }
    return a == nullptr || std::equal(a, a + count, b, [](const T& x, const T& y) { return x == y; });
}

}  // namespace

// Both constructors make a table, because drawing, loading, saving and copying use
// m_spPropertyTable without a null test.
NiScreenPolygon::NiScreenPolygon() : m_spPropertyTable(new NiPropertyTable)
{
}

NiScreenPolygon::NiScreenPolygon(uint16_t vertices, const NiVec3* positions, const NiVec2* texture,
                                 const NiFloatRgba* colours)
    : m_spPropertyTable(new NiPropertyTable)
{
    CopyArrays(vertices, positions, texture, colours);
}

NiScreenPolygon::~NiScreenPolygon() = default;

void NiScreenPolygon::CopyArrays(uint16_t vertices, const NiVec3* positions, const NiVec2* texture,
                                 const NiFloatRgba* colours)
{
    // Without positions there is nothing to draw: no vertices.
    m_usVertices = positions != nullptr ? vertices : 0;
    m_pVertex = CopyOf(m_usVertices, positions);
    m_pTexture = CopyOf(m_usVertices, texture);
    m_pColor = CopyOf(m_usVertices, colours);
}

void NiScreenPolygon::Draw(NiRenderer* renderer)
{
    if (renderer == nullptr) {
        return;
    }
    // Unlike NiRenderer::DisplayImmediately, nothing is put back afterwards: the renderer keeps
    // this table and no effect lists until someone sets others.
    renderer->SetCurrentPropertyTable(m_spPropertyTable.Get());
    renderer->SetCurrentEffectLists(nullptr);
    renderer->DrawScreenPolygon(m_usVertices, m_pVertex.get(), m_pTexture.get(), m_pColor.get());
    // While the flag is set, each polygon drawn asks for an input update, so a screen of 10
    // polygons makes 10 of them.
    if (BUtlInputManager* input = GetInputManager(); input != nullptr && input->IsTickFlagSet()) {
        input->Update(kPollWhileDrawing);
    }
}

// ---- Stream ---------------------------------------------------------------------------

bool NiScreenPolygon::ReadFromStream(NiStream& stream)
{
    uint32_t hasTexture = 0;
    uint32_t hasColours = 0;
    uint32_t properties = 0;
    // The chain of tests fixes the order on the stream, which WriteToStream must match: base,
    // count, positions, texture flag. Positions have no flag of their own, unlike the two optional
    // arrays.
    if (!NiObject::ReadFromStream(stream) || !stream.ReadU16(m_usVertices) ||
        !ReadFloatGroups(stream, m_usVertices, 3, m_pVertex, "vertex coordinates") || !stream.ReadU32(hasTexture)) {
        return false;
    }
    if (hasTexture != 0 && !ReadFloatGroups(stream, m_usVertices, 2, m_pTexture, "texture coordinates")) {
        return false;
    }
    if (!stream.ReadU32(hasColours)) {
        return false;
    }
    if (hasColours != 0 && !ReadFloatGroups(stream, m_usVertices, 4, m_pColor, "colour components")) {
        return false;
    }
    // The number of ids comes from the stream and not from kKinds, so a list of another length can
    // be read too.
    return stream.ReadU32(properties) && stream.ReadLinkIdList(properties, "properties");
}

void NiScreenPolygon::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    // Last to first, so of two properties of a kind the one listed first wins.
    const std::vector<uint32_t> ids = stream.NextLinkIdList();
    for (size_t i = ids.size(); i-- > 0;) {
        // An id that yields no property is skipped, leaving that kind as it was in the table.
        if (NiProperty* property = stream.LinkedObject<NiProperty>(ids[i])) {
            m_spPropertyTable->PutProperty(property);
        }
    }
}

bool NiScreenPolygon::RegisterForSave(NiStream& stream)
{
    if (!NiObject::RegisterForSave(stream)) {
        return false;
    }
    // Covers the same kinds that WriteToStream links to; a property linked but not registered
    // would be missing from the saved objects.
    for (int32_t kind = 0; kind < NiProperty::kKinds; ++kind) {
        if (NiProperty* property = m_spPropertyTable->Property(kind)) {
            property->RegisterForSave(stream);
        }
    }
    return true;
}

void NiScreenPolygon::WriteToStream(NiStream& stream)
{
    NiObject::WriteToStream(stream);
    stream.WriteU16(m_usVertices);
    WriteFloatGroups(stream, m_usVertices, m_pVertex.get());
    stream.WriteU32(m_pTexture ? 1 : 0);
    if (m_pTexture) {
        WriteFloatGroups(stream, m_usVertices, m_pTexture.get());
    }
    stream.WriteU32(m_pColor ? 1 : 0);
    if (m_pColor) {
        WriteFloatGroups(stream, m_usVertices, m_pColor.get());
    }
    // Empty kinds are written as well, so the list has kKinds entries however few properties are
    // set. Loading does not depend on an entry's place, since PutProperty is given only the
    // property.
    stream.WriteU32(NiProperty::kKinds);
    for (int32_t kind = 0; kind < NiProperty::kKinds; ++kind) {
        stream.WriteLinkId(m_spPropertyTable->Property(kind));
    }
}

bool NiScreenPolygon::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other)) {
        return false;
    }
    // The property tables are left out: polygons with equal arrays but different properties count
    // as the same.
    const NiScreenPolygon* o = NiKindCast<NiScreenPolygon>(other);
    return o != nullptr && o->m_usVertices == m_usVertices &&
           SameArrays(m_usVertices, m_pVertex.get(), o->m_pVertex.get()) &&
           SameArrays(m_usVertices, m_pTexture.get(), o->m_pTexture.get()) &&
           SameArrays(m_usVertices, m_pColor.get(), o->m_pColor.get());
}

void NiScreenPolygon::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiObject::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiScreenPolygon"));
    lines.Append(MakeDebugUShort("m_usVertices", m_usVertices));
    lines.Append(MakeDebugPointer("m_pVertex", m_pVertex.get()));
    lines.Append(MakeDebugPointer("m_pTexture", m_pTexture.get()));
    lines.Append(MakeDebugPointer("m_pColor", m_pColor.get()));
}

NiObject* NiScreenPolygon::MakeCopy()
{
    auto* copy = new NiScreenPolygon(m_usVertices, m_pVertex.get(), m_pTexture.get(), m_pColor.get());
    RecordCopyPair(this, copy);
    // Replaces the empty table made by the constructor with a separate copy, so putting a property
    // into one polygon's table does not change the other's.
    copy->m_spPropertyTable = new NiPropertyTable(*m_spPropertyTable);
    return copy;
}
