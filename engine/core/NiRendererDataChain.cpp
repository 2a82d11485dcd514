/*
 * Finds, appends, unlinks and frees the entries of a list in which each link owns the next;
 * changes go through the address of the owning pointer, so the first link needs no case of its
 * own.
 */
#include "engine/core/NiRendererDataChain.h"

NiChainedRendererData* NiRendererDataChain::Find(const NiRenderer* renderer) const
{
    for (NiChainedRendererData* data = m_pkFirst.get(); data != nullptr; data = data->Next()) {
        if (data->Renderer() == renderer) {
            return data;
        }
    }
    return nullptr;
}

// Duplicates are not refused: Find stops at the first data of a renderer, so a second one stays
// hidden until the first is removed.
void NiRendererDataChain::Append(std::unique_ptr<NiChainedRendererData> data)
{
    if (!data) {
        return;
    }
    std::unique_ptr<NiChainedRendererData>* slot = &m_pkFirst;
    while (*slot) {
        slot = &(*slot)->m_pkNext;
    }
    *slot = std::move(data);
}

std::unique_ptr<NiChainedRendererData> NiRendererDataChain::Remove(const NiRenderer* renderer)
{
    for (std::unique_ptr<NiChainedRendererData>* slot = &m_pkFirst; *slot; slot = &(*slot)->m_pkNext) {
        if ((*slot)->Renderer() == renderer) {
            // Held before the slot is refilled, because the link owns its successors; it then
            // leaves with a null next.
            std::unique_ptr<NiChainedRendererData> removed = std::move(*slot);
            *slot = std::move(removed->m_pkNext);
            return removed;
        }
    }
    return nullptr;
}

void NiRendererDataChain::DeleteAll()
{
    // One at a time, so a long chain does not nest a destructor per link.
    while (m_pkFirst) {
        std::unique_ptr<NiChainedRendererData> first = std::move(m_pkFirst);
        m_pkFirst = std::move(first->m_pkNext);
    }
}
