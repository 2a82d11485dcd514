// Specular highlights. Flags: bit 0 "m_bSpec".
#pragma once

#include "engine/core/NiStream.h"
#include "engine/core/NiSwitchProperty.h"

// Gets its on/off behaviour from NiSwitchProperty, which is given this class and the SPECULAR
// kind; the named accessors forward to SwitchOn and SetSwitchOn.
class NiSpecularProperty : public NiSwitchProperty<NiSpecularProperty, NiProperty::SPECULAR> {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    static constexpr const char* kSwitchName = "m_bSpec";

    // Flags 0 (off).
    NiSpecularProperty();

    bool Specular() const { return SwitchOn(); }
    void SetSpecular(bool on) { SetSwitchOn(on); }
};
NI_REGISTER_STREAM_CLASS(NiSpecularProperty)
