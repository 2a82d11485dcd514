// Morphs the control points of a Bezier mesh: the base blends the morph targets
// into the mesh's bind copy (a skinned mesh, whose display then deforms it) or
// else into its control points; the blend waits for the mesh's display, where
// the mesh's derived points, patches and bound are brought up to date after it.
// Only a Bezier mesh of the data's vertex count is a target. The file record is
// the base's.
#pragma once

#include "engine/animation/NiMorpherController.h"

class NiBezierMesh;

class NiBezierMorpherController : public NiMorpherController {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    explicit NiBezierMorpherController(NiMorphData* data = nullptr) : NiMorpherController(data) {}

    // A Bezier mesh (whose control-point count is the data's vertex count, when
    // there is data) becomes the target; any other object, or none, leaves none.
    void BindTarget(NiObjectNET* target) override;
    bool TargetIsAVObject() const override;
    // A pending blend at the last recorded time, then the mesh's derived points,
    // patches and bound.
    void PrepareForDisplay() override;
    // A loaded target that is no such mesh is let go.
    void AfterLinks() override;
    NiObject* MakeCopy() override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    NiVec3* OutputVertices(uint32_t& count) override;
    // The blend needs no per-target state.
    void PrepareTargets() override {}

private:
    bool Accepts(NiObjectNET* target) const;
};
NI_REGISTER_STREAM_CLASS(NiBezierMorpherController)
