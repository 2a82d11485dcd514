// Drawing as wireframe. Flags: bit 0 "m_bWireframe".
#pragma once

#include "engine/core/NiStream.h"
#include "engine/core/NiSwitchProperty.h"

// The class passes itself to its base template. Wireframe and SetWireframe only forward to the
// inherited switch, so no data is added here.
class NiWireframeProperty : public NiSwitchProperty<NiWireframeProperty, NiProperty::WIREFRAME> {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    static constexpr const char* kSwitchName = "m_bWireframe";

    // Flags 0 (off).
    NiWireframeProperty();

    bool Wireframe() const { return SwitchOn(); }
    void SetWireframe(bool on) { SetSwitchOn(on); }
};
NI_REGISTER_STREAM_CLASS(NiWireframeProperty)
