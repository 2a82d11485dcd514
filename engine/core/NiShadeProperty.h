// Smooth (Gouraud) or flat shading. Flags: bit 0 "m_bSmooth".
#pragma once

#include "engine/core/NiStream.h"
#include "engine/core/NiSwitchProperty.h"

class NiShadeProperty : public NiSwitchProperty<NiShadeProperty, NiProperty::SHADE> {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    static constexpr const char* kSwitchName = "m_bSmooth";

    // Flags 1 (smooth).
    NiShadeProperty();

    bool Smooth() const { return SwitchOn(); }
    void SetSmooth(bool on) { SetSwitchOn(on); }
};
NI_REGISTER_STREAM_CLASS(NiShadeProperty)
