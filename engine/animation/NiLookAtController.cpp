#include "engine/animation/NiLookAtController.h"

#include <cmath>

#include "engine/core/NiNode.h"

NI_IMPLEMENT_TYPE_RECORD(NiLookAtController, NiTimeController)
NI_IMPLEMENT_STREAM_FACTORY(NiLookAtController)

NiAVObject* NiLookAtController::LookAt() const
{
    return NiObjectInTargetScene(*this, m_pkLookAt);
}

bool NiLookAtController::AimRotation(const NiVec3& direction, NiMat33& rotation)
{
    NiVec3 x = direction;
    if (x.NormalizeReturningLength() == 0.0f) {
        return false;
    }
    // Up is +z without its part along the view axis; looking straight up or down
    // leaves no such part, and +y is the up of last resort.
    NiVec3 z = NiVec3::UNIT_Z.Subtract(x.Scale(x.z));
    if (z.NormalizeReturningLength() < 1e-4f) {
        z = NiVec3::UNIT_Y.Subtract(x.Scale(x.y));
        z.NormalizeReturningLength();
    }
    // y = z x x keeps the frame right-handed: x x y = z.
    rotation.SetColumns(x, z.Cross(x), z);
    return true;
}

void NiLookAtController::Advance(float time)
{
    float keyTime = 0.0f;
    if (!NiPassAdvanceGate(*this, time, keyTime)) {
        return;
    }
    NiAVObject* object = NiKindCast<NiAVObject>(m_pTarget);
    const NiAVObject* lookAt = LookAt();
    if (object == nullptr || lookAt == nullptr) {
        return;
    }
    // The target's world place and its parent's rotation follow from this frame's
    // local transform; the target's own world data are not updated yet.
    const NiNode* parent = object->Parent();
    NiMat33 parentRotate = NiMat33::IDENTITY;
    NiVec3 place = object->LocalTranslate();
    if (parent != nullptr) {
        parentRotate = parent->WorldRotate();
        place = parent->WorldTranslate().Add(parentRotate.MulVec(place).Scale(parent->WorldScale()));
    }
    NiMat33 world;
    if (AimRotation(lookAt->WorldTranslate().Subtract(place), world)) {
        // world = parent rotation x local rotation.
        object->SetLocalRotate(parentRotate.TransposeMulMat(world));
    }
}

NiObject* NiLookAtController::MakeCopy()
{
    auto* copy = new NiLookAtController;
    CopyInto(copy);
    copy->m_pkLookAt = m_pkLookAt;
    return copy;
}

void NiLookAtController::FixUpCopy()
{
    NiTimeController::FixUpCopy();
    auto* copy = NiKindCast<NiLookAtController>(FindCopy(this));
    NiAVObject* lookAtCopy = NiCopiedObject(LookAt());
    if (copy != nullptr && lookAtCopy != nullptr) {
        copy->m_pkLookAt = lookAtCopy;
    }
}

bool NiLookAtController::ReadFromStream(NiStream& stream)
{
    return NiTimeController::ReadFromStream(stream) && stream.ReadLinkId();
}

void NiLookAtController::ResolveLinks(NiStream& stream)
{
    NiTimeController::ResolveLinks(stream);
    m_pkLookAt = stream.ResolveNextLink<NiAVObject>();
}

bool NiLookAtController::RegisterForSave(NiStream& stream)
{
    if (!NiTimeController::RegisterForSave(stream)) {
        return false;
    }
    // Saved with the controller, so its link names an object of the file.
    if (NiAVObject* lookAt = LookAt()) {
        lookAt->RegisterForSave(stream);
    }
    return true;
}

void NiLookAtController::WriteToStream(NiStream& stream)
{
    NiTimeController::WriteToStream(stream);
    stream.WriteLinkId(LookAt());
}

bool NiLookAtController::IsSameAs(const NiObject* other) const
{
    if (!NiTimeController::IsSameAs(other)) {
        return false;
    }
    return NiSameNamedObjects(LookAt(), static_cast<const NiLookAtController*>(other)->LookAt());
}

void NiLookAtController::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTimeController::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiLookAtController"));
    lines.Append(MakeDebugPointer("m_pkLookAt", LookAt()));
}
