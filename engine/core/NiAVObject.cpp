/*
 * Places an object in its parent's space, ticks its controllers, culls and displays it, tests it
 * for hits, and streams, compares and copies it. A tick runs controllers first, then derives the
 * world transform from the parent's, then the bound, so each stage reads what the one before has
 * written. Culling shares one plane mask down the tree: an object sets bits before its display and
 * clears those same bits afterwards. Property tables and effect lists start from what the parent
 * hands down. Many virtual operations are empty here and take effect only through overrides.
 */
#include "engine/core/NiAVObject.h"

#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/NiCamera.h"
#include "engine/core/NiCollision.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTimeController.h"

NI_IMPLEMENT_TYPE_RECORD(NiAVObject, NiObjectNET)

NiCamera* NiAVObject::ms_pkCullDebugCamera = nullptr;

namespace {

constexpr int32_t kTexturingKind = NiProperty::TEXTURING;

bool IsPropertyKind(int32_t kind)
{
    return kind >= 0 && kind < NiProperty::kKinds;
}

}  // namespace

// ---- Culling planes ------------------------------------------------------------------

void NiCullingPlanes::AddPlane(const NiSurfacePlane* plane)
{
    // The count is refreshed only when the append succeeded. It is the array's end index rather
    // than a number of planes, so a slot below it may be null; the culling loops check for that.
    const uint32_t index = m_kPlanes.Append(plane);
    if (index != NiPlainPtrArray<const NiSurfacePlane>::kNoIndex) {
        m_uiPlaneCount = m_kPlanes.EndIndex();
    }
}

// The mask has one bit for each plane index, 32 to a word: index 37 is bit 5 of word 1. An index
// of kMaskBits or more has no bit and reads as unmasked, so such a plane is simply tested every
// time.
bool NiCullingPlanes::IsMasked(uint32_t index) const
{
    return index < kMaskBits && (m_auiMask[index / 32] & (1u << (index % 32))) != 0;
}

void NiCullingPlanes::SetMasked(uint32_t index, bool on)
{
    if (index >= kMaskBits) {
        return;
    }
    const uint32_t bit = 1u << (index % 32);
    m_auiMask[index / 32] = on ? (m_auiMask[index / 32] | bit) : (m_auiMask[index / 32] & ~bit);
}

void NiCullingPlanes::ClearMask()
{
    std::memset(m_auiMask, 0, sizeof(m_auiMask));
}

void NiCullingPlanes::SetMaskWords(const uint32_t words[4])
{
    std::memcpy(m_auiMask, words, sizeof(m_auiMask));
}

// Clears just the bits set in words and leaves the others, so an object can take back its own
// marks without losing those set higher in the tree.
void NiCullingPlanes::UnmaskWords(const uint32_t words[4])
{
    for (uint32_t w = 0; w < 4; ++w) {
        m_auiMask[w] &= ~words[w];
    }
}

// ---- Construction ----------------------------------------------------------------------

NiAVObject::NiAVObject() = default;

NiAVObject::~NiAVObject() = default;

// Takes ownership of the volume and replaces the model and world volumes as a pair; null removes
// both. The world volume is made from the model one and placed with the current world transform,
// so after a later move it is stale until RefreshWorldHitVolume runs.
void NiAVObject::SetModelHitVolume(std::unique_ptr<NiHitVolume> volume)
{
    m_pkWorldABV.reset();
    m_pkModelABV = std::move(volume);
    if (m_pkModelABV) {
        m_pkWorldABV = m_pkModelABV->MakeEmptyLike();
        if (m_pkWorldABV) {
            m_pkWorldABV->FollowModel(*m_pkModelABV, m_kWorld);
        }
    }
}

void NiAVObject::SetDisplayPort(float left, float right, float top, float bottom)
{
    m_afPort[0] = left;
    m_afPort[1] = right;
    m_afPort[2] = top;
    m_afPort[3] = bottom;
}

