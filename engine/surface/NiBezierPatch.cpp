/*
 * Turns the control points of one Bezier patch into a triangle list and draws it. The points are
 * either owned or borrowed through an index from a mesh's arrays, and Retessellate rebuilds the
 * output for both kinds. A tessellation has to announce its sizes, emit its vertices and triangles
 * and then finish, in that order; the blocks are handed to the model data, which points into them
 * without owning them. The surface maths and the subdivision are hooks with empty bodies here.
 * Moving the patch marks its world copies stale, and Display rebuilds them.
 */
#include "engine/surface/NiBezierPatch.h"

#include <algorithm>
#include <cmath>

#include "engine/core/NiCamera.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiRenderer.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiGeometryArrays.h"

NI_IMPLEMENT_TYPE_RECORD(NiBezierPatch, NiAVObject)

namespace {

// Made at start-up, so that the first tessellation does not pay for it.
const NiPatchGridCache& s_kStartUpCache = NiPatchGridCache::Get();

constexpr uint32_t kMax16 = 65535;

// Counts end up in 16-bit fields, where a plain cast would wrap: 70000 becomes 65535 here, not
// 4464.
uint32_t Within16(uint32_t count)
{
    return count < kMax16 ? count : kMax16;
}

}  // namespace

NiPatchGridCache& NiPatchGridCache::Get()
{
    static NiPatchGridCache s_kCache;
    return s_kCache;
}

NiBezierPatch::NiBezierPatch()
{
    m_usFlags = uint16_t(m_usFlags & ~kNormalsWantedFlag);
}

NiBezierPatch::~NiBezierPatch()
{
    // The cache may still have this patch as its current one, so it is told before the address can
    // be reused.
    NiPatchGridCache::Get().Forget(this);
    // The model data is reference counted and may outlive the patch, so its pointers into the
    // output blocks are cleared before those blocks go.
    DetachModelData();
}

// ---- Control data --------------------------------------------------------------------

void NiBezierPatch::SetOwnControlData(uint16_t count, NiVec3* points, NiVec2* textures, NiFloatRgba* colours)
{
    // Dropping the index makes the patch the owner of its points. The three blocks are taken over,
    // so they must come from new[] and the caller must not free them.
    m_pusIndex.reset();
    m_usControlPoints = count;
    m_pkOwnPoints.reset(points);
    m_pkOwnTextures.reset(textures);
    m_pkOwnColors.reset(colours);
    m_pkControlPoint = points;
    m_pkControlTexture = textures;
    m_pkControlColor = colours;
    // One block of coordinates is one set. Without coordinates the count keeps its earlier value.
    if (textures != nullptr) {
        m_usTextureSets = 1;
    }
    // The basis arrays hold one zeroed entry per control point and at least one entry, so they are
    // non-null even for an empty patch.
    m_pfBasis.reset(new float[count > 0 ? count : 1]());
    m_pfBasisU.reset(new float[count > 0 ? count : 1]());
    m_pfBasisV.reset(new float[count > 0 ? count : 1]());
}

void NiBezierPatch::SetSharedControlArrays(const NiVec3* points, const NiVec2* textures, const NiFloatRgba* colours,
                                           uint32_t pointCount, uint32_t textureEntries)
{
    // The arrays are borrowed and must stay in place until they are shared again. The pointers are
    // cleared first, so a refusal below leaves the patch without a surface instead of with arrays
    // that may be gone.
    m_pkControlPoint = nullptr;
    m_pkControlTexture = nullptr;
    m_pkControlColor = nullptr;
    if (!m_pusIndex || !IndicesBelow(m_pusIndex.get(), m_usControlPoints, pointCount)) {
        return;
    }
    if (textures != nullptr && m_usTextureSets > 0) {
        // The last set's entry of the highest index must lie in the block.
        const uint32_t highest = *std::max_element(m_pusIndex.get(), m_pusIndex.get() + m_usControlPoints);
        // With 2 sets, a stride of 100 and a highest index of 15, the last entry read is 115, so
        // the block needs at least 116 entries. The product is taken in 64 bits because 65534 *
        // 65535 is more than a signed 32-bit int holds.
        if (uint64_t(m_usTextureSets - 1) * m_usTextureStride + highest >= textureEntries) {
            return;
        }
    }
    m_pkControlPoint = points;
    m_pkControlTexture = textures;
    m_pkControlColor = colours;
}

