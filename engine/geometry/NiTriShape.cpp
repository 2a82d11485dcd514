/*
 * Implements a mesh whose geometry lives in the data object held by m_spModelData; the methods
 * here read, rebuild or draw that object. Those that need the triangle list first cast the data to
 * NiTriShapeData and give up with an empty result when the cast fails, while the vertex methods
 * need only the base data. Comparing leaves the data as it is, whereas reordering replaces its
 * vertex arrays and bumps its revision.
 */
#include "engine/geometry/NiTriShape.h"

#include <cstring>
#include <memory>

#include "engine/core/NiCamera.h"
#include "engine/core/NiRenderer.h"

NI_IMPLEMENT_TYPE_RECORD(NiTriShape, NiTriBasedGeom)
NI_IMPLEMENT_STREAM_FACTORY(NiTriShape)

namespace {

// Null in gives null out, so an attribute the mesh lacks stays absent after a rebuild. A count of
// 0 still allocates one element, which keeps "present but empty" distinct from "absent".
template <class T>
std::unique_ptr<T[]> NewBlockLike(const T* old, size_t count)
{
    return old != nullptr ? std::make_unique<T[]>(count > 0 ? count : 1) : nullptr;
}

}  // namespace

NiTriShape::NiTriShape(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours,
                       NiVec2* textures, uint16_t triangles, uint16_t* triangleList)
    : NiTriBasedGeom(new NiTriShapeData(vertices, positions, normals, colours, textures, triangles, triangleList))
{
}

NiTriShape::NiTriShape(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours,
                       NiVec2* textures, uint16_t textureSets, uint16_t triangles, uint16_t* triangleList)
    : NiTriShape(vertices, positions, normals, colours, textures, triangles, triangleList)
{
    // The delegated constructor has already made the data, so it can be used here. A null texture
    // block forces the count to 0 whatever textureSets says.
    m_spModelData->SetTextureSetCount(textures != nullptr ? textureSets : 0);
}

