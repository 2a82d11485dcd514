/*
 * Runs a node's passes on the one child its index selects. In update-only-active mode an update
 * raises the revision, ticks the active child and stamps its slot with that revision. Display
 * compares stamp and revision and first ticks a child that lags behind, so changing the index
 * costs nothing until the child is shown. Taking or replacing a child clears its slot's stamp, and
 * child operations set the revision back to 1. With the mode off, update, bound and collisions
 * fall back to NiNode's versions.
 */
#include "engine/core/NiSwitchNode.h"

#include "engine/core/NiCollision.h"

NI_IMPLEMENT_TYPE_RECORD(NiSwitchNode, NiNode)
NI_IMPLEMENT_STREAM_FACTORY(NiSwitchNode)

namespace {

constexpr uint32_t kVisualBit = 3;

}  // namespace

NiSwitchNode::NiSwitchNode()
{
    SetUpdateOnlyActive(true);
}

NiAVObject* NiSwitchNode::ActiveChild() const
{
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    return m_iIndex < 0 ? nullptr : ChildAt(uint32_t(m_iIndex));
}

// ---- Children ----------------------------------------------------------------------

void NiSwitchNode::ChildrenChanged()
{
    m_uiRevision = 1;
    // New slots get stamp 0, which differs from revision 1, so a child in one is ticked when first
    // displayed.
    m_kStamps.resize(ChildEndIndex(), 0);
}

uint32_t& NiSwitchNode::StampAt(uint32_t index)
{
    // Slots the node's own loading and copying leave empty at the end have no stamp yet.
    if (index >= m_kStamps.size()) {
        m_kStamps.resize(index + 1, 0);
    }
    // The reference holds only until the stamps are next resized.
    return m_kStamps[index];
}

void NiSwitchNode::AddChild(NiAVObject* child, bool fillGap)
{
    NiNode::AddChild(child, fillGap);
    ChildrenChanged();
}

NiRefPtr<NiAVObject> NiSwitchNode::TakeChild(NiAVObject* child)
{
    for (uint32_t i = 0; child != nullptr && i < ChildEndIndex(); ++i) {
        if (ChildAt(i) == child) {
            m_kStamps[i] = 0;
        }
    }
    NiRefPtr<NiAVObject> taken = NiNode::TakeChild(child);
    ChildrenChanged();
    return taken;
}

NiRefPtr<NiAVObject> NiSwitchNode::TakeChildAt(uint32_t index)
{
    // The slot's next occupant must not inherit this stamp, or Display could take it for up to
    // date; an index past the stamps has nothing to clear.
    if (index < m_kStamps.size()) {
        m_kStamps[index] = 0;
    }
    NiRefPtr<NiAVObject> taken = NiNode::TakeChildAt(index);
    ChildrenChanged();
    return taken;
}

NiRefPtr<NiAVObject> NiSwitchNode::PutChildAt(uint32_t index, NiAVObject* child)
{
    if (index < m_kStamps.size()) {
        m_kStamps[index] = 0;
    }
    NiRefPtr<NiAVObject> displaced = NiNode::PutChildAt(index, child);
    ChildrenChanged();
    return displaced;
}

// ---- Passes ------------------------------------------------------------------------

void NiSwitchNode::NoteUpdate(float time)
{
    // Kept in both modes: display brings a newly active child up to this time.
    m_fLastUpdateTime = time;
    if (UpdateOnlyActive()) {
        ++m_uiRevision;
    }
}

void NiSwitchNode::TickSubtree(float time)
{
    // Comes first, so the stamp written below carries the new revision.
    NoteUpdate(time);
    if (!UpdateOnlyActive()) {
        NiNode::TickSubtree(time);
        return;
    }
    // Without a usable index the pass ends here, before the node's own controllers and world
    // transform are touched.
    if (m_iIndex < 0 || uint32_t(m_iIndex) >= ChildEndIndex()) {
        return;
    }
    TickControllers(time);
    ComputeWorldXform();
    // Fetched after the controllers have run, so an index they change already counts; the
    // reference keeps the child alive during its tick.
    NiRefPtr<NiAVObject> child = ActiveChild();
    if (child) {
        child->TickSubtree(time);
        StampAt(uint32_t(m_iIndex)) = m_uiRevision;
        SetFlagBit(m_usFlags, kVisualBit, child->IsVisual());
        m_kWorldBound = child->WorldBound();
    }
}

