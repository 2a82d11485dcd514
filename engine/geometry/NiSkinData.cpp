/*
 * Loads, links, saves and compares the bind pose. A load runs in two steps: ReadFromStream takes
 * the transforms, spheres and weights together with a link id for the partition, and ResolveLinks
 * later turns that id into the counted pointer. A save mirrors it: RegisterForSave brings the
 * partition into the file before WriteToStream writes its link. Reader and writer must keep the
 * same field order, since the data carries no field tags.
 */
#include "engine/geometry/NiSkinData.h"

#include <limits>

NI_IMPLEMENT_TYPE_RECORD(NiSkinData, NiObject)
NI_IMPLEMENT_STREAM_FACTORY(NiSkinData)

namespace {

// The partition link came with this version; older files end the head with the bone count.
constexpr uint32_t kPartitionLinkVersion = NiMakeVersion(4, 0, 0, 1);

}  // namespace

bool NiSkinData::ReadFromStream(NiStream& stream)
{
    m_kBones.clear();
    uint32_t bones = 0;
    if (!NiObject::ReadFromStream(stream) || !m_kSkinXform.ReadFromStream(stream) || !stream.ReadU32(bones)) {
        return false;
    }
    // ResolveLinks asks for one link whatever the file's version, so an older file gets a no-link
    // entry here. Without it the request for the partition would have no entry of its own.
    if (stream.FileVersion() >= kPartitionLinkVersion) {
        if (!stream.ReadLinkId()) {
            return false;
        }
    } else if (NiLinkRecord* links = stream.CurrentLinkRecord()) {
        links->Add(NiStream::kNoLink);
    }
    // Grown bone by bone: a count the file cannot back fails on its first short read.
    for (uint32_t b = 0; b < bones; ++b) {
        BoneData bone;
        uint16_t weights = 0;
        if (!bone.m_kSkinToBone.ReadFromStream(stream) || !bone.m_kBound.ReadFromStream(stream) ||
            !stream.ReadU16(weights)) {
            return false;
        }
        // The count is 16 bits wide, so a damaged file can make this allocate at most 65535
        // weights before the reads below fail.
        bone.m_kWeights.resize(weights);
        for (VertexWeight& w : bone.m_kWeights) {
            if (!stream.ReadU16(w.m_usVertex) || !stream.ReadFloat(w.m_fWeight)) {
                return false;
            }
        }
        m_kBones.push_back(std::move(bone));
    }
    return true;
}

void NiSkinData::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    m_spPartition = stream.ResolveNextLink<NiSkinPartition>();
}

bool NiSkinData::RegisterForSave(NiStream& stream)
{
    if (!NiObject::RegisterForSave(stream)) {
        return false;
    }
    if (m_spPartition) {
        m_spPartition->RegisterForSave(stream);
    }
    return true;
}

void NiSkinData::WriteToStream(NiStream& stream)
{
    NiObject::WriteToStream(stream);
    m_kSkinXform.WriteToStream(stream);
    stream.WriteU32(BoneCount());
    stream.WriteLinkId(m_spPartition.Get());
    for (const BoneData& bone : m_kBones) {
        // The count is cut to 16 bits below: 65536 weights would be written as a count of 0
        // followed by 65536 records, and a reader would take those for the next bone. The write is
        // therefore marked as failed.
        if (bone.m_kWeights.size() > std::numeric_limits<uint16_t>::max()) {
            stream.FailWrite();
        }
        bone.m_kSkinToBone.WriteToStream(stream);
        bone.m_kBound.WriteToStream(stream);
        stream.WriteU16(uint16_t(bone.m_kWeights.size()));
        for (const VertexWeight& w : bone.m_kWeights) {
            stream.WriteU16(w.m_usVertex);
            stream.WriteFloat(w.m_fWeight);
        }
    }
}

bool NiSkinData::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other)) {
        return false;
    }
    const NiSkinData* o = NiKindCast<NiSkinData>(other);
    if (o == nullptr || m_kSkinXform.Differs(o->m_kSkinXform) || o->BoneCount() != BoneCount()) {
        return false;
    }
    // Both must have a partition or both lack one; two partitions are compared by content, not by
    // address.
    if ((m_spPartition == nullptr) != (o->m_spPartition == nullptr) ||
        (m_spPartition && !m_spPartition->IsSameAs(o->m_spPartition.Get()))) {
        return false;
    }
    for (uint32_t b = 0; b < BoneCount(); ++b) {
        const BoneData& x = m_kBones[b];
        const BoneData& y = o->m_kBones[b];
        if (x.m_kSkinToBone.Differs(y.m_kSkinToBone) || !x.m_kBound.Equals(y.m_kBound) ||
            x.m_kWeights.size() != y.m_kWeights.size()) {
            return false;
        }
        for (size_t i = 0; i < x.m_kWeights.size(); ++i) {
            // Weights are compared exactly and in stored order, so the same pairs in another order
            // count as a difference.
            if (x.m_kWeights[i].m_usVertex != y.m_kWeights[i].m_usVertex ||
                x.m_kWeights[i].m_fWeight != y.m_kWeights[i].m_fWeight) {
                return false;
            }
        }
    }
    return true;
}
