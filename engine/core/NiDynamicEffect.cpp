/*
 * Keeps an effect and the nodes it affects listed in each other, and gives each instance its id.
 * Attaching and detaching change this side's list first and then tell the node. Streaming writes
 * the nodes but does not restore them from here on load, since the nodes re-establish the links.
 */
#include "engine/core/NiDynamicEffect.h"

#include <cstdio>

#include "engine/core/NiNode.h"
#include "engine/core/NiStream.h"

NI_IMPLEMENT_TYPE_RECORD(NiDynamicEffect, NiAVObject)

namespace {

uint32_t NextEffectId()
{
    // Ids start at 1 and rise with each construction, so effects made later sort behind earlier
    // ones.
    static uint32_t s_uiNext = 1;
    return s_uiNext++;
}

}  // namespace

NiDynamicEffect::NiDynamicEffect() : m_uiEffectId(NextEffectId())
{
}

NiDynamicEffect::~NiDynamicEffect()
{
    DetachAllAffectedNodes();
}

void NiDynamicEffect::AttachAffectedNode(NiNode* node)
{
    // The Contains test keeps entries unique, and also ends the exchange if the node calls back
    // while it attaches the effect.
    if (node == nullptr || m_kAffectedNodes.Contains(node)) {
        return;
    }
    m_kAffectedNodes.PushFront(node);
    node->AttachEffect(this);
}

void NiDynamicEffect::DetachAffectedNode(NiNode* node)
{
    if (node == nullptr) {
        return;
    }
    // Removed before the node is told, so the list is already up to date if the node calls back.
    // The node is told even if it was not listed here.
    m_kAffectedNodes.Remove(node);
    node->DetachEffect(this);
}

void NiDynamicEffect::DetachAllAffectedNodes()
{
    while (NiNode* node = m_kAffectedNodes.Head()) {
        // Removing the head first is what moves the loop on to the next node.
        m_kAffectedNodes.Remove(node);
        node->DetachEffect(this);
    }
}

// ---- Stream ---------------------------------------------------------------------------

bool NiDynamicEffect::ReadFromStream(NiStream& stream)
{
    // The nodes attach their effects when their own links resolve: the entries are
    // read past (their count checked against the file) and not kept.
    uint32_t count = 0;
    return NiAVObject::ReadFromStream(stream) && stream.ReadU32(count) &&
           stream.ReadLinkIdList(count, "affected nodes");
}

void NiDynamicEffect::ResolveLinks(NiStream& stream)
{
    NiAVObject::ResolveLinks(stream);
    // Takes the id list that ReadFromStream had read and drops it.
    stream.NextLinkIdList();
}

void NiDynamicEffect::WriteToStream(NiStream& stream)
{
    NiAVObject::WriteToStream(stream);
    // The count goes first because ReadFromStream needs it to know how many ids follow.
    stream.WriteU32(m_kAffectedNodes.Count());
    for (NiNode* node : m_kAffectedNodes) {
        stream.WriteLinkId(node);
    }
}

bool NiDynamicEffect::IsSameAs(const NiObject* other) const
{
    if (!NiAVObject::IsSameAs(other)) {
        return false;
    }
    const NiDynamicEffect* o = NiKindCast<NiDynamicEffect>(other);
    // The entries are never null, so equal counts mean pairwise both non-null.
    return o != nullptr && o->m_kAffectedNodes.Count() == m_kAffectedNodes.Count();
}

void NiDynamicEffect::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiAVObject::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiDynamicEffect"));
    int32_t position = 0;
    for (const NiNode* node : m_kAffectedNodes) {
        char name[32];
        std::snprintf(name, sizeof(name), "node[%d]", position++);
        lines.Append(MakeDebugPointer(name, node));
    }
}

void NiDynamicEffect::CopyInto(NiDynamicEffect* copy)
{
    NiAVObject::CopyInto(copy);
    copy->m_uiSpare = m_uiSpare;
    copy->m_uiRevision = m_uiRevision;
}
