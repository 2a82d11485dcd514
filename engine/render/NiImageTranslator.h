// The process-wide service that reads image files into pixel data and converts
// pixel data between layouts. Exactly one translator is current: the base one from
// start-up, which reads only scene files of pixel data and converts nothing but
// equal layouts, until the application installs the file translator.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/NiRefObject.h"
#include "engine/core/NiRefPtr.h"
#include "engine/render/NiNIFReader.h"
#include "engine/render/NiPixelData.h"
#include "engine/render/NiPixelLayout.h"

class NiImageTranslator : public NiRefObject {
public:
    NiImageTranslator();
    ~NiImageTranslator() override;
    NiImageTranslator(const NiImageTranslator&) = delete;
    NiImageTranslator& operator=(const NiImageTranslator&) = delete;

    // The current translator (no reference taken); never null.
    static NiImageTranslator* Current();
    // Holds a reference to the new translator and releases the old; null is ignored.
    static void SetCurrent(NiImageTranslator* translator);

    // A new heap copy of the file name (delete[]); null for null. Images are read
    // from this path.
    static char* PlatformPath(const char* fileName);

    // Each reader that accepts the path's extension gets its turn, in list order, with
    // the file opened afresh; the first success counts. A file that cannot be opened
    // ends the search at once.
    virtual bool ReadImageInfo(const char* path, uint32_t& width, uint32_t& height, NiPixelLayout& layout,
                               bool& mipmapped);
    virtual NiRefPtr<NiPixelData> ReadImageFile(const char* path, NiPixelData* reuse);
    // Equal layouts only.
    virtual bool CanConvert(const NiPixelLayout& source, const NiPixelLayout& target);
    // Null unless the target layout is the source's: then the reuse pixel data when it
    // is the source or fits the source (overwritten), else a copy.
    virtual NiRefPtr<NiPixelData> Convert(NiPixelData* source, const NiPixelLayout& target, NiPixelData* reuse,
                                          bool mipmaps);

protected:
    // The readers asked in order; the base lists its NIF reader alone.
    std::vector<NiImageReader*> m_kReaders;
    NiNIFReader m_kNIFReader;

    // The reuse pixel data overwritten with the source's levels and palette when it
    // has the same layout, level-0 size and no more levels; false (untouched) otherwise.
    static bool CopyInto(NiPixelData& target, const NiPixelData& source, int32_t level);
    // The levels [first, end) that a conversion into the target writes: all of the
    // target's (the source must have as many) for level -1, else that one level,
    // which both must have; false for different level-0 sizes.
    static bool LevelsToConvert(const NiPixelData& target, const NiPixelData& source, int32_t level, uint32_t& first,
                                uint32_t& end);
    // The target's palette made equal to the source's (assigned, or a new copy).
    static void CopyPalette(NiPixelData& target, const NiPixelData& source);

private:
    // The file opened for one reader; the search stops when it cannot be opened.
    enum class Turn { Done, Next, Stop };
    template <class Step>
    bool EachAcceptingReader(const char* path, Step step);
};
