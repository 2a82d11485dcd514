/*
 * Loads a whole scene file through its own NiStream and hands out the single pixel data object in
 * it; the header is learnt by the same full load.
 */
#include "engine/render/NiNIFReader.h"

bool NiNIFReader::CanRead(const char* extension) const
{
    return ExtensionIsOneOf(extension, {".nif"});
}

NiRefPtr<NiPixelData> NiNIFReader::ReadImage(NiByteStream& stream, NiPixelData* /*reuse*/)
{
    m_kStream.ReleaseRoots();
    NiRefPtr<NiPixelData> pixels;
    if (m_kStream.ReadFrom(&stream) && m_kStream.TopLevelCount() == 1) {
        // The smart pointer takes its reference before the roots are released, which keeps the
        // pixel data alive. An object of another kind gives null.
        pixels = NiKindCast<NiPixelData>(m_kStream.TopLevelAt(0));
    }
    // Nothing of the file is kept past the call.
    m_kStream.ReleaseRoots();
    return pixels;
}

bool NiNIFReader::ReadHeader(NiByteStream& stream, uint32_t& width, uint32_t& height, NiPixelLayout& layout,
                             bool& flag)
{
    NiRefPtr<NiPixelData> pixels = ReadImage(stream, nullptr);
    if (!pixels) {
        return false;
    }
    width = pixels->Width(0);
    height = pixels->Height(0);
    layout = pixels->Layout();
    flag = pixels->LevelCount() > 1;
    return true;
}
