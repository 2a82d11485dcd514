/*
 * Samples the colour keys at the controller's key time and hands the result to one colour of the
 * target material. Advance passes the gate, reads the keys, then compares and sets through a
 * getter and setter picked by m_eColor. The copy, stream, compare and debug methods run their
 * keyed-controller part first and then deal with m_eColor.
 */
#include "engine/animation/NiMaterialColorController.h"

#include "engine/core/NiMaterialProperty.h"

NI_IMPLEMENT_TYPE_RECORD(NiMaterialColorController, NiTimeController)
NI_IMPLEMENT_STREAM_FACTORY(NiMaterialColorController)

namespace {

// Looked up by m_eColor's value, so the order must follow the Color enum.
const char* const kColorNames[] = {"AMBIENT", "DIFFUSE", "SPECULAR", "EMISSIVE"};

}  // namespace

void NiMaterialColorController::Advance(float time)
{
    float keyTime = 0.0f;
    if (!NiPassAdvanceGate(*this, time, keyTime)) {
        return;
    }
    NiMaterialProperty* material = NiKindCast<NiMaterialProperty>(m_pTarget);
    if (material == nullptr || !m_spData || m_spData->Keys().Empty()) {
        return;
    }
    const NiFloatRgb color = m_spData->Keys().Sample(keyTime);
    const NiFloatRgb* current = &material->Ambient();
    // Current value and setter start out as the ambient pair and are switched together, so the
    // compare and the set below touch the same colour.
    void (NiMaterialProperty::*set)(const NiFloatRgb&) = &NiMaterialProperty::SetAmbient;
    switch (m_eColor) {
    case AMBIENT:
        break;
    case DIFFUSE:
        current = &material->Diffuse();
        set = &NiMaterialProperty::SetDiffuse;
        break;
    case SPECULAR:
        current = &material->Specular();
        set = &NiMaterialProperty::SetSpecular;
        break;
    case EMISSIVE:
        current = &material->Emittance();
        set = &NiMaterialProperty::SetEmittance;
        break;
    }
    // An unchanged colour would only make the renderer send the material again.
    if (!(*current == color)) {
        (material->*set)(color);
        material->SetChanged(true);
    }
}

NiObject* NiMaterialColorController::MakeCopy()
{
    auto* copy = new NiMaterialColorController;
    CopyInto(copy);
    copy->m_eColor = m_eColor;
    return copy;
}

bool NiMaterialColorController::ReadFromStream(NiStream& stream)
{
    uint16_t color = 0;
    if (!NiKeyedController::ReadFromStream(stream) || !stream.ReadU16(color)) {
        return false;
    }
    // Checked before the cast, so a bad value leaves m_eColor as it was: 3 passes, 4 fails the
    // load.
    if (color > EMISSIVE) {
        return stream.FailRecord("colour %u is none of the four material colours", unsigned(color));
    }
    m_eColor = Color(color);
    return true;
}

void NiMaterialColorController::WriteToStream(NiStream& stream)
{
    NiKeyedController::WriteToStream(stream);
    stream.WriteU16(m_eColor);
}

bool NiMaterialColorController::IsSameAs(const NiObject* other) const
{
    // The cast is reached after the base comparison has held.
    return NiKeyedController::IsSameAs(other) &&
           static_cast<const NiMaterialColorController*>(other)->m_eColor == m_eColor;
}

void NiMaterialColorController::CollectDebugStrings(NiDebugStrings& lines) const
{
    CollectKeyedDebugStrings(lines, "NiMaterialColorController");
    AppendDebugEnum(lines, "m_eColor", m_eColor, kColorNames);
}
