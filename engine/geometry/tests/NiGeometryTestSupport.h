// Small builders for the geometry tests: new[] blocks from lists (the data
// classes take them over) and a few meshes worked out by hand.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/core/NiColor.h"
#include "engine/core/NiVec2.h"
#include "engine/core/NiVec3.h"

template <class T>
T* Block(std::initializer_list<T> values)
{
    T* block = new T[values.size() > 0 ? values.size() : 1];
    size_t i = 0;
    for (const T& v : values) {
        block[i++] = v;
    }
    return block;
}

inline uint16_t* Indices(std::initializer_list<uint16_t> values)
{
    return Block<uint16_t>(values);
}

// A unit square in the z = 0 plane: (0,0), (1,0), (1,1), (0,1).
inline NiVec3* SquareCorners()
{
    return Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(1, 1, 0), NiVec3(0, 1, 0)});
}

inline bool Near(const NiVec3& a, const NiVec3& b, float tolerance = 0.01f)
{
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}
