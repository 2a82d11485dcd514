/*
 * Implements what render properties share: streaming, copying and masked comparison of the flags
 * word, each after the NiObjectNET part, and the advancing of attached controllers.
 */
#include "engine/core/NiProperty.h"

#include "engine/core/NiStream.h"
#include "engine/core/NiTimeController.h"

NI_IMPLEMENT_TYPE_RECORD(NiProperty, NiObjectNET)

void AppendDebugEnum(NiDebugStrings& lines, const char* name, uint32_t value, std::span<const char* const> names)
{
    if (value < names.size()) {
        lines.Append(MakeDebugText("%s = %s", name, names[value]));
    }
}

void AdvanceControllerChain(NiTimeController* head, float time)
{
    NiRefPtr<NiTimeController> current = head;
    while (current) {
        current->Advance(time);
        // The next link is read after Advance, so a controller that changes its own link while
        // running steers the rest of the walk.
        current = current->Next();
    }
}

void NiProperty::TickControllers(float time)
{
    AdvanceControllerChain(ControllerHead(), time);
}

bool NiProperty::ReadFromStream(NiStream& stream)
{
    // A failed base read stops here and leaves the flags unchanged.
    return NiObjectNET::ReadFromStream(stream) && stream.ReadU16(m_usFlags);
}

void NiProperty::WriteToStream(NiStream& stream)
{
    NiObjectNET::WriteToStream(stream);
    stream.WriteU16(m_usFlags);
}

void NiProperty::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiObjectNET::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiProperty"));
}

void NiProperty::CopyMembers(NiProperty* copy)
{
    NiObjectNET::CopyMembers(copy);
    copy->m_usFlags = m_usFlags;
}

bool NiProperty::SameFlagBits(const NiObject* other, uint16_t mask) const
{
    // The exact type match makes the cast below valid.
    if (!NiObjectNET::IsSameAs(other) || !other->IsExactly(*GetTypeRecord())) {
        return false;
    }
    const auto* o = static_cast<const NiProperty*>(other);
    // With mask 0x000F, flags 0x0013 and 0x0003 match, as bit 4 lies outside it.
    return (m_usFlags & mask) == (o->m_usFlags & mask);
}
