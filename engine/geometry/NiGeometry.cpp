/*
 * Takes a drawable object through loading, the scene passes, drawing, copying and saving. Property
 * tables and effect lists arrive through the two Apply passes, are kept here, and go to the
 * renderer when BeginDisplay binds them. World-space positions and normals are made on request:
 * Keep allocates, a new world transform or changed model data marks the array stale, and Refresh
 * transforms it if it is stale. The model data is shared by counted reference, so baking a motion
 * or refitting a skinned bound here shows in every geometry that draws the same data. Loading
 * depends on order: ResolveLinks must take the links in the sequence ReadFromStream recorded them.
 */
#include "engine/geometry/NiGeometry.h"

#include "engine/core/NiCamera.h"
#include "engine/core/NiProcessor.h"
#include "engine/core/NiRenderer.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTimeController.h"

NI_IMPLEMENT_TYPE_RECORD(NiGeometry, NiAVObject)

namespace {

// The one-entry cache through which equal effect-list sets are shared. Counted:
// the geometry that put a set there may go before the next comparison.
NiRefPtr<NiEffectListSet>& EffectListCache()
{
    // Made on the first call, so the order in which static objects of different source files are
    // constructed does not matter.
    static NiRefPtr<NiEffectListSet> s_spCache;
    return s_spCache;
}

// The skin link's own rule: 0 names no skin in every file version (kept as no
// link, so that it never resolves to the file's first object).
constexpr uint32_t kNoSkin = 0;

}  // namespace

NiGeometry::NiGeometry() = default;

// Sets the pointer directly rather than through SetModelData: there is no world array yet to
// resize or refresh.
NiGeometry::NiGeometry(NiGeometryData* data) : m_spModelData(data)
{
}

NiGeometry::~NiGeometry() = default;

NiEffectListSet* NiGeometry::CachedEffectLists()
{
    return EffectListCache().Get();
}

void NiGeometry::BindStates(NiRenderer* renderer)
{
    BindStates(renderer, m_spPropertyTable.Get(), m_spEffectLists.Get());
}

void NiGeometry::BindStates(NiRenderer* renderer, NiPropertyTable* table, NiEffectListSet* lists)
{
    if (renderer == nullptr) {
        return;
    }
    if (table != nullptr) {
        renderer->SetCurrentPropertyTable(table);
    }
    // Passed on even when null, unlike the table, so the lists of the object drawn before do not
    // stay current for this one.
    renderer->SetCurrentEffectLists(lists);
}

// Only the latest distinct set is remembered. If A is cached and an equal B arrives, A is returned
// and B is not kept; if a different C arrives, C replaces A, and a later set equal to A becomes a
// new entry. The returned pointer is uncounted, so a caller that keeps it must take its own
// reference, as ApplyEffectLists does, before another call can replace the entry.
NiEffectListSet* NiGeometry::ShareEffectLists(NiEffectListSet* set)
{
    if (set == nullptr) {
        return nullptr;
    }
    NiRefPtr<NiEffectListSet>& cache = EffectListCache();
    if (!set->Equals(cache.Get())) {
        cache = set;
    }
    return cache.Get();
}

bool NiGeometry::BeginDisplay(NiCamera* camera)
{
    NiRenderer* renderer = camera != nullptr ? camera->Renderer() : nullptr;
    if (renderer == nullptr || !m_spModelData) {
        return false;
    }
    // Bound before the accumulator is asked, so the renderer's current states are this object's
    // during the offer as well.
    BindStates(renderer);
    // An accepted offer means the object is not drawn now, so the controller hooks and the camera
    // planes are left out for this call.
    if (renderer->OfferToAccumulator(this)) {
        return false;
    }
    for (NiTimeController* c = ControllerHead(); c != nullptr; c = c->Next()) {
        c->PrepareForDisplay();
    }
    camera->PassActivePlanes();
    return true;
}

// ---- Model data --------------------------------------------------------------------

NiVec3* NiGeometry::ModelVertices() const
{
    return m_spModelData ? m_spModelData->Vertices() : nullptr;
}

