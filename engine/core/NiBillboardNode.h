// A node that turns its subtree towards the camera each time it is displayed, in
// one of four facing modes (flag bits 5-6). Its bound is centred on its origin and
// wide enough for the subtree in every orientation, so culling holds while it turns.
#pragma once

#include <cstdint>

#include "engine/core/NiNode.h"

class NiBillboardNode : public NiNode {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    enum FaceMode : uint16_t {
        ALWAYS_FACE_CAMERA = 0,  // z back at the camera, x kept level
        ROTATE_ABOUT_UP = 1,     // turns about its own y only
        RIGID_FACE_CAMERA = 2,   // takes the camera's axes
        ALWAYS_FACE_CAMERA_Z = 3 // as mode 0, levelled by the z components
    };

    // Mode ROTATE_ABOUT_UP.
    NiBillboardNode();

    FaceMode Mode() const { return FaceMode(FlagField(m_usFlags, 3, 5)); }
    void SetMode(FaceMode mode) { SetFlagField(m_usFlags, mode, 3, 5); }
    float LastUpdateTime() const { return m_fLastUpdateTime; }

    void TickSubtree(float time) override;
    void ComputeWorldBound() override;
    // Turns towards the camera, brings the children to the new orientation, displays them.
    void Display(NiCamera* camera) override;

    NiObject* MakeCopy() override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    // The world transform from the parent's, then the facing rotation applied.
    void FaceCamera(const NiCamera& camera);
    // The merged bound made to cover every turn about the origin.
    void CenterBoundOnOrigin();

    float m_fLastUpdateTime = 0.0f;
};
NI_REGISTER_STREAM_CLASS(NiBillboardNode)