// ---- Properties ----------------------------------------------------------------------

void NiAVObject::AddProperty(NiProperty* property)
{
    // New properties go to the front, so FindProperty, which walks from the front, returns the
    // latest added of a kind.
    m_kProperties.PushFront(property);
}

NiProperty* NiAVObject::FindProperty(int32_t kind) const
{
    if (!IsPropertyKind(kind)) {
        return nullptr;
    }
    for (NiProperty* property : m_kProperties) {
        if (property->PropertyType() == kind) {
            return property;
        }
    }
    return nullptr;
}

// The returned reference keeps the property alive once it is off the list. An unknown or absent
// kind gives an empty reference and leaves the list alone.
NiRefPtr<NiProperty> NiAVObject::TakeProperty(int32_t kind)
{
    NiProperty* found = FindProperty(kind);
    return found != nullptr ? m_kProperties.Remove(found) : NiRefPtr<NiProperty>();
}

// The caller must go on with the returned table. With copy set, the properties go into a new table
// and the one passed in stays as it was for its other users; without it they are written straight
// into the caller's. An object with no properties returns the same table even when a copy was
// asked for, since nothing would differ.
NiRefPtr<NiPropertyTable> NiAVObject::OverlayOwnProperties(NiPropertyTable* table, bool copy)
{
    if (m_kProperties.IsEmpty() || table == nullptr) {
        return table;
    }
    NiRefPtr<NiPropertyTable> result = copy ? new NiPropertyTable(*table) : table;
    for (NiProperty* property : m_kProperties) {
        result->PutProperty(property);
    }
    return result;
}

// ---- Passes ----------------------------------------------------------------------------

void NiAVObject::Tick(float time)
{
    TickSubtree(time);
    // The subtree's bound may have changed, and the parent's was computed from the old one, so the
    // change is passed upwards once the whole subtree is done.
    if (m_pkParent != nullptr) {
        m_pkParent->PropagateBoundUp();
    }
}

// Controllers on the properties advance before the object's own chain. A property reached from
// several objects is ticked through each of them.
void NiAVObject::TickControllers(float time)
{
    for (NiProperty* property : m_kProperties) {
        if (property->ControllerHead() != nullptr) {
            property->TickControllers(time);
        }
    }
    AdvanceControllerChain(ControllerHead(), time);
}

void NiAVObject::TickSubtree(float time)
{
    // Controllers may write the local transform, so they must run before the world transform is
    // derived from it.
    TickControllers(time);
    ComputeWorldXform();
    ComputeWorldBound();
}

void NiAVObject::RebuildPropertyTable()
{
    // The reference is held here for the length of the pass, since ApplyPropertyTable gets only a
    // plain pointer. A root object starts from a new, empty table.
    NiRefPtr<NiPropertyTable> table = m_pkParent != nullptr ? m_pkParent->InheritedPropertyTable()
                                                             : NiRefPtr<NiPropertyTable>(new NiPropertyTable);
    ApplyPropertyTable(table.Get());
}

void NiAVObject::RebuildEffectLists()
{
    // The set in force above this object lives in the scratch reference while the
    // pass hands it down; every set the pass keeps is held by the objects.
    NiRefPtr<NiEffectListSet>& scratch = NiEffectListSet::Scratch();
    scratch = nullptr;
    if (m_pkParent != nullptr) {
        scratch = m_pkParent->InheritedEffectLists();
    }
    ApplyEffectLists(scratch.Get());
    scratch = nullptr;
}

// When there is an old parent, this object may be destroyed as the function returns, so a caller
// that goes on using it must hold a reference of its own. The new link is written after TakeChild,
// which would otherwise clear it.
void NiAVObject::LeaveParent(NiNode* newParent)
{
    if (m_pkParent != nullptr) {
        // TakeChild clears the link and hands back the parent's reference, which is
        // dropped on return: this object goes with it when nothing else holds it.
        NiRefPtr<NiAVObject> taken = m_pkParent->TakeChild(this);
        m_pkParent = newParent;
        return;
    }
    m_pkParent = newParent;
}

