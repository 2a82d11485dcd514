/*
 * Builds textures on an image file or on pixel data handed in, offers them to the renderers, and
 * loads and saves them. The Make functions construct a texture and offer it at once, while a
 * loaded one comes through CreateFromStream and is offered only in AfterLinks. File name and
 * pixels are kept in m_kSource. Reading and writing take the base class first, then m_kSource,
 * then the preferences and the static flag, and the two must keep the same order.
 */
#include "engine/render/NiSourceTexture.h"

#include "engine/core/NiRenderer.h"
#include "engine/render/NiImageTranslator.h"

NI_IMPLEMENT_TYPE_RECORD(NiSourceTexture, NiTexture)

const NiTexture::FormatPrefs NiSourceTexture::DefaultPrefs;
bool NiSourceTexture::PrecacheOnCreate = true;

namespace {

// Files before this version knew no bump-map preference.
constexpr uint32_t kVersionBumpPref = NiMakeVersion(3, 3, 0, 12);

}  // namespace

NiSourceTexture::NiSourceTexture(const char* fileName, const FormatPrefs& prefs) : m_kSource(fileName)
{
    SetPrefs(prefs);
}

NiSourceTexture::NiSourceTexture(NiPixelData* pixels, const FormatPrefs& prefs) : m_kSource(pixels)
{
    SetPrefs(prefs);
}

bool NiSourceTexture::OfferToRenderers()
{
    // The first refusal ends the loop, so later renderers are not asked. With no renderers the
    // loop does nothing and the offer counts as accepted.
    for (NiRenderer* renderer : NiRenderer::Renderers()) {
        if (!renderer->PrecacheTexture(this)) {
            return false;
        }
    }
    return true;
}

NiRefPtr<NiSourceTexture> NiSourceTexture::Offered(NiRefPtr<NiSourceTexture> texture)
{
    // The parameter already holds a reference while the renderers see the bare pointer, and
    // returning null gives that reference up.
    if (PrecacheOnCreate && !texture->OfferToRenderers()) {
        return nullptr;
    }
    return texture;
}

NiRefPtr<NiSourceTexture> NiSourceTexture::MakeFromFile(const char* fileName, const FormatPrefs& prefs)
{
    return Offered(new NiSourceTexture(fileName, prefs));
}

NiRefPtr<NiSourceTexture> NiSourceTexture::MakeFromPixels(NiPixelData* pixels, const FormatPrefs& prefs)
{
    return Offered(new NiSourceTexture(pixels, prefs));
}

bool NiSourceTexture::CreateFromStream(NiStream& stream, NiRefPtr<NiObject>& object)
{
    if (!NiStream::CreateObject<NiSourceTexture>(stream, object)) {
        return false;
    }
    auto* texture = static_cast<NiSourceTexture*>(object.Get());
    const char* path = texture->PlatformPath();
    // Without a path, as for a texture built on pixel data, there is nothing to share by, so the
    // new texture stays as created.
    if (path == nullptr) {
        return true;
    }
    // An entry of another class fails the cast and counts as not found.
    if (NiSourceTexture* known = NiKindCast<NiSourceTexture>(stream.RecallTexture(path))) {
        stream.ReplaceNewestObject(known);
        object = known;
    } else {
        stream.RememberTexture(path, texture);
    }
    return true;
}

uint32_t NiSourceTexture::Width() const
{
    return m_kSource.Width(RendererDataChain());
}

uint32_t NiSourceTexture::Height() const
{
    return m_kSource.Height(RendererDataChain());
}

void NiSourceTexture::LoadPixelsFromFile()
{
    // Without a file name there is nothing to read again, so pixels handed in by a caller are
    // kept.
    if (FileName() != nullptr) {
        m_kSource.SetPixels(NiImageTranslator::Current()->ReadImageFile(PlatformPath(), nullptr).Get());
    }
}

void NiSourceTexture::DropPixels()
{
    m_kSource.SetPixels(nullptr);
}

bool NiSourceTexture::ReadFromStream(NiStream& stream)
{
    if (!NiTexture::ReadFromStream(stream) || !m_kSource.ReadFromStream(stream)) {
        return false;
    }
    FormatPrefs prefs;
    uint8_t isStatic = 0;
    if (!stream.ReadU32(prefs.m_ePixelLayout) || !stream.ReadU32(prefs.m_eMipMap) || !stream.ReadU32(prefs.m_eAlpha) ||
        !stream.ReadU8(isStatic)) {
        return false;
    }
    if (stream.FileVersion() < kVersionBumpPref && prefs.m_ePixelLayout == BUMPMAP) {
        prefs.m_ePixelLayout = PIX_DEFAULT;
    }
    SetPrefs(prefs);
    // The stored flag is not used: a loaded texture is static.
    m_bIsStatic = true;
    return true;
}

void NiSourceTexture::ResolveLinks(NiStream& stream)
{
    // A shared texture can be reached once for each record naming its file; the flag is set before
    // the work so that base and source are linked a single time.
    if (m_bLinked) {
        return;
    }
    m_bLinked = true;
    NiTexture::ResolveLinks(stream);
    m_kSource.ResolveLinks(stream);
}

bool NiSourceTexture::RegisterForSave(NiStream& stream)
{
    if (!NiTexture::RegisterForSave(stream)) {
        return false;
    }
    m_kSource.RegisterForSave(stream);
    return true;
}

void NiSourceTexture::WriteToStream(NiStream& stream)
{
    NiTexture::WriteToStream(stream);
    m_kSource.WriteToStream(stream);
    // Three 32-bit values and one byte, in the order ReadFromStream expects them.
    stream.WriteU32(Prefs().m_ePixelLayout);
    stream.WriteU32(Prefs().m_eMipMap);
    stream.WriteU32(Prefs().m_eAlpha);
    stream.WriteU8(m_bIsStatic ? 1 : 0);
}

bool NiSourceTexture::IsSameAs(const NiObject* other) const
{
    if (!NiTexture::IsSameAs(other)) {
        return false;
    }
    const NiSourceTexture* o = NiKindCast<NiSourceTexture>(other);
    return o != nullptr && m_kSource.IsSameAs(o->m_kSource) && Prefs().m_ePixelLayout == o->Prefs().m_ePixelLayout &&
           Prefs().m_eMipMap == o->Prefs().m_eMipMap && Prefs().m_eAlpha == o->Prefs().m_eAlpha &&
           m_bIsStatic == o->m_bIsStatic;
}

void NiSourceTexture::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTexture::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader(NiSourceTexture::TypeRecord().ClassName()));
    lines.Append(MakeDebugString("m_pcFileName", FileName()));
    lines.Append(MakeDebugString("m_ePixelLayout", PixelLayoutName(Prefs().m_ePixelLayout)));
    lines.Append(MakeDebugString("m_eMipMap", MipMapName(Prefs().m_eMipMap)));
    lines.Append(MakeDebugString("m_eAlpha", AlphaName(Prefs().m_eAlpha)));
    lines.Append(MakeDebugBool("m_bStatic", m_bIsStatic));
}

void NiSourceTexture::AfterLinks()
{
    NiTexture::AfterLinks();
    // The result is dropped on purpose of the load: a refused texture stays in the scene, unlike
    // one from the Make functions.
    if (PrecacheOnCreate) {
        OfferToRenderers();
    }
}
