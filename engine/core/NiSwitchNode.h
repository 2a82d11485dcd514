// A node that shows one child at a time: the child in the slot the index names
// (-1: none). With update-only-active (flag bit 5, set at construction) the update,
// the bound and collisions work on the active child alone; a child that became
// active after the last update is brought up to that update's time when it is
// first displayed. Display and picking always take the active child only.
//
// An index at or past the end of the child array, as a file or the application
// may set it, is kept (and saved back) as it is, and every pass treats it as -1.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/NiNode.h"

class NiSwitchNode : public NiNode {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // Index -1, update-only-active, revision 1.
    NiSwitchNode();

    int32_t Index() const { return m_iIndex; }
    void SetIndex(int32_t index) { m_iIndex = index; }
    bool UpdateOnlyActive() const { return FlagBit(m_usFlags, 5); }
    void SetUpdateOnlyActive(bool on) { SetFlagBit(m_usFlags, 5, on); }
    // The child the index names; null for a negative index, one at or past the
    // end index and an empty slot.
    NiAVObject* ActiveChild() const;

    float LastUpdateTime() const { return m_fLastUpdateTime; }
    // Raised by every update in update-only-active mode, back to 1 by every child operation.
    uint32_t Revision() const { return m_uiRevision; }
    // The revision at which the child in the slot was last brought up to date (0 for none).
    uint32_t ChildStamp(uint32_t index) const { return index < m_kStamps.size() ? m_kStamps[index] : 0; }

    void AddChild(NiAVObject* child, bool fillGap = false) override;
    NiRefPtr<NiAVObject> TakeChild(NiAVObject* child) override;
    NiRefPtr<NiAVObject> TakeChildAt(uint32_t index) override;
    NiRefPtr<NiAVObject> PutChildAt(uint32_t index, NiAVObject* child) override;

    void TickSubtree(float time) override;
    void ComputeWorldBound() override;
    void Display(NiCamera* camera) override;
    bool ProbeContact(float step, NiCollisionSide& own, NiCollisionSide& other) override;
    int32_t ReportContacts(float step, NiCollisionSide& own, NiCollisionSide& other) override;
    bool PickWithRay(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query) override;

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // What every update records: the time and, in update-only-active mode, a new revision.
    void NoteUpdate(float time);
    // The NiNode part and the index.
    void CopyInto(NiSwitchNode* copy);
    // The collision of one child of this node with the other side: the other side's
    // object is asked, sides exchanged.
    static bool ProbeChild(NiAVObject* child, float step, NiCollisionSide& own, NiCollisionSide& other);
    static int32_t ReportChild(NiAVObject* child, float step, NiCollisionSide& own, NiCollisionSide& other);

    int32_t m_iIndex = -1;

private:
    // After every child operation: revision 1, one stamp per child slot.
    void ChildrenChanged();
    uint32_t& StampAt(uint32_t index);

    float m_fLastUpdateTime = 0.0f;
    uint32_t m_uiRevision = 1;
    std::vector<uint32_t> m_kStamps = std::vector<uint32_t>(1);
};
NI_REGISTER_STREAM_CLASS(NiSwitchNode)
