/*
 * Keeps a node's child slots, the children's parent links and the effect list in step, and drives
 * the recursive passes over them. A parent link is a plain pointer while the slot holds the
 * reference, so each change to a slot must also set or clear the link. Most passes run through
 * ForEachChild; searches that can end early loop by themselves. Loading takes two steps,
 * ReadFromStream for the link ids and ResolveLinks for the objects, and so does copying, with
 * CopyInto for the children and FixUpCopy for the effects.
 */
#include "engine/core/NiNode.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/NiCamera.h"
#include "engine/core/NiCollision.h"
#include "engine/core/NiDynamicEffect.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiPropertyTable.h"

NI_IMPLEMENT_TYPE_RECORD(NiNode, NiAVObject)
NI_IMPLEMENT_STREAM_FACTORY(NiNode)

namespace {

// IsVisual in the header reads bit 3 by its number, so the two must change together.
constexpr uint32_t kVisualBit = 3;

}  // namespace

NiNode::NiNode()
{
    // A new node counts as visual until the first MergeChildBounds, which clears the flag if no
    // child is visual.
    SetFlagBit(m_usFlags, kVisualBit, true);
}

NiNode::~NiNode()
{
    // The loop relies on DetachAffectedNode also taking the effect off m_kEffects, or Head would
    // give the same one again. The local reference keeps the effect alive through the call.
    while (NiRefPtr<NiDynamicEffect> effect = m_kEffects.Head()) {
        effect->DetachAffectedNode(this);
    }
    // A child that is referenced elsewhere outlives this node, so its parent link is cleared
    // before the slots are released; otherwise it would point to a destroyed node.
    for (uint32_t i = 0; i < m_kChildren.EndIndex(); ++i) {
        if (NiAVObject* child = m_kChildren.At(i)) {
            child->m_pkParent = nullptr;
        }
    }
    m_kChildren.RemoveAll();
}

template <class Op>
void NiNode::ForEachChild(Op op)
{
    // Re-read on every step: an operation may take or add children.
    for (uint32_t i = 0; i < m_kChildren.EndIndex(); ++i) {
        // The local reference keeps the child alive if the operation takes it out of its slot.
        NiRefPtr<NiAVObject> child = m_kChildren.At(i);
        if (child) {
            op(child.Get());
        }
    }
}

// ---- Children --------------------------------------------------------------------

bool NiNode::IsSelfOrAncestor(const NiAVObject* object) const
{
    for (const NiAVObject* p = this; p != nullptr; p = p->Parent()) {
        if (p == object) {
            return true;
        }
    }
    return false;
}

// Walks up once for both tests, counting this node as level 1. With a limit of 4, a node at level
// 3 counts 1, 2, 3 and accepts, while one at level 4 reaches the limit and refuses.
bool NiNode::CanTakeChild(const NiAVObject* object) const
{
    uint32_t levels = 0;
    for (const NiAVObject* p = this; p != nullptr; p = p->Parent()) {
        if (p == object || ++levels >= kMaxDepth) {
            return false;
        }
    }
    return true;
}

void NiNode::AddChild(NiAVObject* child, bool fillGap)
{
    if (child == nullptr || !CanTakeChild(child)) {
        return;
    }
    // Held across the move: the old parent may hold the only other reference.
    NiRefPtr<NiAVObject> keep = child;
    // Given the new parent as well: nothing else in this method sets the child's parent link.
    child->LeaveParent(this);
    if (fillGap) {
        m_kChildren.PutInFirstGap(child);
    } else {
        m_kChildren.Append(child);
    }
}

// The array's own reference is handed to the caller, so dropping the result may destroy the child.
// The slot is not closed up; the other children keep their indices.
NiRefPtr<NiAVObject> NiNode::TakeChild(NiAVObject* child)
{
    const uint32_t index = child != nullptr ? m_kChildren.Find(child) : NiRefPtrArray<NiAVObject>::kNoIndex;
    if (index == NiRefPtrArray<NiAVObject>::kNoIndex) {
        return nullptr;
    }
    child->m_pkParent = nullptr;
    return m_kChildren.TakeAt(index);
}

