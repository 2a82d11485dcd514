// A flip-book: a switch node that shows its children one after another as time
// passes, all of them once per period, or forward and back within one period
// with bounce (flag bit 6). The child is chosen from the last update time each
// time the node is displayed, and the index is -1 between passes.
#pragma once

#include <cstdint>

#include "engine/core/NiSwitchNode.h"

class NiFltAnimationNode : public NiSwitchNode {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // Period 1 s, no bounce.
    NiFltAnimationNode();

    float Period() const { return m_fPeriod; }
    void SetPeriod(float period) { m_fPeriod = period; }
    bool Bounce() const { return FlagBit(m_usFlags, 6); }
    void SetBounce(bool on) { SetFlagBit(m_usFlags, 6, on); }

    // The slot shown at the time; the index as it stands when there are no
    // children or the period is not above 0.
    int32_t IndexAtTime(float time) const;

    // The update works on the child the time shows, so that the node's own
    // transform, that child and the bound follow; the index is -1 again afterwards.
    void TickSubtree(float time) override;
    // Chooses the child from the last update time, displays it, and clears the index.
    void Display(NiCamera* camera) override;

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    float m_fPeriod = 1.0f;
};
NI_REGISTER_STREAM_CLASS(NiFltAnimationNode)