// ---- Tessellation --------------------------------------------------------------------

void NiBezierPatch::SetTessellationLevel(uint8_t level)
{
    if (level == m_ucLevel || level > MaxTessellationLevel()) {
        return;
    }
    // Retessellate does not store the level it is given, so a caller such as ShareControlArrays
    // can build at one level without changing the patch's own.
    Retessellate(level);
    m_ucLevel = level;
}

void NiBezierPatch::SetAdaptive(bool on)
{
    if (on == IsAdaptive()) {
        return;
    }
    m_usFlags = uint16_t(on ? (m_usFlags | kAdaptiveFlag) : (m_usFlags & ~kAdaptiveFlag));
    Retessellate(m_ucLevel);
}

// Builds the output afresh at the given level. The handover at the end runs on all three paths,
// because the model data would otherwise keep pointers to blocks that have been released.
void NiBezierPatch::Retessellate(uint8_t level)
{
    // Past the maximum the vertex indices no longer fit 16 bits.
    level = std::min(level, MaxTessellationLevel());
    if (!HasSurface()) {
        // No control data (an indexed patch whose mesh gave none): nothing to draw.
        ReleaseOutput();
        m_usOutputVertices = 0;
        m_usOutputTriangles = 0;
        m_kModelBound = NiEnclosingSphere();
    } else if (IsAdaptive()) {
        TessellateAdaptive(level);
    } else {
        TessellateUniform(level);
    }
    HandOutputToModelData();
}

void NiBezierPatch::HandOutputToModelData()
{
    // The capacity is the size of the arrays; the number of vertices really made may be smaller
    // and goes in as the active count.
    const uint16_t vertices = uint16_t(m_pkPositions ? Within16(m_pkPositions->Capacity()) : 0);
    NiVec3* positions = m_pkPositions ? m_pkPositions->Block() : nullptr;
    NiVec3* normals = m_pkNormals ? m_pkNormals->Block() : nullptr;
    NiFloatRgba* colours = m_pkColors ? m_pkColors->Block() : nullptr;
    NiVec2* textures = m_pkTextures ? m_pkTextures->Block() : nullptr;
    uint16_t* list = m_pkTriangles ? m_pkTriangles->Block() : nullptr;
    if (!m_spModelData) {
        // A patch that has not yet had output gets no model data, and Display then draws nothing
        // for it.
        if (positions == nullptr) {
            return;
        }
        m_spModelData = new NiTriShapeDynamicData(vertices, positions, normals, colours, textures, m_usOutputTriangles,
                                                  list, m_usOutputVertices, m_usOutputTriangles);
    } else {
        // The old blocks are already gone with the old output arrays.
        m_spModelData->SetArrays(vertices, positions, normals, colours, textures);
        m_spModelData->SetTriangleList(m_usOutputTriangles, list);
        m_spModelData->SetActiveVertexCount(m_usOutputVertices);
        m_spModelData->SetActiveTriangleCount(m_usOutputTriangles);
        // The same object is kept and refilled, so the raised revision is the sign that its
        // contents have changed.
        m_spModelData->BumpRevision();
    }
    m_spModelData->SetTextureSetCount(textures != nullptr ? m_usTextureSets : 0);
    m_spModelData->SetBound(m_kModelBound);
}

// Clears the counts along with the pointers, so that another holder of the data finds an empty
// shape instead of freed blocks.
void NiBezierPatch::DetachModelData()
{
    if (m_spModelData) {
        m_spModelData->SetTriangleList(0, nullptr);
        m_spModelData->SetArrays(0, nullptr, nullptr, nullptr, nullptr);
        m_spModelData->SetActiveVertexCount(0);
        m_spModelData->SetActiveTriangleCount(0);
    }
}

