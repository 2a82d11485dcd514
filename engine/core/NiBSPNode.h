// A node of a binary space partition: a plane splits its space, child 0 holds
// what lies on the plane's positive side and child 1 the rest, and the two are
// displayed in the order the camera's side of the plane gives.
#pragma once

#include "engine/core/NiNode.h"
#include "engine/core/NiSurfacePlane.h"

class NiBSPNode : public NiNode {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // No halves yet; a zero plane.
    NiBSPNode();

    const NiSurfacePlane& ModelPlane() const { return m_kModelPlane; }
    void SetModelPlane(const NiSurfacePlane& plane) { m_kModelPlane = plane; }
    // Follows the model plane at every world update.
    const NiSurfacePlane& WorldPlane() const { return m_kWorldPlane; }

    void ComputeWorldXform() override;
    // Moves the model plane with the transform, then the children.
    void ApplyTransform(const NiMat33& rotate, const NiVec3& translate, bool inParentFrame) override;
    // The half the camera is in is displayed last; seen from the plane itself the
    // camera's direction decides, and on the plane both ways the positive order holds.
    void Display(NiCamera* camera) override;

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    NiSurfacePlane m_kModelPlane;
    NiSurfacePlane m_kWorldPlane;
};
NI_REGISTER_STREAM_CLASS(NiBSPNode)