// Tests the world bound against each plane not yet masked. Side 2 ends the test and nothing is
// displayed; side 1 masks the plane, so whatever is displayed below this object need not test it
// again. Without a camera or planes the object is displayed untested.
void NiAVObject::CullThenDisplay(NiCamera* camera)
{
    if (CulledByApp()) {
        return;
    }
    NiCullingPlanes* planes = camera != nullptr ? camera->CullingPlanes() : nullptr;
    uint32_t ownMask[4] = {};
    bool culled = false;
    if (planes != nullptr) {
        const NiEnclosingSphere& bound = WorldBound();
        // Counting down with the test before the decrement handles a count of zero without the
        // unsigned index wrapping.
        for (uint32_t i = planes->PlaneCount(); i-- > 0;) {
            const NiSurfacePlane* plane = planes->Plane(i);
            if (planes->IsMasked(i) || plane == nullptr) {
                continue;
            }
            const int32_t side = bound.WhichSide(*plane);
            if (side == 2) {
                culled = true;
                break;
            }
            // Planes beyond the mask's range are still tested above but cannot be marked, so
            // objects below test them again. ownMask records only bits newly set here, because
            // planes already masked were skipped.
            if (side == 1 && i < NiCullingPlanes::kMaskBits) {
                planes->SetMasked(i, true);
                ownMask[i / 32] |= 1u << (i % 32);
            }
        }
    }
    if (!culled) {
        if (ms_pkCullDebugCamera != nullptr) {
            DisplayForCullDebug(camera);
        } else {
            Display(camera);
        }
    }
    // This runs for a culled object too, since it may have masked some planes before the one that
    // rejected it. A sibling displayed next would otherwise skip planes it was never tested
    // against.
    if (planes != nullptr) {
        planes->UnmaskWords(ownMask);
    }
}

// Displays the object even when its bound lies outside a plane of the debug camera, but then
// without its own texturing property, which makes it stand out. The property is put back
// afterwards.
void NiAVObject::DisplayForCullDebug(NiCamera* camera)
{
    // Held: the display below may clear the process-wide pointer.
    NiRefPtr<NiCamera> debugCamera = ms_pkCullDebugCamera;
    NiCullingPlanes* planes = debugCamera->CullingPlanes();
    if (planes == nullptr) {
        Display(camera);
        return;
    }
    debugCamera->ComputeWorldXform();
    // The debug camera may be the one displaying, with marks from objects above in its mask. These
    // are saved, cleared so that every plane is tested, and written back at the end.
    uint32_t saved[4];
    std::memcpy(saved, planes->MaskWords(), sizeof(saved));
    planes->ClearMask();
    bool outside = false;
    for (uint32_t i = planes->PlaneCount(); i-- > 0;) {
        const NiSurfacePlane* plane = planes->Plane(i);
        if (plane != nullptr && WorldBound().WhichSide(*plane) == 2) {
            outside = true;
        }
    }
    NiRefPtr<NiProperty> texturing;
    if (outside) {
        texturing = TakeProperty(kTexturingKind);
        if (texturing) {
            // The tables already handed out still contain the property just taken, so they are
            // rebuilt before the display and again once it is back.
            RebuildPropertyTable();
        }
    }
    Display(camera);
    if (texturing) {
        AddProperty(texturing.Get());
        RebuildPropertyTable();
    }
    planes->SetMaskWords(saved);
}

// ---- Virtual operations with empty or simple bodies --------------------------------

void NiAVObject::ApplyTransform(const NiMat33&, const NiVec3&, bool)
{
}

void NiAVObject::KeepWorldVertices()
{
}

void NiAVObject::RefreshWorldVertices()
{
}

void NiAVObject::DropWorldVertices()
{
}

