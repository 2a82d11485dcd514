// Dithering of colours. Flags: bit 0 "m_bDither".
#pragma once

#include "engine/core/NiStream.h"
#include "engine/core/NiSwitchProperty.h"

// The base takes this class as its own template argument and holds the switch logic; the accessors
// below only give it dithering names.
class NiDitherProperty : public NiSwitchProperty<NiDitherProperty, NiProperty::DITHER> {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    static constexpr const char* kSwitchName = "m_bDither";

    // Flags 0 (off).
    NiDitherProperty();

    bool Dithering() const { return SwitchOn(); }
    void SetDithering(bool on) { SetSwitchOn(on); }
};
NI_REGISTER_STREAM_CLASS(NiDitherProperty)
