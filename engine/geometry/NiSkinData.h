// The bind pose of a skinned mesh, shared by every instance of it: the transform
// from the skin root's space into the mesh's model space and, per bone, the
// transform from model space into the bone's space at bind time, the bone's
// bounding sphere in its own space and the vertices it pulls with their weights.
// Cloning shares the data.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/NiEnclosingSphere.h"
#include "engine/core/NiObject.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiXform.h"
#include "engine/geometry/NiSkinPartition.h"

class NiSkinData : public NiObject {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    struct VertexWeight {
        uint16_t m_usVertex = 0;
        float m_fWeight = 0.0f;
    };
    struct BoneData {
        NiXform m_kSkinToBone;
        NiEnclosingSphere m_kBound;
        std::vector<VertexWeight> m_kWeights;  // at most 65535, the file's 16-bit count
    };

    NiSkinData() = default;

    const NiXform& SkinXform() const { return m_kSkinXform; }
    void SetSkinXform(const NiXform& xform) { m_kSkinXform = xform; }
    uint32_t BoneCount() const { return uint32_t(m_kBones.size()); }
    const BoneData& Bone(uint32_t i) const { return m_kBones[i]; }
    // Replaces the bone records (a bone of more than 65535 weights cannot be saved).
    void SetBones(std::vector<BoneData> bones) { m_kBones = std::move(bones); }
    NiSkinPartition* Partition() const { return m_spPartition.Get(); }
    void SetPartition(NiSkinPartition* partition) { m_spPartition = partition; }

    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;

private:
    NiRefPtr<NiSkinPartition> m_spPartition;
    NiXform m_kSkinXform;
    std::vector<BoneData> m_kBones;
};
NI_REGISTER_STREAM_CLASS(NiSkinData)