bool NiTriShape::TriangleCorners(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const
{
    const NiTriShapeData* data = NiKindCast<NiTriShapeData>(m_spModelData.Get());
    // The last of the triangle's three entries must lie inside the list: triangle 4 uses entries
    // 12 to 14, so a length of 14 fails and 15 passes. TriangleIndices answers 0, 0, 0 for a bad
    // triangle; testing here lets the caller tell that from real corners.
    if (data == nullptr || triangle >= data->TriangleCount() || data->TriList() == nullptr ||
        3u * triangle + 2 >= data->TriListLength()) {
        return false;
    }
    data->TriangleIndices(triangle, a, b, c);
    return true;
}

uint16_t NiTriShape::CollisionTriangleList(std::vector<uint16_t>& list)
{
    list.clear();
    const NiTriShapeData* data = NiKindCast<NiTriShapeData>(m_spModelData.Get());
    if (data == nullptr || data->TriList() == nullptr) {
        return 0;
    }
    list.assign(data->TriList(), data->TriList() + data->TriListLength());
    // The whole list is copied, but the count returned is the smaller of the whole triangles in it
    // and the data's own count: 12 entries with a count of 5 give 4.
    return uint16_t(data->TriListLength() / 3 < data->TriangleCount() ? data->TriListLength() / 3 : data->TriangleCount());
}

int32_t NiTriShape::CompareVertices(uint16_t i, uint16_t j, uint32_t mask) const
{
    const NiGeometryData* data = m_spModelData.Get();
    if (data == nullptr || i >= data->VertexCount() || j >= data->VertexCount()) {
        return 0;
    }
    // The bytes are compared, not the float values: 0.0f and -0.0f differ, and the sign of the
    // result need not follow numeric order. It suits sorting and finding exact duplicates, not
    // tolerance tests.
    auto compare = [](const void* a, const void* b, size_t bytes) { return std::memcmp(a, b, bytes); };
    if ((mask & kComparePosition) != 0 && data->Vertices() != nullptr) {
        if (int32_t r = compare(data->Vertices() + i, data->Vertices() + j, sizeof(NiVec3))) {
            return r;
        }
    }
    if ((mask & kCompareNormal) != 0 && data->Normals() != nullptr) {
        if (int32_t r = compare(data->Normals() + i, data->Normals() + j, sizeof(NiVec3))) {
            return r;
        }
    }
    if ((mask & kCompareColor) != 0 && data->Colors() != nullptr) {
        if (int32_t r = compare(data->Colors() + i, data->Colors() + j, sizeof(NiFloatRgba))) {
            return r;
        }
    }
    if ((mask & kCompareTexture) != 0) {
        for (uint16_t s = 0; s < data->TextureSetCount(); ++s) {
            const NiVec2* set = data->TextureSet(s);
            if (set == nullptr) {
                break;
            }
            if (int32_t r = compare(set + i, set + j, sizeof(NiVec2))) {
                return r;
            }
        }
    }
    return 0;
}

bool NiTriShape::ReorderVertices(uint16_t newCount, const uint32_t* map)
{
    NiGeometryData* data = m_spModelData.Get();
    if (data == nullptr || map == nullptr) {
        return false;
    }
    const uint16_t oldCount = data->VertexCount();
    // The whole map is checked before anything is allocated or moved, which is what leaves the
    // data unchanged on failure.
    for (uint16_t v = 0; v < oldCount; ++v) {
        if (map[v] != kDropVertex && map[v] >= newCount) {
            return false;
        }
    }
    const uint16_t sets = data->TextureSetCount();
    // Sized in 32 bits: sets x vertices may pass what 16 bits count.
    const uint32_t textureEntries = uint32_t(sets) * newCount;
    std::unique_ptr<NiVec3[]> positions = std::make_unique<NiVec3[]>(newCount > 0 ? newCount : 1);
    std::unique_ptr<NiVec3[]> normals = NewBlockLike(data->Normals(), newCount);
    std::unique_ptr<NiFloatRgba[]> colours = NewBlockLike(data->Colors(), newCount);
    std::unique_ptr<NiVec2[]> textures = NewBlockLike(data->Textures(), textureEntries);
    // When two old vertices map to the same new one, the later overwrites the earlier. A new slot
    // that no entry names keeps its initial value.
    for (uint16_t v = 0; v < oldCount; ++v) {
        const uint32_t to = map[v];
        if (to == kDropVertex) {
            continue;
        }
        if (data->Vertices() != nullptr) {
            positions[to] = data->Vertices()[v];
        }
        if (normals) {
            normals[to] = data->Normals()[v];
        }
        if (colours) {
            colours[to] = data->Colors()[v];
        }
        for (uint32_t s = 0; textures && s < sets; ++s) {
            // Sets lie one after another in the block, so the stride changes with the vertex
            // count. Going from 10 vertices to 6, vertex 7 of set 1 moving to 2 is read at 1 x 10
            // + 7 = 17 and written at 1 x 6 + 2 = 8.
            textures[s * newCount + to] = data->Textures()[s * oldCount + v];
        }
    }
    // Ownership passes to the data only here, once all copies are done; until then the unique_ptrs
    // free the new blocks on any early exit.
    data->ReplaceArrays(newCount, positions.release(), normals.release(), colours.release(), textures.release());
    data->SetTextureSetCount(data->Textures() != nullptr ? sets : 0);
    data->BumpRevision();
    return true;
}

void NiTriShape::Display(NiCamera* camera)
{
    NiTriShapeData* data = NiKindCast<NiTriShapeData>(m_spModelData.Get());
    // The data is tested first, so BeginDisplay is not called for a mesh that cannot be drawn, and
    // FinishDisplay runs only after a BeginDisplay that returned true.
    if (data == nullptr || !BeginDisplay(camera)) {
        return;
    }
    camera->Renderer()->DrawTriShape(data, m_spSkinInstance.Get(), m_kWorld, m_kWorldBound);
    FinishDisplay("NiTriShape", data->ActiveTriangleCount(), data->ActiveVertexCount(), true);
}

NiObject* NiTriShape::MakeCopy()
{
    // A derived class needs its own override, or its copy would be a plain NiTriShape.
    auto* copy = new NiTriShape;
    CopyInto(copy);
    return copy;
}

void NiTriShape::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTriBasedGeom::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiTriShape"));
}
