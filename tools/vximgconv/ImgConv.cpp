/*
 * Turns a layout name into a pixel layout and runs a conversion in one pass: read the image,
 * convert it, and save the result as the single root of a scene file. One table of names serves
 * both the lookup and the list printed in messages. ImgConvRun stops at the first step that fails,
 * leaves its message in error and returns 1. The output is opened last, so an earlier failure
 * leaves a file already there as it was.
 */
#include "tools/vximgconv/ImgConv.h"

#include "engine/core/NiDiskStream.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiFileImageTranslator.h"
#include "engine/render/NiRenderClasses.h"

namespace {

struct NamedLayout {
    const char* name;
    const NiPixelLayout* layout;
};

const NamedLayout kLayouts[] = {
    {"rgb24", &NiPixelLayout::RGB24},
    {"rgba32", &NiPixelLayout::RGBA32},
    {"pal8", &NiPixelLayout::PAL8},
    {"palalpha8", &NiPixelLayout::PALALPHA8},
    {"bump16", &NiPixelLayout::BUMP16},
    {"bumpluma32", &NiPixelLayout::BUMPLUMA32},
    {"rgb555", &NiFileImageTranslator::RGB555_REDLOW},
    {"rgba1555", &NiFileImageTranslator::RGBA1555_REDLOW},
    {"rgb565", &NiFileImageTranslator::RGB565_REDHIGH},
    {"argb1555", &NiFileImageTranslator::RGBA1555_REDHIGH},
    {"argb4444", &NiFileImageTranslator::RGBA4444_REDHIGH},
    {"xrgb8888", &NiFileImageTranslator::RGB888_REDHIGH},
    {"argb8888", &NiFileImageTranslator::RGBA8888_REDHIGH},
};

}  // namespace

const NiPixelLayout* ImgConvLayoutNamed(const std::string& name)
{
    for (const NamedLayout& l : kLayouts) {
        if (name == l.name) {
            return l.layout;
        }
    }
    return nullptr;
}

std::string ImgConvLayoutNames()
{
    std::string names;
    for (const NamedLayout& l : kLayouts) {
        // The separator goes before each name but the first, so the list has no trailing space.
        names += names.empty() ? "" : " ";
        names += l.name;
    }
    return names;
}

int ImgConvRun(const std::string& input, const std::string& output, const std::string& layoutName, bool mipmaps,
               std::string& error)
{
    NiRegisterRenderClasses();
    const NiPixelLayout* layout = ImgConvLayoutNamed(layoutName);
    if (layout == nullptr) {
        error = "unknown layout \"" + layoutName + "\" (known: " + ImgConvLayoutNames() + ")";
        return 1;
    }
    NiRefPtr<NiFileImageTranslator> translator = new NiFileImageTranslator;
    NiRefPtr<NiPixelData> image = translator->ReadImageFile(input.c_str(), nullptr);
    if (!image) {
        error = input + ": cannot read the image";
        return 1;
    }
    // Asked before converting, so that an impossible pair of layouts gets its own message, apart
    // from a conversion that fails.
    if (!translator->CanConvert(image->Layout(), *layout)) {
        error = input + ": its layout cannot be converted to " + layoutName;
        return 1;
    }
    NiRefPtr<NiPixelData> converted = translator->Convert(image.Get(), *layout, nullptr, mipmaps);
    if (!converted) {
        error = input + ": the conversion to " + layoutName + " failed";
        return 1;
    }
    NiStream stream;
    stream.AddRoot(converted.Get());
    bool written = false;
    {
        // The inner block ends the file object's life before the result is reported. Flush counts
        // as part of writing, as buffered bytes can still fail to reach the disk.
        NiDiskStream file(output.c_str(), NiDiskStream::kWrite, NiDiskStream::kDefaultBufferSize);
        written = file.IsOk() && stream.WriteTo(&file) && file.Flush();
    }
    if (!written) {
        error = output + ": cannot write the file";
        return 1;
    }
    return 0;
}