NiRefPtr<NiAVObject> NiNode::TakeChildAt(uint32_t index)
{
    NiAVObject* child = m_kChildren.At(index);
    if (child == nullptr) {
        return nullptr;
    }
    child->m_pkParent = nullptr;
    return m_kChildren.TakeAt(index);
}

// A null result has several meanings: the slot was empty, the child was refused, or it was already
// in that slot. A caller that must tell them apart has to look at the slot afterwards.
NiRefPtr<NiAVObject> NiNode::PutChildAt(uint32_t index, NiAVObject* child)
{
    if (child != nullptr && !CanTakeChild(child)) {
        return nullptr;
    }
    // Without this test the child would be treated as its own displaced predecessor and handed
    // back although it is still stored.
    if (child != nullptr && m_kChildren.At(index) == child) {
        return nullptr;  // already there
    }
    NiRefPtr<NiAVObject> keep = child;
    // Taken as a reference before the store overwrites the slot, so the old child survives to be
    // returned. Its link is cleared here because the store knows nothing of parents.
    NiRefPtr<NiAVObject> displaced = m_kChildren.At(index);
    if (displaced) {
        displaced->m_pkParent = nullptr;
    }
    if (child != nullptr) {
        child->LeaveParent(this);
    }
    m_kChildren.StoreAtGrowing(index, child);
    return displaced;
}

// Goes from the bottom up, since each parent merges the bounds its children hold at that moment.
void NiNode::PropagateBoundUp()
{
    ComputeWorldBound();
    if (m_pkParent != nullptr) {
        m_pkParent->PropagateBoundUp();
    }
}

// ---- Effects ---------------------------------------------------------------------

void NiNode::AttachEffect(NiDynamicEffect* effect)
{
    if (effect == nullptr || m_kEffects.Contains(effect)) {
        return;
    }
    // Listed before the effect is told, so that a call back into AttachEffect finds it already
    // there and stops.
    m_kEffects.PushFront(effect);
    effect->AttachAffectedNode(this);
}

void NiNode::DetachEffect(NiDynamicEffect* effect)
{
    // The list's reference is held until the effect has let go of this node.
    NiRefPtr<NiDynamicEffect> taken = m_kEffects.Remove(effect);
    if (taken) {
        taken->DetachAffectedNode(this);
    }
}

// ---- Inherited state -------------------------------------------------------------

NiRefPtr<NiPropertyTable> NiNode::InheritedPropertyTable()
{
    // Recurses to the root first, so properties nearer to this node are overlaid later, on top of
    // those from above.
    NiRefPtr<NiPropertyTable> table = m_pkParent != nullptr ? m_pkParent->InheritedPropertyTable()
                                                             : NiRefPtr<NiPropertyTable>(new NiPropertyTable);
    // The table is this walk's own (fresh at the root): overlaid in place.
    return OverlayOwnProperties(table.Get(), false);
}

// Recurses to the root first, so the set receives the root's effects before this node's. It is
// created only at the first node that has any, which is why null means none at all.
NiRefPtr<NiEffectListSet> NiNode::InheritedEffectLists()
{
    NiRefPtr<NiEffectListSet> set = m_pkParent != nullptr ? m_pkParent->InheritedEffectLists() : nullptr;
    if (m_kEffects.IsEmpty()) {
        return set;
    }
    // The set above is this walk's own (or none): extended in place.
    if (!set) {
        set = new NiEffectListSet;
    }
    for (NiDynamicEffect* effect : m_kEffects) {
        set->AddEffect(effect);
    }
    return set;
}

// ---- Passes ----------------------------------------------------------------------

void NiNode::MergeChildBounds(bool tick, float time)
{
    // Tells whether bound holds a real sphere yet. The first visual child replaces the default
    // sphere instead of merging with it, so the default never enlarges the result.
    bool merged = false;
    NiEnclosingSphere bound;
    ForEachChild([&](NiAVObject* child) {
        // The tick comes before the visual test and the bound because it can change both: a child
        // node resets its own flag and bound while ticking.
        if (tick) {
            child->TickSubtree(time);
        }
        if (child->IsVisual()) {
            if (merged) {
                bound.Merge(child->WorldBound());
            } else {
                bound = child->WorldBound();
                merged = true;
            }
        }
    });
    SetFlagBit(m_usFlags, kVisualBit, merged);
    if (merged) {
        m_kWorldBound = bound;
    }
}

