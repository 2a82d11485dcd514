// A set of indexed strips (NiTriStripsData), skinnable, drawn as one mesh.
#pragma once

#include <cstdint>

#include "engine/geometry/NiTriBasedGeom.h"
#include "engine/geometry/NiTriStripsData.h"

class NiTriStrips : public NiTriBasedGeom {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiTriStrips() = default;
    explicit NiTriStrips(NiTriStripsData* data) : NiTriBasedGeom(data) {}

    void Display(NiCamera* camera) override;
    uint16_t CollisionTriangleList(std::vector<uint16_t>& list) override;
    // Builds the box tree over the triangle list when there is none yet.
    void MakeCollisionTree(int32_t parameter) override { BuildCollisionTree(parameter); }

    NiObject* MakeCopy() override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    bool TriangleCorners(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const override;
};
NI_REGISTER_STREAM_CLASS(NiTriStrips)