// Frees the blocks that the model data still points into, so HandOutputToModelData has to run
// before that data is used again.
void NiBezierPatch::ReleaseOutput()
{
    m_pkPositions.reset();
    m_pkNormals.reset();
    m_pkTextures.reset();
    m_pkColors.reset();
    m_pkTriangles.reset();
    m_pkWorldPositions.reset();
    m_pkWorldNormals.reset();
}

// Belongs at the start of a tessellation: the old output goes here and the kernel is chosen, so
// EmitVertex must not be called before it.
void NiBezierPatch::AnnounceOutput(uint32_t vertices, uint32_t triangles)
{
    m_uiExpectedVertices = vertices;
    m_uiExpectedTriangles = triangles;
    PrepareOutputArrays();
}

void NiBezierPatch::PrepareOutputArrays()
{
    ReleaseOutput();
    const uint32_t vertices = Within16(m_uiExpectedVertices);
    m_pkPositions = std::make_unique<NiPatchArray<NiVec3>>(vertices);
    m_pkWorldPositions = std::make_unique<NiPatchArray<NiVec3>>(vertices);
    // The mask records which attributes are present and then serves as the index into the kernel
    // table, so the kernel chosen below matches the arrays made here. A bit and its array must
    // change together.
    m_usAttributeMask = 0;
    if (m_pkControlTexture != nullptr && m_usTextureSets > 0) {
        m_pkTextures = std::make_unique<NiPatchSetArray<NiVec2>>(m_usTextureSets, vertices);
        m_usAttributeMask |= kMaskTextures;
    }
    if (m_pkControlColor != nullptr) {
        m_pkColors = std::make_unique<NiPatchArray<NiFloatRgba>>(vertices);
        m_usAttributeMask |= kMaskColors;
    }
    if (NormalsWanted()) {
        m_pkNormals = std::make_unique<NiPatchArray<NiVec3>>(vertices);
        m_pkWorldNormals = std::make_unique<NiPatchArray<NiVec3>>(vertices);
        m_usAttributeMask |= kMaskNormals;
    }
    if (IsIndexed()) {
        m_usAttributeMask |= kMaskIndexed;
    }
    // Each triangle takes three indices, and the index count is held to 16 bits: 21845 triangles
    // fill 65535 entries exactly.
    m_pkTriangles = std::make_unique<NiPatchArray<uint16_t>>(Within16(3 * m_uiExpectedTriangles));
    m_pfnKernel = NiPatchKernelTable()[m_usAttributeMask];
    m_usOutputVertices = 0;
    m_usOutputTriangles = 0;
}

void NiBezierPatch::FinishTessellation()
{
    // The counts come from what was appended, not from what was announced, and the bound is fitted
    // to those vertices alone. HandOutputToModelData reads these values, so this has to run before
    // it.
    m_usOutputVertices = uint16_t(Within16(m_pkPositions->Count()));
    m_usOutputTriangles = uint16_t(m_pkTriangles->Count() / 3);
    m_kModelBound.FitPoints(m_usOutputVertices, m_pkPositions->Block());
    m_ucWorldStale = 1;
}

uint32_t NiBezierPatch::EmitVertex(float u, float v)
{
    // The kernel is given the patch itself, so the weights for (u, v) reach it through the basis
    // arrays and must be computed just before the call.
    ComputeBasis(u, v);
    return m_pfnKernel(*this, u, v);
}

// Evaluates the surface without adding a vertex, as the sum of the control points times their
// weights. It overwrites the basis arrays, so weights computed earlier for another (u, v) are
// lost.
NiVec3 NiBezierPatch::SurfacePoint(float u, float v)
{
    ComputeBasis(u, v);
    NiVec3 sum(0.0f, 0.0f, 0.0f);
    for (uint32_t k = 0; k < m_usControlPoints; ++k) {
        sum.AddInPlace(ControlPoint(k).Scale(m_pfBasis[k]));
    }
    return sum;
}

