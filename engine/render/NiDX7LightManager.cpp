/*
 * Keeps the Direct3D lighting state in step with the lights that affect the next draw.
 * ApplyLighting picks the lighting mode and material sources, then calls UpdateLights if the
 * effect lists or the use of lights differ from the cached ones. UpdateLights enables lights and
 * sums the ambient, with ConvertLight filling one record per light. Several fields mirror what was
 * last sent to the device so that repeats are skipped, which holds only while no other code
 * changes those states. The list of enabled lights holds plain pointers, so DropLight must run
 * before a listed light is destroyed.
 */
#include "engine/render/NiDX7LightManager.h"

#include <cmath>
#include <limits>

#include "engine/core/NiDirectionalLight.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiLight.h"
#include "engine/core/NiPointLight.h"
#include "engine/core/NiSpotLight.h"
#include "engine/core/NiVertexColorProperty.h"

namespace {

D3DCOLORVALUE Scaled(const NiFloatRgb& c, float dimmer)
{
    return D3DCOLORVALUE{c.r * dimmer, c.g * dimmer, c.b * dimmer, 0.0f};
}

// Clamps to 0 to 1 and scales to a byte: 0.5 gives 127.5, rounded to 128, and 1.2 gives 255.
DWORD AmbientByte(float sum) { return sum > 1.0f ? 255u : DWORD(std::lround((sum < 0.0f ? 0.0f : sum) * 255.0f)); }

}  // namespace

// A limit of 0 in the caps is taken as no limit.
NiDX7LightManager::NiDX7LightManager(IDirect3DDevice7* device, const D3DDEVICEDESC7& caps)
    : m_uiMaxLights(caps.dwMaxActiveLights != 0 ? caps.dwMaxActiveLights : 0xFFFFFFFFu), m_pkDevice(device)
{
    m_pkDevice->AddRef();
    // Lighting off and ambient 0 match the starting values of the fields, which later calls
    // compare against.
    m_pkDevice->SetRenderState(D3DRENDERSTATE_AMBIENT, 0);
    m_pkDevice->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    m_pkDevice->SetRenderState(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    m_pkDevice->SetRenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    m_pkDevice->SetRenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
}

NiDX7LightManager::~NiDX7LightManager() { m_pkDevice->Release(); }

void NiDX7LightManager::StartFrame()
{
    // Lights must go off on the device before the list is cleared, as the list is the only record
    // of which ones are on. The first lit draw afterwards rebuilds the set.
    for (NiLight* light : m_kEnabled) {
        m_pkDevice->LightEnable(light->EffectId(), FALSE);
    }
    m_kEnabled.clear();
    m_spCachedEffects = nullptr;
    m_bCacheValid = false;
}

void NiDX7LightManager::LightingOff()
{
    if (m_bLighting) {
        m_bLighting = false;
        m_pkDevice->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    }
}

void NiDX7LightManager::ApplyLighting(NiEffectListSet* effects, NiProperty* texturing,
                                      NiVertexColorProperty* vertexColor)
{
    // Texturing with a replacing base map comes with the texture pipeline;
    // until a texture can be bound, every draw takes the lit path.
    (void)texturing;
    // Without a vertex color property, colours come from the material and full lighting applies.
    const uint32_t source = vertexColor != nullptr ? vertexColor->Source() : NiVertexColorProperty::SOURCE_IGNORE;
    const uint32_t mode = vertexColor != nullptr ? vertexColor->Lighting() : NiVertexColorProperty::LIGHTING_E_A_D;
    if (mode == NiVertexColorProperty::LIGHTING_E) {
        // Emissive light taken from the vertices alone needs no lighting, since an unlit draw
        // shows the vertex colours directly. The cached light set is left alone for the next lit
        // draw.
        if (source == NiVertexColorProperty::SOURCE_EMISSIVE) {
            LightingOff();
            return;
        }
        // Emissive from the material keeps lighting on, but UpdateLights will then enable no light
        // and set a black ambient. An ambient and diffuse vertex source can stay, as it has
        // nothing to act on.
        m_bLightsUsed = false;
        if (m_uiMaterialSource == NiVertexColorProperty::SOURCE_EMISSIVE) {
            m_pkDevice->SetRenderState(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
            m_uiMaterialSource = NiVertexColorProperty::SOURCE_IGNORE;
        }
    } else {
        // For SOURCE_AMB_DIFF, ambient and diffuse read the first vertex colour while emissive
        // goes back to the material.
        if (source != m_uiMaterialSource) {
            const DWORD emissive = source == NiVertexColorProperty::SOURCE_EMISSIVE ? D3DMCS_COLOR1 : D3DMCS_MATERIAL;
            const DWORD ambDiff = source == NiVertexColorProperty::SOURCE_AMB_DIFF ? D3DMCS_COLOR1 : D3DMCS_MATERIAL;
            m_pkDevice->SetRenderState(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, emissive);
            m_pkDevice->SetRenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, ambDiff);
            m_pkDevice->SetRenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, ambDiff);
            m_uiMaterialSource = source;
        }
        m_bLightsUsed = true;
    }
    if (!m_bLighting) {
        m_bLighting = true;
        m_pkDevice->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    }
    // Compares the set by address, so a change inside the same set goes unnoticed until
    // StartFrame, DropLight or a draw with another set or mode forces a rebuild.
    if (m_bCacheValid && effects == m_spCachedEffects.Get() && m_bLightsUsed == m_bCachedLightsUsed) {
        return;
    }
    UpdateLights(effects);
    m_spCachedEffects = effects;
    m_bCachedLightsUsed = m_bLightsUsed;
    m_bCacheValid = true;
}

