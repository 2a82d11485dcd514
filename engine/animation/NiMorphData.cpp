/*
 * Stores morph targets and blends them into one vertex array as a weighted sum. The Add methods
 * and ReadFromStream fill m_kTargets and keep one invariant: each target has exactly m_uiVertices
 * vectors. Blend relies on that without checking it again: it asks WeightAt for each weight, then
 * passes groups of up to four targets through BlendGroupOf, BlendGroup and BlendRun, which treat
 * the vectors as flat floats. Reset comes before the Add methods, since it fixes the vertex count
 * they test against.
 */
#include "engine/animation/NiMorphData.h"

#include <memory>

#include "engine/core/NiStream.h"

NI_IMPLEMENT_TYPE_RECORD(NiMorphData, NiObject)
NI_IMPLEMENT_STREAM_FACTORY(NiMorphData)

void NiMorphData::Reset(uint32_t vertexCount)
{
    m_uiVertices = vertexCount;
    // Old targets may have another vertex count, so they cannot stay.
    m_kTargets.clear();
}

bool NiMorphData::AddTarget(Target target)
{
    // Blend reads this many vectors from every target, so a shorter array would be read past its
    // end.
    if (target.vertices.size() != m_uiVertices) {
        return false;
    }
    m_kTargets.push_back(std::move(target));
    return true;
}

bool NiMorphData::AddKeyedTarget(std::vector<NiFloatKey> keys, std::vector<NiVec3> vertices)
{
    Target target;
    // With an empty key list the target falls back on its fixed weight, which stays 0 here, so it
    // adds nothing to a blend.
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
    // The index is not checked; it must be below TargetCount().
    const Target& t = m_kTargets[target];
    return t.keys.Empty() ? t.weight : t.keys.Sample(keyTime);
}

void NiMorphData::KeyRange(float& lo, float& hi) const
{
    // lo and hi are widened in place, so the caller sets their start values; without targets they
    // come back unchanged.
    for (const Target& t : m_kTargets) {
        t.keys.WidenRange(lo, hi);
    }
}

namespace {

// out = (Accumulate ? out : 0) + the sum of w[g] x in[g] over G inputs, float by
// float (the vectors are packed floats): one pass over the output for up to four
// targets. The pass runs in blocks of a fixed length, which the compiler turns
// into vector code, then over the rest.
template <int G, bool Accumulate>
void BlendRun(float* __restrict out, const float* __restrict a, const float* __restrict b,
              const float* __restrict c, const float* __restrict d, const float* w, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        float sum = w[0] * a[i];
        if constexpr (G > 1) {
            sum += w[1] * b[i];
        }
        if constexpr (G > 2) {
            sum += w[2] * c[i];
        }
        if constexpr (G > 3) {
            sum += w[3] * d[i];
        }
        if constexpr (Accumulate) {
            sum += out[i];
        }
        out[i] = sum;
    }
}

template <int G, bool Accumulate>
void BlendGroup(float* out, const float* const* in, const float* w, uint32_t n)
{
    constexpr uint32_t kBlock = 96;  // 32 vectors
    // Slots past G repeat input 0, because the caller fills just G entries of in and w;
    // BlendRun<G> does not read the repeats.
    const float* a = in[0];
    const float* b = in[G > 1 ? 1 : 0];
    const float* c = in[G > 2 ? 2 : 0];
    const float* d = in[G > 3 ? 3 : 0];
    const float weights[4] = {w[0], w[G > 1 ? 1 : 0], w[G > 2 ? 2 : 0], w[G > 3 ? 3 : 0]};
    uint32_t i = 0;
    // 100 vertices are 300 floats: three blocks of 96, then a rest of 12.
    for (; i + kBlock <= n; i += kBlock) {
        BlendRun<G, Accumulate>(out + i, a + i, b + i, c + i, d + i, weights, kBlock);
    }
    BlendRun<G, Accumulate>(out + i, a + i, b + i, c + i, d + i, weights, n - i);
}

template <bool Accumulate>
void BlendGroupOf(int g, float* out, const float* const* in, const float* w, uint32_t n)
{
    switch (g) {
    case 1:
        BlendGroup<1, Accumulate>(out, in, w, n);
        break;
    case 2:
        BlendGroup<2, Accumulate>(out, in, w, n);
        break;
    case 3:
        BlendGroup<3, Accumulate>(out, in, w, n);
        break;
    default:
        BlendGroup<4, Accumulate>(out, in, w, n);
        break;
    }
}

}  // namespace

void NiMorphData::Blend(float keyTime, NiVec3* out, float* weights) const
{
    if (m_kTargets.empty()) {
        // The group loop would not run and would leave out unwritten, so the empty sum is stored
        // as zeros.
        for (uint32_t v = 0; v < m_uiVertices; ++v) {
            out[v] = NiVec3::ZERO;
        }
        return;
    }
    static_assert(sizeof(NiVec3) == 3 * sizeof(float), "a vector is three packed floats");
    float* flat = reinterpret_cast<float*>(out);
    const uint32_t n = m_uiVertices * 3;
    // Targets are summed four at a time: the first group writes, the others add.
    for (uint32_t first = 0; first < TargetCount(); first += 4) {
        const float* in[4];
        float w[4];
        int g = 0;
        // Six targets take two passes: 0 to 3 with g = 4, then 4 and 5 with g = 2.
        for (uint32_t t = first; t < TargetCount() && g < 4; ++t, ++g) {
            w[g] = WeightAt(t, keyTime);
            if (weights != nullptr) {
                weights[t] = w[g];
            }
            in[g] = reinterpret_cast<const float*>(m_kTargets[t].vertices.data());
        }
        if (first == 0) {
            BlendGroupOf<false>(g, flat, in, w, n);
        } else {
            BlendGroupOf<true>(g, flat, in, w, n);
        }
    }
}

bool NiMorphData::ReadFromStream(NiStream& stream)
{
    // A failed read leaves the targets read up to then, not the former ones.
    m_kTargets.clear();
    uint32_t targets = 0;
    if (!NiObject::ReadFromStream(stream) || !stream.ReadU32(targets) || !stream.ReadU32(m_uiVertices)) {
        return false;
    }
    // Keeps m_uiVertices * 3 within 32 bits: 1431655765 is the largest count that passes.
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
        // The fixed weight is in the file just for a target without keys, as WriteToStream lays it
        // out.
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
    // Target's defaulted comparison covers keys, weight and vertices, and the vectors compare in
    // order, so the same targets in another order count as different.
    return o->m_uiVertices == m_uiVertices && o->m_kTargets == m_kTargets;
}

void NiMorphData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiObject::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiMorphData"));
    lines.Append(MakeDebugUInt("m_uiNumTargets", TargetCount()));
    lines.Append(MakeDebugUInt("m_uiNumVertices", m_uiVertices));
}