// The order matters: controllers run first, then the world transform is computed, then the
// children tick beneath it, and their finished bounds are merged last.
void NiNode::TickSubtree(float time)
{
    TickControllers(time);
    ComputeWorldXform();
    MergeChildBounds(true, time);
}

// Uses the bounds the children already hold and does not recompute them. After a change deep in
// the tree, start PropagateBoundUp at the lowest node affected.
void NiNode::ComputeWorldBound()
{
    MergeChildBounds(false, 0.0f);
}

// The node's own transform stays as it is; the change is passed down to the children. When it is
// already given in this node's frame, that is the children's parent frame, so it goes on
// unconverted.
void NiNode::ApplyTransform(const NiMat33& rotate, const NiVec3& translate, bool inParentFrame)
{
    if (!inParentFrame) {
        ForEachChild([&](NiAVObject* child) { child->ApplyTransform(rotate, translate, true); });
        return;
    }
    NiMat33 r;
    NiVec3 tr;
    ToOwnFrame(rotate, translate, r, tr);
    ForEachChild([&](NiAVObject* child) { child->ApplyTransform(r, tr, true); });
}

// Solves for the motion that, applied before this node's local transform, equals the given motion
// applied after it. The rotation becomes lt * rotate * l, and the translation (rotate * t +
// translate - t), turned by lt and divided by the scale. With l the identity, scale 2, t = (1, 0,
// 0), a half turn about z and no translation, moved is (-2, 0, 0) and ownTranslate (-1, 0, 0). The
// transpose serves as the inverse, so l must be a pure rotation, and the scale must not be 0.
void NiNode::ToOwnFrame(const NiMat33& rotate, const NiVec3& translate, NiMat33& ownRotate,
                        NiVec3& ownTranslate) const
{
    const NiMat33& l = m_kLocal.m_kRotate;
    const NiVec3& t = m_kLocal.m_kTranslate;
    const NiMat33 lt = l.Transposed();
    ownRotate = lt.MulMat(rotate.MulMat(l));
    const NiVec3 moved = rotate.MulVec(t).Add(translate).Subtract(t);
    ownTranslate = lt.MulVec(moved).Divide(m_kLocal.m_fScale);
}

// Like the other vertex and normal passes below, this does nothing for the node itself and only
// hands the call to its children.
void NiNode::KeepWorldVertices()
{
    ForEachChild([](NiAVObject* child) { child->KeepWorldVertices(); });
}

void NiNode::RefreshWorldVertices()
{
    ForEachChild([](NiAVObject* child) { child->RefreshWorldVertices(); });
}

void NiNode::DropWorldVertices()
{
    ForEachChild([](NiAVObject* child) { child->DropWorldVertices(); });
}

void NiNode::KeepWorldNormals()
{
    ForEachChild([](NiAVObject* child) { child->KeepWorldNormals(); });
}

void NiNode::RefreshWorldNormals()
{
    ForEachChild([](NiAVObject* child) { child->RefreshWorldNormals(); });
}

void NiNode::DropWorldNormals()
{
    ForEachChild([](NiAVObject* child) { child->DropWorldNormals(); });
}

NiAVObject* NiNode::FindByName(const char* name)
{
    if (NiAVObject* found = NiAVObject::FindByName(name)) {
        return found;
    }
    // A null name is put to the base search only; the children are not visited.
    if (name == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i < m_kChildren.EndIndex(); ++i) {
        if (NiAVObject* child = m_kChildren.At(i)) {
            if (NiAVObject* found = child->FindByName(name)) {
                return found;
            }
        }
    }
    return nullptr;
}

void NiNode::MakeCollisionTree(int32_t parameter)
{
    ForEachChild([&](NiAVObject* child) { child->MakeCollisionTree(parameter); });
}

void NiNode::DropCollisionTree()
{
    ForEachChild([](NiAVObject* child) { child->DropCollisionTree(); });
}