void NiDX7LightManager::UpdateLights(NiEffectListSet* effects)
{
    for (NiLight* light : m_kEnabled) {
        m_pkDevice->LightEnable(light->EffectId(), FALSE);
    }
    m_kEnabled.clear();
    bool ambientSeen = false;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    if (m_bLightsUsed && effects != nullptr) {
        for (const NiEffectListSet::Chain::Link* link = effects->Lights().First(); link != nullptr;
             link = link->next) {
            NiLight* light = static_cast<NiLight*>(link->effect);
            // The negated comparison skips a NaN dimmer as well as one below 0.01.
            if (light == nullptr || !light->IsOn() || !(light->Dimmer() >= 0.01f)) {
                continue;
            }
            if (light->EffectType() == NiDynamicEffect::AMBIENT) {
                ambientSeen = true;
                sum[0] += light->Dimmer() * light->AmbientColor().r;
                sum[1] += light->Dimmer() * light->AmbientColor().g;
                sum[2] += light->Dimmer() * light->AmbientColor().b;
                continue;
            }
            // The effect id is both the map key and the Direct3D light index. A light is sent
            // again only when its revision moved or its record is new.
            auto [it, added] = m_kRecords.try_emplace(light->EffectId());
            it->second.m_uiIndex = light->EffectId();
            if (ConvertLight(light, it->second) || added) {
                m_pkDevice->SetLight(it->second.m_uiIndex, &it->second.m_kLight);
            }
            // Past the limit lights stay off, but the loop runs on so later ambient lights still
            // count. With a limit of 8 and ten lights, the first eight in chain order are enabled.
            if (m_kEnabled.size() < m_uiMaxLights) {
                m_pkDevice->LightEnable(it->second.m_uiIndex, TRUE);
                m_kEnabled.push_back(light);
            }
        }
    }
    // Sums of 0.5, 0.25 and 1.2 pack to 0xFF8040FF. With no ambient light the value is opaque
    // black.
    DWORD ambient = 0xFF000000u;
    if (ambientSeen) {
        ambient |= (AmbientByte(sum[0]) << 16) | (AmbientByte(sum[1]) << 8) | AmbientByte(sum[2]);
    }
    if (ambient != m_uiAmbient) {
        m_uiAmbient = ambient;
        m_pkDevice->SetRenderState(D3DRENDERSTATE_AMBIENT, ambient);
    }
}

bool NiDX7LightManager::ConvertLight(const NiLight* light, Record& record)
{
    if (record.m_uiRevision == light->Revision()) {
        return false;
    }
    record.m_uiRevision = light->Revision();
    // Cleared so that fields this light type doesn't set hold zero.
    record.m_kLight = D3DLIGHT7{};
    D3DLIGHT7& d = record.m_kLight;
    const NiVec3& t = light->WorldTranslate();
    switch (light->EffectType()) {
    case NiDynamicEffect::DIRECTIONAL: {
        const NiVec3& dir = static_cast<const NiDirectionalLight*>(light)->WorldDirection();
        d.dltType = D3DLIGHT_DIRECTIONAL;
        d.dvDirection = D3DVECTOR{dir.x, dir.y, dir.z};
        break;
    }
    case NiDynamicEffect::SPOT: {
        const NiSpotLight* spot = static_cast<const NiSpotLight*>(light);
        d.dltType = D3DLIGHT_SPOT;
        d.dvDirection = D3DVECTOR{spot->WorldDirection().x, spot->WorldDirection().y, spot->WorldDirection().z};
        // The engine keeps the half angle in degrees; Direct3D wants the full cone.
        d.dvTheta = d.dvPhi = float(double(spot->SpotAngle()) * M_PI / 90.0);
        d.dvFalloff = spot->SpotExponent();
        // A spot light also needs the position, attenuation and range set below; the type test
        // there keeps it from becoming a point light.
        [[fallthrough]];
    }
    case NiDynamicEffect::POINT: {
        const NiPointLight* point = static_cast<const NiPointLight*>(light);
        if (light->EffectType() == NiDynamicEffect::POINT) {
            d.dltType = D3DLIGHT_POINT;
        }
        d.dvPosition = D3DVECTOR{t.x, t.y, t.z};
        d.dvAttenuation0 = point->ConstantAttenuation();
        d.dvAttenuation1 = point->LinearAttenuation();
        d.dvAttenuation2 = point->QuadraticAttenuation();
        // About 1.8e19, the largest range Direct3D 7 accepts, so attenuation alone limits the
        // reach.
        d.dvRange = float(std::sqrt(double(std::numeric_limits<float>::max())));
        break;
    }
    default:
        break;
    }
    d.dcvDiffuse = Scaled(light->DiffuseColor(), light->Dimmer());
    d.dcvSpecular = Scaled(light->SpecularColor(), light->Dimmer());
    d.dcvAmbient = Scaled(light->AmbientColor(), light->Dimmer());
    return true;
}

void NiDX7LightManager::DropLight(NiLight* light)
{
    if (light == nullptr) {
        return;
    }
    // Forgetting the record means a later light with the same id is uploaded afresh.
    m_kRecords.erase(light->EffectId());
    m_pkDevice->LightEnable(light->EffectId(), FALSE);
    m_kEnabled.remove(light);
    if (m_spCachedEffects != nullptr) {
        // The cached lists may name the dying light; the next draw rebuilds.
        m_bCacheValid = false;
    }
}
