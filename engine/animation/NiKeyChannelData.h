// The base of the data classes that hold one channel of keys (visibility,
// colour): the keys, their range, and their record (the object part, then the key
// array). It has no record of its own: each class names itself.
#pragma once

#include "engine/animation/NiAnimKeys.h"
#include "engine/core/NiObject.h"
#include "engine/core/NiStream.h"

template <class Key>
class NiKeyChannelData : public NiObject {
public:
    const NiKeyArray<Key>& Keys() const { return m_kKeys; }
    void SetKeys(std::vector<Key> keys) { m_kKeys.SetKeys(std::move(keys)); }

    // Widens [lo, hi] over the key times.
    void KeyRange(float& lo, float& hi) const { m_kKeys.WidenRange(lo, hi); }

    bool ReadFromStream(NiStream& stream) override
    {
        return NiObject::ReadFromStream(stream) && m_kKeys.ReadFromStream(stream, m_pcWhat);
    }
    void WriteToStream(NiStream& stream) override
    {
        NiObject::WriteToStream(stream);
        m_kKeys.WriteToStream(stream);
    }
    // The same class and every key equal.
    bool IsSameAs(const NiObject* other) const override
    {
        return NiObject::IsSameAs(other) && static_cast<const NiKeyChannelData*>(other)->m_kKeys == m_kKeys;
    }
    void CollectDebugStrings(NiDebugStrings& lines) const override
    {
        NiObject::CollectDebugStrings(lines);
        lines.Append(MakeDebugHeader(GetTypeRecord()->ClassName()));
        lines.Append(MakeDebugUInt("m_uiNumKeys", m_kKeys.Count()));
    }

protected:
    // what names the keys in a load's error text.
    explicit NiKeyChannelData(const char* what) : m_pcWhat(what) {}

private:
    const char* m_pcWhat;
    NiKeyArray<Key> m_kKeys;
};