void NiNode::ApplyPropertyTable(NiPropertyTable* table)
{
    // The caller hands the same table to this node's siblings, so the flag is true here, whereas
    // InheritedPropertyTable overlays its private table in place with false.
    NiRefPtr<NiPropertyTable> own = OverlayOwnProperties(table, true);
    ForEachChild([&](NiAVObject* child) { child->ApplyPropertyTable(own.Get()); });
}

void NiNode::ApplyEffectLists(NiEffectListSet* set)
{
    NiRefPtr<NiEffectListSet> own = set;
    if (!m_kEffects.IsEmpty()) {
        // The incoming set is shared with the siblings, so a node with effects extends a copy. A
        // node without any passes the same set on, null included.
        own = set != nullptr ? new NiEffectListSet(*set) : new NiEffectListSet;
        for (NiDynamicEffect* effect : m_kEffects) {
            own->AddEffect(effect);
        }
    }
    ForEachChild([&](NiAVObject* child) { child->ApplyEffectLists(own.Get()); });
}

void NiNode::Display(NiCamera* camera)
{
    // Without a visual child the last merge left the old world bound in place, and there is
    // nothing below to draw.
    if (!IsVisual()) {
        return;
    }
    ForEachChild([&](NiAVObject* child) { child->CullThenDisplay(camera); });
}

void NiNode::RefreshWorldHitVolume()
{
    NiAVObject::RefreshWorldHitVolume();
    ForEachChild([](NiAVObject* child) { child->RefreshWorldHitVolume(); });
}

// ---- Collision and picking -------------------------------------------------------

bool NiNode::ProbeOwnChildNodes(float step, NiCollisionSide& own, NiCollisionSide& other)
{
    for (uint32_t i = 0; i < m_kChildren.EndIndex(); ++i) {
        // Only children that are nodes are followed here; other children are skipped.
        NiRefPtr<NiNode> child = NiKindCast<NiNode>(m_kChildren.At(i));
        if (child) {
            NiCollisionSide down = own.Descend(child.Get());
            if (child->ProbeContact(step, down, other)) {
                return true;
            }
        }
    }
    return false;
}

bool NiNode::ProbeOtherChildNodes(float step, NiCollisionSide& own, NiCollisionSide& other)
{
    // Gives null when the other object is no node, and the loop then does not run.
    NiRefPtr<NiNode> otherNode = NiKindCast<NiNode>(other.current);
    for (uint32_t i = 0; otherNode && i < otherNode->m_kChildren.EndIndex(); ++i) {
        NiNode* child = NiKindCast<NiNode>(otherNode->m_kChildren.At(i));
        if (child != nullptr) {
            NiCollisionSide down = other.Descend(child);
            if (ProbeContact(step, own, down)) {
                return true;
            }
        }
    }
    return false;
}

// Answers whether any contact exists and stops at the first. On a hit, PROPAGATE_NONE and CONTINUE
// let this node's own volume count, while the remaining modes ask the children instead. On a miss
// only CONTINUE searches further, through child nodes of either side.
bool NiNode::ProbeContact(float step, NiCollisionSide& own, NiCollisionSide& other)
{
    NiAVObject* otherObject = other.current;
    const uint16_t mode = CollideMode();
    const uint16_t otherMode = otherObject != nullptr ? otherObject->CollideMode() : PROPAGATE_NONE;
    const bool otherIsNode = NiKindCast<NiNode>(otherObject) != nullptr;
    if (TestHit(step, otherObject)) {
        if (mode == PROPAGATE_NONE || mode == CONTINUE) {
            if (otherMode == PROPAGATE_NONE || otherMode == CONTINUE) {
                return true;
            }
            // The sides are swapped because the other object now does the descending and must find
            // itself as own. It cannot be null: a null object was given PROPAGATE_NONE, which has
            // returned above.
            if (otherObject->ProbeContact(step, other, own)) {
                return true;
            }
            return mode == CONTINUE && ProbeOwnChildNodes(step, own, other);
        }
        for (uint32_t i = 0; i < m_kChildren.EndIndex(); ++i) {
            NiRefPtr<NiAVObject> child = m_kChildren.At(i);
            if (child) {
                NiCollisionSide down = own.Descend(child.Get());
                if (child->ProbeContact(step, down, other)) {
                    return true;
                }
            }
        }
        return otherMode == CONTINUE && otherIsNode && ProbeOtherChildNodes(step, own, other);
    }
    if (mode == CONTINUE && ProbeOwnChildNodes(step, own, other)) {
        return true;
    }
    return otherMode == CONTINUE && otherIsNode && ProbeOtherChildNodes(step, own, other);
}

