// The targets of a morph: each a full set of vertex positions with a weight that
// float keys give over time, or one fixed weight when it has no keys. A blend at
// a key time is the sum of weight x target vertex over the targets.
//
// In a file, after the object part: the target count (u32), the vertex count
// (u32), then per target its key count (u32) and keys (time, weight: f32) or, with
// a count of 0, one fixed weight (f32), then vertex-count vectors (x y z).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/animation/NiAnimKeys.h"
#include "engine/core/NiObject.h"
#include "engine/core/NiVec3.h"

class NiMorphData : public NiObject {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    struct Target {
        NiFloatKeyArray keys;  // none: the fixed weight holds
        float weight = 0.0f;
        std::vector<NiVec3> vertices;
        bool operator==(const Target&) const = default;
    };

    NiMorphData() = default;

    uint32_t VertexCount() const { return m_uiVertices; }
    uint32_t TargetCount() const { return uint32_t(m_kTargets.size()); }
    const Target& TargetAt(uint32_t index) const { return m_kTargets[index]; }
    // Drops the targets and sets the vertex count every target then has.
    void Reset(uint32_t vertexCount);
    // False (nothing added) for a vertex array of another count.
    bool AddKeyedTarget(std::vector<NiFloatKey> keys, std::vector<NiVec3> vertices);
    bool AddFixedTarget(float weight, std::vector<NiVec3> vertices);

    // The target's weight at the key time.
    float WeightAt(uint32_t target, float keyTime) const;
    // Widens [lo, hi] over every target's key times.
    void KeyRange(float& lo, float& hi) const;
    // out[v] = sum over the targets of weight x target vertex v, for the vertex
    // count; weights (when not null) receives each target's weight.
    void Blend(float keyTime, NiVec3* out, float* weights) const;

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    bool AddTarget(Target target);

    uint32_t m_uiVertices = 0;
    std::vector<Target> m_kTargets;
};
NI_REGISTER_STREAM_CLASS(NiMorphData)