void NiAVObject::KeepWorldNormals()
{
}

void NiAVObject::RefreshWorldNormals()
{
}

void NiAVObject::DropWorldNormals()
{
}

void NiAVObject::MarkCulledByApp(bool culled)
{
    SetFlagBit(m_usFlags, 0, culled);
}

void NiAVObject::StoreCollideMode(uint16_t mode)
{
    SetFlagField(m_usFlags, mode, 3, 1);
}

// An unnamed object matches nothing, and a null name finds nothing, not even an unnamed object;
// both checks also keep null away from strcmp.
NiAVObject* NiAVObject::FindByName(const char* name)
{
    if (name == nullptr || Name() == nullptr) {
        return nullptr;
    }
    return std::strcmp(Name(), name) == 0 ? this : nullptr;
}

void NiAVObject::MakeCollisionTree(int32_t)
{
}

void NiAVObject::DropCollisionTree()
{
}

void NiAVObject::ApplyPropertyTable(NiPropertyTable*)
{
}

void NiAVObject::ApplyEffectLists(NiEffectListSet*)
{
}

void NiAVObject::Display(NiCamera*)
{
}

// The world transform must be current before this call, as the volume is placed from it. Without a
// volume pair nothing happens.
void NiAVObject::RefreshWorldHitVolume()
{
    if (m_pkModelABV && m_pkWorldABV) {
        m_pkWorldABV->FollowModel(*m_pkModelABV, m_kWorld);
    }
}

bool NiAVObject::ProbeContact(float, NiCollisionSide&, NiCollisionSide&)
{
    return false;
}

int32_t NiAVObject::ReportContacts(float, NiCollisionSide&, NiCollisionSide&)
{
    return 0;
}

bool NiAVObject::PickWithRay(const NiVec3&, const NiVec3&, NiPickQuery&)
{
    return false;
}

// The parent's world values must already be up to date, so passes go from parent to child. The
// local translation is turned and scaled by the parent before its place is added: under an
// unturned parent at (1, 0, 0) with scale 2, a local (0, 3, 0) lands at (1, 6, 0). Velocity is
// turned and added but not scaled.
void NiAVObject::ComputeWorldXform()
{
    if (m_pkParent == nullptr) {
        m_kWorld = m_kLocal;
        m_kWorldVelocity = m_kLocalVelocity;
        return;
    }
    const NiAVObject& p = *m_pkParent;
    m_kWorld.m_fScale = m_kLocal.m_fScale * p.m_kWorld.m_fScale;
    m_kWorld.m_kRotate = p.m_kWorld.m_kRotate.MulMat(m_kLocal.m_kRotate);
    m_kWorld.m_kTranslate =
        p.m_kWorld.m_kTranslate.Add(p.m_kWorld.m_kRotate.MulVec(m_kLocal.m_kTranslate).Scale(p.m_kWorld.m_fScale));
    m_kWorldVelocity = p.m_kWorldVelocity.Add(p.m_kWorld.m_kRotate.MulVec(m_kLocalVelocity));
}

void NiAVObject::ComputeWorldBound()
{
}

// ---- Collision support ------------------------------------------------------------

const NiHitVolume* NiAVObject::VolumeForTest(std::unique_ptr<NiHitVolume>& made) const
{
    if (m_pkWorldABV) {
        return m_pkWorldABV.get();
    }
    made = NiHitVolume::CreateFromSphere(WorldBound());
    return made.get();
}

bool NiAVObject::TestHit(float step, NiAVObject* other)
{
    if (other == nullptr) {
        return false;
    }
    // Plain sphere motion is enough while neither object has a volume. If just one has, the
    // other's sphere is turned into a volume so that both sides suit the pair test.
    if (!m_pkModelABV && !other->m_pkModelABV) {
        return NiEnclosingSphere::TestMotion(step, WorldBound(), m_kWorldVelocity, other->WorldBound(),
                                             other->m_kWorldVelocity);
    }
    std::unique_ptr<NiHitVolume> madeA;
    std::unique_ptr<NiHitVolume> madeB;
    const NiHitVolume* a = VolumeForTest(madeA);
    const NiHitVolume* b = other->VolumeForTest(madeB);
    return NiHitVolume::TestPair(step, a, m_kWorldVelocity, b, other->m_kWorldVelocity);
}

