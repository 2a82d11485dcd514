// Meshes for the collision tests: a quad, random triangle soups and a large grid.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/NiCollision.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/tests/NiGeometryTestSupport.h"

// The square (-h,-h)..(h,h) at height z, two triangles facing +z.
inline NiTriShape* MakeQuad(float h, float z)
{
    auto* shape = new NiTriShape(4,
                                 Block<NiVec3>({NiVec3(-h, -h, z), NiVec3(h, -h, z), NiVec3(h, h, z), NiVec3(-h, h, z)}),
                                 nullptr, nullptr, nullptr, 2, Indices({0, 1, 2, 0, 2, 3}));
    shape->Tick(0.0f);
    return shape;
}

// count triangles of edge about size, scattered over a cube of the given side.
inline NiTriShape* MakeSoup(std::mt19937& random, uint16_t count, float side, float size, const NiVec3& offset)
{
    std::uniform_real_distribution<float> place(0.0f, side);
    std::uniform_real_distribution<float> jitter(-size, size);
    auto* positions = new NiVec3[3 * size_t(count)];
    auto* list = new uint16_t[3 * size_t(count)];
    for (uint16_t t = 0; t < count; ++t) {
        const NiVec3 centre(place(random), place(random), place(random));
        for (int k = 0; k < 3; ++k) {
            positions[3 * t + k] = centre.Add(NiVec3(jitter(random), jitter(random), jitter(random))).Add(offset);
            list[3 * t + k] = uint16_t(3 * t + k);
        }
    }
    auto* shape = new NiTriShape(uint16_t(3 * count), positions, nullptr, nullptr, nullptr, count, list);
    shape->Tick(0.0f);
    return shape;
}

// A grid of columns x rows vertices in the z = 0 plane, spacing 1, cut into at
// most triangles triangles.
inline NiTriShape* MakeGrid(uint16_t columns, uint16_t rows, uint32_t triangles, float z = 0.0f)
{
    const uint32_t vertices = uint32_t(columns) * rows;
    auto* positions = new NiVec3[vertices];
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
            positions[r * columns + c] = NiVec3(float(c), float(r), z);
        }
    }
    std::vector<uint16_t> list;
    for (uint32_t r = 0; r + 1 < rows && list.size() < 3 * size_t(triangles); ++r) {
        for (uint32_t c = 0; c + 1 < columns && list.size() < 3 * size_t(triangles); ++c) {
            const uint16_t a = uint16_t(r * columns + c);
            const uint16_t b = uint16_t(a + 1);
            const uint16_t d = uint16_t(a + columns);
            const uint16_t e = uint16_t(d + 1);
            list.insert(list.end(), {a, b, e});
            if (list.size() < 3 * size_t(triangles)) {
                list.insert(list.end(), {a, e, d});
            }
        }
    }
    auto* block = new uint16_t[list.size()];
    std::copy(list.begin(), list.end(), block);
    auto* shape = new NiTriShape(uint16_t(vertices), positions, nullptr, nullptr, nullptr, uint16_t(list.size() / 3),
                                 block);
    shape->Tick(0.0f);
    return shape;
}

// A probe of a against b with both in the mode, depths down to the triangles.
inline bool ProbeInMode(NiTriShape* a, NiTriShape* b, uint16_t mode)
{
    a->StoreCollideMode(mode);
    b->StoreCollideMode(mode);
    NiCollisionSide own{a, a, -1, 1};
    NiCollisionSide other{b, b, -1, 1};
    return a->ProbeContact(0.0f, own, other);
}