NiVec3* NiGeometry::ModelNormals() const
{
    return m_spModelData ? m_spModelData->Normals() : nullptr;
}

NiFloatRgba* NiGeometry::ModelColors() const
{
    return m_spModelData ? m_spModelData->Colors() : nullptr;
}

NiVec2* NiGeometry::ModelTextures() const
{
    return m_spModelData ? m_spModelData->Textures() : nullptr;
}

void NiGeometry::SetModelData(NiGeometryData* data)
{
    if (data == nullptr) {
        return;
    }
    // Compared before the assignment below, which may release the old data and its count.
    const bool resize = m_spModelData && m_spModelData->VertexCount() != data->VertexCount();
    m_spModelData = data;
    if (resize) {
        // Keep does nothing while an array exists, so the old one has to be dropped first. Going
        // from 100 to 60 vertices gives a new array of 60; going from 100 to another 100 keeps the
        // memory and only refreshes its contents. Dropping the positions also drops the collision
        // tree.
        if (m_pkWorldVertex) {
            DropWorldVertices();
            KeepWorldVertices();
        }
        if (m_pkWorldNormal) {
            DropWorldNormals();
            KeepWorldNormals();
        }
    }
    // What was kept for the old data is out of date, whatever its size.
    m_bWorldVerticesStale = m_pkWorldVertex != nullptr;
    m_bWorldNormalsStale = m_pkWorldNormal != nullptr;
    RefreshWorldVertices();
    RefreshWorldNormals();
}

void NiGeometry::CalculateNormals()
{
    if (m_spModelData) {
        m_spModelData->CalculateNormals();
    }
}

// ---- World arrays ------------------------------------------------------------------

uint16_t NiGeometry::ActiveWorldCount() const
{
    const uint16_t active = m_spModelData->ActiveVertexCount();
    return active < m_spModelData->VertexCount() ? active : m_spModelData->VertexCount();
}

// Does nothing when the array exists or there is no model data. The size is the full vertex count,
// not the active one, so the active count can grow later without a new allocation. Data with 0
// vertices still gets one element. A new array starts stale, so the next refresh fills it.
void NiGeometry::KeepWorldArray(std::unique_ptr<NiVec3[]>& array, bool& stale)
{
    if (!array && m_spModelData) {
        array = std::make_unique<NiVec3[]>(m_spModelData->VertexCount() > 0 ? m_spModelData->VertexCount() : 1);
        stale = true;
    }
}

void NiGeometry::RefreshWorldArray(std::unique_ptr<NiVec3[]>& array, bool& stale, const NiVec3* model,
                                   NiTransformVectorsFunction transform)
{
    if (!array || !stale || !m_spModelData) {
        return;
    }
    // Without a model array there is nothing to transform: the world array keeps its contents, and
    // the flag is cleared all the same.
    if (model != nullptr) {
        transform(ActiveWorldCount(), model, array.get(), m_kWorld);
    }
    stale = false;
}

void NiGeometry::KeepWorldVertices()
{
    KeepWorldArray(m_pkWorldVertex, m_bWorldVerticesStale);
}

void NiGeometry::RefreshWorldVertices()
{
    RefreshWorldArray(m_pkWorldVertex, m_bWorldVerticesStale, ModelVertices(), NiTransformPoints);
}

void NiGeometry::DropWorldVertices()
{
    // Goes first, while the positions that the tree's leaves point into still exist.
    DropCollisionTree();
    m_pkWorldVertex.reset();
    m_bWorldVerticesStale = false;
}

void NiGeometry::KeepWorldNormals()
{
    KeepWorldArray(m_pkWorldNormal, m_bWorldNormalsStale);
}

void NiGeometry::RefreshWorldNormals()
{
    RefreshWorldArray(m_pkWorldNormal, m_bWorldNormalsStale, ModelNormals(), NiTransformNormals);
}

void NiGeometry::DropWorldNormals()
{
    m_pkWorldNormal.reset();
    m_bWorldNormalsStale = false;
}

