// The stencil test: whether it is on, its comparison against the reference under
// the mask, what happens to the stencil value when the test fails, when the depth
// test fails and when both pass, and which faces are drawn.
#pragma once

#include <cstdint>

#include "engine/core/NiProperty.h"
#include "engine/core/NiStream.h"

class NiStencilProperty : public NiProperty {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // Not the alpha property's order: here TEST_NEVER is 0.
    enum TestFunction : uint32_t {
        TEST_NEVER = 0,
        TEST_LESS = 1,
        TEST_EQUAL = 2,
        TEST_LESSEQUAL = 3,
        TEST_GREATER = 4,
        TEST_NOTEQUAL = 5,
        TEST_GREATEREQUAL = 6,
        TEST_ALWAYS = 7,
    };
    enum Action : uint32_t {
        ACTION_KEEP = 0,
        ACTION_ZERO = 1,
        ACTION_REPLACE = 2,
        ACTION_INCREMENT = 3,
        ACTION_DECREMENT = 4,
        ACTION_INVERT = 5,
    };
    enum DrawMode : uint32_t { DRAW_CCW_OR_BOTH = 0, DRAW_CCW = 1, DRAW_CW = 2, DRAW_BOTH = 3 };

    // Off, TEST_GREATER against 0 under every bit, keep, keep, increment,
    // DRAW_CCW_OR_BOTH.
    NiStencilProperty() = default;

    bool StencilOn() const { return m_ucEnable != 0; }
    void SetStencilOn(bool on) { m_ucEnable = on ? 1 : 0; }
    uint32_t StencilFunction() const { return m_eTest; }
    void SetStencilFunction(uint32_t test) { m_eTest = test; }
    uint32_t StencilReference() const { return m_uiRef; }
    void SetStencilReference(uint32_t ref) { m_uiRef = ref; }
    uint32_t StencilMask() const { return m_uiMask; }
    void SetStencilMask(uint32_t mask) { m_uiMask = mask; }
    uint32_t StencilFailAction() const { return m_eFailAct; }
    void SetStencilFailAction(uint32_t action) { m_eFailAct = action; }
    uint32_t StencilPassZFailAction() const { return m_eZFailAct; }
    void SetStencilPassZFailAction(uint32_t action) { m_eZFailAct = action; }
    uint32_t StencilPassAction() const { return m_ePassAct; }
    void SetStencilPassAction(uint32_t action) { m_ePassAct = action; }
    uint32_t DrawingMode() const { return m_eDrawMode; }
    void SetDrawingMode(uint32_t mode) { m_eDrawMode = mode; }

    int32_t PropertyType() const override { return STENCIL; }
    NiObject* MakeCopy() override;
    // The draw mode is in the record from version 3.1.0.1 on; older records keep
    // DRAW_CCW_OR_BOTH.
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    // Every member.
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    uint8_t m_ucEnable = 0;
    uint32_t m_eTest = TEST_GREATER;
    uint32_t m_uiRef = 0;
    uint32_t m_uiMask = 0xFFFFFFFFu;
    uint32_t m_eFailAct = ACTION_KEEP;
    uint32_t m_eZFailAct = ACTION_KEEP;
    uint32_t m_ePassAct = ACTION_INCREMENT;
    uint32_t m_eDrawMode = DRAW_CCW_OR_BOTH;
};
NI_REGISTER_STREAM_CLASS(NiStencilProperty)
