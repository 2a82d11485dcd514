// An image with its mipmap levels in one byte block, described by a pixel layout
// and, for palettized layouts, a palette. Level i is max(W >> i, 1) by
// max(H >> i, 1) pixels; the levels lie one after another, the offsets table
// (one entry more than there are levels) giving where each starts and the total.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiObject.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiPalette.h"
#include "engine/render/NiPixelLayout.h"

class NiPixelData : public NiObject {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // A level count of 0 asks for LevelCountFor. The block starts zeroed. An image
    // whose levels would not fit in 32-bit offsets is made empty (no levels).
    NiPixelData(uint32_t width, uint32_t height, const NiPixelLayout& layout, uint32_t levels = 1);
    // Layout, levels and pixels; a palette of the other is copied into a palette of
    // this one's own. Revision 1.
    NiPixelData(const NiPixelData& other);
    NiPixelData& operator=(const NiPixelData&) = delete;
    ~NiPixelData() override;

    // 0 when a side is 0; the full chain down to 1 x 1 when both sides are powers of
    // two; otherwise 1.
    static uint32_t LevelCountFor(uint32_t width, uint32_t height);
    // Bytes of a level of the given size in the layout: whole 4 x 4 blocks for the
    // DXT kinds, else width x height x the layout's bytes per pixel.
    static uint64_t LevelSizeFor(const NiPixelLayout& layout, uint32_t width, uint32_t height);
    // A zeroed byte block (null for 0 bytes or when there is no memory for it), and its release.
    static uint8_t* AllocatePixels(uint32_t bytes);
    static void FreePixels(uint8_t* pixels);

    const NiPixelLayout& Layout() const { return m_kLayout; }
    NiPalette* Palette() const { return m_spPalette.Get(); }
    void SetPalette(NiPalette* palette) { m_spPalette = palette; }

    uint32_t LevelCount() const { return m_uiLevels; }
    // 0 for the DXT kinds.
    uint32_t BytesPerPixel() const { return m_uiBytesPerPixel; }
    // 0 for a level that does not exist.
    uint32_t Width(uint32_t level = 0) const { return level < m_uiLevels ? m_puiWidths[level] : 0; }
    uint32_t Height(uint32_t level = 0) const { return level < m_uiLevels ? m_puiHeights[level] : 0; }
    // Where a level starts in the block; Offset(LevelCount()) is the total size.
    uint32_t Offset(uint32_t level) const { return level <= m_uiLevels && m_puiOffsets ? m_puiOffsets[level] : 0; }
    uint32_t LevelSize(uint32_t level) const { return level < m_uiLevels ? Offset(level + 1) - Offset(level) : 0; }
    uint32_t TotalSize() const { return Offset(m_uiLevels); }

    uint8_t* Pixels() { return m_pucPixels; }
    const uint8_t* Pixels() const { return m_pucPixels; }
    // The first byte of a level; null for a level that does not exist.
    uint8_t* LevelPixels(uint32_t level) { return level < m_uiLevels ? m_pucPixels + m_puiOffsets[level] : nullptr; }
    const uint8_t* LevelPixels(uint32_t level) const
    {
        return level < m_uiLevels ? m_pucPixels + m_puiOffsets[level] : nullptr;
    }
    // The address of one pixel; null for the DXT kinds and for a pixel or level
    // outside the image.
    uint8_t* PixelAt(uint32_t x, uint32_t y, uint32_t level = 0);
    const uint8_t* PixelAt(uint32_t x, uint32_t y, uint32_t level = 0) const;

    // Whoever changes the pixels in place raises the revision.
    uint32_t Revision() const { return m_uiRevision; }
    void RaiseRevision() { ++m_uiRevision; }

    // The stored offsets are kept as read, but must start at 0, rise, end at the
    // total size and give each level at least its size; the bytes per pixel must
    // match the layout.
    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    friend class NiStream;
    // The stream's object: PAL8, no palette, no levels, no bytes.
    NiPixelData() = default;
    void FreeAll();

    NiPixelLayout m_kLayout = NiPixelLayout::PAL8;
    NiRefPtr<NiPalette> m_spPalette;
    uint8_t* m_pucPixels = nullptr;
    std::unique_ptr<uint32_t[]> m_puiWidths;
    std::unique_ptr<uint32_t[]> m_puiHeights;
    std::unique_ptr<uint32_t[]> m_puiOffsets;
    uint32_t m_uiLevels = 0;
    uint32_t m_uiBytesPerPixel = 0;
    uint32_t m_uiRevision = 1;
};

NI_REGISTER_STREAM_CLASS(NiPixelData)