// Only marks the kept arrays; the transform of each vertex waits for a refresh, so moving an
// object several times costs one pass over its vertices. The flags stay false when no array is
// kept.
void NiGeometry::ComputeWorldXform()
{
    NiAVObject::ComputeWorldXform();
    m_bWorldVerticesStale = m_pkWorldVertex != nullptr;
    m_bWorldNormalsStale = m_pkWorldNormal != nullptr;
}

// Uses the current world transform, so ComputeWorldXform has to come first. Without model data the
// world bound is left as it was.
void NiGeometry::ComputeWorldBound()
{
    // Done before the bound is fitted, so that the fit below does not work from bones of a scene
    // this object has left.
    if (m_spSkinInstance && !m_spSkinInstance->AnchoredAbove(this)) {
        m_spSkinInstance->UnbindBones();
    }
    if (m_spModelData && m_spSkinInstance) {
        NiEnclosingSphere bound = m_spModelData->Bound();
        m_spSkinInstance->ComputeModelBound(bound);
        // Stored in the shared data, because the world bound below is built from there.
        m_spModelData->SetBound(bound);
    }
    if (m_spModelData) {
        m_kWorldBound.ApplyXform(m_spModelData->Bound(), m_kWorld);
    }
}

void NiGeometry::ApplyTransform(const NiMat33& rotate, const NiVec3& translate, bool inParentFrame)
{
    if (!m_spModelData) {
        return;
    }
    NiMat33 m = rotate;
    NiVec3 w = translate;
    if (inParentFrame) {
        // A model point p lies at l(s p) + t in the parent, so the motion there becomes, in model
        // space, the rotation lt R l and the offset lt(R t + T - t) / s. With no rotation, t =
        // (5,0,0), T = (4,0,0) and scale 2, the offset is (5 + 4 - 5) / 2 = 2 along x, which the
        // scale turns back into 4 in the parent.
        const NiMat33& l = m_kLocal.m_kRotate;
        const NiMat33 lt = l.Transposed();
        const NiVec3& t = m_kLocal.m_kTranslate;
        m = lt.MulMat(rotate.MulMat(l));
        w = lt.MulVec(rotate.MulVec(t).Add(translate).Subtract(t)).Divide(m_kLocal.m_fScale);
    }
    NiGeometryData& data = *m_spModelData;
    const uint16_t n = ActiveWorldCount();
    if (NiVec3* p = data.Vertices()) {
        for (uint16_t i = 0; i < n; ++i) {
            p[i] = m.MulVec(p[i]).Add(w);
        }
    }
    NiMat33 inverse;
    // When the matrix has no inverse the normals stay as they are.
    if (NiVec3* normals = data.Normals(); normals != nullptr && m.Invert(inverse)) {
        // Normals go by the inverse transpose: the row vector times the inverse.
        for (uint16_t i = 0; i < n; ++i) {
            normals[i] = VecMulMat33(normals[i], inverse);
        }
    }
    // Fitted again from the moved points rather than moved itself; without positions the fit is
    // given a count of 0.
    NiEnclosingSphere bound;
    bound.FitPoints(data.Vertices() != nullptr ? n : 0, data.Vertices());
    data.SetBound(bound);
    // Changes the data's revision number, the sign that its arrays were edited in place.
    data.BumpRevision();
    m_bWorldVerticesStale = m_pkWorldVertex != nullptr;
    m_bWorldNormalsStale = m_pkWorldNormal != nullptr;
}

// ---- Passes ------------------------------------------------------------------------

void NiGeometry::ApplyPropertyTable(NiPropertyTable* table)
{
    m_spPropertyTable = OverlayOwnProperties(table, true);
}

void NiGeometry::ApplyEffectLists(NiEffectListSet* set)
{
    m_spEffectLists = ShareEffectLists(set);
}

// ---- Stream ------------------------------------------------------------------------

