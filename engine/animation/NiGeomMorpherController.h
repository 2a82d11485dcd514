// Morphs a geometry's model vertices: at the geometry's display, when a blend is
// pending, the recorded time is mapped, the targets are blended into the model
// data's positions, the normals are recomputed when the data holds normals and
// the normals flag is set, and the data's revision rises so cached vertex
// buffers are refilled. A morph of another vertex count than the geometry's
// blends nothing.
#pragma once

#include "engine/animation/NiMorpherController.h"

class NiGeomMorpherController : public NiMorpherController {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    explicit NiGeomMorpherController(NiMorphData* data = nullptr) : NiMorpherController(data) {}

    void PrepareForDisplay() override;
    bool TargetIsAVObject() const override;
    // A copy shares the data.
    NiObject* MakeCopy() override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // The target geometry's model positions.
    NiVec3* OutputVertices(uint32_t& count) override;
};
NI_REGISTER_STREAM_CLASS(NiGeomMorpherController)
