/*
 * Turns a time into a child index and lends that index to the switch node for the length of one
 * update or display pass. Both passes set m_iIndex through IndexAtTime, run the base class's work
 * and then put -1 back. Streaming, copying and comparing add the period to the base class's part.
 */
#include "engine/core/NiFltAnimationNode.h"

#include <cmath>

NI_IMPLEMENT_TYPE_RECORD(NiFltAnimationNode, NiSwitchNode)
NI_IMPLEMENT_STREAM_FACTORY(NiFltAnimationNode)

NiFltAnimationNode::NiFltAnimationNode()
{
    SetBounce(false);
}

int32_t NiFltAnimationNode::IndexAtTime(float time) const
{
    const uint32_t n = ChildEndIndex();
    const float period = m_fPeriod;
    if (n == 0 || !(period > 0.0f)) {
        return m_iIndex;
    }
    // fmod keeps the sign of the time, so a negative remainder is moved up by one period: with
    // period 2, time -0.5 becomes 1.5.
    float u = std::fmod(time, period);
    if (u < 0.0f) {
        u += period;
    }
    float slot = 0.0f;
    if (Bounce()) {
        if (u > period / 2.0f) {
            u = period - u;
        }
        // The folded u runs from 0 to period / 2 and is stretched over all n slots: with n = 4 and
        // period 2, u = 1.25 folds to 0.75 and gives slot 3.
        slot = (2.0f / period) * float(n) * u;
    } else {
        slot = u / period * float(n);
    }
    // A time that is no number shows the first child rather than none.
    if (!(slot >= 0.0f)) {
        return 0;
    }
    // At the turning point of a bounce u is exactly period / 2 and slot equals n, so it is held at
    // the last child.
    return slot >= float(n) ? int32_t(n - 1) : int32_t(slot);
}

void NiFltAnimationNode::TickSubtree(float time)
{
    m_iIndex = IndexAtTime(time);
    NiSwitchNode::TickSubtree(time);
    m_iIndex = -1;
}

void NiFltAnimationNode::Display(NiCamera* camera)
{
    m_iIndex = IndexAtTime(LastUpdateTime());
    NiSwitchNode::Display(camera);
    m_iIndex = -1;
}

bool NiFltAnimationNode::ReadFromStream(NiStream& stream)
{
    return NiSwitchNode::ReadFromStream(stream) && stream.ReadFloat(m_fPeriod);
}

void NiFltAnimationNode::WriteToStream(NiStream& stream)
{
    NiSwitchNode::WriteToStream(stream);
    stream.WriteFloat(m_fPeriod);
}

bool NiFltAnimationNode::IsSameAs(const NiObject* other) const
{
    if (!NiSwitchNode::IsSameAs(other)) {
        return false;
    }
    const NiFltAnimationNode* o = NiKindCast<NiFltAnimationNode>(other);
    return o != nullptr && o->m_fPeriod == m_fPeriod && o->Bounce() == Bounce();
}

void NiFltAnimationNode::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiSwitchNode::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiFltAnimationNode"));
    lines.Append(MakeDebugFloat("m_fPeriod", m_fPeriod));
    lines.Append(MakeDebugBool("m_bBounce", Bounce()));
}

NiObject* NiFltAnimationNode::MakeCopy()
{
    auto* copy = new NiFltAnimationNode;
    CopyInto(copy);
    copy->m_fPeriod = m_fPeriod;
    return copy;
}
