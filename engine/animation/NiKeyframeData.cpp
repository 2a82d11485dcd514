/*
 * Treats three independent key channels as one object for ranges, streaming and comparison.
 * Reading and writing must go through the channels in the same order, since each array is read
 * from where the one before it ended.
 */
#include "engine/animation/NiKeyframeData.h"

NI_IMPLEMENT_TYPE_RECORD(NiKeyframeData, NiObject)
NI_IMPLEMENT_STREAM_FACTORY(NiKeyframeData)

void NiKeyframeData::KeyRange(float& lo, float& hi) const
{
    // Each call only widens the range: rotations over 0 to 1 and translations over 0.5 to 2 give 0
    // to 2.
    m_kRotations.WidenRange(lo, hi);
    m_kTranslations.WidenRange(lo, hi);
    m_kScales.WidenRange(lo, hi);
}

bool NiKeyframeData::ReadFromStream(NiStream& stream)
{
    // The chain stops at the first part that fails, so later channels are not read.
    return NiObject::ReadFromStream(stream) && m_kRotations.ReadFromStream(stream, "rotation keys") &&
           m_kTranslations.ReadFromStream(stream, "translation keys") &&
           m_kScales.ReadFromStream(stream, "scale keys");
}

void NiKeyframeData::WriteToStream(NiStream& stream)
{
    NiObject::WriteToStream(stream);
    m_kRotations.WriteToStream(stream);
    m_kTranslations.WriteToStream(stream);
    m_kScales.WriteToStream(stream);
}

bool NiKeyframeData::IsSameAs(const NiObject* other) const
{
    // The base test comes first because the cast below needs an object of this class.
    if (!NiObject::IsSameAs(other)) {
        return false;
    }
    const auto* o = static_cast<const NiKeyframeData*>(other);
    return o->m_kRotations == m_kRotations && o->m_kTranslations == m_kTranslations && o->m_kScales == m_kScales;
}

void NiKeyframeData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiObject::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiKeyframeData"));
    lines.Append(MakeDebugUInt("m_uiNumRotKeys", m_kRotations.Count()));
    lines.Append(MakeDebugUInt("m_uiNumPosKeys", m_kTranslations.Count()));
    lines.Append(MakeDebugUInt("m_uiNumScaleKeys", m_kScales.Count()));
}
