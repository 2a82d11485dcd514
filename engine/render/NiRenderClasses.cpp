#include "engine/render/NiRenderClasses.h"

#include "engine/render/NiBltSource.h"
#include "engine/render/NiPalette.h"
#include "engine/render/NiPixelData.h"
#include "engine/render/NiSourceTexture.h"

namespace {

// Every concrete class of the library with a factory; a new one is added here.
const NiStreamClass kClasses[] = {
    {"NiPalette", &NiPalette::CreateFromStream},
    {"NiPixelData", &NiPixelData::CreateFromStream},
    {"NiSourceTexture", &NiSourceTexture::CreateFromStream},
    {"NiBltSource", &NiBltSource::CreateFromStream},
};

NiRefPtr<NiTexture> SourceFromFile(const char* fileName, const NiTexture::FormatPrefs& prefs)
{
    return NiSourceTexture::MakeFromFile(fileName, prefs);
}

NiRefPtr<NiTexture> SourceFromPixels(NiPixelData* pixels, const NiTexture::FormatPrefs& prefs)
{
    return NiSourceTexture::MakeFromPixels(pixels, prefs);
}

}  // namespace

std::span<const NiStreamClass> NiRenderStreamClasses()
{
    return kClasses;
}

void NiRegisterRenderClasses()
{
    for (const NiStreamClass& c : kClasses) {
        NiStream::AddClassFactory(c.name, c.factory);
    }
    // The core makes source textures (the texturing property's constructors) through these.
    NiTexture::InstallSourceMaker({&SourceFromFile, &SourceFromPixels});
}
