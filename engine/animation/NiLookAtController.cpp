#include "engine/animation/NiLookAtController.h"

#include <cmath>

#include "engine/core/NiNode.h"
#include "engine/core/NiText.h"

NI_IMPLEMENT_TYPE_RECORD(NiLookAtController, NiTimeController)
NI_IMPLEMENT_STREAM_FACTORY(NiLookAtController)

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
    if (object == nullptr || !m_spLookAt) {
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
    if (AimRotation(m_spLookAt->WorldTranslate().Subtract(place), world)) {
        // world = parent rotation x local rotation.
        object->SetLocalRotate(parentRotate.TransposeMulMat(world));
    }
}

NiObject* NiLookAtController::MakeCopy()
{
    auto* copy = new NiLookAtController;
    CopyInto(copy);
    copy->m_spLookAt = m_spLookAt;
    return copy;
}

void NiLookAtController::FixUpCopy()
{
    NiTimeController::FixUpCopy();
    auto* copy = NiKindCast<NiLookAtController>(FindCopy(this));
    NiAVObject* lookAtCopy = m_spLookAt ? NiKindCast<NiAVObject>(FindCopy(m_spLookAt.Get())) : nullptr;
    if (copy != nullptr && lookAtCopy != nullptr) {
        copy->m_spLookAt = lookAtCopy;
    }
}

bool NiLookAtController::ReadFromStream(NiStream& stream)
{
    return NiTimeController::ReadFromStream(stream) && stream.ReadLinkId();
}

void NiLookAtController::ResolveLinks(NiStream& stream)
{
    NiTimeController::ResolveLinks(stream);
    m_spLookAt = stream.ResolveNextLink<NiAVObject>();
}

bool NiLookAtController::RegisterForSave(NiStream& stream)
{
    if (!NiTimeController::RegisterForSave(stream)) {
        return false;
    }
    // Saved with the controller, so its link names an object of the file.
    if (m_spLookAt) {
        m_spLookAt->RegisterForSave(stream);
    }
    return true;
}

void NiLookAtController::WriteToStream(NiStream& stream)
{
    NiTimeController::WriteToStream(stream);
    stream.WriteLinkId(m_spLookAt.Get());
}

bool NiLookAtController::IsSameAs(const NiObject* other) const
{
    if (!NiTimeController::IsSameAs(other)) {
        return false;
    }
    const NiAVObject* o = static_cast<const NiLookAtController*>(other)->m_spLookAt.Get();
    if (!m_spLookAt || o == nullptr) {
        return !m_spLookAt && o == nullptr;
    }
    return NiSameText(m_spLookAt->Name(), o->Name());
}

void NiLookAtController::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTimeController::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiLookAtController"));
    lines.Append(MakeDebugPointer("m_spLookAt", m_spLookAt.Get()));
}
