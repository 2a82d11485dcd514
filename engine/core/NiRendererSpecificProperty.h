// A slot for a renderer's own per-object data. The data belongs to the renderer
// that attached it, is deleted with the property, never streamed and not carried
// by copies.
#pragma once

#include <memory>

#include "engine/core/NiProperty.h"
#include "engine/core/NiStream.h"

// What a renderer hangs on the property: only deleted through this interface.
class NiRendererData {
public:
    virtual ~NiRendererData() = default;
};

class NiRendererSpecificProperty : public NiProperty {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiRendererSpecificProperty() = default;

    NiRendererData* RendererData() const { return m_pkData.get(); }
    // The property owns the data from here on (the old data is deleted).
    void SetRendererData(std::unique_ptr<NiRendererData> data) { m_pkData = std::move(data); }

    int32_t PropertyType() const override { return RENDERER_SPECIFIC; }
    NiObject* MakeCopy() override;
    // The NiObjectNET part only.
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    std::unique_ptr<NiRendererData> m_pkData;
};
NI_REGISTER_STREAM_CLASS(NiRendererSpecificProperty)
