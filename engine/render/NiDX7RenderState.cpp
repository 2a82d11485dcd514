/*
 * Keeps a copy of the Direct3D states it has sent and translates engine properties into device
 * values, so that a draw sends little more than what changed. Creation reads the device's
 * abilities into flags and blend masks, then sends a set of defaults that matches the cached
 * members. For a draw, the property table goes through one step per property and ends at the
 * material cache. Alpha and fog are also skipped by object identity, which is why a frame has to
 * begin by dropping those two references.
 */
#include "engine/render/NiDX7RenderState.h"

#include <cmath>

#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiDitherProperty.h"
#include "engine/core/NiFogProperty.h"
#include "engine/core/NiMaterialProperty.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiShadeProperty.h"
#include "engine/core/NiSpecularProperty.h"
#include "engine/core/NiStencilProperty.h"
#include "engine/core/NiWireframeProperty.h"
#include "engine/core/NiXform.h"
#include "engine/core/NiZBufferProperty.h"
#include "engine/render/NiDX7Renderer.h"

namespace {

// Indexed by the engine's blend mode. The same index numbers the bits of the source and
// destination masks built in ReadCaps, so a reordering here changes the meaning of both masks.
constexpr DWORD kBlend[11] = {D3DBLEND_ONE,         D3DBLEND_ZERO,        D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR,
                              D3DBLEND_DESTCOLOR,   D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                              D3DBLEND_DESTALPHA,   D3DBLEND_INVDESTALPHA, D3DBLEND_SRCALPHASAT};
// The order differs from that of the stencil functions: here 0 gives ALWAYS and 7 gives NEVER,
// whereas StencilFunction turns 0 into NEVER and 7 into ALWAYS.
constexpr DWORD kAlphaTest[8] = {D3DCMP_ALWAYS,  D3DCMP_LESS,     D3DCMP_EQUAL,        D3DCMP_LESSEQUAL,
                                 D3DCMP_GREATER, D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_NEVER};
// [draw mode][mirror]
constexpr DWORD kCull[4][2] = {{D3DCULL_CW, D3DCULL_CCW},
                               {D3DCULL_CW, D3DCULL_CCW},
                               {D3DCULL_CCW, D3DCULL_CW},
                               {D3DCULL_NONE, D3DCULL_NONE}};

// Clamps first, then rounds to the nearest byte: 0.5 becomes 127.5 and so 128, and 1.7 becomes
// 255.
DWORD ChannelByte(float c)
{
    c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    return DWORD(std::lround(c * 255.0f));
}

D3DCOLORVALUE WithAlpha(const NiFloatRgb& c, float a) { return D3DCOLORVALUE{c.r, c.g, c.b, a}; }

}  // namespace

// Records are keyed by material id and stay in the map, whose elements keep their address when it
// grows, so the pointer to the current record stays valid. A null material leaves the device with
// the one it has. The dirty flag joins the two reasons for sending: a record was filled again, or
// another record became current.
void NiDX7MaterialCache::Select(IDirect3DDevice7* device, const NiMaterialProperty* material)
{
    if (material == nullptr) {
        return;
    }
    auto [it, added] = m_kRecords.try_emplace(material->MaterialId());
    Record& record = it->second;
    if (added || record.m_uiRevision != material->Revision()) {
        // The property has a single alpha, which is copied into all four colours.
        const float a = material->Alpha();
        record.m_kMaterial.diffuse = WithAlpha(material->Diffuse(), a);
        record.m_kMaterial.ambient = WithAlpha(material->Ambient(), a);
        record.m_kMaterial.specular = WithAlpha(material->Specular(), a);
        record.m_kMaterial.emissive = WithAlpha(material->Emittance(), a);
        record.m_kMaterial.power = material->Shineness();
        record.m_uiRevision = material->Revision();
        m_bDirty = true;
    }
    if (&record != m_pkCurrent) {
        m_pkCurrent = &record;
        m_bDirty = true;
    }
    if (m_bDirty) {
        device->SetMaterial(&m_pkCurrent->m_kMaterial);
        m_bDirty = false;
    }
}

