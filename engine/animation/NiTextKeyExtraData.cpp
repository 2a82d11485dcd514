/*
 * Keeps the note track's keys through copying, loading, saving, comparing and debug listing.
 * Loading passes each time and text to AddKey, which appends, so file order becomes memory order.
 * Reading, writing, comparing and listing each let the NiExtraData part go first.
 */
#include "engine/animation/NiTextKeyExtraData.h"

#include <memory>

NI_IMPLEMENT_TYPE_RECORD(NiTextKeyExtraData, NiExtraData)
NI_IMPLEMENT_STREAM_FACTORY(NiTextKeyExtraData)

void NiTextKeyExtraData::AddKey(float time, const char* text)
{
    m_kKeys.push_back({time, text != nullptr ? text : ""});
}

NiObject* NiTextKeyExtraData::MakeCopy()
{
    auto* copy = new NiTextKeyExtraData;
    CopyMembers(copy);
    copy->m_kKeys = m_kKeys;
    return copy;
}

bool NiTextKeyExtraData::ReadFromStream(NiStream& stream)
{
    // Reading replaces the keys held before; a failure part way leaves the keys read so far.
    m_kKeys.clear();
    uint32_t count = 0;
    if (!NiExtraData::ReadFromStream(stream) || !stream.ReadU32(count)) {
        return false;
    }
    // Keys are taken as the file delivers them, so a count it cannot back fails at
    // its first missing key instead of reserving room for all.
    for (uint32_t i = 0; i < count; ++i) {
        float time = 0.0f;
        char* text = nullptr;
        if (!stream.ReadFloat(time) || !stream.ReadSizedString(text, "key text")) {
            return false;
        }
        // Owned from here on, the buffer is freed even if AddKey throws; AddKey copies the text
        // into a std::string.
        const std::unique_ptr<char[]> owned(text);
        AddKey(time, text);
    }
    return true;
}

void NiTextKeyExtraData::WriteToStream(NiStream& stream)
{
    NiExtraData::WriteToStream(stream);
    stream.WriteU32(KeyCount());
    for (const Key& key : m_kKeys) {
        stream.WriteFloat(key.time);
        stream.WriteSizedString(key.text.c_str());
    }
}

bool NiTextKeyExtraData::IsSameLink(const NiExtraData* other) const
{
    // The cast runs only after the base test has passed and relies on it for the other link's
    // type.
    return NiExtraData::IsSameLink(other) && static_cast<const NiTextKeyExtraData*>(other)->m_kKeys == m_kKeys;
}

void NiTextKeyExtraData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiExtraData::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiTextKeyExtraData"));
    lines.Append(MakeDebugUInt("m_uiNumKeys", KeyCount()));
    for (uint32_t i = 0; i < KeyCount(); ++i) {
        lines.Append(MakeDebugText("key %u = %g %s", i, double(m_kKeys[i].time), m_kKeys[i].text.c_str()));
    }
}
