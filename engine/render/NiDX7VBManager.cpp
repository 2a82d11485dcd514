/*
 * Turns geometry arrays and screen polygons into interleaved Direct3D 7 vertex buffers. A vertex
 * format word is worked out first, and the stride and every write offset follow from it, so the
 * format, stride and packing code have to agree on field order: position, normal, colour,
 * coordinates. Model geometry goes into buffers that the caller keeps and passes back for reuse,
 * while screen polygons go into per-format buffers that the manager keeps and replaces when they
 * are too small. The index lists are separate from both and only ever grow.
 */
#include "engine/render/NiDX7VBManager.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/NiVec2.h"
#include "engine/core/NiVec3.h"
#include "engine/geometry/NiGeometryData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/render/NiDX7Renderer.h"
#include "foundation/BUtlLog.h"

namespace {

// Clamping comes first so that a channel fits its eight bits and cannot spill into its neighbour
// when PackColour shifts it; 0.5 gives 127.5, which rounds to 128.
DWORD Channel(float c)
{
    c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    return DWORD(std::lround(c * 255.0f));
}

// Nulling the pointer makes a repeated call do nothing and marks a slot as empty, which is what
// GetDynamicVertexBuffer tests before creating a buffer.
void Release(IDirect3DVertexBuffer7*& buffer)
{
    if (buffer != nullptr) {
        buffer->Release();
        buffer = nullptr;
    }
}

}  // namespace

// Takes its own reference on both interfaces, which the destructor gives back. The capability bits
// chosen here apply to every buffer the manager creates.
NiDX7VBManager::NiDX7VBManager(IDirect3D7* direct3D, IDirect3DDevice7* device, bool systemMemory)
    : m_pkDirect3D(direct3D),
      m_pkDevice(device),
      m_uiCaps(D3DVBCAPS_WRITEONLY | (systemMemory ? D3DVBCAPS_SYSTEMMEMORY : 0))
{
    m_pkDirect3D->AddRef();
    m_pkDevice->AddRef();
}

// The dynamic buffers go before the device and the Direct3D object they came from. Buffers
// returned by PackVertexBuffer are not tracked here, so their holders must release them.
NiDX7VBManager::~NiDX7VBManager()
{
    for (auto& [fvf, record] : m_kDynamic) {
        Release(record.m_akSlots[0].m_pkBuffer);
        Release(record.m_akSlots[1].m_pkBuffer);
    }
    m_kDynamic.clear();
    m_pkDevice->Release();
    m_pkDirect3D->Release();
}

DWORD NiDX7VBManager::PackColour(const NiFloatRgba& c)
{
    return (Channel(c.a) << 24) | (Channel(c.r) << 16) | (Channel(c.g) << 8) | Channel(c.b);
}

DWORD NiDX7VBManager::GeometryFVF(const NiGeometryData* data)
{
    DWORD fvf = D3DFVF_XYZ;
    if (data->Normals() != nullptr) {
        fvf |= D3DFVF_NORMAL;
    }
    if (data->Colors() != nullptr) {
        fvf |= D3DFVF_DIFFUSE;
    }
    // The set count is read only when there is a coordinate array. With none the format still
    // declares one set, so a position-only object has a stride of 12 + 8 = 20 bytes.
    uint32_t sets = data->Textures() != nullptr ? data->TextureSetCount() : 0;
    sets = sets > kMaxTextureSets ? kMaxTextureSets : sets;
    fvf |= (sets == 0 ? 1u : sets) << D3DFVF_TEXCOUNT_SHIFT;
    return fvf;
}

// Counts only the fields this class packs, with two floats per coordinate set. Position, normal,
// colour and two sets give 12 + 12 + 4 + 16 = 44 bytes.
uint32_t NiDX7VBManager::VertexStride(DWORD fvf)
{
    uint32_t stride = 12;
    stride += (fvf & D3DFVF_NORMAL) != 0 ? 12 : 0;
    stride += (fvf & D3DFVF_DIFFUSE) != 0 ? 4 : 0;
    stride += 8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    return stride;
}

IDirect3DVertexBuffer7* NiDX7VBManager::CreateBuffer(DWORD fvf, uint32_t count)
{
    D3DVERTEXBUFFERDESC desc{sizeof(D3DVERTEXBUFFERDESC), m_uiCaps, fvf, count};
    IDirect3DVertexBuffer7* buffer = nullptr;
    if (FAILED(m_pkDirect3D->CreateVertexBuffer(&desc, &buffer, 0))) {
        return nullptr;
    }
    return buffer;
}

