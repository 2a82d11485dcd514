/*
 * Links every texture into one process-wide list and forwards the making of source textures to
 * installed function pointers. The constructor appends at the tail and the destructor unlinks, so
 * the list holds just the living textures and does not own them. Until a maker is installed,
 * MakeSource returns null.
 */
#include "engine/core/NiTexture.h"

NI_IMPLEMENT_TYPE_RECORD(NiTexture, NiObjectNET)

bool NiTexture::MipmapByDefault = false;
NiTexture* NiTexture::ms_pkFirst = nullptr;
NiTexture* NiTexture::ms_pkLast = nullptr;
NiTexture::SourceMaker NiTexture::ms_kSourceMaker;

namespace {

const char* NameAt(const char* const* names, uint32_t count, uint32_t value)
{
    // The one range check for the three name tables, whose order must match the enumerators.
    return value < count ? names[value] : "?UNKNOWN";
}

}  // namespace

const char* NiTexture::PixelLayoutName(uint32_t value)
{
    static const char* const kNames[] = {"PALETTIZED", "HIGH_COLOR_16", "TRUE_COLOR_32",
                                         "COMPRESSED", "BUMPMAP",       "PIX_DEFAULT"};
    return NameAt(kNames, 6, value);
}

const char* NiTexture::MipMapName(uint32_t value)
{
    static const char* const kNames[] = {"NO", "YES", "MIP_DEFAULT"};
    return NameAt(kNames, 3, value);
}

const char* NiTexture::AlphaName(uint32_t value)
{
    static const char* const kNames[] = {"NONE", "BINARY", "SMOOTH", "ALPHA_DEFAULT"};
    return NameAt(kNames, 4, value);
}

NiTexture::NiTexture()
{
    // On an empty list the tail is null, so this texture also becomes the head.
    m_pkPrevious = ms_pkLast;
    (ms_pkLast != nullptr ? ms_pkLast->m_pkNext : ms_pkFirst) = this;
    ms_pkLast = this;
}

// A missing neighbour means this texture was the head or the tail, so the list's own pointer is
// moved instead.
NiTexture::~NiTexture()
{
    m_kRendererData.DeleteAll();
    (m_pkPrevious != nullptr ? m_pkPrevious->m_pkNext : ms_pkFirst) = m_pkNext;
    (m_pkNext != nullptr ? m_pkNext->m_pkPrevious : ms_pkLast) = m_pkPrevious;
}

NiRefPtr<NiTexture> NiTexture::MakeSource(const char* fileName, const FormatPrefs& prefs)
{
    return ms_kSourceMaker.fromFile != nullptr ? ms_kSourceMaker.fromFile(fileName, prefs) : NiRefPtr<NiTexture>();
}

NiRefPtr<NiTexture> NiTexture::MakeSource(NiPixelData* pixels, const FormatPrefs& prefs)
{
    return ms_kSourceMaker.fromPixels != nullptr ? ms_kSourceMaker.fromPixels(pixels, prefs) : NiRefPtr<NiTexture>();
}

void NiTexture::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiObjectNET::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader(NiTexture::TypeRecord().ClassName()));
}
