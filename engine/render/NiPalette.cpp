/*
 * Keeps a colour table together with its place in a process-wide linked list and the data
 * renderers attach to it. Constructors given a table fill it, offer the palette to the renderers
 * and then join the list. A palette from a stream joins the list while still empty, and
 * CreateFromStream offers it after loading. Destruction drops the renderer data and takes the
 * palette out of the list.
 */
#include "engine/render/NiPalette.h"

#include <cstring>

#include "engine/core/NiRenderer.h"

// The table is copied, compared and streamed as raw bytes, so an entry must have no padding.
static_assert(sizeof(NiPalette::Entry) == 4, "palette entries are four bytes");

NI_IMPLEMENT_TYPE_RECORD(NiPalette, NiObject)

NiPalette* NiPalette::ms_pkFirst = nullptr;
NiPalette* NiPalette::ms_pkLast = nullptr;

bool NiPalette::CreateFromStream(NiStream& stream, NiRefPtr<NiObject>& object)
{
    if (!NiStream::CreateObject<NiPalette>(stream, object)) {
        return false;
    }
    // Offered only now because the default constructor runs before the table is read; renderers
    // would otherwise get zero entries.
    static_cast<NiPalette*>(object.Get())->OfferToRenderers();
    return true;
}

NiPalette::NiPalette()
{
    JoinList();
}

NiPalette::NiPalette(const Entry entries[kEntries], bool hasAlpha) : m_bHasAlpha(hasAlpha)
{
    std::memcpy(m_akEntries, entries, sizeof(m_akEntries));
    // The table must be filled before this call, since renderers make their data from it.
    OfferToRenderers();
    JoinList();
}

// Renderer data is not copied from the other palette; the new one starts with an empty chain and
// is offered on its own.
NiPalette::NiPalette(const NiPalette& other) : NiObject(other), m_bHasAlpha(other.m_bHasAlpha)
{
    std::memcpy(m_akEntries, other.m_akEntries, sizeof(m_akEntries));
    OfferToRenderers();
    JoinList();
}

NiPalette& NiPalette::operator=(const NiPalette& other)
{
    // Assigning a palette to itself must not throw away its renderer data.
    if (this != &other) {
        m_kRendererData.DeleteAll();
        m_bHasAlpha = other.m_bHasAlpha;
        std::memcpy(m_akEntries, other.m_akEntries, sizeof(m_akEntries));
        m_uiRevision = 1;
    }
    return *this;
}

NiPalette::~NiPalette()
{
    // After this the neighbours are joined to each other. At either end the list's own first or
    // last pointer takes the neighbour's part, so removing the only palette leaves both null.
    m_kRendererData.DeleteAll();
    (m_pkPrevious != nullptr ? m_pkPrevious->m_pkNext : ms_pkFirst) = m_pkNext;
    (m_pkNext != nullptr ? m_pkNext->m_pkPrevious : ms_pkLast) = m_pkPrevious;
}

void NiPalette::OfferToRenderers()
{
    // Each renderer makes its own data for the palette and joins it to the chain.
    for (NiRenderer* renderer : NiRenderer::Renderers()) {
        renderer->PreparePalette(this);
    }
}

void NiPalette::JoinList()
{
    // Appends at the end. In an empty list ms_pkLast is null, so the palette becomes the first as
    // well as the last.
    m_pkPrevious = ms_pkLast;
    (ms_pkLast != nullptr ? ms_pkLast->m_pkNext : ms_pkFirst) = this;
    ms_pkLast = this;
}

bool NiPalette::ReadFromStream(NiStream& stream)
{
    uint8_t hasAlpha = 0;
    uint32_t count = 0;
    if (!NiObject::ReadFromStream(stream) || !stream.ReadU8(hasAlpha) || !stream.ReadU32(count)) {
        return false;
    }
    // The count word is always 256 when written; the table is always whole.
    m_bHasAlpha = hasAlpha != 0;
    return stream.ReadBytes(m_akEntries, sizeof(m_akEntries));
}

void NiPalette::WriteToStream(NiStream& stream)
{
    NiObject::WriteToStream(stream);
    stream.WriteU8(m_bHasAlpha ? 1 : 0);
    stream.WriteU32(kEntries);
    stream.WriteBytes(m_akEntries, sizeof(m_akEntries));
}

bool NiPalette::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other)) {
        return false;
    }
    const NiPalette* o = NiKindCast<NiPalette>(other);
    return o != nullptr && o->m_bHasAlpha == m_bHasAlpha &&
           std::memcmp(o->m_akEntries, m_akEntries, sizeof(m_akEntries)) == 0;
}

void NiPalette::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiObject::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader(NiPalette::TypeRecord().ClassName()));
}
