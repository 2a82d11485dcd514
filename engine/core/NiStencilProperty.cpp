/*
 * Carries the stencil settings through copy, load, save, compare and debug output. The settings
 * are plain members beside the base property's flags, so a new one has to be added to each of
 * these methods. ReadFromStream and WriteToStream share one fixed field order, with the draw mode
 * last because older records end before it.
 */
#include "engine/core/NiStencilProperty.h"

NI_IMPLEMENT_TYPE_RECORD(NiStencilProperty, NiProperty)
NI_IMPLEMENT_STREAM_FACTORY(NiStencilProperty)

namespace {

constexpr uint32_t kVersionDrawMode = NiMakeVersion(3, 1, 0, 1);

}  // namespace

NiObject* NiStencilProperty::MakeCopy()
{
    auto* copy = new NiStencilProperty;
    CopyMembers(copy);
    copy->m_ucEnable = m_ucEnable;
    copy->m_eTest = m_eTest;
    copy->m_uiRef = m_uiRef;
    copy->m_uiMask = m_uiMask;
    copy->m_eFailAct = m_eFailAct;
    copy->m_eZFailAct = m_eZFailAct;
    copy->m_ePassAct = m_ePassAct;
    copy->m_eDrawMode = m_eDrawMode;
    return copy;
}

bool NiStencilProperty::ReadFromStream(NiStream& stream)
{
    if (!NiProperty::ReadFromStream(stream) || !stream.ReadU8(m_ucEnable) || !stream.ReadU32(m_eTest) ||
        !stream.ReadU32(m_uiRef) || !stream.ReadU32(m_uiMask) || !stream.ReadU32(m_eFailAct) ||
        !stream.ReadU32(m_eZFailAct) || !stream.ReadU32(m_ePassAct)) {
        return false;
    }
    // For an older record the left side is already true, so nothing more is read; reading on would
    // take four bytes belonging to the next record.
    return stream.FileVersion() < kVersionDrawMode || stream.ReadU32(m_eDrawMode);
}

void NiStencilProperty::WriteToStream(NiStream& stream)
{
    NiProperty::WriteToStream(stream);
    stream.WriteU8(m_ucEnable);
    stream.WriteU32(m_eTest);
    stream.WriteU32(m_uiRef);
    stream.WriteU32(m_uiMask);
    stream.WriteU32(m_eFailAct);
    stream.WriteU32(m_eZFailAct);
    stream.WriteU32(m_ePassAct);
    stream.WriteU32(m_eDrawMode);
}

bool NiStencilProperty::IsSameAs(const NiObject* other) const
{
    // This check must stay ahead of the static_cast below, which does no checking itself and needs
    // a non-null stencil property.
    if (!SameFlagBits(other, 0)) {
        return false;
    }
    const auto* o = static_cast<const NiStencilProperty*>(other);
    return o->m_ucEnable == m_ucEnable && o->m_eTest == m_eTest && o->m_uiRef == m_uiRef && o->m_uiMask == m_uiMask &&
           o->m_eFailAct == m_eFailAct && o->m_eZFailAct == m_eZFailAct && o->m_ePassAct == m_ePassAct &&
           o->m_eDrawMode == m_eDrawMode;
}

void NiStencilProperty::CollectDebugStrings(NiDebugStrings& lines) const
{
    // The names stand in the order of the enum values, so value 4 finds TEST_GREATER; a reordered
    // enum needs its table reordered too.
    static const char* const kTestNames[] = {"TEST_NEVER",   "TEST_LESS",     "TEST_EQUAL",        "TEST_LESSEQUAL",
                                             "TEST_GREATER", "TEST_NOTEQUAL", "TEST_GREATEREQUAL", "TEST_ALWAYS"};
    static const char* const kActionNames[] = {"ACTION_KEEP",      "ACTION_ZERO",      "ACTION_REPLACE",
                                               "ACTION_INCREMENT", "ACTION_DECREMENT", "ACTION_INVERT"};
    static const char* const kDrawNames[] = {"DRAW_CCW_OR_BOTH", "DRAW_CCW", "DRAW_CW", "DRAW_BOTH"};
    NiProperty::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiStencilProperty"));
    lines.Append(MakeDebugBool("m_bEnable", StencilOn()));
    AppendDebugEnum(lines, "m_eTest", m_eTest, kTestNames);
    lines.Append(MakeDebugUInt("m_uiRef", m_uiRef));
    lines.Append(MakeDebugUInt("m_uiMask", m_uiMask));
    AppendDebugEnum(lines, "m_eFailAct", m_eFailAct, kActionNames);
    AppendDebugEnum(lines, "m_eZFailAct", m_eZFailAct, kActionNames);
    AppendDebugEnum(lines, "m_ePassAct", m_ePassAct, kActionNames);
    AppendDebugEnum(lines, "m_eDrawMode", m_eDrawMode, kDrawNames);
}