// A result other than `old` carries one reference for the caller. `old` itself is never released
// here, neither when it is replaced nor on failure, so the caller has to compare the two pointers
// and drop the one it no longer needs.
IDirect3DVertexBuffer7* NiDX7VBManager::PackVertexBuffer(NiGeometryData* data, IDirect3DVertexBuffer7* old,
                                                        NiSkinInstance* skin, bool refillAll)
{
    uint32_t* counters = NiDX7Renderer::ms_auiDrawCounters;
    const uint32_t n = data->ActiveVertexCount();
    if (n == 0) {
        return nullptr;
    }
    const DWORD fvf = GeometryFVF(data);
    const uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (data->Textures() == nullptr || data->TextureSetCount() == 0) {
        counters[7] = 1;
    }
    IDirect3DVertexBuffer7* buffer = nullptr;
    if (old != nullptr) {
        counters[8] = 1;
        D3DVERTEXBUFFERDESC desc{sizeof desc, 0, 0, 0};
        // Reuse needs an exact match of format and vertex count; a larger buffer is not accepted.
        // Data that gains or loses normals, colours or a coordinate set therefore gets a new
        // buffer.
        if (SUCCEEDED(old->GetVertexBufferDesc(&desc)) && desc.dwFVF == fvf && desc.dwNumVertices == n) {
            counters[8] = 2;
            buffer = old;
        }
    }
    if (buffer == nullptr) {
        buffer = CreateBuffer(fvf, n);
        if (buffer == nullptr) {
            return nullptr;
        }
        counters[9] = n;
        // A new buffer has no earlier colours or coordinates to keep, so even a skinned object
        // must write them all this time.
        refillAll = true;
    }
    // A skinned refill of the same data keeps the colours and coordinates
    // already in the buffer, so it must not discard them.
    counters[10] = skin != nullptr ? 1111 : 2222;
    const DWORD lockFlags = skin == nullptr || refillAll ? LOCK_DISCARD : LOCK_KEEP;
    uint8_t* base = nullptr;
    DWORD size = 0;
    if (FAILED(buffer->Lock(lockFlags, reinterpret_cast<void**>(&base), &size)) || base == nullptr) {
        // Only a buffer created in this call is released on failure; `old` still belongs to the
        // caller.
        if (buffer != old) {
            buffer->Release();
        }
        return nullptr;
    }
    if (skin == nullptr) {
        counters[10] = 3333;
        counters[11] = 0;
    }
    const uint32_t stride = VertexStride(fvf);
    const bool normals = data->Normals() != nullptr;
    if (skin != nullptr) {
        // The buffer holds the active vertices only: weights naming a vertex
        // past them are skipped rather than written beyond the lock.
        SkinDeformVertices(skin, data->Vertices(), data->Normals(), n, reinterpret_cast<NiVec3*>(base),
                           normals ? reinterpret_cast<NiVec3*>(base + 12) : nullptr, stride);
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            std::memcpy(base + i * stride, &data->Vertices()[i], 12);
        }
        for (uint32_t i = 0; normals && i < n; ++i) {
            std::memcpy(base + i * stride + 12, &data->Normals()[i], 12);
        }
    }
    // Colours start after the position, and after the normal when there is one. A skinned refill
    // that keeps them skips the block below and leaves this offset unused.
    uint32_t offset = normals ? 24 : 12;
    if (skin == nullptr || refillAll) {
        if (data->Colors() != nullptr) {
            for (uint32_t i = 0; i < n; ++i) {
                const DWORD c = PackColour(data->Colors()[i]);
                std::memcpy(base + i * stride + offset, &c, 4);
            }
            offset += 4;
        }
        for (uint32_t s = 0; s < sets && data->Textures() != nullptr; ++s) {
            const NiVec2* uv = data->TextureSet(uint16_t(s));
            for (uint32_t i = 0; uv != nullptr && i < n; ++i) {
                std::memcpy(base + i * stride + offset, &uv[i], 8);
            }
            // The offset advances even when a set's pointer is null, so later sets stay where the
            // format places them and the missing set's bytes are left unwritten.
            offset += 8;
        }
        counters[12] = data->Textures() != nullptr ? sets : 0;
    }
    if (FAILED(buffer->Unlock())) {
        if (buffer != old) {
            buffer->Release();
        }
        return nullptr;
    }
    return buffer;
}

// The manager keeps the reference, so callers must not release the result, which may hold more
// than `count` vertices. For one new format, requests of 100, 60 and 150 create slot 0 with 100,
// create slot 1 also with 100, then release slot 0 and recreate it with 150.
IDirect3DVertexBuffer7* NiDX7VBManager::GetDynamicVertexBuffer(DWORD fvf, uint32_t count)
{
    auto [it, added] = m_kDynamic.try_emplace(fvf);
    Dynamic& record = it->second;
    if (added) {
        for (Slot& slot : record.m_akSlots) {
            slot.m_kDesc = D3DVERTEXBUFFERDESC{sizeof(D3DVERTEXBUFFERDESC), m_uiCaps, fvf, count};
        }
    }
    Slot& slot = record.m_akSlots[record.m_uiNext];
    if (slot.m_kDesc.dwNumVertices < count) {
        Release(slot.m_pkBuffer);
        slot.m_kDesc.dwNumVertices = count;
    }
    slot.m_kDesc.dwSize = sizeof(D3DVERTEXBUFFERDESC);
    slot.m_kDesc.dwCaps = m_uiCaps;
    slot.m_kDesc.dwFVF = fvf;
    if (slot.m_pkBuffer == nullptr) {
        D3DVERTEXBUFFERDESC desc = slot.m_kDesc;
        if (FAILED(m_pkDirect3D->CreateVertexBuffer(&desc, &slot.m_pkBuffer, 0))) {
            slot.m_pkBuffer = nullptr;
        }
    }
    if (slot.m_pkBuffer == nullptr) {
        GetLog()->Printf("UNABLE TO BUILD VERTEX BUFFER\n");
        // Zero capacity makes the next non-empty request for this slot set its size afresh instead
        // of retrying the size that failed.
        slot.m_kDesc.dwNumVertices = 0;
        return nullptr;
    }
    // Flipping only after success means a failed slot is tried again next time, and the buffer
    // just returned is left alone by the next call for this format.
    record.m_uiNext ^= 1;
    return slot.m_pkBuffer;
}

