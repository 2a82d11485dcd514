// The per-renderer data that palettes, textures and blit sources carry: one
// object for each renderer that has prepared the engine object, in a chain the
// engine object owns. Renderers derive their data from NiChainedRendererData, which
// is the renderer data their prepare operations hand back. Images (textures, blit
// sources) take their size from their first renderer's data once it exists.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiRendererSpecificProperty.h"

class NiRenderer;

class NiChainedRendererData : public NiRendererData {
public:
    explicit NiChainedRendererData(const NiRenderer* renderer) : m_pkRenderer(renderer) {}
    NiChainedRendererData(const NiChainedRendererData&) = delete;
    NiChainedRendererData& operator=(const NiChainedRendererData&) = delete;

    const NiRenderer* Renderer() const { return m_pkRenderer; }
    NiChainedRendererData* Next() const { return m_pkNext.get(); }

    // The size of the device image the data stands for; 0 for data without one.
    virtual uint32_t Width() const { return 0; }
    virtual uint32_t Height() const { return 0; }

private:
    friend class NiRendererDataChain;
    const NiRenderer* m_pkRenderer;
    std::unique_ptr<NiChainedRendererData> m_pkNext;
};

class NiRendererDataChain {
public:
    NiRendererDataChain() = default;
    ~NiRendererDataChain() { DeleteAll(); }
    NiRendererDataChain(const NiRendererDataChain&) = delete;
    NiRendererDataChain& operator=(const NiRendererDataChain&) = delete;

    NiChainedRendererData* First() const { return m_pkFirst.get(); }
    bool IsEmpty() const { return !m_pkFirst; }
    // The first data of the renderer; null when it has none here.
    NiChainedRendererData* Find(const NiRenderer* renderer) const;
    // The chain owns the data from here on; it goes to the end.
    void Append(std::unique_ptr<NiChainedRendererData> data);
    // Unlinks the renderer's first data and hands it to the caller (empty when none).
    std::unique_ptr<NiChainedRendererData> Remove(const NiRenderer* renderer);
    void DeleteAll();

private:
    std::unique_ptr<NiChainedRendererData> m_pkFirst;
};
