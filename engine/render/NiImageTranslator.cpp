/*
 * Finds a reader for an image file by its extension, and copies pixel data between objects of
 * equal layout. ReadImageInfo and ReadImageFile differ only in the step they hand to
 * EachAcceptingReader, which walks the reader list and opens the file. Convert gives back the
 * reuse object where it can, filling it through CopyInto, and otherwise makes a copy. CopyInto
 * relies on LevelsToConvert for the range of levels and on CopyPalette for the colour table.
 */
#include "engine/render/NiImageTranslator.h"

#include <cstring>

#include "engine/core/NiDiskStream.h"
#include "engine/core/NiPathParts.h"
#include "engine/core/NiText.h"

namespace {

NiRefPtr<NiImageTranslator>& CurrentSlot()
{
    // Made on first use, so a translator is current before any image is read.
    static NiRefPtr<NiImageTranslator> s_spCurrent = new NiImageTranslator;
    return s_spCurrent;
}

}  // namespace

NiImageTranslator::NiImageTranslator()
{
    // The list holds a plain pointer to this object's own member, so the reader lives exactly as
    // long as the translator and must not be deleted through the list.
    m_kReaders.push_back(&m_kNIFReader);
}

NiImageTranslator::~NiImageTranslator() = default;

NiImageTranslator* NiImageTranslator::Current()
{
    return CurrentSlot().Get();
}

void NiImageTranslator::SetCurrent(NiImageTranslator* translator)
{
    if (translator != nullptr) {
        CurrentSlot() = translator;
    }
}

char* NiImageTranslator::PlatformPath(const char* fileName)
{
    return NiCopyText(fileName);
}

// The step returns true to end the search with success, and false to let the next accepting reader
// try.
template <class Step>
bool NiImageTranslator::EachAcceptingReader(const char* path, Step step)
{
    if (path == nullptr) {
        return false;
    }
    const NiPathParts parts(path);
    for (NiImageReader* reader : m_kReaders) {
        if (!reader->CanRead(parts.Extension())) {
            continue;
        }
        // Opened inside the loop because a reader that failed may have consumed part of the
        // stream; the next one has to start at the first byte.
        NiDiskStream file(path, NiDiskStream::kRead, NiDiskStream::kDefaultBufferSize);
        if (!file.IsOk()) {
            return false;
        }
        if (step(*reader, file)) {
            return true;
        }
    }
    return false;
}

bool NiImageTranslator::ReadImageInfo(const char* path, uint32_t& width, uint32_t& height, NiPixelLayout& layout,
                                      bool& mipmapped)
{
    return EachAcceptingReader(path, [&](NiImageReader& reader, NiByteStream& file) {
        return reader.ReadHeader(file, width, height, layout, mipmapped);
    });
}

NiRefPtr<NiPixelData> NiImageTranslator::ReadImageFile(const char* path, NiPixelData* reuse)
{
    NiRefPtr<NiPixelData> pixels;
    // The result can be ignored: pixels is null after a failed try or when no reader accepted the
    // path.
    EachAcceptingReader(path, [&](NiImageReader& reader, NiByteStream& file) {
        pixels = reader.ReadImage(file, reuse);
        return pixels != nullptr;
    });
    return pixels;
}

bool NiImageTranslator::CanConvert(const NiPixelLayout& source, const NiPixelLayout& target)
{
    return source.SameAs(target);
}

// A palette the target already has is overwritten in place, so the target keeps its palette
// object. If both share one palette there is nothing to do.
void NiImageTranslator::CopyPalette(NiPixelData& target, const NiPixelData& source)
{
    const NiPalette* from = source.Palette();
    if (from == nullptr) {
        target.SetPalette(nullptr);
    } else if (target.Palette() == nullptr) {
        // A copy rather than the source's own palette, so later changes to one do not show in the
        // other.
        target.SetPalette(new NiPalette(*from));
    } else if (target.Palette() != from) {
        *target.Palette() = *from;
    }
}

bool NiImageTranslator::LevelsToConvert(const NiPixelData& target, const NiPixelData& source, int32_t level,
                                        uint32_t& first, uint32_t& end)
{
    if (target.Width(0) != source.Width(0) || target.Height(0) != source.Height(0) || target.LevelCount() == 0) {
        return false;
    }
    if (level >= 0) {
        // Level 2 gives the range [2, 3). With five levels in the target and three in the source
        // that passes, while level -1 fails because the source cannot fill all five.
        first = uint32_t(level);
        end = first + 1;
        return first < target.LevelCount() && first < source.LevelCount();
    }
    first = 0;
    end = target.LevelCount();
    return source.LevelCount() >= target.LevelCount();
}

bool NiImageTranslator::CopyInto(NiPixelData& target, const NiPixelData& source, int32_t level)
{
    uint32_t first = 0;
    uint32_t end = 0;
    if (!target.Layout().SameAs(source.Layout()) || !LevelsToConvert(target, source, level, first, end)) {
        return false;
    }
    // Converting into itself succeeds without touching anything, neither pixels nor revision.
    if (&target != &source) {
        for (uint32_t i = first; i < end; ++i) {
            // The target's size serves for both sides, since layout and level-0 size were found
            // equal above.
            std::memcpy(target.LevelPixels(i), source.LevelPixels(i), target.LevelSize(i));
        }
        CopyPalette(target, source);
        target.RaiseRevision();
    }
    return true;
}

NiRefPtr<NiPixelData> NiImageTranslator::Convert(NiPixelData* source, const NiPixelLayout& target, NiPixelData* reuse,
                                                 bool /*mipmaps*/)
{
    if (source == nullptr || !source->Layout().SameAs(target)) {
        return nullptr;
    }
    if (reuse == source) {
        return reuse;
    }
    // Level -1 asks for every level of the target; if the reuse object does not fit, it is left
    // unchanged and a copy is made below.
    if (reuse != nullptr && CopyInto(*reuse, *source, -1)) {
        return reuse;
    }
    NiRefPtr<NiPixelData> copy = new NiPixelData(*source);
    // A copy whose level count differs from the source's is treated as failed, the same test
    // PixelsFor makes.
    return copy->LevelCount() == source->LevelCount() ? copy : nullptr;
}
