// Keeps a scene object aimed at another: at each update the target's first
// rotation column (a camera's view axis) points from the target to the object
// looked at, and its third column is as near world +z as that allows. The target
// keeps its rotation while the two stand at one point. In a file: the controller
// part, then the link id of the object looked at.
//
// The object looked at is not held: a reference would let two cameras looking at
// each other, or one looking at its own parent, keep each other alive. It counts
// only while it stands in the target's scene (below the root of the target's
// tree); one that has left it, or gone, is no object looked at.
#pragma once

#include "engine/animation/NiControllerSupport.h"
#include "engine/core/NiAVObject.h"

class NiLookAtController : public NiTimeController {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiLookAtController() = default;

    // The object looked at while it stands in the target's scene; null otherwise.
    NiAVObject* LookAt() const;
    void SetLookAt(NiAVObject* object) { m_pkLookAt = object; }

    void Advance(float time) override;
    bool TargetIsAVObject() const override { return NiTargetsAVObject(*this); }
    // A copy looks at the copy of the object when that was copied along, else at
    // the same object.
    NiObject* MakeCopy() override;
    void FixUpCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    // The controller test, then both without an object looked at, or both with one
    // of the same name (the scene's own test compares the objects themselves).
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

    // The rotation whose first column is the unit direction and whose third column
    // is nearest +z; false (rotation unchanged) for a direction of no length.
    static bool AimRotation(const NiVec3& direction, NiMat33& rotation);

private:
    NiAVObject* m_pkLookAt = nullptr;  // raw: compared, and read only once found in the scene
};
NI_REGISTER_STREAM_CLASS(NiLookAtController)
