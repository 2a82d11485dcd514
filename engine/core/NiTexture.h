// The base of every image that texturing properties and texture effects apply to
// geometry: format preferences, the data each renderer attaches, and the
// process-wide list of all textures. The concrete textures (made from image files
// or pixel data, render targets) live with the image code; the core makes source
// textures only through the maker that the image library installs, so it needs
// none of that library.
#pragma once

#include <cstdint>

#include "engine/core/NiObjectNET.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiRenderer.h"
#include "engine/core/NiRendererDataChain.h"

class NiPixelData;

class NiTexture : public NiObjectNET {
    NI_DECLARE_TYPE_RECORD
public:
    enum PixelLayoutPref : uint32_t {
        PALETTIZED = 0,
        HIGH_COLOR_16 = 1,
        TRUE_COLOR_32 = 2,
        COMPRESSED = 3,
        BUMPMAP = 4,
        PIX_DEFAULT = 5,
    };
    enum MipMapPref : uint32_t { NO = 0, YES = 1, MIP_DEFAULT = 2 };
    enum AlphaPref : uint32_t { NONE = 0, BINARY = 1, SMOOTH = 2, ALPHA_DEFAULT = 3 };

    using FormatPrefs = NiTextureFormatPrefs;
    using RendererData = NiChainedRendererData;

    // The names the scene dump prints; "?UNKNOWN" for any other value.
    static const char* PixelLayoutName(uint32_t value);
    static const char* MipMapName(uint32_t value);
    static const char* AlphaName(uint32_t value);

    // Decides mipmapping for textures whose preference is MIP_DEFAULT.
    static bool MipmapByDefault;

    // Joins the texture list at its tail.
    NiTexture();
    // Deletes every renderer's data and leaves the list.
    ~NiTexture() override;
    NiTexture(const NiTexture&) = delete;
    NiTexture& operator=(const NiTexture&) = delete;

    const FormatPrefs& Prefs() const { return m_kPrefs; }
    void SetPrefs(const FormatPrefs& prefs) { m_kPrefs = prefs; }

    NiRendererDataChain& RendererDataChain() { return m_kRendererData; }
    const NiRendererDataChain& RendererDataChain() const { return m_kRendererData; }

    // The texture list, oldest first.
    static NiTexture* FirstInList() { return ms_pkFirst; }
    NiTexture* NextInList() const { return m_pkNext; }

    // ---- Source textures, made through the maker the image library installs -----

    struct SourceMaker {
        NiRefPtr<NiTexture> (*fromFile)(const char* fileName, const FormatPrefs& prefs) = nullptr;
        NiRefPtr<NiTexture> (*fromPixels)(NiPixelData* pixels, const FormatPrefs& prefs) = nullptr;
    };
    static void InstallSourceMaker(const SourceMaker& maker) { ms_kSourceMaker = maker; }
    // Null when no maker is installed or the maker gives none.
    static NiRefPtr<NiTexture> MakeSource(const char* fileName, const FormatPrefs& prefs);
    static NiRefPtr<NiTexture> MakeSource(NiPixelData* pixels, const FormatPrefs& prefs);

    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    FormatPrefs m_kPrefs;
    NiRendererDataChain m_kRendererData;
    NiTexture* m_pkPrevious = nullptr;
    NiTexture* m_pkNext = nullptr;

    static NiTexture* ms_pkFirst;
    static NiTexture* ms_pkLast;
    static SourceMaker ms_kSourceMaker;
};
