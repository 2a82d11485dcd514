// The keys of a keyframed transform: rotations, translations and uniform scales,
// each channel in time order and each optional.
#pragma once

#include "engine/animation/NiAnimKeys.h"
#include "engine/core/NiObject.h"
#include "engine/core/NiStream.h"

class NiKeyframeData : public NiObject {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiKeyframeData() = default;

    const NiRotKeyArray& RotationKeys() const { return m_kRotations; }
    void SetRotationKeys(std::vector<NiRotKey> keys) { m_kRotations.SetKeys(std::move(keys)); }
    const NiPosKeyArray& TranslationKeys() const { return m_kTranslations; }
    void SetTranslationKeys(std::vector<NiPosKey> keys) { m_kTranslations.SetKeys(std::move(keys)); }
    const NiFloatKeyArray& ScaleKeys() const { return m_kScales; }
    void SetScaleKeys(std::vector<NiFloatKey> keys) { m_kScales.SetKeys(std::move(keys)); }

    // Widens [lo, hi] over the key times of every channel.
    void KeyRange(float& lo, float& hi) const;

    // The rotation, translation and scale key arrays, in that order.
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    // Every key of every channel equal.
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    NiRotKeyArray m_kRotations;
    NiPosKeyArray m_kTranslations;
    NiFloatKeyArray m_kScales;
};
NI_REGISTER_STREAM_CLASS(NiKeyframeData)
