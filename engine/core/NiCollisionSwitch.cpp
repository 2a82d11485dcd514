/*
 * Puts one flag bit in front of NiNode's two collision queries. While it is clear they answer
 * false and 0 without entering NiNode, so the query goes no deeper through this node. Comparison
 * and debug output add the bit to what NiNode covers.
 */
#include "engine/core/NiCollisionSwitch.h"

NI_IMPLEMENT_TYPE_RECORD(NiCollisionSwitch, NiNode)
NI_IMPLEMENT_STREAM_FACTORY(NiCollisionSwitch)

NiCollisionSwitch::NiCollisionSwitch()
{
    SetPropagate(true);
}

bool NiCollisionSwitch::ProbeContact(float step, NiCollisionSide& own, NiCollisionSide& other)
{
    return Propagate() && NiNode::ProbeContact(step, own, other);
}

int32_t NiCollisionSwitch::ReportContacts(float step, NiCollisionSide& own, NiCollisionSide& other)
{
    return Propagate() ? NiNode::ReportContacts(step, own, other) : 0;
}

bool NiCollisionSwitch::IsSameAs(const NiObject* other) const
{
    if (!NiNode::IsSameAs(other)) {
        return false;
    }
    const NiCollisionSwitch* o = NiKindCast<NiCollisionSwitch>(other);
    // The null test must come first, as the cast can fail for another kind of object.
    return o != nullptr && o->Propagate() == Propagate();
}

void NiCollisionSwitch::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiNode::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiCollisionSwitch"));
    lines.Append(MakeDebugBool("m_bPropagate", Propagate()));
}

NiObject* NiCollisionSwitch::MakeCopy()
{
    auto* copy = new NiCollisionSwitch;
    CopyInto(copy);
    return copy;
}