void NiSwitchNode::ComputeWorldBound()
{
    if (!UpdateOnlyActive()) {
        NiNode::ComputeWorldBound();
        return;
    }
    NiAVObject* child = ActiveChild();
    const bool visual = child != nullptr && child->IsVisual();
    // Without a visible child the bound keeps its last value and only the flag bit is cleared.
    if (visual) {
        m_kWorldBound = child->WorldBound();
    }
    SetFlagBit(m_usFlags, kVisualBit, visual);
}

void NiSwitchNode::Display(NiCamera* camera)
{
    NiRefPtr<NiAVObject> child = ActiveChild();
    if (!child) {
        return;
    }
    // Five updates with slot 0 active take the revision from 1 to 6 and stamp slot 0 with 6. After
    // a switch to slot 1, whose stamp is 0, the first display ticks that child once and stamps it
    // 6.
    uint32_t& stamp = StampAt(uint32_t(m_iIndex));
    if (stamp != m_uiRevision) {
        // Written before the tick, so the reference is not used after a call that might resize the
        // stamps.
        stamp = m_uiRevision;
        child->TickSubtree(m_fLastUpdateTime);
    }
    child->CullThenDisplay(camera);
}

// ---- Collision and picking -----------------------------------------------------------

bool NiSwitchNode::ProbeChild(NiAVObject* child, float step, NiCollisionSide& own, NiCollisionSide& other)
{
    if (child == nullptr || other.current == nullptr) {
        return false;
    }
    NiCollisionSide down = own.Descend(child);
    return other.current->ProbeContact(step, other, down);
}

int32_t NiSwitchNode::ReportChild(NiAVObject* child, float step, NiCollisionSide& own, NiCollisionSide& other)
{
    if (child == nullptr || other.current == nullptr) {
        return 0;
    }
    NiCollisionSide down = own.Descend(child);
    return other.current->ReportContacts(step, other, down);
}

bool NiSwitchNode::ProbeContact(float step, NiCollisionSide& own, NiCollisionSide& other)
{
    if (!UpdateOnlyActive()) {
        return NiNode::ProbeContact(step, own, other);
    }
    NiRefPtr<NiAVObject> child = ActiveChild();
    return ProbeChild(child.Get(), step, own, other);
}

int32_t NiSwitchNode::ReportContacts(float step, NiCollisionSide& own, NiCollisionSide& other)
{
    if (!UpdateOnlyActive()) {
        return NiNode::ReportContacts(step, own, other);
    }
    NiRefPtr<NiAVObject> child = ActiveChild();
    return ReportChild(child.Get(), step, own, other);
}

bool NiSwitchNode::PickWithRay(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query)
{
    const PickStart start = StartPick(origin, direction, query);
    // Any result but CHILDREN settles the pick at this node: TAKEN as a hit, the rest as a miss.
    if (start != PickStart::CHILDREN) {
        return start == PickStart::TAKEN;
    }
    NiRefPtr<NiAVObject> child = ActiveChild();
    return child && child->PickWithRay(origin, direction, query);
}

// ---- Stream, copy, equality ------------------------------------------------------------

bool NiSwitchNode::ReadFromStream(NiStream& stream)
{
    // The index follows the NiNode part, as WriteToStream puts it, and is not read if that part
    // fails.
    return NiNode::ReadFromStream(stream) && stream.ReadS32(m_iIndex);
}

void NiSwitchNode::WriteToStream(NiStream& stream)
{
    NiNode::WriteToStream(stream);
    stream.WriteS32(m_iIndex);
}

bool NiSwitchNode::IsSameAs(const NiObject* other) const
{
    if (!NiNode::IsSameAs(other)) {
        return false;
    }
    const NiSwitchNode* o = NiKindCast<NiSwitchNode>(other);
    return o != nullptr && o->m_iIndex == m_iIndex && o->UpdateOnlyActive() == UpdateOnlyActive();
}

void NiSwitchNode::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiNode::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiSwitchNode"));
    lines.Append(MakeDebugInt("m_iIndex", m_iIndex));
    lines.Append(MakeDebugBool("m_bUpdateOnlyActive", UpdateOnlyActive()));
}

NiObject* NiSwitchNode::MakeCopy()
{
    auto* copy = new NiSwitchNode;
    CopyInto(copy);
    return copy;
}

void NiSwitchNode::CopyInto(NiSwitchNode* copy)
{
    NiNode::CopyInto(copy);
    // Stamps, revision and last update time are not copied here; the copy keeps its own.
    copy->m_iIndex = m_iIndex;
}
