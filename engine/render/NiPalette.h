// A 256-entry colour table for palettized pixel data. Each renderer keeps its own
// data of the palette (a device palette) in the palette's renderer-data chain and
// re-uploads it when the revision differs from the one it last sent. Every palette
// is in the process-wide palette list from construction to destruction.
#pragma once

#include <cstdint>

#include "engine/core/NiObject.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiRendererDataChain.h"

class NiPalette : public NiObject {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    static constexpr uint32_t kEntries = 256;
    // The byte order of a device palette entry, so the table is handed over as it stands.
    struct Entry {
        uint8_t red;
        uint8_t green;
        uint8_t blue;
        uint8_t alpha;
        bool operator==(const Entry&) const = default;
    };

    // Copies the table and the flag; revision 1. The palette is offered to every
    // renderer, then joins the palette list.
    NiPalette(const Entry entries[kEntries], bool hasAlpha);
    NiPalette(const NiPalette& other);
    // Drops the renderer data (it is rebuilt on demand), copies the flag and the
    // table, revision 1.
    NiPalette& operator=(const NiPalette& other);
    ~NiPalette() override;

    bool HasAlpha() const { return m_bHasAlpha; }
    void SetHasAlpha(bool hasAlpha) { m_bHasAlpha = hasAlpha; }
    // Whoever changes the entries raises the revision, so renderers upload again.
    uint32_t Revision() const { return m_uiRevision; }
    void RaiseRevision() { ++m_uiRevision; }
    const Entry* Entries() const { return m_akEntries; }
    Entry* Entries() { return m_akEntries; }

    NiRendererDataChain& RendererData() { return m_kRendererData; }
    const NiRendererDataChain& RendererData() const { return m_kRendererData; }

    // The palette list, oldest first.
    static NiPalette* FirstInList() { return ms_pkFirst; }
    NiPalette* NextInList() const { return m_pkNext; }

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    // The flag and the whole table.
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    friend class NiStream;
    // The stream's palette: no alpha, a zero table, not yet offered to the renderers.
    NiPalette();
    void OfferToRenderers();
    void JoinList();

    bool m_bHasAlpha = false;
    uint32_t m_uiRevision = 1;
    Entry m_akEntries[kEntries] = {};
    NiRendererDataChain m_kRendererData;
    NiPalette* m_pkPrevious = nullptr;
    NiPalette* m_pkNext = nullptr;

    static NiPalette* ms_pkFirst;
    static NiPalette* ms_pkLast;
};

NI_REGISTER_STREAM_CLASS(NiPalette)
