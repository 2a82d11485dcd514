// How the geometry data classes stream, compare and check their plain arrays: the
// vertex arrays behind a presence word, and the u16 index lists of the triangle data.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/core/NiStream.h"

// count values of T (a class of floats) read into a new[] block; null for 0.
template <class T>
bool ReadFloatBlock(NiStream& stream, uint32_t count, T*& out, const char* what)
{
    static_assert(sizeof(T) % sizeof(float) == 0);
    constexpr uint32_t kWidth = sizeof(T) / sizeof(float);
    std::unique_ptr<float[]> floats;
    if (!stream.ReadArray(count * kWidth, floats, what)) {
        return false;
    }
    out = count > 0 ? new T[count] : nullptr;
    if (count > 0) {
        std::memcpy(static_cast<void*>(out), floats.get(), size_t(count) * sizeof(T));
    }
    return true;
}

// A presence word, and when it is not 0 the array as ReadFloatBlock reads it.
template <class T>
bool ReadOptionalBlock(NiStream& stream, uint32_t count, T*& out, const char* what)
{
    uint32_t present = 0;
    if (!stream.ReadU32(present)) {
        return false;
    }
    return present == 0 || ReadFloatBlock(stream, count, out, what);
}

template <class T>
void WriteOptionalBlock(NiStream& stream, uint32_t count, const T* values)
{
    stream.WriteU32(values != nullptr ? 1 : 0);
    if (values != nullptr) {
        stream.WriteArray(reinterpret_cast<const float*>(values), count * uint32_t(sizeof(T) / sizeof(float)));
    }
}

// Both absent, or both present with equal elements.
template <class T>
bool SameBlocks(uint32_t count, const T* a, const T* b)
{
    if ((a == nullptr) != (b == nullptr)) {
        return false;
    }
    return a == nullptr || std::equal(a, a + count, b, [](const T& x, const T& y) { return x == y; });
}

// count u16 indices read into a new[] block; null for 0.
inline bool ReadIndexBlock(NiStream& stream, uint32_t count, uint16_t*& out, const char* what)
{
    std::unique_ptr<uint16_t[]> values;
    if (!stream.ReadArray(count, values, what)) {
        return false;
    }
    out = values.release();
    return true;
}

// Every index below the limit (an absent list has none).
inline bool IndicesBelow(const uint16_t* indices, uint32_t count, uint32_t limit)
{
    return indices == nullptr || std::all_of(indices, indices + count, [limit](uint16_t i) { return i < limit; });
}