// The flags must be complete before Reset, which picks the fog table mode and the w-buffer from
// them. The caller receives the manager's first reference.
NiDX7RenderState* NiDX7RenderState::Create(IDirect3DDevice7* device, const D3DDEVICEDESC7& caps, bool hardware,
                                           bool zBuffer, bool stencil)
{
    NiDX7Renderer::TraceMessage("(Creation): Attempting to create render state manager");
    NiDX7RenderState* manager = new NiDX7RenderState(device, caps);
    if (hardware) {
        manager->m_uiFlags |= FLAG_HARDWARE;
    }
    manager->ReadCaps();
    if (stencil) {
        manager->m_uiFlags |= FLAG_STENCIL;
    }
    if (zBuffer) {
        manager->m_uiFlags |= FLAG_ZBUFFER;
    }
    manager->Reset();
    NiDX7Renderer::TraceMessage("(Creation): Render state manager creation succeeded");
    return manager;
}

NiDX7RenderState::NiDX7RenderState(IDirect3DDevice7* device, const D3DDEVICEDESC7& caps)
    : m_pkDevice(device), m_kCaps(caps)
{
    m_pkDevice->AddRef();
}

NiDX7RenderState::~NiDX7RenderState() { m_pkDevice->Release(); }

uint32_t NiDX7RenderState::Release()
{
    const uint32_t left = --m_uiRefCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

void NiDX7RenderState::ReadCaps()
{
    const D3DPRIMCAPS& tri = m_kCaps.dpcTriCaps;
    if ((tri.dwRasterCaps & D3DPRASTERCAPS_FOGTABLE) != 0 && (tri.dwRasterCaps & D3DPRASTERCAPS_WFOG) != 0) {
        m_uiFlags |= FLAG_PIXEL_FOG;
        NiDX7Renderer::TraceMessage("(Creation): Device supports per-pixel z-based fog");
    }
    if ((tri.dwRasterCaps & D3DPRASTERCAPS_WBUFFER) != 0) {
        m_uiFlags |= FLAG_WBUFFER;
    }
    for (uint32_t i = 0; i < 11; ++i) {
        // Direct3D's blend capability bits follow the D3DBLEND values, with value 1 at bit 0.
        // Engine mode 6 is SRCALPHA, value 5, so its capability is 1 << 4 = 0x10; when the device
        // has it, bit 6 of the mask is set.
        const DWORD cap = 1u << (kBlend[i] - 1);
        if ((tri.dwSrcBlendCaps & cap) != 0) {
            m_uiSrcBlendMask |= 1u << i;
        }
        if ((tri.dwDestBlendCaps & cap) != 0) {
            m_uiDestBlendMask |= 1u << i;
        }
    }
}

// Sends the states without comparing, since what the device holds is not yet known, and gives the
// cached members matching values. A default changed in one of the two places has to change in the
// other too, or SetCached would later skip a state that the device does not have.
void NiDX7RenderState::Reset()
{
    m_bDither = false;
    m_bSmooth = true;
    m_bSpecular = m_bStencil = m_bWireframe = m_bZWrite = m_bZTest = m_bBlend = m_bAlphaTest = false;
    m_uiSrcBlend = D3DBLEND_SRCALPHA;
    m_uiDestBlend = D3DBLEND_INVSRCALPHA;
    m_uiAlphaFunc = D3DCMP_ALWAYS;
    m_uiAlphaRef = 0;
    m_bFog = m_bRangeFog = false;
    m_kFogColor = NiFloatRgb{0.0f, 0.0f, 0.0f};
    const bool pixelFog = (m_uiFlags & FLAG_PIXEL_FOG) != 0;
    Set(D3DRENDERSTATE_CULLMODE, m_uiCull);
    Set(D3DRENDERSTATE_MONOENABLE, 0);
    Set(D3DRENDERSTATE_LASTPIXEL, 0);
    Set(D3DRENDERSTATE_STIPPLEENABLE, 0);
    Set(D3DRENDERSTATE_STIPPLEDALPHA, 0);
    Set(D3DRENDERSTATE_ANTIALIAS, 0);
    Set(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    Set(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
    Set(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    Set(D3DRENDERSTATE_COLORKEYENABLE, 0);
    Set(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    Set(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    Set(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Set(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    Set(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS);
    Set(D3DRENDERSTATE_ALPHAREF, 0);
    Set(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
    Set(D3DRENDERSTATE_ZWRITEENABLE, 0);
    Set(D3DRENDERSTATE_DITHERENABLE, 0);
    Set(D3DRENDERSTATE_SPECULARENABLE, 0);
    Set(D3DRENDERSTATE_FOGENABLE, 0);
    Set(D3DRENDERSTATE_FOGTABLEMODE, pixelFog ? D3DFOG_LINEAR : D3DFOG_NONE);
    Set(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
    Set(D3DRENDERSTATE_RANGEFOGENABLE, 0);
    Set(D3DRENDERSTATE_FOGCOLOR, 0);
    Set(D3DRENDERSTATE_NORMALIZENORMALS, 0);
    // Depth buffering stays enabled even for objects without a depth test. Those use ZFUNC ALWAYS
    // instead, because Direct3D writes no depth while ZENABLE is off.
    Set(D3DRENDERSTATE_ZENABLE, (m_uiFlags & FLAG_WBUFFER) != 0 ? D3DZB_USEW : D3DZB_TRUE);
}

DWORD NiDX7RenderState::BlendValue(uint32_t mode) { return mode < 11 ? kBlend[mode] : DWORD(D3DBLEND_ONE); }

// Tests 0 to 7 follow the order of the D3DCMP values, which start at 1, so test 3 gives 4,
// LESSEQUAL.
DWORD NiDX7RenderState::StencilFunction(uint32_t test) { return test < 8 ? test + 1 : DWORD(D3DCMP_ALWAYS); }

DWORD NiDX7RenderState::StencilAction(uint32_t action)
{
    return action < 6 ? action + 1 : DWORD(D3DSTENCILOP_KEEP);
}

// The mirror column swaps the winding, because a mirrored projection turns clockwise triangles
// into counter-clockwise ones. Mode 2 gives CCW normally and CW when mirrored; mode 3 culls
// nothing either way.
DWORD NiDX7RenderState::CullValue(uint32_t drawMode) const
{
    return drawMode < 4 ? kCull[drawMode][m_uiMirror] : DWORD(kCull[0][m_uiMirror]);
}

void NiDX7RenderState::SetCached(bool& cached, bool value, D3DRENDERSTATETYPE state, DWORD on, DWORD off)
{
    if (cached != value) {
        cached = value;
        Set(state, value ? on : off);
    }
}

// The property kept from the last call counts as already applied, so an edit to it reaches the
// device after another alpha property has been applied or StartFrame has cleared the reference.
// Blend factors and test values are left alone while their switch is off; the cache still tells
// what the device holds.
void NiDX7RenderState::ApplyAlpha(NiAlphaProperty* alpha)
{
    if (alpha == nullptr || alpha == m_spAlpha.Get()) {
        return;
    }
    m_spAlpha = alpha;
    SetCached(m_bBlend, alpha->AlphaBlending(), D3DRENDERSTATE_ALPHABLENDENABLE, 1, 0);
    if (alpha->AlphaBlending()) {
        const DWORD src = BlendValue(alpha->SrcBlendMode());
        const DWORD dest = BlendValue(alpha->DestBlendMode());
        if (src != m_uiSrcBlend) {
            m_uiSrcBlend = src;
            Set(D3DRENDERSTATE_SRCBLEND, src);
        }
        if (dest != m_uiDestBlend) {
            m_uiDestBlend = dest;
            Set(D3DRENDERSTATE_DESTBLEND, dest);
        }
    }
    SetCached(m_bAlphaTest, alpha->AlphaTesting(), D3DRENDERSTATE_ALPHATESTENABLE, 1, 0);
    if (alpha->AlphaTesting()) {
        const DWORD func = kAlphaTest[alpha->TestMode()];
        if (func != m_uiAlphaFunc) {
            m_uiAlphaFunc = func;
            Set(D3DRENDERSTATE_ALPHAFUNC, func);
        }
        if (alpha->TestRef() != m_uiAlphaRef) {
            m_uiAlphaRef = alpha->TestRef();
            Set(D3DRENDERSTATE_ALPHAREF, m_uiAlphaRef);
        }
    }
}

void NiDX7RenderState::ApplyFog(NiFogProperty* fog)
{
    if (fog == nullptr) {
        return;
    }
    if (fog != m_spFog.Get()) {
        m_spFog = fog;
        const bool pixelFog = (m_uiFlags & FLAG_PIXEL_FOG) != 0;
        const uint32_t function = fog->Function();
        if (fog->Fog() && function < 2) {
            SetCached(m_bFog, true, D3DRENDERSTATE_FOGENABLE, 1, 0);
            // Depth is the foggy share of the camera range. With near 1, far 101 and depth 0.5, t
            // is 50 and the fog starts at 51. At scale 1 the end factor is 0 and the fog ends at
            // the far plane; at scale 0.5 the factor is 1 and it ends at 151.
            const float t = fog->Depth() * (m_fFar - m_fNear);
            const float start = m_fFar - t;
            const float end = m_fFar + t * m_fFogEndScale;
            if (start != m_fFogStart) {
                m_fFogStart = start;
                Set(D3DRENDERSTATE_FOGSTART, D3DFloatBits(start));
            }
            if (end != m_fFogEnd) {
                m_fFogEnd = end;
                Set(D3DRENDERSTATE_FOGEND, D3DFloatBits(end));
            }
            // Direct3D computes range fog per vertex. A device using table fog therefore has to
            // switch to vertex fog for function 1 and back to the table for function 0.
            if (function == 0 && m_bRangeFog) {
                if (pixelFog) {
                    Set(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR);
                    Set(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_NONE);
                } else {
                    Set(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
                }
                Set(D3DRENDERSTATE_RANGEFOGENABLE, 0);
                m_bRangeFog = false;
            } else if (function == 1 && !m_bRangeFog) {
                if (pixelFog) {
                    Set(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE);
                    Set(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
                }
                Set(D3DRENDERSTATE_RANGEFOGENABLE, 1);
                m_bRangeFog = true;
            }
        } else {
            SetCached(m_bFog, false, D3DRENDERSTATE_FOGENABLE, 1, 0);
        }
    }
    // This stands outside the identity test, so a colour changed on the same property is sent at
    // the next draw, unlike a changed depth or function.
    const NiFloatRgb& c = fog->FogColor();
    if (c.r != m_kFogColor.r || c.g != m_kFogColor.g || c.b != m_kFogColor.b) {
        m_kFogColor = c;
        Set(D3DRENDERSTATE_FOGCOLOR, (ChannelByte(c.r) << 16) | (ChannelByte(c.g) << 8) | ChannelByte(c.b));
    }
}

// A property missing from the table leaves its states as the previous draw set them; nothing falls
// back to the defaults here.
void NiDX7RenderState::ApplyPropertyState(NiPropertyTable* table)
{
    if (table == nullptr) {
        return;
    }
    if (NiWireframeProperty* wire = table->Wireframe()) {
        SetCached(m_bWireframe, wire->Wireframe(), D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME, D3DFILL_SOLID);
    }
    if (NiShadeProperty* shade = table->Shade()) {
        SetCached(m_bSmooth, shade->Smooth(), D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD, D3DSHADE_FLAT);
    }
    ApplyAlpha(table->Alpha());
    if (NiZBufferProperty* z = table->ZBuffer()) {
        SetCached(m_bZTest, z->ZBufferTest(), D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL, D3DCMP_ALWAYS);
        SetCached(m_bZWrite, z->ZBufferWrite(), D3DRENDERSTATE_ZWRITEENABLE, 1, 0);
    }
    ApplyFog(table->Fog());
    if (NiDitherProperty* dither = table->Dither()) {
        SetCached(m_bDither, dither->Dithering(), D3DRENDERSTATE_DITHERENABLE, 1, 0);
    }
    if (NiSpecularProperty* specular = table->Specular()) {
        SetCached(m_bSpecular, specular->Specular(), D3DRENDERSTATE_SPECULARENABLE, 1, 0);
    }
    if (NiStencilProperty* stencil = table->Stencil()) {
        // While stencilling is on, its values are sent for each draw without comparison. The
        // cached flag guards just the switching off.
        if (stencil->StencilOn()) {
            m_bStencil = true;
            Set(D3DRENDERSTATE_STENCILENABLE, 1);
            Set(D3DRENDERSTATE_STENCILFUNC, StencilFunction(stencil->StencilFunction()));
            Set(D3DRENDERSTATE_STENCILREF, stencil->StencilReference());
            Set(D3DRENDERSTATE_STENCILMASK, stencil->StencilMask());
            Set(D3DRENDERSTATE_STENCILFAIL, StencilAction(stencil->StencilFailAction()));
            Set(D3DRENDERSTATE_STENCILZFAIL, StencilAction(stencil->StencilPassZFailAction()));
            Set(D3DRENDERSTATE_STENCILPASS, StencilAction(stencil->StencilPassAction()));
        } else if (m_bStencil) {
            m_bStencil = false;
            Set(D3DRENDERSTATE_STENCILENABLE, 0);
        }
        // The draw mode belongs to the stencil property but holds even when its stencil test is
        // off.
        const DWORD cull = CullValue(stencil->DrawingMode());
        if (cull != m_uiCull) {
            m_uiCull = cull;
            Set(D3DRENDERSTATE_CULLMODE, cull);
        }
    }
    m_kMaterials.Select(m_pkDevice, table->FetchMaterial());
}

// Reports what the device cannot do for this table and changes no state. A blend mode outside the
// table counts as unsupported, although BlendValue would turn it into ONE.
uint32_t NiDX7RenderState::ClassifyState(NiPropertyTable* table) const
{
    uint32_t needs = 0;
    if (table == nullptr) {
        return needs;
    }
    if (const NiAlphaProperty* alpha = table->Alpha(); alpha != nullptr && alpha->AlphaBlending()) {
        const uint32_t src = alpha->SrcBlendMode();
        const uint32_t dest = alpha->DestBlendMode();
        if (src >= 11 || (m_uiSrcBlendMask & (1u << src)) == 0 || dest >= 11 ||
            (m_uiDestBlendMask & (1u << dest)) == 0) {
            needs |= NEEDS_BLEND;
        }
    }
    if (const NiStencilProperty* stencil = table->Stencil();
        stencil != nullptr && stencil->StencilOn() && (m_uiFlags & FLAG_STENCIL) == 0) {
        needs |= NEEDS_STENCIL;
    }
    return needs;
}

// The world matrix carries the scale, which lengthens or shortens normals and so would change the
// lighting. Renormalising costs time, so it is on just outside 0.99 to 1.01: a scale of 2 turns it
// on, 1.005 turns it off. The state is sent when the answer flips.
void NiDX7RenderState::UpdateNormalize(const NiXform& world)
{
    const float s = world.m_fScale;
    const bool unit = s >= 0.99f && s <= 1.01f;
    if (m_bNormalize == unit) {
        m_bNormalize = !unit;
        Set(D3DRENDERSTATE_NORMALIZENORMALS, m_bNormalize ? 1 : 0);
    }
}

// With the references gone, the first alpha and fog property of the frame goes through the full
// comparison, so edits made between frames reach the device.
void NiDX7RenderState::StartFrame()
{
    m_spAlpha = nullptr;
    m_spFog = nullptr;
}

void NiDX7RenderState::SetWBuffer(bool useW)
{
    Set(D3DRENDERSTATE_ZENABLE, useW && (m_uiFlags & FLAG_WBUFFER) != 0 ? D3DZB_USEW : D3DZB_TRUE);
}

// Fog distances are worked out from these values when a fog property is next applied, not here.
void NiDX7RenderState::SetCameraRange(float nearPlane, float farPlane, float range)
{
    m_fNear = nearPlane;
    m_fFar = farPlane;
    m_fRange = range;
}

// The end factor pushes the fog end past the far plane: scale 1 gives 0 and scale 0.25 gives 3.
// The floor keeps the division finite.
void NiDX7RenderState::SetRenderStateScale(float scale)
{
    m_fScale = scale > 0.0f ? scale : 0.00001f;
    m_fFogEndScale = 1.0f / m_fScale - 1.0f;
}
