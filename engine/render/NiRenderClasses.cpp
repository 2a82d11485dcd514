#include "engine/render/NiRenderClasses.h"

#include "engine/render/NiPalette.h"
#include "engine/render/NiPixelData.h"

namespace {

// Every concrete class of the library with a factory; a new one is added here.
const NiStreamClass kClasses[] = {
    {"NiPalette", &NiPalette::CreateFromStream},
    {"NiPixelData", &NiPixelData::CreateFromStream},
};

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
}
