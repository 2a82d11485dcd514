/*
 * Swaps the renderer's accumulator around the drawing of a subtree, then puts the former one back.
 * Display chooses the swap from the sorting mode; the other methods carry that mode and the
 * accumulator through load, save, compare and copy. Loading takes two steps: ReadFromStream queues
 * the link id and ResolveLinks turns it into a pointer later, so both must handle links in the
 * same order, the base class first.
 */
#include "engine/core/NiSortAdjustNode.h"

#include "engine/core/NiCamera.h"
#include "engine/core/NiRenderer.h"

NI_IMPLEMENT_TYPE_RECORD(NiSortAdjustNode, NiNode)
NI_IMPLEMENT_STREAM_FACTORY(NiSortAdjustNode)

void NiSortAdjustNode::Display(NiCamera* camera)
{
    NiRefPtr<NiRenderer> renderer = camera != nullptr ? camera->Renderer() : nullptr;
    // Inherit, an unknown mode such as 3, and a missing camera or renderer draw as a plain node
    // and leave the accumulator alone.
    if (!renderer || (m_uiSortingMode != SORTING_OFF && m_uiSortingMode != SORTING_SUBSORT)) {
        NiNode::Display(camera);
        return;
    }
    NiRefPtr<NiAccumulator> previous = renderer->Accumulator();
    if (m_uiSortingMode == SORTING_OFF) {
        renderer->SetAccumulator(nullptr);
        NiNode::Display(camera);
    } else {
        // Held: the subtree may replace the node's accumulator while it draws.
        NiRefPtr<NiAccumulator> own = m_spAccumulator;
        renderer->SetAccumulator(own.Get());
        if (own && own->StartAccumulating(camera)) {
            NiNode::Display(camera);
            own->FinishAccumulating();
        } else {
            // No accumulator, or one that did not start, means drawing at once as in SORTING_OFF,
            // with no pass to finish.
            renderer->SetAccumulator(nullptr);
            NiNode::Display(camera);
        }
    }
    renderer->SetAccumulator(previous.Get());
}

bool NiSortAdjustNode::ReadFromStream(NiStream& stream)
{
    return NiNode::ReadFromStream(stream) && stream.ReadU32(m_uiSortingMode) && stream.ReadLinkId();
}

void NiSortAdjustNode::ResolveLinks(NiStream& stream)
{
    NiNode::ResolveLinks(stream);
    m_spAccumulator = stream.ResolveNextLink<NiAccumulator>();
}

bool NiSortAdjustNode::RegisterForSave(NiStream& stream)
{
    if (!NiNode::RegisterForSave(stream)) {
        return false;
    }
    if (m_spAccumulator) {
        // The result is ignored: an accumulator shared with another node may be registered
        // already.
        m_spAccumulator->RegisterForSave(stream);
    }
    return true;
}

void NiSortAdjustNode::WriteToStream(NiStream& stream)
{
    NiNode::WriteToStream(stream);
    stream.WriteU32(m_uiSortingMode);
    stream.WriteLinkId(m_spAccumulator.Get());
}

bool NiSortAdjustNode::IsSameAs(const NiObject* other) const
{
    if (!NiNode::IsSameAs(other)) {
        return false;
    }
    const NiSortAdjustNode* o = NiKindCast<NiSortAdjustNode>(other);
    if (o == nullptr || o->m_uiSortingMode != m_uiSortingMode) {
        return false;
    }
    if (!m_spAccumulator || !o->m_spAccumulator) {
        return !m_spAccumulator && !o->m_spAccumulator;
    }
    return m_spAccumulator->IsSameAs(o->m_spAccumulator.Get());
}

void NiSortAdjustNode::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiNode::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiSortAdjustNode"));
    lines.Append(MakeDebugUInt("m_eSortingMode", m_uiSortingMode));
    lines.Append(MakeDebugPointer("m_spAccumulator", m_spAccumulator.Get()));
}

NiObject* NiSortAdjustNode::MakeCopy()
{
    auto* copy = new NiSortAdjustNode;
    CopyInto(copy);
    copy->m_uiSortingMode = m_uiSortingMode;
    if (m_spAccumulator) {
        // The copy gets its own accumulator, so the two nodes do not share one pass.
        copy->m_spAccumulator = NiKindCast<NiAccumulator>(m_spAccumulator->MakeCopy());
    }
    return copy;
}