bool NiAVObject::FindHit(float step, NiAVObject* other, float& time, NiVec3& point, bool computeNormals,
                         NiVec3& normalA, NiVec3& normalB)
{
    // With no other object the result is false, and time, point and the normals are left as the
    // caller had them.
    if (other == nullptr) {
        return false;
    }
    if (!m_pkModelABV && !other->m_pkModelABV) {
        return NiEnclosingSphere::FindMotionContact(step, WorldBound(), m_kWorldVelocity, other->WorldBound(),
                                                    other->m_kWorldVelocity, time, point, computeNormals, normalA,
                                                    normalB);
    }
    std::unique_ptr<NiHitVolume> madeA;
    std::unique_ptr<NiHitVolume> madeB;
    const NiHitVolume* a = VolumeForTest(madeA);
    const NiHitVolume* b = other->VolumeForTest(madeB);
    return NiHitVolume::FindPairContact(step, a, m_kWorldVelocity, b, other->m_kWorldVelocity, time, point,
                                        computeNormals, normalA, normalB);
}

// Solves for the sphere without a root or a division, and direction need not be of unit length.
// For radius 1 at the origin, a ray from (0, 0, 5) along (0, 0, -2) gives c = 24 and along = -10;
// 100 >= 4 x 24, so it meets. From (2, 0, 5), c = 28 and 100 < 112, so it misses.
bool NiAVObject::RayMeetsWorldBound(const NiVec3& origin, const NiVec3& direction) const
{
    const NiEnclosingSphere& bound = WorldBound();
    const NiVec3 d = origin.Subtract(bound.m_kCenter);
    const float c = d.SquaredLength() - bound.m_fRadius * bound.m_fRadius;
    // An origin inside or on the sphere meets it whatever the direction, even a zero one.
    if (c <= 0.0f) {
        return true;
    }
    const float along = d.Dot(direction);
    // From outside, a ray pointing away or square to the line from the centre cannot reach the
    // sphere. Squaring below would lose this sign.
    if (along >= 0.0f) {
        return false;
    }
    return along * along >= direction.SquaredLength() * c;
}

// Both callbacks run when present, and the result is true if either returned non-zero. Each finds
// its own object as reporterA: the record is swapped for the second call and swapped back, so the
// caller sees the original order.
bool NiAVObject::RunObjectCollideCallbacks(NiCollisionRecord& record)
{
    bool handled = false;
    if (record.reporterA != nullptr && record.reporterA->m_pfnCollideCallback != nullptr) {
        handled = record.reporterA->m_pfnCollideCallback(record) != 0;
    }
    if (record.reporterB != nullptr && record.reporterB->m_pfnCollideCallback != nullptr) {
        CollideCallback callback = record.reporterB->m_pfnCollideCallback;
        std::swap(record.reporterA, record.reporterB);
        std::swap(record.normalA, record.normalB);
        const bool second = callback(record) != 0;
        std::swap(record.reporterA, record.reporterB);
        // The second result is already computed, so a first callback that handled the contact does
        // not suppress the second.
        handled = second || handled;
    }
    return handled;
}

// ---- Stream --------------------------------------------------------------------------

