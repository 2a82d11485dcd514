#include "engine/render/NiImageReader.h"

#include <strings.h>

#include <cstring>

bool NiImageReader::ExtensionIsOneOf(const char* extension, std::initializer_list<const char*> known)
{
    if (extension == nullptr) {
        return false;
    }
    for (const char* k : known) {
        if (strcasecmp(extension, k) == 0) {
            return true;
        }
    }
    return false;
}

NiRefPtr<NiPixelData> NiImageReader::BeginImage(NiByteStream& stream, NiPixelData* reuse)
{
    uint32_t width = 0;
    uint32_t height = 0;
    NiPixelLayout layout;
    bool flag = false;
    if (!ReadHeader(stream, width, height, layout, flag)) {
        return nullptr;
    }
    return PixelsFor(reuse, width, height, layout, HeaderLevels());
}

NiRefPtr<NiPixelData> NiImageReader::PixelsFor(NiPixelData* reuse, uint32_t width, uint32_t height,
                                               const NiPixelLayout& layout, uint32_t levels)
{
    if (reuse != nullptr && reuse->Width() == width && reuse->Height() == height && reuse->Layout().SameAs(layout) &&
        reuse->LevelCount() == levels) {
        return reuse;
    }
    NiRefPtr<NiPixelData> made = new NiPixelData(width, height, layout, levels);
    if (made->LevelCount() != levels) {
        return nullptr;  // no memory for it
    }
    return made;
}

bool NiImageInput::Refill()
{
    m_ulConsumed += m_uiValid;
    m_uiAt = 0;
    m_uiValid = m_kStream.Read(m_aucBuffer, kBuffer);
    return m_uiValid > 0;
}

bool NiImageInput::Read(void* destination, uint32_t bytes)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (bytes > 0) {
        if (m_uiAt == m_uiValid) {
            if (bytes >= kBuffer) {
                // Large blocks go straight to the destination.
                const uint32_t got = m_kStream.Read(out, bytes);
                m_ulConsumed += got;
                return got == bytes;
            }
            if (!Refill()) {
                return false;
            }
        }
        const uint32_t have = m_uiValid - m_uiAt;
        const uint32_t take = have < bytes ? have : bytes;
        std::memcpy(out, m_aucBuffer + m_uiAt, take);
        m_uiAt += take;
        out += take;
        bytes -= take;
    }
    return true;
}

bool NiImageInput::Skip(uint64_t bytes)
{
    while (bytes > 0) {
        if (m_uiAt == m_uiValid && !Refill()) {
            return false;
        }
        const uint32_t have = m_uiValid - m_uiAt;
        const uint32_t take = have < bytes ? have : uint32_t(bytes);
        m_uiAt += take;
        bytes -= take;
    }
    return true;
}

bool NiSkipBytes(NiByteStream& stream, uint64_t bytes)
{
    uint8_t sink[4096];
    while (bytes > 0) {
        const uint32_t piece = bytes < sizeof(sink) ? uint32_t(bytes) : uint32_t(sizeof(sink));
        if (stream.Read(sink, piece) != piece) {
            return false;
        }
        bytes -= piece;
    }
    return true;
}
