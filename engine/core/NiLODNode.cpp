/*
 * Chooses which child of a switch to show from the camera's distance. ComputeWorldXform caches the
 * world centre and squared world ranges, Display tests the camera against them and stores the
 * result in m_iIndex, and the next update, bound or contact pass works from that choice. A
 * transform pass therefore has to come before a display for the choice to fit the node's current
 * place and scale. Near and far in model units are the lasting data; the squares are derived, so
 * they are neither streamed nor compared.
 */
#include "engine/core/NiLODNode.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/core/NiCamera.h"
#include "engine/core/NiCollision.h"

NI_IMPLEMENT_TYPE_RECORD(NiLODNode, NiSwitchNode)
NI_IMPLEMENT_STREAM_FACTORY(NiLODNode)

NiLODNode::NiLODNode()
{
    m_iIndex = 0;
}

void NiLODNode::SetLevelRange(uint32_t level, float nearDistance, float farDistance)
{
    if (level >= m_kRanges.size()) {
        // Widened before the addition so that the highest uint32_t level does not wrap to 0 where
        // size_t is 64 bits. The reference below is taken after the resize, which may move the
        // records.
        m_kRanges.resize(size_t(level) + 1);
    }
    Range& r = m_kRanges[level];
    r.m_fNear = nearDistance;
    r.m_fFar = farDistance;
    // These squares hold for world scale 1 until ComputeWorldXform replaces them: near 10 gives
    // 100 here and 400 once a scale of 2 is applied.
    r.m_fWorldNearSquared = nearDistance * nearDistance;
    r.m_fWorldFarSquared = farDistance * farDistance;
}

void NiLODNode::TickSubtree(float time)
{
    // Goes straight to NiNode, past the switch. ComputeWorldBound tests the same condition, and
    // the two must stay alike so that the bound covers what was updated.
    if (UpdateOnlyActive() && ActiveChild() == nullptr) {
        NoteUpdate(time);
        NiNode::TickSubtree(time);
        return;
    }
    NiSwitchNode::TickSubtree(time);
}

void NiLODNode::ComputeWorldBound()
{
    if (UpdateOnlyActive() && ActiveChild() == nullptr) {
        NiNode::ComputeWorldBound();
        return;
    }
    NiSwitchNode::ComputeWorldBound();
}

void NiLODNode::ComputeWorldXform()
{
    // The base call comes first because the lines below read the m_kWorld it brings up to date.
    NiSwitchNode::ComputeWorldXform();
    const float scale = m_kWorld.m_fScale;
    // Scale, then rotate, then translate: centre (1, 0, 0) with scale 2, no rotation and
    // translation (5, 0, 0) gives (7, 0, 0).
    m_kWorldCenter = m_kWorld.m_kTranslate.Add(m_kWorld.m_kRotate.MulVec(m_kCenter.Scale(scale)));
    // Only the slots that have a record: the table may be shorter than the children.
    const size_t levels = std::min<size_t>(ChildEndIndex(), m_kRanges.size());
    for (size_t i = 0; i < levels; ++i) {
        Range& r = m_kRanges[i];
        const float worldNear = r.m_fNear * scale;
        const float worldFar = r.m_fFar * scale;
        r.m_fWorldNearSquared = worldNear * worldNear;
        r.m_fWorldFarSquared = worldFar * worldFar;
    }
}

void NiLODNode::Display(NiCamera* camera)
{
    // Without a camera the earlier choice in m_iIndex stays as it was.
    if (camera == nullptr) {
        return;
    }
    const float adjust = camera->LODAdjust();
    // Squared distances spare a square root, so the adjust is squared too: distance 30 with adjust
    // 2 gives 900 * 4 = 3600, the same as distance 60.
    const float distanceSquared = m_kWorldCenter.Subtract(camera->WorldTranslate()).SquaredLength() * adjust * adjust;
    m_iIndex = -1;
    // The index is tested and then lowered, so slot 0 is still visited and the unsigned value is
    // not used after wrapping. Going downwards gives overlapping ranges to the higher slot.
    for (size_t i = std::min<size_t>(ChildEndIndex(), m_kRanges.size()); i-- > 0;) {
        const Range& r = m_kRanges[i];
        // Near is inclusive and far exclusive, so ranges 0-10 and 10-20 do not both claim distance
        // 10: 100 falls to the second. A (0, 0) record holds no distance.
        if (r.m_fWorldNearSquared <= distanceSquared && distanceSquared < r.m_fWorldFarSquared) {
            m_iIndex = int32_t(i);
            break;
        }
    }
    NiSwitchNode::Display(camera);
}

