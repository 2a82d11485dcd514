// One unindexed strip (NiTriStripData) drawn as one mesh. Like the triangle
// shape it reports the renderer's mesh errors and lets the input manager poll.
#pragma once

#include <cstdint>

#include "engine/geometry/NiTriBasedGeom.h"
#include "engine/geometry/NiTriStripData.h"

class NiTriStrip : public NiTriBasedGeom {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiTriStrip() = default;
    explicit NiTriStrip(NiTriStripData* data) : NiTriBasedGeom(data) {}

    void Display(NiCamera* camera) override;
    uint16_t CollisionTriangleList(std::vector<uint16_t>& list) override;
    // Builds the box tree over the triangle list when there is none yet.
    void MakeCollisionTree(int32_t parameter) override { BuildCollisionTree(parameter); }

    NiObject* MakeCopy() override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    bool TriangleCorners(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const override;
};
NI_REGISTER_STREAM_CLASS(NiTriStrip)
