// An image the renderer copies straight onto the back buffer, without a texture.
// It names an image file or holds pixel data; each renderer keeps its own data of
// it. Every blit source is in the process-wide list from construction to
// destruction, so a renderer can drop its data of all of them.
#pragma once

#include <cstdint>

#include "engine/core/NiObject.h"
#include "engine/core/NiRendererDataChain.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiImageSource.h"

class NiBltSource : public NiObject {
    NI_DECLARE_TYPE_RECORD
public:
    // Null when a renderer refuses the new blit source.
    static NiRefPtr<NiBltSource> MakeFromFile(const char* fileName);
    static bool CreateFromStream(NiStream& stream, NiRefPtr<NiObject>& object);

    ~NiBltSource() override;
    NiBltSource(const NiBltSource&) = delete;
    NiBltSource& operator=(const NiBltSource&) = delete;

    const char* FileName() const { return m_kSource.FileName(); }
    const char* PlatformPath() const { return m_kSource.PlatformPath(); }
    NiPixelData* Pixels() const { return m_kSource.Pixels(); }
    NiRendererDataChain& RendererData() { return m_kRendererData; }
    const NiRendererDataChain& RendererData() const { return m_kRendererData; }

    // The first renderer's data when there is one, else level 0 of the pixel data, else 0.
    virtual uint32_t Width() const;
    virtual uint32_t Height() const;

    // The list, oldest first.
    static NiBltSource* FirstInList() { return ms_pkFirst; }
    NiBltSource* NextInList() const { return m_pkNext; }

    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
    // Offered to the renderers (the answer is not used).
    void AfterLinks() override;

private:
    friend class NiStream;
    NiBltSource();
    explicit NiBltSource(const char* fileName);
    bool OfferToRenderers();
    void JoinList();

    NiImageSource m_kSource;
    NiRendererDataChain m_kRendererData;
    NiBltSource* m_pkPrevious = nullptr;
    NiBltSource* m_pkNext = nullptr;

    static NiBltSource* ms_pkFirst;
    static NiBltSource* ms_pkLast;
};
NI_REGISTER_STREAM_CLASS(NiBltSource)