// Projects both ends to clip space and compares the segment's length along each screen axis with
// the threshold. Until a display camera is known there is nothing to measure by, and no segment
// counts as large.
bool NiBezierPatch::SegmentLargeOnScreen(uint32_t key0, float u0, float v0, uint32_t key1, float u1, float v1)
{
    const NiCamera* camera = m_pkDisplayCamera;
    if (camera == nullptr || !HasSurface()) {
        return false;
    }
    const NiPatchGridCache& cache = NiPatchGridCache::Get();
    const bool current = IsCurrentPatch();
    auto position = [&](uint32_t key, float u, float v) {
        // A vertex already emitted for this key is reused instead of evaluated again. That holds
        // only while this is the cache's current patch, since the stored number is used as an
        // index into this patch's positions.
        if (current && cache.IsCurrent(key) && cache.Vertex(key) != NiPatchGridCache::kNoVertex) {
            return m_pkPositions->Block()[cache.Vertex(key)];
        }
        return SurfacePoint(u, v);
    };
    const NiVec3 model[2] = {position(key0, u0, v0), position(key1, u1, v1)};
    const auto& m = camera->WorldToClip();
    float x[2];
    float y[2];
    float w[2];
    bool outside[2];
    for (int i = 0; i < 2; ++i) {
        // Takes the point from model to world space; the lines below take it on to clip space. The
        // matrix row with index 2 is left out because neither the outside test nor the length uses
        // it.
        const NiVec3 p = WorldTranslate().Add(WorldRotate().MulVec(model[i]).Scale(WorldScale()));
        x[i] = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3];
        y[i] = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3];
        w[i] = m[3][0] * p.x + m[3][1] * p.y + m[3][2] * p.z + m[3][3];
        outside[i] = x[i] < -w[i] || x[i] > w[i] || y[i] < -w[i] || y[i] > w[i];
    }
    // Coarse: a segment with both ends off screen is taken as small even when it
    // spans the screen.
    if (outside[0] && outside[1]) {
        return false;
    }
    const NiRenderer* renderer = camera->Renderer();
    // Without a renderer the sizes are 0, so both lengths are 0 and do not pass a limit of 0 or
    // more.
    const float width = renderer != nullptr ? float(renderer->FramebufferWidth()) : 0.0f;
    const float height = renderer != nullptr ? float(renderer->FramebufferHeight()) : 0.0f;
    const NiPort& port = camera->Port();
    const float dx = std::abs((x[1] - x[0]) * (port.m_fRight - port.m_fLeft) * width);
    const float dy = std::abs((y[1] - y[0]) * (port.m_fTop - port.m_fBottom) * height);
    // Comparing with the sum of the w values avoids a division. Clip space spans 2w across the
    // port, so with the mean w the length in pixels is dx / (w0 + w1). For x differing by 1, both
    // w = 10, a port width of 1 and 800 pixels, dx is 800 and the length is 800 / 20 = 40 pixels,
    // which is large for a threshold below 40.
    const float limit = (w[0] + w[1]) * m_fScreenThreshold;
    return dx > limit || dy > limit;
}

NiRefPtr<NiBezierPatch> NiBezierPatch::NeighbourPatch(uint32_t index) const
{
    const NiNode* parent = Parent();
    // Null stands for no parent, a slot past the end and a child that is not a patch alike, so a
    // caller needs one test.
    if (parent == nullptr || index >= parent->ChildEndIndex()) {
        return nullptr;
    }
    return NiRefPtr<NiBezierPatch>(NiKindCast<NiBezierPatch>(parent->ChildAt(index)));
}

bool NiBezierPatch::SplitsEdge(uint16_t, uint16_t, uint8_t, uint8_t, uint8_t, int16_t)
{
    return false;
}

