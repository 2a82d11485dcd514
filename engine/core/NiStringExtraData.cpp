/*
 * Owns one C string and carries it through copying, streaming and comparison. The base class's
 * part of the record comes first and the text follows, in reading and writing alike, so the two
 * orders must stay matched. The destructor frees the buffer, which is why a copy duplicates the
 * text instead of sharing the pointer.
 */
#include "engine/core/NiStringExtraData.h"

#include <cstring>

#include "engine/core/NiText.h"

NI_IMPLEMENT_TYPE_RECORD(NiStringExtraData, NiExtraData)
NI_IMPLEMENT_STREAM_FACTORY(NiStringExtraData)

NiStringExtraData::NiStringExtraData(const char* text) : m_pString(NiCopyText(text))
{
    // A text of "abc" gives 7, an empty one 4.
    SetSize(text != nullptr ? static_cast<uint32_t>(std::strlen(text) + 4) : 0);
}

NiStringExtraData::~NiStringExtraData()
{
    delete[] m_pString;
}

NiObject* NiStringExtraData::MakeCopy()
{
    auto* copy = new NiStringExtraData;
    CopyMembers(copy);
    copy->m_pString = NiCopyText(m_pString);
    return copy;
}

bool NiStringExtraData::ReadFromStream(NiStream& stream)
{
    if (!NiExtraData::ReadFromStream(stream)) {
        return false;
    }
    char* text = nullptr;
    if (!stream.ReadSizedString(text, "text")) {
        return false;
    }
    // The old text goes only after the new one has been read, so a failed read keeps it.
    delete[] m_pString;
    m_pString = text;
    return true;
}

void NiStringExtraData::WriteToStream(NiStream& stream)
{
    NiExtraData::WriteToStream(stream);
    stream.WriteSizedString(m_pString);
}

bool NiStringExtraData::IsSameLink(const NiExtraData* other) const
{
    // Only another text can be compared member by member.
    const NiStringExtraData* o = NiKindCast<NiStringExtraData>(other);
    return o != nullptr && o->Size() == Size() && NiSameText(m_pString, o->m_pString);
}

void NiStringExtraData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiExtraData::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiStringExtraData"));
    lines.Append(MakeDebugString("m_pString", m_pString));
}
