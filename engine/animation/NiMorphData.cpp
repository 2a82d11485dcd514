#include "engine/animation/NiMorphData.h"

#include <memory>

#include "engine/core/NiStream.h"

NI_IMPLEMENT_TYPE_RECORD(NiMorphData, NiObject)
NI_IMPLEMENT_STREAM_FACTORY(NiMorphData)

void NiMorphData::Reset(uint32_t vertexCount)
{
    m_uiVertices = vertexCount;
    m_kTargets.clear();
}

bool NiMorphData::AddTarget(Target target)
{
    if (target.vertices.size() != m_uiVertices) {
        return false;
    }
    m_kTargets.push_back(std::move(target));
    return true;
}

bool NiMorphData::AddKeyedTarget(std::vector<NiFloatKey> keys, std::vector<NiVec3> vertices)
{
    Target target;
    target.keys.SetKeys(std::move(keys));
    target.vertices = std::move(vertices);
    return AddTarget(std::move(target));
}

bool NiMorphData::AddFixedTarget(float weight, std::vector<NiVec3> vertices)
{
    Target target;
    target.weight = weight;
    target.vertices = std::move(vertices);
    return AddTarget(std::move(target));
}

float NiMorphData::WeightAt(uint32_t target, float keyTime) const
{
    const Target& t = m_kTargets[target];
    return t.keys.Empty() ? t.weight : t.keys.Sample(keyTime);
}

void NiMorphData::KeyRange(float& lo, float& hi) const
{
    for (const Target& t : m_kTargets) {
        t.keys.WidenRange(lo, hi);
    }
}

void NiMorphData::Blend(float keyTime, NiVec3* out, float* weights) const
{
    for (uint32_t v = 0; v < m_uiVertices; ++v) {
        out[v] = NiVec3::ZERO;
    }
    for (uint32_t t = 0; t < TargetCount(); ++t) {
        const float w = WeightAt(t, keyTime);
        if (weights != nullptr) {
            weights[t] = w;
        }
        const NiVec3* in = m_kTargets[t].vertices.data();
        for (uint32_t v = 0; v < m_uiVertices; ++v) {
            out[v].x += w * in[v].x;
            out[v].y += w * in[v].y;
            out[v].z += w * in[v].z;
        }
    }
}

bool NiMorphData::ReadFromStream(NiStream& stream)
{
    m_kTargets.clear();
    uint32_t targets = 0;
    if (!NiObject::ReadFromStream(stream) || !stream.ReadU32(targets) || !stream.ReadU32(m_uiVertices)) {
        return false;
    }
    if (m_uiVertices > UINT32_MAX / 3) {
        return stream.FailRecord("%u morph vertices are more than the file holds", m_uiVertices);
    }
    // Each target is read before the next is made, so a count the file cannot
    // back fails at its end without taking memory for it.
    for (uint32_t t = 0; t < targets; ++t) {
        Target target;
        if (!target.keys.ReadFromStream(stream, "morph weight keys")) {
            return false;
        }
        if (target.keys.Empty() && !stream.ReadFloat(target.weight)) {
            return false;
        }
        std::unique_ptr<float[]> floats;
        if (!stream.ReadArray(m_uiVertices * 3, floats, "morph target vertices")) {
            return false;
        }
        target.vertices.resize(m_uiVertices);
        for (uint32_t v = 0; v < m_uiVertices; ++v) {
            target.vertices[v] = NiVec3(floats[3 * v], floats[3 * v + 1], floats[3 * v + 2]);
        }
        m_kTargets.push_back(std::move(target));
    }
    return true;
}

void NiMorphData::WriteToStream(NiStream& stream)
{
    NiObject::WriteToStream(stream);
    stream.WriteU32(TargetCount());
    stream.WriteU32(m_uiVertices);
    for (const Target& t : m_kTargets) {
        t.keys.WriteToStream(stream);
        if (t.keys.Empty()) {
            stream.WriteFloat(t.weight);
        }
        for (const NiVec3& v : t.vertices) {
            v.WriteToStream(stream);
        }
    }
}

bool NiMorphData::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other)) {
        return false;
    }
    const auto* o = static_cast<const NiMorphData*>(other);
    return o->m_uiVertices == m_uiVertices && o->m_kTargets == m_kTargets;
}

void NiMorphData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiObject::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiMorphData"));
    lines.Append(MakeDebugUInt("m_uiNumTargets", TargetCount()));
    lines.Append(MakeDebugUInt("m_uiNumVertices", m_uiVertices));
}