// Gives 0 both when FindHit finds nothing and when the callbacks do not handle the contact. A 1
// ends the search in each caller up the recursion.
int32_t NiNode::ReportContact(float step, NiCollisionSide& own, NiCollisionSide& other)
{
    NiCollisionRecord record;
    record.reporterA = own.reporter;
    record.reporterB = other.reporter;
    record.currentA = this;
    record.currentB = other.current;
    if (!FindHit(step, other.current, record.time, record.point, true, record.normalA, record.normalB)) {
        return 0;
    }
    return RunObjectCollideCallbacks(record) ? 1 : 0;
}

int32_t NiNode::ReportOwnChildNodes(float step, NiCollisionSide& own, NiCollisionSide& other)
{
    for (uint32_t i = 0; i < m_kChildren.EndIndex(); ++i) {
        NiRefPtr<NiNode> child = NiKindCast<NiNode>(m_kChildren.At(i));
        if (child) {
            NiCollisionSide down = own.Descend(child.Get());
            if (child->ReportContacts(step, down, other) == 1) {
                return 1;
            }
        }
    }
    return 0;
}

int32_t NiNode::ReportOtherChildNodes(float step, NiCollisionSide& own, NiCollisionSide& other)
{
    NiRefPtr<NiNode> otherNode = NiKindCast<NiNode>(other.current);
    for (uint32_t i = 0; otherNode && i < otherNode->m_kChildren.EndIndex(); ++i) {
        NiNode* child = NiKindCast<NiNode>(otherNode->m_kChildren.At(i));
        if (child != nullptr) {
            NiCollisionSide down = other.Descend(child);
            if (ReportContacts(step, own, down) == 1) {
                return 1;
            }
        }
    }
    return 0;
}

// Runs callbacks where ProbeContact only answers yes or no, so after a contact that gave 0 the
// walk goes on. In CONTINUE mode the pair itself is reported first, then the other side's child
// nodes, then this side's.
int32_t NiNode::ReportContacts(float step, NiCollisionSide& own, NiCollisionSide& other)
{
    NiAVObject* otherObject = other.current;
    const uint16_t mode = CollideMode();
    const uint16_t otherMode = otherObject != nullptr ? otherObject->CollideMode() : PROPAGATE_NONE;
    const bool otherIsNode = NiKindCast<NiNode>(otherObject) != nullptr;
    if (TestHit(step, otherObject)) {
        if (mode == PROPAGATE_NONE || mode == CONTINUE) {
            if (otherMode == USE_TRIANGLES || otherMode == USE_OBBS) {
                // The other object looks for contacts in finer detail, so it takes over with the
                // sides swapped and its result is final.
                return otherObject->ReportContacts(step, other, own);
            }
            if (ReportContact(step, own, other) == 1) {
                return 1;
            }
            if (otherMode == CONTINUE && otherIsNode && ReportOtherChildNodes(step, own, other) == 1) {
                return 1;
            }
            return mode == CONTINUE ? ReportOwnChildNodes(step, own, other) : 0;
        }
        for (uint32_t i = 0; i < m_kChildren.EndIndex(); ++i) {
            NiRefPtr<NiAVObject> child = m_kChildren.At(i);
            if (child) {
                NiCollisionSide down = own.Descend(child.Get());
                if (child->ReportContacts(step, down, other) == 1) {
                    return 1;
                }
            }
        }
        return 0;
    }
    if (mode == CONTINUE && ReportOwnChildNodes(step, own, other) == 1) {
        return 1;
    }
    return otherMode == CONTINUE && otherIsNode ? ReportOtherChildNodes(step, own, other) : 0;
}

