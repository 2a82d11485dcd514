// An indexed triangle list (NiTriShapeData or NiTriShapeDynamicData) drawn as one
// mesh. It reports the renderer's mesh errors through the game's error reporter,
// lets the input manager poll during long frames, and can compare and reorder its
// vertices.
#pragma once

#include <cstdint>

#include "engine/geometry/NiTriBasedGeom.h"
#include "engine/geometry/NiTriShapeData.h"

class NiTriShape : public NiTriBasedGeom {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // CompareVertices masks.
    static constexpr uint32_t kComparePosition = 1;
    static constexpr uint32_t kCompareNormal = 2;
    static constexpr uint32_t kCompareColor = 4;
    static constexpr uint32_t kCompareTexture = 8;
    // A ReorderVertices map entry for a vertex that goes.
    static constexpr uint32_t kDropVertex = 0xFFFFFFFFu;

    NiTriShape() = default;
    explicit NiTriShape(NiTriShapeData* data) : NiTriBasedGeom(data) {}
    // New data over the arrays (taken over) and the triangle list.
    NiTriShape(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours, NiVec2* textures,
               uint16_t triangles, uint16_t* triangleList);
    // The same with textureSets sets of coordinates in the texture block.
    NiTriShape(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours, NiVec2* textures,
               uint16_t textureSets, uint16_t triangles, uint16_t* triangleList);

    // Orders vertex i against vertex j as a byte-wise comparison of the attributes
    // the mask selects, in the order position, normal, colour, texture sets (an
    // absent array is skipped): negative, 0 or positive.
    int32_t CompareVertices(uint16_t i, uint16_t j, uint32_t mask) const;
    // Moves every vertex v to map[v] (one entry per current vertex, kDropVertex
    // drops it) in new arrays of newCount vertices; the triangle list is the
    // caller's to remap. False, nothing changed, for an entry not below newCount.
    bool ReorderVertices(uint16_t newCount, const uint32_t* map);

    void Display(NiCamera* camera) override;
    uint16_t CollisionTriangleList(std::vector<uint16_t>& list) override;
    // Builds the box tree over the triangle list when there is none yet.
    void MakeCollisionTree(int32_t parameter) override { BuildCollisionTree(parameter); }

    NiObject* MakeCopy() override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    bool TriangleCorners(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const override;
};
NI_REGISTER_STREAM_CLASS(NiTriShape)