// Leaves the weights as they are, which after allocation means zeros.
void NiBezierPatch::ComputeBasis(float, float)
{
}

// An empty tessellation leaves the earlier output in place, and Retessellate hands that over
// again.
void NiBezierPatch::TessellateUniform(uint8_t)
{
}

void NiBezierPatch::TessellateAdaptive(uint8_t)
{
}

bool NiBezierPatch::EdgeNeedsSplit(uint16_t, uint16_t, uint16_t, uint16_t)
{
    return false;
}

void NiBezierPatch::RefreshWorldCopies()
{
    if (m_pkPositions && m_pkWorldPositions) {
        m_pkWorldPositions->Clear();
        for (uint32_t i = 0; i < m_usOutputVertices; ++i) {
            // Rotates, scales and then translates, and appends in vertex order so that world entry
            // i belongs to output vertex i.
            const NiVec3 p = m_kWorld.m_kRotate.MulVec((*m_pkPositions)[i]).Scale(m_kWorld.m_fScale);
            m_pkWorldPositions->Append(m_kWorld.m_kTranslate.Add(p));
        }
    }
    if (m_pkNormals && m_pkWorldNormals) {
        m_pkWorldNormals->Clear();
        for (uint32_t i = 0; i < m_usOutputVertices; ++i) {
            // Normals are only rotated: a translation does not apply to a direction, and the
            // single scale factor would alter the length.
            m_pkWorldNormals->Append(m_kWorld.m_kRotate.MulVec((*m_pkNormals)[i]));
        }
    }
    m_ucWorldStale = 0;
}

// ---- Scene graph ---------------------------------------------------------------------

void NiBezierPatch::ApplyPropertyTable(NiPropertyTable* table)
{
    m_spPropertyTable = OverlayOwnProperties(table, true);
}

void NiBezierPatch::ApplyEffectLists(NiEffectListSet* set)
{
    m_spEffectLists = NiGeometry::ShareEffectLists(set);
}

void NiBezierPatch::Display(NiCamera* camera)
{
    NiRenderer* renderer = camera != nullptr ? camera->Renderer() : nullptr;
    if (renderer == nullptr) {
        return;
    }
    NiGeometry::BindStates(renderer, m_spPropertyTable.Get(), m_spEffectLists.Get());
    // When the accumulator takes the patch, nothing is drawn in this call, and the display camera
    // and the world copies are left as they were.
    if (renderer->OfferToAccumulator(this)) {
        return;
    }
    // A display camera that is already set is kept; it is the one SegmentLargeOnScreen measures
    // by.
    if (m_pkDisplayCamera == nullptr) {
        m_pkDisplayCamera = camera;
    }
    // Rebuilding here instead of on each move means that several moves between two draws cost one
    // rebuild.
    if (m_ucWorldStale != 0) {
        RefreshWorldCopies();
    }
    if (!m_spModelData) {
        return;
    }
    // Offering may have run other objects' draws in between.
    NiGeometry::BindStates(renderer, m_spPropertyTable.Get(), m_spEffectLists.Get());
    camera->PassActivePlanes();
    // The renderer gets the model-space output together with the world transform; the world copies
    // are not what is drawn.
    renderer->DrawTriShape(m_spModelData.Get(), nullptr, m_kWorld, m_kWorldBound);
}

void NiBezierPatch::ComputeWorldXform()
{
    NiAVObject::ComputeWorldXform();
    m_ucWorldStale = 1;
}

void NiBezierPatch::ComputeWorldBound()
{
    // Needs the bound fitted by the last tessellation and a world transform that is up to date.
    m_kWorldBound.ApplyXform(m_kModelBound, m_kWorld);
}

// ---- Stream --------------------------------------------------------------------------

