// The keys of the animation data and how they are sampled. Positions, scales,
// floats and colours blend linearly between the two keys around the time,
// rotations spherically by the shorter arc, visibility steps (the last key at or
// before the time). Before the first key the first value holds, after the last
// the last one; a channel without keys is not sampled at all.
//
// In a file every key array is a u32 count followed by its keys, each the key
// time (f32) and the value: a quaternion w x y z, a vector x y z, one float, a
// colour r g b, or one byte (1 shown, 0 hidden).
#pragma once

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/NiColor.h"
#include "engine/core/NiQuat.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiVec3.h"

struct NiRotKey {
    float time = 0.0f;
    NiQuat value;
    bool operator==(const NiRotKey&) const = default;
};
struct NiPosKey {
    float time = 0.0f;
    NiVec3 value;
    bool operator==(const NiPosKey&) const = default;
};
struct NiFloatKey {
    float time = 0.0f;
    float value = 0.0f;
    bool operator==(const NiFloatKey&) const = default;
};
struct NiColorKey {
    float time = 0.0f;
    NiFloatRgb value;
    bool operator==(const NiColorKey&) const = default;
};
struct NiVisKey {
    float time = 0.0f;
    uint8_t value = 1;  // 1 shown, 0 hidden
    bool operator==(const NiVisKey&) const = default;
};

// The blends between two values, u from 0 (a) to 1 (b).
inline NiVec3 NiBlendKeys(const NiVec3& a, const NiVec3& b, float u)
{
    return a.Add(b.Subtract(a).Scale(u));
}
inline float NiBlendKeys(float a, float b, float u)
{
    return a + (b - a) * u;
}
inline NiFloatRgb NiBlendKeys(const NiFloatRgb& a, const NiFloatRgb& b, float u)
{
    return a.Add(b.Subtract(a).Scale(u));
}
// q and -q are the same rotation: the one nearer a is taken, so the blend runs
// along the shorter arc.
inline NiQuat NiBlendKeys(const NiQuat& a, const NiQuat& b, float u)
{
    return NiQuat::SphericalLerp(u, a, QuatDot(a, b) < 0.0f ? b.Negated() : b);
}
// Visibility does not blend: the earlier key holds until the next one.
inline uint8_t NiBlendKeys(uint8_t a, uint8_t, float)
{
    return a;
}

// One channel of keys in time order.
template <class Key>
class NiKeyArray {
public:
    using Value = decltype(Key::value);

    bool Empty() const { return m_kKeys.empty(); }
    uint32_t Count() const { return static_cast<uint32_t>(m_kKeys.size()); }
    const Key& At(uint32_t index) const { return m_kKeys[index]; }
    const std::vector<Key>& Keys() const { return m_kKeys; }
    void SetKeys(std::vector<Key> keys) { m_kKeys = std::move(keys); }
    bool operator==(const NiKeyArray& o) const { return m_kKeys == o.m_kKeys; }

    // The value at key time t; the channel must hold a key. Keys out of time order
    // (only a bad file has them) give one of their values, never a read outside.
    Value Sample(float t) const
    {
        const auto after = std::upper_bound(m_kKeys.begin(), m_kKeys.end(), t,
                                            [](float time, const Key& key) { return time < key.time; });
        if (after == m_kKeys.begin()) {
            return m_kKeys.front().value;
        }
        if (after == m_kKeys.end()) {
            return m_kKeys.back().value;
        }
        const Key& a = after[-1];
        const Key& b = *after;
        // a.time <= t < b.time, so the span is above 0.
        return NiBlendKeys(a.value, b.value, (t - a.time) / (b.time - a.time));
    }

    // Widens [lo, hi] to take in every key time.
    void WidenRange(float& lo, float& hi) const
    {
        for (const Key& key : m_kKeys) {
            lo = std::min(lo, key.time);
            hi = std::max(hi, key.time);
        }
    }

    // The count, then the keys as one checked block. what names the keys in the
    // error text ("rotation keys").
    bool ReadFromStream(NiStream& stream, const char* what);
    void WriteToStream(NiStream& stream) const;

private:
    std::vector<Key> m_kKeys;
};

namespace NiKeyBytes {

inline uint32_t Word(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline float Float(const uint8_t*& p)
{
    const float f = std::bit_cast<float>(Word(p));
    p += 4;
    return f;
}

// Bytes of one key in a file, and its value from them.
template <class V>
struct Layout;
template <>
struct Layout<NiQuat> {
    static constexpr uint32_t kBytes = 16;
    static NiQuat Decode(const uint8_t*& p)
    {
        const float w = Float(p), x = Float(p), y = Float(p), z = Float(p);
        return NiQuat(w, x, y, z);
    }
    static void Write(NiStream& stream, const NiQuat& v) { v.WriteToStream(stream); }
};
// Vectors and colours: three floats.
template <class V>
struct Layout3 {
    static constexpr uint32_t kBytes = 12;
    static V Decode(const uint8_t*& p)
    {
        const float a = Float(p), b = Float(p), c = Float(p);
        return V(a, b, c);
    }
    static void Write(NiStream& stream, const V& v) { v.WriteToStream(stream); }
};
template <>
struct Layout<NiVec3> : Layout3<NiVec3> {};
template <>
struct Layout<NiFloatRgb> : Layout3<NiFloatRgb> {};
template <>
struct Layout<float> {
    static constexpr uint32_t kBytes = 4;
    static float Decode(const uint8_t*& p) { return Float(p); }
    static void Write(NiStream& stream, float v) { stream.WriteFloat(v); }
};
template <>
struct Layout<uint8_t> {
    static constexpr uint32_t kBytes = 1;
    static uint8_t Decode(const uint8_t*& p) { return *p++; }
    static void Write(NiStream& stream, uint8_t v) { stream.WriteU8(v); }
};

}  // namespace NiKeyBytes

template <class Key>
bool NiKeyArray<Key>::ReadFromStream(NiStream& stream, const char* what)
{
    using Layout = NiKeyBytes::Layout<Value>;
    constexpr uint32_t kKeyBytes = 4 + Layout::kBytes;
    m_kKeys.clear();
    uint32_t count = 0;
    if (!stream.ReadU32(count)) {
        return false;
    }
    if (count > UINT32_MAX / kKeyBytes) {
        return stream.FailRecord("%u %s are more than the file holds", count, what);
    }
    char bytesOf[64];
    std::snprintf(bytesOf, sizeof bytesOf, "bytes of %s", what);
    std::unique_ptr<uint8_t[]> bytes;
    if (!stream.ReadArray(count * kKeyBytes, bytes, bytesOf)) {
        return false;
    }
    m_kKeys.resize(count);
    const uint8_t* p = bytes.get();
    for (Key& key : m_kKeys) {
        key.time = NiKeyBytes::Float(p);
        key.value = Layout::Decode(p);
    }
    return true;
}

template <class Key>
void NiKeyArray<Key>::WriteToStream(NiStream& stream) const
{
    stream.WriteU32(Count());
    for (const Key& key : m_kKeys) {
        stream.WriteFloat(key.time);
        NiKeyBytes::Layout<Value>::Write(stream, key.value);
    }
}

using NiRotKeyArray = NiKeyArray<NiRotKey>;
using NiPosKeyArray = NiKeyArray<NiPosKey>;
using NiFloatKeyArray = NiKeyArray<NiFloatKey>;
using NiColorKeyArray = NiKeyArray<NiColorKey>;
using NiVisKeyArray = NiKeyArray<NiVisKey>;
