// Turns an object's non-texture properties into Direct3D render states, and
// sends a state only when the device does not already hold its value. Keeps
// one Direct3D material per material property in its material cache.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/core/NiColor.h"
#include "engine/core/NiRefPtr.h"
#include "platform/DxD3D.h"

class NiAlphaProperty;
class NiFogProperty;
class NiMaterialProperty;
class NiPropertyTable;
class NiXform;

class NiDX7MaterialCache {
public:
    struct Record {
        D3DMATERIAL7 m_kMaterial{};
        uint32_t m_uiRevision = 0;
    };

    // Makes the property's record current, filling it when new or when the
    // property's revision moved on; sends the current record when it changed.
    void Select(IDirect3DDevice7* device, const NiMaterialProperty* material);
    const Record* Current() const { return m_pkCurrent; }
    size_t RecordCount() const { return m_kRecords.size(); }

private:
    std::unordered_map<uint32_t, Record> m_kRecords{37};
    Record* m_pkCurrent = nullptr;
    bool m_bDirty = false;
};

class NiDX7RenderState {
public:
    static constexpr uint32_t FLAG_PIXEL_FOG = 1;
    static constexpr uint32_t FLAG_HARDWARE = 2;
    static constexpr uint32_t FLAG_STENCIL = 4;
    static constexpr uint32_t FLAG_ZBUFFER = 8;
    static constexpr uint32_t FLAG_WBUFFER = 16;

    static constexpr uint32_t NEEDS_BLEND = 2;
    static constexpr uint32_t NEEDS_APPLY_MODE = 4;
    static constexpr uint32_t NEEDS_STENCIL = 0x200000;

    static NiDX7RenderState* Create(IDirect3DDevice7* device, const D3DDEVICEDESC7& caps, bool hardware,
                                    bool zBuffer, bool stencil);

    uint32_t AddRef() { return ++m_uiRefCount; }
    // The last reference destroys the manager.
    uint32_t Release();

    void ApplyPropertyState(NiPropertyTable* table);
    // The alpha step alone: the texture pipeline's pass blends go through it.
    void ApplyAlphaState(NiAlphaProperty* alpha) { ApplyAlpha(alpha); }
    uint32_t ClassifyState(NiPropertyTable* table) const;
    void UpdateNormalize(const NiXform& world);
    void StartFrame();
    void SetWBuffer(bool useW);

    void SetCameraRange(float nearPlane, float farPlane, float range);
    // A scale not above 0 is taken as 0.00001.
    void SetRenderStateScale(float scale);
    float RenderStateScale() const { return m_fScale; }
    void SetMirrored(bool mirrored) { m_uiMirror = mirrored ? 1 : 0; }
    bool Mirrored() const { return m_uiMirror != 0; }

    uint32_t Flags() const { return m_uiFlags; }
    uint32_t SourceBlendMask() const { return m_uiSrcBlendMask; }
    uint32_t DestBlendMask() const { return m_uiDestBlendMask; }
    const NiDX7MaterialCache& Materials() const { return m_kMaterials; }

    // Engine values to device values; a value outside a table gives its
    // default (ONE, ALWAYS, KEEP, CW).
    static DWORD BlendValue(uint32_t mode);
    static DWORD StencilFunction(uint32_t test);
    static DWORD StencilAction(uint32_t action);
    DWORD CullValue(uint32_t drawMode) const;

private:
    NiDX7RenderState(IDirect3DDevice7* device, const D3DDEVICEDESC7& caps);
    ~NiDX7RenderState();
    void ReadCaps();
    void Reset();
    void Set(D3DRENDERSTATETYPE state, DWORD value) { m_pkDevice->SetRenderState(state, value); }
    // Sends the state when the cached byte differs, then stores it.
    void SetCached(bool& cached, bool value, D3DRENDERSTATETYPE state, DWORD on, DWORD off);
    void ApplyAlpha(NiAlphaProperty* alpha);
    void ApplyFog(NiFogProperty* fog);

    uint32_t m_uiRefCount = 1;
    IDirect3DDevice7* m_pkDevice;
    D3DDEVICEDESC7 m_kCaps;
    uint32_t m_uiFlags = 0;
    uint32_t m_uiSrcBlendMask = 0;
    uint32_t m_uiDestBlendMask = 0;
    NiRefPtr<NiAlphaProperty> m_spAlpha;
    DWORD m_uiSrcBlend = D3DBLEND_SRCALPHA;
    DWORD m_uiDestBlend = D3DBLEND_INVSRCALPHA;
    DWORD m_uiAlphaFunc = D3DCMP_ALWAYS;
    DWORD m_uiAlphaRef = 0;
    NiFloatRgb m_kFogColor{0.0f, 0.0f, 0.0f};
    float m_fFogStart = -1.0f;
    float m_fFogEnd = -1.0f;
    float m_fNear = 0.1f;
    float m_fFar = 1.0f;
    float m_fRange = 0.9f;
    float m_fFogEndScale = 0.0f;
    float m_fScale = 1.0f;
    bool m_bFog = false;
    bool m_bRangeFog = false;
    NiRefPtr<NiFogProperty> m_spFog;
    bool m_bDither = false;
    bool m_bSmooth = true;
    bool m_bSpecular = false;
    bool m_bStencil = false;
    bool m_bWireframe = false;
    bool m_bZWrite = false;
    bool m_bZTest = false;
    bool m_bBlend = false;
    bool m_bAlphaTest = false;
    DWORD m_uiCull = D3DCULL_CW;
    uint32_t m_uiMirror = 0;
    NiDX7MaterialCache m_kMaterials;
    bool m_bNormalize = false;
};
