// Turns the engine's lights into Direct3D lights and decides per draw whether
// the device lights at all, where material colours come from, which lights are
// on and what the global ambient is. The light set is redone only when the
// effect lists or the lighting mode change.
#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>

#include "engine/core/NiRefPtr.h"
#include "platform/DxD3D.h"

class NiEffectListSet;
class NiLight;
class NiProperty;
class NiVertexColorProperty;

class NiDX7LightManager {
public:
    struct Record {
        D3DLIGHT7 m_kLight{};
        uint32_t m_uiRevision = 0;
        uint32_t m_uiIndex = 0;
    };

    NiDX7LightManager(IDirect3DDevice7* device, const D3DDEVICEDESC7& caps);
    ~NiDX7LightManager();
    NiDX7LightManager(const NiDX7LightManager&) = delete;
    NiDX7LightManager& operator=(const NiDX7LightManager&) = delete;

    void StartFrame();
    // texturing: the table's texturing property (or null); a base map with a
    // texture under APPLY_REPLACE draws unlit.
    void ApplyLighting(NiEffectListSet* effects, NiProperty* texturing, NiVertexColorProperty* vertexColor);
    void UpdateLights(NiEffectListSet* effects);
    static bool ConvertLight(const NiLight* light, Record& record);
    void DropLight(NiLight* light);

    uint32_t MaxActiveLights() const { return m_uiMaxLights; }
    size_t EnabledCount() const { return m_kEnabled.size(); }
    bool LightingOn() const { return m_bLighting; }

private:
    void LightingOff();

    uint32_t m_uiMaxLights;
    std::unordered_map<uint32_t, Record> m_kRecords{37};
    std::list<NiLight*> m_kEnabled;
    IDirect3DDevice7* m_pkDevice;
    NiRefPtr<NiEffectListSet> m_spCachedEffects;
    bool m_bCachedLightsUsed = false;
    bool m_bCacheValid = false;
    bool m_bLighting = false;
    bool m_bLightsUsed = false;
    uint32_t m_uiMaterialSource = 0;
    DWORD m_uiAmbient = 0;
};