bool NiLODNode::ProbeContact(float step, NiCollisionSide& own, NiCollisionSide& other)
{
    if (UpdateOnlyActive()) {
        return NiSwitchNode::ProbeContact(step, own, other);
    }
    for (uint32_t i = 0; i < ChildEndIndex(); ++i) {
        NiRefPtr<NiAVObject> child = ChildAt(i);
        if (child && ProbeChild(child.Get(), step, own, other)) {
            return true;
        }
    }
    return false;
}

int32_t NiLODNode::ReportContacts(float step, NiCollisionSide& own, NiCollisionSide& other)
{
    if (UpdateOnlyActive()) {
        return NiSwitchNode::ReportContacts(step, own, other);
    }
    for (uint32_t i = 0; i < ChildEndIndex(); ++i) {
        NiRefPtr<NiAVObject> child = ChildAt(i);
        // The first child with a nonzero answer ends the walk, and the result is 1 whatever that
        // child returned.
        if (child && ReportChild(child.Get(), step, own, other) != 0) {
            return 1;
        }
    }
    return 0;
}

// ---- Stream, copy, equality --------------------------------------------------------------

bool NiLODNode::ReadFromStream(NiStream& stream)
{
    // Every version the stream still reads (3.3.0.4 on) has the centre before the
    // ranges; only files too old to load carried a centre per range.
    uint32_t count = 0;
    if (!NiSwitchNode::ReadFromStream(stream) || !m_kCenter.ReadFromStream(stream) || !stream.ReadU32(count)) {
        return false;
    }
    // The floats of every range at once, so a count the file cannot back fails
    // before the table grows.
    if (count > UINT32_MAX / 2) {
        return stream.FailRecord("range count %u", count);
    }
    std::unique_ptr<float[]> values;
    if (!stream.ReadArray(count * 2, values, "ranges")) {
        return false;
    }
    // Also shrinks: the constructor's single record goes when the count is 0. Range i then takes
    // floats 2i and 2i + 1.
    m_kRanges.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        SetLevelRange(i, values[size_t(i) * 2], values[size_t(i) * 2 + 1]);
    }
    return true;
}

void NiLODNode::WriteToStream(NiStream& stream)
{
    NiSwitchNode::WriteToStream(stream);
    m_kCenter.WriteToStream(stream);
    stream.WriteU32(uint32_t(m_kRanges.size()));
    for (const Range& r : m_kRanges) {
        stream.WriteFloat(r.m_fNear);
        stream.WriteFloat(r.m_fFar);
    }
}

bool NiLODNode::IsSameAs(const NiObject* other) const
{
    if (!NiSwitchNode::IsSameAs(other)) {
        return false;
    }
    const NiLODNode* o = NiKindCast<NiLODNode>(other);
    if (o == nullptr || !(o->m_kCenter == m_kCenter) || o->m_kRanges.size() != m_kRanges.size()) {
        return false;
    }
    for (size_t i = 0; i < m_kRanges.size(); ++i) {
        if (o->m_kRanges[i].m_fNear != m_kRanges[i].m_fNear || o->m_kRanges[i].m_fFar != m_kRanges[i].m_fFar) {
            return false;
        }
    }
    return true;
}

void NiLODNode::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiSwitchNode::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiLODNode"));
    lines.Append(MakeDebugVec3("m_kCenter", m_kCenter));
    for (size_t i = 0; i < m_kRanges.size(); ++i) {
        const Range& r = m_kRanges[i];
        char name[32];
        std::snprintf(name, sizeof(name), "range[%d]", int(i));
        lines.Append(MakeDebugText("%s = N=%g,WN^2=%g,F=%g,WF^2=%g", name, double(r.m_fNear),
                                   double(r.m_fWorldNearSquared), double(r.m_fFar), double(r.m_fWorldFarSquared)));
    }
}

// The world centre is not copied here, so the copy needs its own ComputeWorldXform before its
// first display.
NiObject* NiLODNode::MakeCopy()
{
    auto* copy = new NiLODNode;
    CopyInto(copy);
    copy->m_kCenter = m_kCenter;
    copy->m_kRanges = m_kRanges;
    return copy;
}