bool NiAVObject::ReadFromStream(NiStream& stream)
{
    uint32_t propertyCount = 0;
    uint32_t hasVolume = 0;
    // The order must match WriteToStream field for field, as the data carries no field names here.
    // The chain stops at the first failed read, leaving the earlier fields already overwritten.
    // Properties are read only as link ids; ResolveLinks turns them into pointers later.
    if (!NiObjectNET::ReadFromStream(stream) || !stream.ReadU16(m_usFlags) ||
        !m_kLocal.m_kTranslate.ReadFromStream(stream) || !m_kLocal.m_kRotate.ReadFromStream(stream) ||
        !stream.ReadFloat(m_kLocal.m_fScale) || !m_kLocalVelocity.ReadFromStream(stream) ||
        !stream.ReadU32(propertyCount) || !stream.ReadLinkIdList(propertyCount, "properties") ||
        !stream.ReadU32(hasVolume)) {
        return false;
    }
    if (hasVolume == 0) {
        SetModelHitVolume(nullptr);
        return true;
    }
    std::unique_ptr<NiHitVolume> volume = NiHitVolume::CreateFromStream(stream);
    if (!volume) {
        // Without its loader the volume's data cannot be passed over: the rest of
        // the file would be read from the wrong place. (A short read has already
        // failed the load with its own text.)
        return stream.FailRecord("the hit volume's kind has no loader, or its loader read none");
    }
    SetModelHitVolume(std::move(volume));
    return true;
}

void NiAVObject::ResolveLinks(NiStream& stream)
{
    // The base must take its links first, because id lists are handed out one after another in
    // turn.
    NiObjectNET::ResolveLinks(stream);
    const std::vector<uint32_t> ids = stream.NextLinkIdList();
    m_kProperties.RemoveAll();
    // Going backwards while pushing to the front keeps the saved order: ids a, b, c are pushed as
    // c, b, a and end up as a, b, c.
    for (size_t i = ids.size(); i-- > 0;) {
        m_kProperties.PushFront(stream.LinkedObject<NiProperty>(ids[i]));
    }
}

bool NiAVObject::RegisterForSave(NiStream& stream)
{
    if (!NiObjectNET::RegisterForSave(stream)) {
        return false;
    }
    for (NiProperty* property : m_kProperties) {
        property->RegisterForSave(stream);
    }
    return true;
}

void NiAVObject::WriteToStream(NiStream& stream)
{
    NiObjectNET::WriteToStream(stream);
    stream.WriteU16(m_usFlags);
    m_kLocal.m_kTranslate.WriteToStream(stream);
    m_kLocal.m_kRotate.WriteToStream(stream);
    stream.WriteFloat(m_kLocal.m_fScale);
    m_kLocalVelocity.WriteToStream(stream);
    // The count comes before the ids because the reader needs it to know how many to take.
    stream.WriteU32(m_kProperties.Count());
    for (NiProperty* property : m_kProperties) {
        stream.WriteLinkId(property);
    }
    stream.WriteU32(m_pkModelABV ? 1 : 0);
    if (m_pkModelABV) {
        m_pkModelABV->WriteWithKind(stream);
    }
}

// Compares local state only; world values follow from the parent and are left out. Properties are
// matched pairwise in list order, so the same properties in another order count as different.
bool NiAVObject::IsSameAs(const NiObject* other) const
{
    if (!NiObjectNET::IsSameAs(other)) {
        return false;
    }
    const NiAVObject* o = NiKindCast<NiAVObject>(other);
    if (o == nullptr || o->CulledByApp() != CulledByApp() || m_kLocal.Differs(o->m_kLocal) ||
        !(m_kLocalVelocity == o->m_kLocalVelocity) || o->CollideMode() != CollideMode()) {
        return false;
    }
    auto mine = m_kProperties.begin();
    auto theirs = o->m_kProperties.begin();
    for (; mine != m_kProperties.end() && theirs != o->m_kProperties.end(); ++mine, ++theirs) {
        if (!(*mine)->IsSameAs(*theirs)) {
            return false;
        }
    }
    // One list ending before the other means different counts, which the pairwise loop alone would
    // let through.
    if (mine != m_kProperties.end() || theirs != o->m_kProperties.end()) {
        return false;
    }
    if (!m_pkModelABV || !o->m_pkModelABV) {
        return !m_pkModelABV && !o->m_pkModelABV;
    }
    return m_pkModelABV->IsSameAs(*o->m_pkModelABV);
}