bool NiBezierPatch::ReadFromStream(NiStream& stream)
{
    uint32_t indexed = 0;
    if (!NiAVObject::ReadFromStream(stream) || !stream.ReadU16(m_usDegree) || !stream.ReadU16(m_usControlPoints) ||
        !stream.ReadU16(m_usTextureSets) || !stream.ReadU16(m_usTextureStride) || !stream.ReadU8(m_ucLevel) ||
        !stream.ReadU32(indexed)) {
        return false;
    }
    const uint16_t n = m_usControlPoints;
    // An indexed patch stores its indices and no points. Those come later, when the mesh shares
    // its arrays.
    if (indexed != 0) {
        uint16_t* indices = nullptr;
        if (!ReadIndexBlock(stream, n, indices, "control-point indices")) {
            return false;
        }
        m_pusIndex.reset(indices);
    } else {
        NiVec3* points = nullptr;
        NiVec2* textures = nullptr;
        NiFloatRgba* colours = nullptr;
        const bool read = ReadFloatBlock(stream, n, points, "control points");
        // The block gets an owner before the result is tested, so an early return frees it. The
        // coordinates are held the same way while the colours are read.
        std::unique_ptr<NiVec3[]> ownPoints(points);
        if (!read || !ReadOptionalBlock(stream, n, textures, "control texture coordinates")) {
            return false;
        }
        std::unique_ptr<NiVec2[]> ownTextures(textures);
        if (!ReadOptionalBlock(stream, n, colours, "control colours")) {
            return false;
        }
        const uint16_t sets = m_usTextureSets;
        // A stored block has n coordinates, which is one set, so when there are coordinates the
        // count becomes 1 whatever the record gave.
        SetOwnControlData(n, ownPoints.release(), ownTextures.release(), colours);
        if (textures == nullptr) {
            m_usTextureSets = sets;
        }
        return true;
    }
    m_pfBasis.reset(new float[n > 0 ? n : 1]());
    m_pfBasisU.reset(new float[n > 0 ? n : 1]());
    m_pfBasisV.reset(new float[n > 0 ? n : 1]());
    return true;
}

bool NiBezierPatch::FinishRead(NiStream& stream, uint16_t classCount, const char* className)
{
    // The basis arrays were sized by the stored count, so it has to equal the number of points the
    // class works with.
    if (m_usControlPoints != classCount) {
        return stream.FailRecord("%s has %u control points, not %u", className, unsigned(m_usControlPoints),
                                 unsigned(classCount));
    }
    m_ucLevel = std::min(m_ucLevel, MaxTessellationLevel());
    // An indexed patch has no points yet; its mesh tessellates it when links are resolved.
    if (!IsIndexed()) {
        Retessellate(m_ucLevel);
    }
    return true;
}

void NiBezierPatch::WriteToStream(NiStream& stream)
{
    NiAVObject::WriteToStream(stream);
    stream.WriteU16(m_usDegree);
    stream.WriteU16(m_usControlPoints);
    stream.WriteU16(m_usTextureSets);
    stream.WriteU16(m_usTextureStride);
    stream.WriteU8(m_ucLevel);
    stream.WriteU32(IsIndexed() ? 1 : 0);
    // The points of an indexed patch are the mesh's to save, so its record ends after the indices,
    // just where ReadFromStream stops.
    if (IsIndexed()) {
        stream.WriteArray(m_pusIndex.get(), m_usControlPoints);
        return;
    }
    stream.WriteArray(reinterpret_cast<const float*>(m_pkControlPoint), 3u * m_usControlPoints);
    WriteOptionalBlock(stream, m_usControlPoints, m_pkControlTexture);
    WriteOptionalBlock(stream, m_usControlPoints, m_pkControlColor);
}

