/*
 * Holds an image's origin, a file name with its platform path or a link to pixel data, and moves
 * it through the scene stream. Loading takes two steps: ReadFromStream reads the name or the link
 * id, and ResolveLinks later turns that id into the pixel data. When saving, a file name takes
 * precedence over pixel data in both RegisterForSave and WriteToStream. Both strings are owned
 * here and freed with delete[].
 */
#include "engine/render/NiImageSource.h"

#include <string>

#include "engine/core/NiText.h"
#include "engine/render/NiImageTranslator.h"

NiImageSource::NiImageSource(const char* fileName)
    : m_pcFileName(NiCopyText(fileName)), m_pcPlatformPath(NiImageTranslator::PlatformPath(fileName))
{
}

NiImageSource::~NiImageSource()
{
    delete[] m_pcFileName;
    delete[] m_pcPlatformPath;
}

uint32_t NiImageSource::Width(const NiRendererDataChain& data) const
{
    if (const NiChainedRendererData* first = data.First()) {
        return first->Width();
    }
    return m_spPixels ? m_spPixels->Width(0) : 0;
}

uint32_t NiImageSource::Height(const NiRendererDataChain& data) const
{
    if (const NiChainedRendererData* first = data.First()) {
        return first->Height();
    }
    return m_spPixels ? m_spPixels->Height(0) : 0;
}

bool NiImageSource::ReadFromStream(NiStream& stream)
{
    uint8_t external = 0;
    if (!stream.ReadU8(external)) {
        return false;
    }
    if (external != 0) {
        char* name = nullptr;
        if (!stream.ReadSizedString(name, "file name")) {
            return false;
        }
        delete[] m_pcFileName;
        // The string read becomes this object's own, so the old name is freed first and the new
        // one is not copied.
        m_pcFileName = name;
        char* made = NiImageTranslator::PlatformPath(name);
        // A std::string must not be built from null, so a missing path skips resolving and is
        // stored as null.
        if (made != nullptr) {
            std::string path(made);
            delete[] made;
            stream.ResolveFilePath(path);
            made = NiCopyText(path.c_str());
        }
        delete[] m_pcPlatformPath;
        m_pcPlatformPath = made;
        return true;
    }
    uint8_t hasPixels = 0;
    if (!stream.ReadU8(hasPixels)) {
        return false;
    }
    // Remembered for ResolveLinks, which may ask for a link only if an id was read here.
    m_bPixelLink = hasPixels != 0;
    return !m_bPixelLink || stream.ReadLinkId();
}

void NiImageSource::ResolveLinks(NiStream& stream)
{
    if (m_bPixelLink) {
        m_spPixels = stream.ResolveNextLink<NiPixelData>();
    }
}

void NiImageSource::RegisterForSave(NiStream& stream)
{
    // The same choice as in WriteToStream: pixel data beside a file name is not written, so it is
    // not registered either.
    if (m_pcFileName == nullptr && m_spPixels) {
        m_spPixels->RegisterForSave(stream);
    }
}

void NiImageSource::WriteToStream(NiStream& stream) const
{
    if (m_pcFileName != nullptr) {
        stream.WriteU8(1);
        stream.WriteSizedString(m_pcFileName);
        return;
    }
    stream.WriteU8(0);
    stream.WriteU8(m_spPixels ? 1 : 0);
    if (m_spPixels) {
        stream.WriteLinkId(m_spPixels.Get());
    }
}

bool NiImageSource::IsSameAs(const NiImageSource& other) const
{
    if (!NiSameText(m_pcFileName, other.m_pcFileName)) {
        return false;
    }
    // Past this test both pointers are set, so the contents can be compared.
    if (!m_spPixels || !other.m_spPixels) {
        return !m_spPixels && !other.m_spPixels;
    }
    return m_spPixels->IsSameAs(other.m_spPixels.Get());
}
