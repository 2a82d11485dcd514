// A texture made from an image file or from pixel data. New source textures go to
// every renderer at once while PrecacheOnCreate is set; a renderer that refuses
// one means it is not made. Within one scene load an image file gives one texture
// however many records name it.
#pragma once

#include <cstdint>

#include "engine/core/NiStream.h"
#include "engine/core/NiTexture.h"
#include "engine/render/NiImageSource.h"
#include "engine/render/NiPixelData.h"

class NiSourceTexture : public NiTexture {
    NI_DECLARE_TYPE_RECORD
public:
    // The preferences callers pass when they have none.
    static const FormatPrefs DefaultPrefs;
    // Initially true; tools and tests without a renderer may clear it.
    static bool PrecacheOnCreate;
    static void SetPrecacheOnCreate(bool precache) { PrecacheOnCreate = precache; }

    // Null when a renderer refuses the new texture.
    static NiRefPtr<NiSourceTexture> MakeFromFile(const char* fileName, const FormatPrefs& prefs = DefaultPrefs);
    static NiRefPtr<NiSourceTexture> MakeFromPixels(NiPixelData* pixels, const FormatPrefs& prefs = DefaultPrefs);
    // The stream's factory: a texture naming a file already loaded by this stream
    // hands back the texture made then.
    static bool CreateFromStream(NiStream& stream, NiRefPtr<NiObject>& object);

    const char* FileName() const { return m_kSource.FileName(); }
    const char* PlatformPath() const { return m_kSource.PlatformPath(); }
    NiPixelData* Pixels() const { return m_kSource.Pixels(); }
    bool IsStatic() const { return m_bIsStatic; }

    // The first renderer's data when there is one, else level 0 of the pixel data, else 0.
    virtual uint32_t Width() const;
    virtual uint32_t Height() const;
    // A named file is read through the current translator; a failed read clears the pixels.
    virtual void LoadPixelsFromFile();
    virtual void DropPixels();

    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
    // Offered to the renderers until one refuses, while PrecacheOnCreate is set.
    void AfterLinks() override;

private:
    friend class NiStream;
    NiSourceTexture() = default;
    NiSourceTexture(const char* fileName, const FormatPrefs& prefs);
    NiSourceTexture(NiPixelData* pixels, const FormatPrefs& prefs);
    // The texture when every renderer took it; null otherwise.
    static NiRefPtr<NiSourceTexture> Offered(NiRefPtr<NiSourceTexture> texture);
    bool OfferToRenderers();

    NiImageSource m_kSource;
    bool m_bIsStatic = true;
    // A texture handed out for a second record of the same file is linked once.
    bool m_bLinked = false;
};
NI_REGISTER_STREAM_CLASS(NiSourceTexture)
