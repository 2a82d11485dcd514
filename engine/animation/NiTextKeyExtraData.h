// The note track: text keys (a time and a text each) in file order, which the
// stages read to learn where an animation's named moments lie. It may stand
// anywhere in an object's extra-data chain. In a file: the extra-data part (size
// word 0, no data bytes), the key count (u32), then per key its time (f32) and its
// text (sized string).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/NiExtraData.h"

class NiTextKeyExtraData : public NiExtraData {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    struct Key {
        float time = 0.0f;
        std::string text;
        bool operator==(const Key&) const = default;
    };

    NiTextKeyExtraData() = default;

    uint32_t KeyCount() const { return static_cast<uint32_t>(m_kKeys.size()); }
    const Key& KeyAt(uint32_t index) const { return m_kKeys[index]; }
    // Appends a key (null is an empty text).
    void AddKey(float time, const char* text);

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // The extra-data test of this link, then the same keys in the same order.
    bool IsSameLink(const NiExtraData* other) const override;

private:
    std::vector<Key> m_kKeys;
};
NI_REGISTER_STREAM_CLASS(NiTextKeyExtraData)