bool NiBezierPatch::IsSameAs(const NiObject* other) const
{
    if (!NiAVObject::IsSameAs(other)) {
        return false;
    }
    const NiBezierPatch* o = NiKindCast<NiBezierPatch>(other);
    if (o == nullptr || o->m_usDegree != m_usDegree || o->IsAdaptive() != IsAdaptive() ||
        o->m_usControlPoints != m_usControlPoints || o->NormalsWanted() != NormalsWanted() ||
        o->m_usTextureSets != m_usTextureSets || o->m_usTextureStride != m_usTextureStride ||
        o->m_ucLevel != m_ucLevel || o->IsIndexed() != IsIndexed()) {
        return false;
    }
    const uint32_t n = m_usControlPoints;
    // The points behind the indices belong to the mesh, which compares them itself. The index
    // counts were found equal above.
    if (IsIndexed()) {
        return std::equal(m_pusIndex.get(), m_pusIndex.get() + n, o->m_pusIndex.get());
    }
    return SameBlocks(n, m_pkControlPoint, o->m_pkControlPoint) &&
           SameBlocks(n, m_pkControlTexture, o->m_pkControlTexture) &&
           SameBlocks(n, m_pkControlColor, o->m_pkControlColor);
}

void NiBezierPatch::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiAVObject::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiBezierPatch"));
    lines.Append(MakeDebugUShort("m_usDegree", m_usDegree));
    lines.Append(MakeDebugUShort("m_usControlPoints", m_usControlPoints));
    lines.Append(MakeDebugUShort("m_usTextureSets", m_usTextureSets));
    lines.Append(MakeDebugUChar("m_ucLevel", m_ucLevel));
    lines.Append(MakeDebugBool("indexed", IsIndexed()));
    lines.Append(MakeDebugUShort("m_usOutputVertices", m_usOutputVertices));
    lines.Append(MakeDebugUShort("m_usOutputTriangles", m_usOutputTriangles));
}

// ---- Copying -------------------------------------------------------------------------

void NiBezierPatch::CopyInto(NiBezierPatch* copy)
{
    NiAVObject::CopyInto(copy);
    copy->m_usDegree = m_usDegree;
    copy->m_usTextureStride = m_usTextureStride;
    copy->m_ucLevel = m_ucLevel;
    const uint32_t n = m_usControlPoints;
    // Returns a raw block from new[], because the callers below hand it straight to an owner. A
    // null source stays null.
    auto duplicate = [n](const auto* from) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(from)>>;
        T* block = nullptr;
        if (from != nullptr) {
            block = new T[n > 0 ? n : 1];
            std::copy(from, from + n, block);
        }
        return block;
    };
    // An indexed copy gets no control pointers, since the ones here lead into the original mesh's
    // arrays. The copied mesh lends its own from FixUpCopy.
    if (IsIndexed()) {
        copy->m_usControlPoints = m_usControlPoints;
        copy->m_pusIndex.reset(duplicate(m_pusIndex.get()));
        copy->m_pfBasis.reset(new float[n > 0 ? n : 1]());
        copy->m_pfBasisU.reset(new float[n > 0 ? n : 1]());
        copy->m_pfBasisV.reset(new float[n > 0 ? n : 1]());
    } else {
        copy->SetOwnControlData(m_usControlPoints, duplicate(m_pkControlPoint), duplicate(m_pkControlTexture),
                                duplicate(m_pkControlColor));
    }
    // Has to follow SetOwnControlData, which sets the count to 1 when there are coordinates.
    copy->m_usTextureSets = m_usTextureSets;
    // A patch that was not given control data has null basis arrays; the length of 0 then makes
    // this copy nothing.
    std::copy(m_pfBasis.get(), m_pfBasis.get() + (m_pfBasis ? n : 0), copy->m_pfBasis.get());
    std::copy(m_pfBasisU.get(), m_pfBasisU.get() + (m_pfBasisU ? n : 0), copy->m_pfBasisU.get());
    std::copy(m_pfBasisV.get(), m_pfBasisV.get() + (m_pfBasisV ? n : 0), copy->m_pfBasisV.get());
}

void NiBezierPatch::FinishCopy(NiBezierPatch* copy)
{
    // The output is not copied but made again from the copied points. An indexed copy has none yet
    // and waits for its mesh.
    if (!copy->IsIndexed()) {
        copy->Retessellate(copy->m_ucLevel);
    }
}
