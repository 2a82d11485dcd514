// Vertex buffers for the renderer: packs geometry data into a buffer of its
// own layout, hands out double-buffered dynamic buffers per vertex format for
// particles and screen polygons, and keeps growable index lists for lines and
// quads.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/NiColor.h"
#include "platform/DxD3D.h"

class NiGeometryData;
class NiSkinInstance;
class NiVec2;
class NiVec3;

class NiDX7VBManager {
public:
    static constexpr DWORD LOCK_DISCARD = DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS;
    static constexpr DWORD LOCK_KEEP = DDLOCK_WAIT | DDLOCK_WRITEONLY;
    static constexpr uint32_t kMaxTextureSets = 8;

    NiDX7VBManager(IDirect3D7* direct3D, IDirect3DDevice7* device, bool systemMemory);
    ~NiDX7VBManager();
    NiDX7VBManager(const NiDX7VBManager&) = delete;
    NiDX7VBManager& operator=(const NiDX7VBManager&) = delete;

    // The layout a data object packs to: position, normal, colour, then its
    // coordinate sets (at most eight, one unwritten set when it has none).
    static DWORD GeometryFVF(const NiGeometryData* data);
    static uint32_t VertexStride(DWORD fvf);
    // (a, r, g, b) each x 255 rounded, after clamping to [0, 1].
    static DWORD PackColour(const NiFloatRgba& colour);

    // Null on failure; otherwise `old` reused or a new buffer.
    IDirect3DVertexBuffer7* PackVertexBuffer(NiGeometryData* data, IDirect3DVertexBuffer7* old, NiSkinInstance* skin,
                                             bool refillAll);
    // Successive calls for one format alternate between two buffers.
    IDirect3DVertexBuffer7* GetDynamicVertexBuffer(DWORD fvf, uint32_t count);
    IDirect3DVertexBuffer7* PackScreenPolyVB(uint32_t count, const NiVec3* positions, const NiVec2* texture,
                                             const NiFloatRgba* colours, float nearPlane, float range);
    // Null when the list cannot be grown; capacity is then 0.
    uint16_t* LineIndices(uint32_t count);
    uint16_t* QuadIndices(uint32_t quads);
    void PurgeVertexBuffers();

    DWORD BufferCaps() const { return m_uiCaps; }
    size_t DynamicRecordCount() const { return m_kDynamic.size(); }

private:
    struct Slot {
        IDirect3DVertexBuffer7* m_pkBuffer = nullptr;
        D3DVERTEXBUFFERDESC m_kDesc{};
    };
    struct Dynamic {
        Slot m_akSlots[2];
        uint32_t m_uiNext = 0;
    };
    IDirect3DVertexBuffer7* CreateBuffer(DWORD fvf, uint32_t count);

    IDirect3D7* m_pkDirect3D;
    IDirect3DDevice7* m_pkDevice;
    DWORD m_uiCaps;
    std::unordered_map<DWORD, Dynamic> m_kDynamic{37};
    uint32_t m_uiLineCapacity = 0;
    std::unique_ptr<uint16_t[]> m_pusLines;
    uint32_t m_uiQuadCapacity = 0;
    std::unique_ptr<uint16_t[]> m_pusQuads;
};
