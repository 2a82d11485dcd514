// A level-of-detail switch: each child slot i has a distance range (near, far)
// in model units, and at display the node shows the highest slot whose range holds
// the distance from the camera to the node's LOD centre (scaled by the camera's
// LOD adjust); none when no range holds it. A slot without a range is never shown.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/NiSwitchNode.h"

class NiLODNode : public NiSwitchNode {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // One range record per level; the squares are of the world distances.
    struct Range {
        float m_fNear = 0.0f;
        float m_fFar = 0.0f;
        float m_fWorldNearSquared = 0.0f;
        float m_fWorldFarSquared = 0.0f;
    };

    // Index 0, centre zero, one range (0, 0).
    NiLODNode();

    const NiVec3& Center() const { return m_kCenter; }
    void SetCenter(const NiVec3& center) { m_kCenter = center; }
    const NiVec3& WorldCenter() const { return m_kWorldCenter; }
    uint32_t RangeCount() const { return uint32_t(m_kRanges.size()); }
    const Range& RangeAt(uint32_t level) const { return m_kRanges[level]; }
    // Grows the table to level + 1 records when needed (new records zero) and
    // stores the distances and their squares.
    void SetLevelRange(uint32_t level, float nearDistance, float farDistance);

    // While no level is shown (the camera was outside every range) the whole node
    // is updated and bounded, so that its centre and bound follow it and a later
    // display can choose a level again; otherwise as a switch.
    void TickSubtree(float time) override;
    void ComputeWorldBound() override;
    // The world transform, then the world centre and the squared world ranges of
    // the slots that have a range record.
    void ComputeWorldXform() override;
    // Chooses the slot for the camera, then displays as a switch.
    void Display(NiCamera* camera) override;
    // Without update-only-active every child in slot order until one answers.
    bool ProbeContact(float step, NiCollisionSide& own, NiCollisionSide& other) override;
    int32_t ReportContacts(float step, NiCollisionSide& own, NiCollisionSide& other) override;

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    NiVec3 m_kCenter;
    NiVec3 m_kWorldCenter;
    std::vector<Range> m_kRanges = std::vector<Range>(1);
};
NI_REGISTER_STREAM_CLASS(NiLODNode)
