// The depth test and depth writes. Flags: bit 0 testing ("m_bZTest"), bit 1
// writing ("m_bZWrite"). Both are off by default: a scene that wants depth
// testing carries a z-buffer property with both bits at its root.
#pragma once

#include "engine/core/NiProperty.h"
#include "engine/core/NiStream.h"

class NiZBufferProperty : public NiProperty {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // Flags 0: neither testing nor writing.
    NiZBufferProperty() = default;

    bool ZBufferTest() const { return FlagBit(m_usFlags, 0); }
    void SetZBufferTest(bool on) { SetFlagBit(m_usFlags, 0, on); }
    bool ZBufferWrite() const { return FlagBit(m_usFlags, 1); }
    void SetZBufferWrite(bool on) { SetFlagBit(m_usFlags, 1, on); }

    int32_t PropertyType() const override { return ZBUFFER; }
    NiObject* MakeCopy() override;
    // Bits 0 and 1.
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
};
NI_REGISTER_STREAM_CLASS(NiZBufferProperty)
