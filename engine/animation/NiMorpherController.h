// The base of the morphing controllers: it blends the targets of its morph data
// into an output vertex array that the subclass names. Advance only records the
// time and marks a blend pending; the subclass's before-display hook maps that
// time and blends, so several advances before one display cost one blend.
//
// In a file: the controller part, the morph data's link id, then (from version
// 4.0.0.2 on) a u16 flags word whose bit 0 asks for normals after a blend.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/animation/NiMorphData.h"
#include "engine/core/NiTimeController.h"

class NiMorpherController : public NiTimeController {
    NI_DECLARE_TYPE_RECORD
public:
    static constexpr uint16_t kNormalsFlag = 1;

    NiMorphData* GetData() const { return m_spData.Get(); }
    // Takes the data's key range (none without keys) and prepares the targets.
    void SetData(NiMorphData* data);
    uint16_t MorphFlags() const { return m_usMorphFlags; }
    void SetMorphFlags(uint16_t flags) { m_usMorphFlags = flags; }
    bool WantsNormals() const { return (m_usMorphFlags & kNormalsFlag) != 0; }

    bool BlendPending() const { return m_bBlendPending; }
    // The application time of the last advance that passed the gate.
    float RecordedTime() const { return m_fRecordedTime; }
    // Each target's weight at the last blend (prepared per target).
    const std::vector<float>& TargetWeights() const { return m_kWeights; }

    // The gate, then the time is recorded and a blend marked pending; nothing is
    // mapped here.
    void Advance(float time) override;
    // Sums weight x target vertex into the output array; false (nothing written)
    // without data or output, or when their vertex counts differ.
    bool BlendTargets(float keyTime);

    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // No factory: only the concrete morphers are made.
    explicit NiMorpherController(NiMorphData* data = nullptr);

    // The array the blend writes into and its vertex count; null for none.
    virtual NiVec3* OutputVertices(uint32_t& count) = 0;
    // Readies the per-target state for the data's targets (here: one weight each).
    virtual void PrepareTargets();

    // The base members, the same data and the flags; nothing pending.
    void CopyInto(NiMorpherController* copy);
    void ClearBlendPending() { m_bBlendPending = false; }
    // The before-display step of every morpher: a pending blend, at the recorded
    // time mapped to key time, clears the pending flag; true when targets were blended.
    bool BlendPendingTargets();

    NiRefPtr<NiMorphData> m_spData;
    uint16_t m_usMorphFlags = 0;
    bool m_bBlendPending = false;
    float m_fRecordedTime = 0.0f;
    std::vector<float> m_kWeights;
};