// A miss drops the whole subtree, so the world bound must enclose everything below that should be
// pickable.
NiNode::PickStart NiNode::StartPick(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query)
{
    if (query.skipAppCulled != 0 && CulledByApp()) {
        return PickStart::MISSED;
    }
    if (!RayMeetsWorldBound(origin, direction)) {
        return PickStart::MISSED;
    }
    if (query.intersectionKind == 0 && query.pickKind == 1) {
        query.AddResult(new NiPickResult(this));
        return PickStart::TAKEN;
    }
    return PickStart::CHILDREN;
}

bool NiNode::PickWithRay(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query)
{
    const PickStart start = StartPick(origin, direction, query);
    if (start != PickStart::CHILDREN) {
        return start == PickStart::TAKEN;
    }
    bool picked = false;
    for (uint32_t i = 0; i < m_kChildren.EndIndex(); ++i) {
        NiRefPtr<NiAVObject> child = m_kChildren.At(i);
        if (!child) {
            continue;
        }
        // Tested before each child, and against the whole query: a result added earlier, even
        // outside this node, ends the walk and gives true.
        if (query.pickKind == 1 && query.firstHitOnly == 1 && query.results.Count() > 0) {
            return true;
        }
        if (child->PickWithRay(origin, direction, query)) {
            picked = true;
        }
    }
    return picked;
}

// ---- Stream ------------------------------------------------------------------------

bool NiNode::ReadFromStream(NiStream& stream)
{
    uint32_t childCount = 0;
    uint32_t effectCount = 0;
    // Only link ids are read here. ResolveLinks takes the lists back in the same order, so
    // children must stay before effects, after whatever the base class reads.
    return NiAVObject::ReadFromStream(stream) && stream.ReadU32(childCount) &&
           stream.ReadLinkIdList(childCount, "children") && stream.ReadU32(effectCount) &&
           stream.ReadLinkIdList(effectCount, "effects");
}

void NiNode::ResolveLinks(NiStream& stream)
{
    NiAVObject::ResolveLinks(stream);
    const std::vector<uint32_t> children = stream.NextLinkIdList();
    const uint32_t count = static_cast<uint32_t>(children.size());
    // Room for all slots is made once, which also lets the plain StoreAt below reach index count -
    // 1.
    if (count > m_kChildren.Capacity()) {
        m_kChildren.ChangeCapacity(count);
    }
    for (uint32_t i = 0; i < count; ++i) {
        // A link to an object that is no scene object, or to this node or one above
        // it, leaves the slot empty; one that would nest too deep fails the load.
        NiAVObject* child = stream.LinkedObject<NiAVObject>(children[i]);
        // Tells the two reasons for a refusal apart: a loop is left to PutChildAt, which ignores
        // it, while excess depth fails the record.
        if (child != nullptr && !IsSelfOrAncestor(child) && !CanTakeChild(child)) {
            stream.FailRecord("nested deeper than %u levels", kMaxDepth);
            return;
        }
        PutChildAt(i, child);
    }
    // With three links of which the last is refused, the end index is 2, and storing null in slot
    // 2 raises it to 3.
    if (count > 0 && m_kChildren.EndIndex() < count) {
        m_kChildren.StoreAt(count - 1, nullptr);  // the slots stay as the file numbers them
    }
    const std::vector<uint32_t> effects = stream.NextLinkIdList();
    // AttachEffect puts each effect at the front, so going from last to first restores the saved
    // order.
    for (size_t i = effects.size(); i-- > 0;) {
        // A link to an object that is no effect leaves nothing.
        AttachEffect(stream.LinkedObject<NiDynamicEffect>(effects[i]));
    }
}

bool NiNode::RegisterForSave(NiStream& stream)
{
    // When the base class answers false, neither children nor effects are registered through this
    // call.
    if (!NiAVObject::RegisterForSave(stream)) {
        return false;
    }
    ForEachChild([&](NiAVObject* child) { child->RegisterForSave(stream); });
    for (NiDynamicEffect* effect : m_kEffects) {
        effect->RegisterForSave(stream);
    }
    return true;
}

