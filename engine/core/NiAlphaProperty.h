// Alpha blending and alpha testing. Flags: bit 0 blending on, bits 1-4 source
// factor, bits 5-8 destination factor, bit 9 testing on, bits 10-12 test
// function, bit 13 no sorting needed; then the test reference.
#pragma once

#include <cstdint>

#include "engine/core/NiProperty.h"
#include "engine/core/NiStream.h"

class NiAlphaProperty : public NiProperty {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    enum AlphaFunction : uint32_t {
        ALPHA_ONE = 0,
        ALPHA_ZERO = 1,
        ALPHA_SRCCOLOR = 2,
        ALPHA_INVSRCCOLOR = 3,
        ALPHA_DESTCOLOR = 4,
        ALPHA_INVDESTCOLOR = 5,
        ALPHA_SRCALPHA = 6,
        ALPHA_INVSRCALPHA = 7,
        ALPHA_DESTALPHA = 8,
        ALPHA_INVDESTALPHA = 9,
        ALPHA_SRCALPHASAT = 10,
    };
    // Not the stencil property's order: here TEST_ALWAYS is 0.
    enum TestFunction : uint32_t {
        TEST_ALWAYS = 0,
        TEST_LESS = 1,
        TEST_EQUAL = 2,
        TEST_LESSEQUAL = 3,
        TEST_GREATER = 4,
        TEST_NOTEQUAL = 5,
        TEST_GREATEREQUAL = 6,
        TEST_NEVER = 7,
    };

    // Flags 0x00EC: blending off, ALPHA_SRCALPHA onto ALPHA_INVSRCALPHA, testing
    // off with TEST_ALWAYS, sorting needed; reference 0.
    NiAlphaProperty();

    bool AlphaBlending() const { return FlagBit(m_usFlags, 0); }
    void SetAlphaBlending(bool on) { SetFlagBit(m_usFlags, 0, on); }
    uint32_t SrcBlendMode() const { return FlagField(m_usFlags, 0xF, 1); }
    void SetSrcBlendMode(uint32_t mode) { SetFlagField(m_usFlags, mode, 0xF, 1); }
    uint32_t DestBlendMode() const { return FlagField(m_usFlags, 0xF, 5); }
    void SetDestBlendMode(uint32_t mode) { SetFlagField(m_usFlags, mode, 0xF, 5); }
    bool AlphaTesting() const { return FlagBit(m_usFlags, 9); }
    void SetAlphaTesting(bool on) { SetFlagBit(m_usFlags, 9, on); }
    uint32_t TestMode() const { return FlagField(m_usFlags, 0x7, 10); }
    void SetTestMode(uint32_t mode) { SetFlagField(m_usFlags, mode, 0x7, 10); }
    bool NoSorter() const { return FlagBit(m_usFlags, 13); }
    void SetNoSorter(bool on) { SetFlagBit(m_usFlags, 13, on); }
    uint8_t TestRef() const { return m_ucTestRef; }
    void SetTestRef(uint8_t ref) { m_ucTestRef = ref; }

    int32_t PropertyType() const override { return ALPHA; }
    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    // Bits 0-12 and the reference; the no-sort bit is not compared.
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    uint8_t m_ucTestRef = 0;
};
NI_REGISTER_STREAM_CLASS(NiAlphaProperty)