bool NiGeometry::ReadFromStream(NiStream& stream)
{
    // The skin link is in every version read (it came in 3.3.0.3, before the oldest).
    uint32_t skin = kNoSkin;
    if (!NiAVObject::ReadFromStream(stream) || !stream.ReadLinkId() || !stream.ReadU32(skin)) {
        return false;
    }
    // Added after ReadLinkId has dealt with the model data, which is the order ResolveLinks
    // expects. A stored 0 becomes kNoLink and a 7 stays 7; an entry is added in both cases, so the
    // sequence of links does not shift.
    if (NiLinkRecord* links = stream.CurrentLinkRecord()) {
        links->Add(skin != kNoSkin ? skin : NiStream::kNoLink);
    }
    return true;
}

void NiGeometry::ResolveLinks(NiStream& stream)
{
    // Each ResolveNextLink takes the next recorded link, so the base's links come first, then the
    // model data, then the skin. A change of order here needs the same change in ReadFromStream.
    NiAVObject::ResolveLinks(stream);
    m_spModelData = stream.ResolveNextLink<NiGeometryData>();
    m_spSkinInstance = stream.ResolveNextLink<NiSkinInstance>();
}

bool NiGeometry::RegisterForSave(NiStream& stream)
{
    // A false from the base ends the call, so the data and the skin are registered only when the
    // base accepts this object.
    if (!NiAVObject::RegisterForSave(stream)) {
        return false;
    }
    if (m_spModelData) {
        m_spModelData->RegisterForSave(stream);
    }
    if (m_spSkinInstance) {
        m_spSkinInstance->RegisterForSave(stream);
    }
    return true;
}

void NiGeometry::WriteToStream(NiStream& stream)
{
    NiAVObject::WriteToStream(stream);
    stream.WriteLinkId(m_spModelData.Get());
    // Written as a plain number, not through WriteLinkId, because a missing skin is stored as 0,
    // which ReadFromStream turns back into no link.
    stream.WriteU32(m_spSkinInstance ? stream.LinkIdForObject(m_spSkinInstance.Get()) : kNoSkin);
}

bool NiGeometry::IsSameAs(const NiObject* other) const
{
    if (!NiAVObject::IsSameAs(other)) {
        return false;
    }
    const NiGeometry* o = NiKindCast<NiGeometry>(other);
    if (o == nullptr || (m_spSkinInstance == nullptr) != (o->m_spSkinInstance == nullptr)) {
        return false;
    }
    if (m_spSkinInstance && !m_spSkinInstance->IsSameAs(o->m_spSkinInstance.Get())) {
        return false;
    }
    // Two geometries without data match; one with and one without do not. Past this test both
    // pointers are set.
    if (!m_spModelData || !o->m_spModelData) {
        return !m_spModelData && !o->m_spModelData;
    }
    return m_spModelData->IsSameAs(o->m_spModelData.Get());
}

void NiGeometry::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiAVObject::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiGeometry"));
}

// ---- Copying -----------------------------------------------------------------------

void NiGeometry::CopyInto(NiGeometry* copy)
{
    // The copy refers to the same data object and no vertices are duplicated. When this object has
    // no data, SetModelData ignores the null and the copy keeps what it had.
    copy->SetModelData(m_spModelData.Get());
    NiAVObject::CopyInto(copy);
    if (m_spSkinInstance) {
        // Looked up first, so a skin instance already copied in this clone is not copied a second
        // time.
        NiObject* made = FindCopy(m_spSkinInstance.Get());
        if (made == nullptr) {
            made = m_spSkinInstance->MakeCopy();
        }
        copy->m_spSkinInstance = NiKindCast<NiSkinInstance>(made);
    }
}

void NiGeometry::AfterLinks()
{
    NiAVObject::AfterLinks();
    if (m_spSkinInstance) {
        // Needs the skin pointer that ResolveLinks has set, hence its place in this later step.
        m_spSkinInstance->BindWithinScene(this);
    }
}

void NiGeometry::FixUpCopy()
{
    NiObjectNET::FixUpCopy();
    // At this point the skin belongs to the copy, attached by CopyInto, so the step is passed on
    // to it from here.
    if (m_spSkinInstance) {
        m_spSkinInstance->FixUpCopy();
    }
}