IDirect3DVertexBuffer7* NiDX7VBManager::PackScreenPolyVB(uint32_t count, const NiVec3* positions,
                                                        const NiVec2* texture, const NiFloatRgba* colours,
                                                        float nearPlane, float range)
{
    const DWORD fvf = D3DFVF_XYZ | (colours != nullptr ? D3DFVF_DIFFUSE : 0) | (texture != nullptr ? D3DFVF_TEX1 : 0);
    IDirect3DVertexBuffer7* buffer = GetDynamicVertexBuffer(fvf, count);
    if (buffer == nullptr) {
        return nullptr;
    }
    uint8_t* base = nullptr;
    DWORD size = 0;
    if (FAILED(buffer->Lock(LOCK_DISCARD, reinterpret_cast<void**>(&base), &size)) || base == nullptr) {
        GetLog()->Printf("PackScreenPolyVB: VertexBuffer Lock Failed!\n");
        return nullptr;
    }
    const uint32_t stride = VertexStride(fvf);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* v = base + i * stride;
        // Depth 0 to 1 maps linearly onto view depth from nearPlane to nearPlane + range. Scaling
        // x and y by that depth cancels the later perspective divide: with nearPlane 1, range 99
        // and z 0.5, w is 50.5, so x 0.2 is stored as 10.1 and divides back to 0.2.
        const float w = nearPlane + positions[i].z * range;
        const float xyz[3] = {w * positions[i].x, w * positions[i].y, w};
        std::memcpy(v, xyz, 12);
        v += 12;
        if (colours != nullptr) {
            const DWORD c = PackColour(colours[i]);
            std::memcpy(v, &c, 4);
            v += 4;
        }
        if (texture != nullptr) {
            std::memcpy(v, &texture[i], 8);
        }
    }
    buffer->Unlock();
    return buffer;
}

// Growing allocates a new block without copying or filling it, so the caller writes its indices
// after the call and must not use a pointer from an earlier one.
uint16_t* NiDX7VBManager::LineIndices(uint32_t count)
{
    if (count < m_uiLineCapacity) {
        return m_pusLines.get();
    }
    m_pusLines.reset(new (std::nothrow) uint16_t[count == 0 ? 1 : count]);
    m_uiLineCapacity = m_pusLines != nullptr ? count : 0;
    return m_pusLines.get();
}

uint16_t* NiDX7VBManager::QuadIndices(uint32_t quads)
{
    const uint32_t count = 6 * quads;
    if (count < m_uiQuadCapacity) {
        return m_pusQuads.get();
    }
    m_pusQuads.reset(new (std::nothrow) uint16_t[count == 0 ? 1 : count]);
    if (m_pusQuads == nullptr) {
        m_uiQuadCapacity = 0;
        return nullptr;
    }
    m_uiQuadCapacity = count;
    // Each quad becomes two triangles sharing the diagonal from its first to its third corner;
    // quad 1 gives 4, 5, 6 and 4, 6, 7. The pattern does not depend on the list's length, so a
    // shorter request can use the front of a longer list.
    for (uint32_t k = 0; k < quads; ++k) {
        uint16_t* q = &m_pusQuads[6 * k];
        const uint16_t b = uint16_t(4 * k);
        q[0] = b;
        q[1] = uint16_t(b + 1);
        q[2] = uint16_t(b + 2);
        q[3] = b;
        q[4] = uint16_t(b + 2);
        q[5] = uint16_t(b + 3);
    }
    return m_pusQuads.get();
}

// Dynamic buffers handed out earlier are invalid afterwards unless the caller took its own
// reference. Dropping the records too makes each format start again from the size of its next
// request; the index lists stay.
void NiDX7VBManager::PurgeVertexBuffers()
{
    GetLog()->Printf("NiDX7VBManager::PurgeVertexBuffers\n");
    for (auto& [fvf, record] : m_kDynamic) {
        Release(record.m_akSlots[0].m_pkBuffer);
        Release(record.m_akSlots[1].m_pkBuffer);
    }
    m_kDynamic.clear();
}