void NiAVObject::CollectDebugStrings(NiDebugStrings& lines) const
{
    // Indexed by the collide mode, so the order of the names must follow the mode values.
    static const char* const kModeNames[] = {"NONE", "USE_TRIANGLES", "USE_OBBS", "CONTINUE"};
    NiObjectNET::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiAVObject"));
    lines.Append(MakeDebugBool("m_bAppCulled", CulledByApp()));
    lines.Append(MakeDebugVec3("m_localTranslate", m_kLocal.m_kTranslate));
    lines.Append(MakeDebugMat33("m_localRotate", m_kLocal.m_kRotate));
    lines.Append(MakeDebugFloat("m_fLocalScale", m_kLocal.m_fScale));
    lines.Append(MakeDebugVec3("m_kLocalVelocity", m_kLocalVelocity));
    lines.Append(MakeDebugVec3("m_worldTranslate", m_kWorld.m_kTranslate));
    lines.Append(MakeDebugMat33("m_worldRotate", m_kWorld.m_kRotate));
    lines.Append(MakeDebugFloat("m_worldScale", m_kWorld.m_fScale));
    lines.Append(MakeDebugVec3("m_kWorldVelocity", m_kWorldVelocity));
    lines.Append(MakeDebugSphere("m_kWorldBound", m_kWorldBound));
    AppendDebugEnum(lines, "m_ePropagate", CollideMode(), kModeNames);
    if (m_pkModelABV) {
        m_pkModelABV->AddTypeLine("m_pkModelABV->Type", lines);
    }
    for (const NiProperty* property : m_kProperties) {
        lines.Append(MakeDebugPointer(property->GetTypeRecord()->ClassName(), property));
    }
}

// ---- Copying ---------------------------------------------------------------------------

void NiAVObject::CopyInto(NiAVObject* copy)
{
    CopyMembers(copy);
    copy->m_usFlags = m_usFlags;
    copy->m_kLocal = m_kLocal;
    copy->m_kLocalVelocity = m_kLocalVelocity;

    std::vector<NiProperty*> properties;
    for (NiProperty* property : m_kProperties) {
        properties.push_back(property);
    }
    copy->m_kProperties.RemoveAll();
    for (size_t i = properties.size(); i-- > 0;) {
        // A property shared by several objects may already have been copied during this pass;
        // reusing that copy keeps it shared among the copies too.
        NiProperty* copied = NiKindCast<NiProperty>(FindCopy(properties[i]));
        if (copied == nullptr) {
            copied = NiKindCast<NiProperty>(properties[i]->MakeCopy());
        }
        copy->m_kProperties.PushFront(copied);
    }
    // The volume is duplicated, not shared, since each object owns its own; the setter also builds
    // the matching world volume.
    copy->SetModelHitVolume(m_pkModelABV ? m_pkModelABV->Duplicate() : nullptr);
}

// ---- Node paths ----------------------------------------------------------------------

void GetNodePath(const NiAVObject* object, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0) {
        return;
    }
    buffer[0] = '\0';
    size_t used = 0;
    auto append = [&](const char* text) {
        const size_t length = std::strlen(text);
        // One byte is kept back for the terminator. used never exceeds size - 1, so the
        // subtraction cannot wrap.
        const size_t room = size - 1 - used;
        const size_t n = length < room ? length : room;
        std::memcpy(buffer + used, text, n);
        used += n;
        buffer[used] = '\0';
    };
    if (object == nullptr) {
        append("NOOBJECT");
        return;
    }
    for (const NiAVObject* o = object; o != nullptr && used + 1 < size; o = o->Parent()) {
        append(o->Name() != nullptr ? o->Name() : "NULL");
        append(":");
    }
}
