/*
 * Keeps blit sources in a process-wide doubly linked list and leaves the file name, pixels and
 * streaming of the image to the image source each one holds. A source made from a file is offered
 * to the renderers by MakeFromFile, one read from a stream by AfterLinks.
 */
#include "engine/render/NiBltSource.h"

#include "engine/core/NiRenderer.h"

NI_IMPLEMENT_TYPE_RECORD(NiBltSource, NiObject)

NiBltSource* NiBltSource::ms_pkFirst = nullptr;
NiBltSource* NiBltSource::ms_pkLast = nullptr;

NiBltSource::NiBltSource()
{
    JoinList();
}

NiBltSource::NiBltSource(const char* fileName) : m_kSource(fileName)
{
    JoinList();
}

NiBltSource::~NiBltSource()
{
    // The renderers' data goes first, while the source is still whole and in the list.
    m_kRendererData.DeleteAll();
    (m_pkPrevious != nullptr ? m_pkPrevious->m_pkNext : ms_pkFirst) = m_pkNext;
    (m_pkNext != nullptr ? m_pkNext->m_pkPrevious : ms_pkLast) = m_pkPrevious;
}

void NiBltSource::JoinList()
{
    // The new source goes at the tail; in an empty list it becomes the head as well.
    m_pkPrevious = ms_pkLast;
    (ms_pkLast != nullptr ? ms_pkLast->m_pkNext : ms_pkFirst) = this;
    ms_pkLast = this;
}

bool NiBltSource::OfferToRenderers()
{
    for (NiRenderer* renderer : NiRenderer::Renderers()) {
        // The first refusal ends the round, so later renderers are not asked; with no renderers
        // the answer is true.
        if (!renderer->PrepareBltSource(this)) {
            return false;
        }
    }
    return true;
}

NiRefPtr<NiBltSource> NiBltSource::MakeFromFile(const char* fileName)
{
    NiRefPtr<NiBltSource> source = new NiBltSource(fileName);
    // On a refusal the local reference is dropped on return.
    return source->OfferToRenderers() ? source : nullptr;
}

NI_IMPLEMENT_STREAM_FACTORY(NiBltSource)

uint32_t NiBltSource::Width() const
{
    return m_kSource.Width(m_kRendererData);
}

uint32_t NiBltSource::Height() const
{
    return m_kSource.Height(m_kRendererData);
}

bool NiBltSource::ReadFromStream(NiStream& stream)
{
    return NiObject::ReadFromStream(stream) && m_kSource.ReadFromStream(stream);
}

void NiBltSource::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    m_kSource.ResolveLinks(stream);
}

bool NiBltSource::RegisterForSave(NiStream& stream)
{
    if (!NiObject::RegisterForSave(stream)) {
        return false;
    }
    m_kSource.RegisterForSave(stream);
    return true;
}

void NiBltSource::WriteToStream(NiStream& stream)
{
    NiObject::WriteToStream(stream);
    m_kSource.WriteToStream(stream);
}

void NiBltSource::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiObject::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader(NiBltSource::TypeRecord().ClassName()));
}

void NiBltSource::AfterLinks()
{
    NiObject::AfterLinks();
    OfferToRenderers();
}
