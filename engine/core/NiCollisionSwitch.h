// A node whose subtree takes part in collision tests only while its propagate
// bit (flag bit 5, set at construction) is on.
#pragma once

#include "engine/core/NiNode.h"

class NiCollisionSwitch : public NiNode {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiCollisionSwitch();

    bool Propagate() const { return FlagBit(m_usFlags, 5); }
    void SetPropagate(bool on) { SetFlagBit(m_usFlags, 5, on); }

    // No contact while the bit is clear; otherwise as any node.
    bool ProbeContact(float step, NiCollisionSide& own, NiCollisionSide& other) override;
    int32_t ReportContacts(float step, NiCollisionSide& own, NiCollisionSide& other) override;

    NiObject* MakeCopy() override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
};
NI_REGISTER_STREAM_CLASS(NiCollisionSwitch)