void NiNode::WriteToStream(NiStream& stream)
{
    NiAVObject::WriteToStream(stream);
    // The count includes empty slots, and each of them writes a null link, so the children return
    // to the same indices.
    stream.WriteU32(m_kChildren.EndIndex());
    for (uint32_t i = 0; i < m_kChildren.EndIndex(); ++i) {
        stream.WriteLinkId(m_kChildren.At(i));
    }
    stream.WriteU32(m_kEffects.Count());
    for (NiDynamicEffect* effect : m_kEffects) {
        stream.WriteLinkId(effect);
    }
}

bool NiNode::IsSameAs(const NiObject* other) const
{
    if (!NiAVObject::IsSameAs(other)) {
        return false;
    }
    const NiNode* o = NiKindCast<NiNode>(other);
    if (o == nullptr || o->IsVisual() != IsVisual() || o->m_kChildren.EndIndex() != m_kChildren.EndIndex()) {
        return false;
    }
    for (uint32_t i = 0; i < m_kChildren.EndIndex(); ++i) {
        const NiAVObject* a = m_kChildren.At(i);
        const NiAVObject* b = o->m_kChildren.At(i);
        // Two empty slots match, an empty and a filled one do not; the children are compared by
        // content, not by address.
        if ((a == nullptr) != (b == nullptr) || (a != nullptr && !a->IsSameAs(b))) {
            return false;
        }
    }
    auto mine = m_kEffects.begin();
    auto theirs = o->m_kEffects.begin();
    for (; mine != m_kEffects.end() && theirs != o->m_kEffects.end(); ++mine, ++theirs) {
        if (!(*mine)->IsSameAs(*theirs)) {
            return false;
        }
    }
    // Both lists must end together: with two effects against three, the loop stops after two equal
    // pairs and this gives false.
    return mine == m_kEffects.end() && theirs == o->m_kEffects.end();
}

void NiNode::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiAVObject::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiNode"));
    lines.Append(MakeDebugBool("m_bVisual", IsVisual()));
    int32_t position = 0;
    for (const NiDynamicEffect* effect : m_kEffects) {
        char name[32];
        std::snprintf(name, sizeof(name), "effect[%d]", position++);
        lines.Append(MakeDebugPointer(name, effect));
    }
}

// ---- Copying -------------------------------------------------------------------------

NiObject* NiNode::MakeCopy()
{
    auto* copy = new NiNode;
    CopyInto(copy);
    return copy;
}

// Effects are left out here, because an effect elsewhere in the tree may not have its copy yet;
// FixUpCopy attaches them.
void NiNode::CopyInto(NiNode* copy)
{
    NiAVObject::CopyInto(copy);
    const uint32_t end = m_kChildren.EndIndex();
    for (uint32_t i = 0; i < end; ++i) {
        NiAVObject* child = m_kChildren.At(i);
        if (child == nullptr) {
            continue;
        }
        NiAVObject* made = NiKindCast<NiAVObject>(child->MakeCopy());
        // A class that shares instead of copying would be moved out of this tree.
        if (made != nullptr && made != child) {
            copy->PutChildAt(i, made);
        }
    }
    if (end > 0 && copy->m_kChildren.EndIndex() < end) {
        copy->m_kChildren.StoreAtGrowing(end - 1, nullptr);  // empty slots at the end are kept too
    }
}

void NiNode::FixUpCopy()
{
    NiObjectNET::FixUpCopy();
    // This runs on the original, and FindCopy gives its counterpart. An effect that was copied too
    // is replaced by its copy; one that was not is shared, so it then affects both nodes.
    if (NiNode* copy = NiKindCast<NiNode>(FindCopy(this))) {
        std::vector<NiDynamicEffect*> effects;
        for (NiDynamicEffect* effect : m_kEffects) {
            effects.push_back(effect);
        }
        // Backwards for the same reason as in ResolveLinks: a list A, B, C is attached as C, B, A
        // and reads A, B, C again.
        for (size_t i = effects.size(); i-- > 0;) {
            NiDynamicEffect* target = NiKindCast<NiDynamicEffect>(FindCopy(effects[i]));
            copy->AttachEffect(target != nullptr ? target : effects[i]);
        }
    }
    ForEachChild([](NiAVObject* child) { child->FixUpCopy(); });
}
