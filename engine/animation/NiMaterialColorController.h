// One colour of a material property (ambient, diffuse, specular or emissive)
// animated by colour keys. A change of the colour sets the material's changed
// flag, so the next NiPropertyTable::FetchMaterial raises its revision and the
// renderer sends the material again. In a file: the keyed-controller part, then
// the colour (u16, 0-3; any other value fails the load).
#pragma once

#include <cstdint>

#include "engine/animation/NiColorData.h"
#include "engine/animation/NiControllerSupport.h"

class NiMaterialColorController : public NiKeyedController<NiColorData> {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    enum Color : uint16_t { AMBIENT = 0, DIFFUSE = 1, SPECULAR = 2, EMISSIVE = 3 };

    NiMaterialColorController() = default;

    Color GetColor() const { return m_eColor; }
    // A value outside the four changes nothing.
    void SetColor(Color color)
    {
        if (color <= EMISSIVE) {
            m_eColor = color;
        }
    }

    void Advance(float time) override;
    // Its target is a property.
    bool TargetIsAVObject() const override { return false; }
    // A copy shares the data.
    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    Color m_eColor = AMBIENT;
};
NI_REGISTER_STREAM_CLASS(NiMaterialColorController)
