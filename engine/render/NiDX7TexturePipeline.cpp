/*
 * Draws an object's texture maps and projected effects on a two-texture DirectX 7 device by
 * turning them into a short list of passes. Device capabilities become filter and operation
 * tables, and an analysis then records which pairs of texture layouts one pass can combine. For an
 * object, maps and effects become records, the records are placed alone or paired into passes, and
 * the passes are sent to the device one call at a time. Stage states go through a cache that drops
 * repeated values, so stage changes made around it leave it stale. Effect records are kept between
 * objects while list and camera stay the same.
 */
#include "engine/render/NiDX7TexturePipeline.h"

#include <cstdio>
#include <cstring>

#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiFogProperty.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiTextureEffect.h"
#include "engine/core/NiTexturingProperty.h"
#include "engine/render/NiDX7RenderState.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiDX7TextureSource.h"
#include "engine/render/NiPixelData.h"
#include "engine/render/NiRenderedTexture.h"
#include "engine/render/NiSourceTexture.h"

namespace {

// A state the stage cache has not seen sent.
constexpr DWORD kUnknown = 0xFFFFFFFF;

// If a device reports at least one of these bits, ReadCaps takes its minifying, magnifying and mip
// filters separately; otherwise it falls back on the older bits that describe them in combination.
constexpr DWORD kNewFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                                 D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;

// The engine blend modes (source, destination) of the three pass blends.
constexpr uint32_t kPassBlendModes[3][2] = {{NiAlphaProperty::ALPHA_ONE, NiAlphaProperty::ALPHA_ONE},
                                            {NiAlphaProperty::ALPHA_SRCALPHA, NiAlphaProperty::ALPHA_INVSRCALPHA},
                                            {NiAlphaProperty::ALPHA_ZERO, NiAlphaProperty::ALPHA_SRCCOLOR}};

// The member order has to follow kTestFVF: position with rhw, diffuse, specular, then one
// coordinate pair, 32 bytes in all. Direct3D derives the stride and offsets from the format code,
// so a member added here without a matching flag would shift the later vertices.
struct TestVertex {
    float x, y, z, rhw;
    DWORD diffuse, specular;
    float u, v;
};
constexpr DWORD kTestFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// Element (row, column) of a Direct3D matrix, both 0 to 3.
float& At(D3DMATRIX& m, int row, int column) { return (&m._11)[row * 4 + column]; }

// Accepts a null property and an index past the end and answers null for both, so callers can ask
// for a map without checking first.
const NiTexturingSlot* SlotAt(const NiTexturingProperty* texturing, uint32_t index)
{
    if (texturing == nullptr || index >= texturing->Slots().EndIndex()) {
        return nullptr;
    }
    return texturing->Slot(index);
}

NiTexture* SlotTexture(const NiTexturingProperty* texturing, uint32_t index)
{
    const NiTexturingSlot* slot = SlotAt(texturing, index);
    return slot != nullptr ? slot->m_spTexture.Get() : nullptr;
}

// A map besides the base: any textured slot but the base and the bump slot.
bool HasExtraMaps(const NiTexturingProperty* texturing)
{
    // The property must not be null here; BuildPasses tests that before it calls.
    const uint32_t end = texturing->Slots().EndIndex();
    for (uint32_t i = 1; i < end; ++i) {
        if (i != NiTexturingProperty::BUMP && SlotTexture(texturing, i) != nullptr) {
            return true;
        }
    }
    return false;
}

bool IsRendered(const NiTexture* texture) { return NiKindCast<NiRenderedTexture>(texture) != nullptr; }

}  // namespace

// ---- Creation ------------------------------------------------------------------

NiDX7TexturePipeline* NiDX7TexturePipeline::Create(IDirect3DDevice7* device, const D3DDEVICEDESC7& caps,
                                                   NiDX7RenderState* renderState, NiDX7TextureSource* textures,
                                                   const NiPixelLayout* pixelFormat, bool flag)
{
    // The order matters: ReadCaps fills the filter and operation tables that Analyse already reads
    // while resetting the stages. The analysis runs in its short form, which draws nothing and
    // leaves single-pass pairing off until Reanalyse is called.
    NiDX7Renderer::TraceMessage("(Creation): Attempting to create texture pipeline manager");
    NiDX7TexturePipeline* pipeline = new NiDX7TexturePipeline(device, caps, renderState, textures);
    if (flag) {
        pipeline->m_uiFlags |= FLAG_HARDWARE;
    }
    pipeline->ReadCaps();
    pipeline->MakeClipTexture(pixelFormat);
    if (!pipeline->Analyse(false)) {
        // The destructor gives back the three references the constructor took, so a failed
        // creation leaves the caller's counts as they were.
        delete pipeline;
        return nullptr;
    }
    NiDX7Renderer::TraceMessage("(Creation): Texture pipeline manager creation succeeded");
    return pipeline;
}

NiDX7TexturePipeline::NiDX7TexturePipeline(IDirect3DDevice7* device, const D3DDEVICEDESC7& caps,
                                           NiDX7RenderState* renderState, NiDX7TextureSource* textures)
    : m_pkDevice(device), m_kCaps(caps), m_pkRenderState(renderState), m_pkTextures(textures)
{
    // One reference on each of the three collaborators, released again in the destructor.
    m_pkDevice->AddRef();
    m_pkRenderState->AddRef();
    m_pkTextures->AddRef();
    // Nothing is known of the device's current stage states, so everything starts as unknown and
    // the first SetState or SetSurface of a stage really reaches the device.
    for (Stage& stage : m_akStages) {
        for (DWORD& state : stage.m_auiStates) {
            state = kUnknown;
        }
        stage.m_pkSurface = nullptr;
        stage.m_bSurfaceKnown = false;
        stage.m_uiFilter = kUnknown;
    }
    // Elements 0 to 2 blend a pass onto the frame with the modes of kPassBlendModes; elements 3
    // and 4 have blending switched off. SetupNextPass falls back on element 3 for a combine code
    // without a row of its own.
    for (uint32_t i = 0; i < 5; ++i) {
        NiAlphaProperty* blend = new NiAlphaProperty;
        blend->SetAlphaBlending(i < 3);
        if (i < 3) {
            blend->SetSrcBlendMode(kPassBlendModes[i][0]);
            blend->SetDestBlendMode(kPassBlendModes[i][1]);
        }
        m_aspPassBlends[i] = blend;
    }
    m_kNoTexture.m_uiCombine = COMBINE_MODULATE;
}

NiDX7TexturePipeline::~NiDX7TexturePipeline()
{
    // Unbinding goes straight to the device, past the cache, and has to come before the device
    // reference is released, because a bound stage keeps its surface alive.
    m_pkDevice->SetTexture(0, nullptr);
    m_pkDevice->SetTexture(1, nullptr);
    m_pkDevice->Release();
    m_pkTextures->Release();
    m_pkRenderState->Release();
}

// Fills three things from the capabilities: the min, mag and mip filter of the six filter modes,
// the flags for addressing, decal alpha and projection, and the table of stage operations. It runs
// once, before anything that calls FilterModes or Operation.
void NiDX7TexturePipeline::ReadCaps()
{
    const D3DPRIMCAPS& tri = m_kCaps.dpcTriCaps;
    const DWORD f = tri.dwTextureFilterCaps;
    DWORD linearMin = D3DTFN_POINT;
    DWORD linearMag = D3DTFG_POINT;
    // The mip filters of modes 2 to 5; modes 0 and 1 have none.
    DWORD mip2 = D3DTFP_NONE;
    DWORD mip3 = D3DTFP_NONE;
    DWORD mip4 = D3DTFP_NONE;
    DWORD mip5 = D3DTFP_NONE;
    if ((f & kNewFilterCaps) != 0) {
        if ((f & D3DPTFILTERCAPS_MINFLINEAR) != 0) {
            linearMin = D3DTFN_LINEAR;
        } else if ((f & D3DPTFILTERCAPS_MINFPOINT) == 0) {
            NiDX7Renderer::WarningMessage("(Creation): Device does not support texture filtering");
        }
        if ((f & D3DPTFILTERCAPS_MAGFLINEAR) != 0) {
            linearMag = D3DTFG_LINEAR;
        } else if ((f & D3DPTFILTERCAPS_MAGFPOINT) == 0) {
            NiDX7Renderer::WarningMessage("(Creation): Device does not support texture filtering");
        }
        if ((f & D3DPTFILTERCAPS_MIPFLINEAR) != 0) {
            // With linear mip filtering, modes 2 and 4 blend between levels while 3 and 5 pick the
            // nearest one. With point mip filtering alone, all four pick the nearest level, and
            // with neither they stay without mipmapping.
            mip2 = mip4 = D3DTFP_LINEAR;
            mip3 = mip5 = D3DTFP_POINT;
        } else if ((f & D3DPTFILTERCAPS_MIPFPOINT) != 0) {
            mip2 = mip3 = mip4 = mip5 = D3DTFP_POINT;
        }
    } else {
        if ((f & D3DPTFILTERCAPS_LINEAR) != 0) {
            linearMin = D3DTFN_LINEAR;
            linearMag = D3DTFG_LINEAR;
        } else if ((f & D3DPTFILTERCAPS_NEAREST) == 0) {
            NiDX7Renderer::WarningMessage("(Creation): Device does not support texture filtering");
        }
        mip3 = (f & D3DPTFILTERCAPS_MIPNEAREST) != 0 ? DWORD(D3DTFP_POINT) : DWORD(D3DTFP_NONE);
        mip5 = (f & D3DPTFILTERCAPS_MIPLINEAR) != 0 ? DWORD(D3DTFP_POINT) : DWORD(D3DTFP_NONE);
        // The older bits are tested separately for each mode. Modes 4 and 2 fall back on the
        // result for mode 5, so mip5 must be worked out before them.
        mip4 = (f & D3DPTFILTERCAPS_LINEARMIPNEAREST) != 0 ? DWORD(D3DTFP_LINEAR) : mip5;
        mip2 = (f & D3DPTFILTERCAPS_LINEARMIPLINEAR) != 0 ? DWORD(D3DTFP_LINEAR) : mip5;
    }
    // Modes 1, 2 and 5 filter linearly within a level, the others take the nearest texel. On a
    // device with linear min and mag but point mip filtering, mode 2 becomes linear, linear,
    // point, and mode 3 becomes point, point, point.
    const bool linear[6] = {false, true, true, false, false, true};
    const DWORD mips[6] = {D3DTFP_NONE, D3DTFP_NONE, mip2, mip3, mip4, mip5};
    for (uint32_t mode = 0; mode < 6; ++mode) {
        m_auiFilters[mode][0] = linear[mode] ? linearMin : DWORD(D3DTFN_POINT);
        m_auiFilters[mode][1] = linear[mode] ? linearMag : DWORD(D3DTFG_POINT);
        m_auiFilters[mode][2] = mips[mode];
    }

    if ((tri.dwTextureAddressCaps & D3DPTADDRESSCAPS_INDEPENDENTUV) != 0) {
        m_uiFlags |= FLAG_INDEPENDENT_UV;
    }
    if ((tri.dwTextureBlendCaps & D3DPTBLENDCAPS_DECALALPHA) != 0) {
        m_uiFlags |= FLAG_DECAL_ALPHA;
    }
    if ((tri.dwTextureCaps & D3DPTEXTURECAPS_PROJECTED) != 0) {
        m_uiFlags |= FLAG_PROJECTED;
        // The device then divides the first two coordinates by the third, which gives perspective
        // projection. Without the capability two undivided coordinates are used, and QuerySupport
        // reports a perspective effect as needing projection.
        m_uiProjectedFlags = D3DTTFF_COUNT3 | D3DTTFF_PROJECTED;
    } else {
        m_uiProjectedFlags = D3DTTFF_COUNT2;
    }

    const bool modulateAlpha = (tri.dwTextureBlendCaps & D3DPTBLENDCAPS_MODULATEALPHA) != 0;
    // Rows 0 to 4 are looked up by the property's apply mode, rows 5 to 8 by 5 plus a record's
    // combine code; the columns are colour and alpha. Row 1 depends on the decal flag, so that
    // flag must be settled earlier. The alpha of rows 5 to 8 selects the second argument, which on
    // stage 1 is the result of stage 0, so a second texture changes the colour but not the alpha.
    const DWORD ops[9][2] = {
        {D3DTOP_SELECTARG1, D3DTOP_SELECTARG1},
        {(m_uiFlags & FLAG_DECAL_ALPHA) != 0 ? DWORD(D3DTOP_BLENDTEXTUREALPHA) : DWORD(D3DTOP_SELECTARG1),
         D3DTOP_SELECTARG1},
        {D3DTOP_MODULATE, modulateAlpha ? DWORD(D3DTOP_MODULATE) : DWORD(D3DTOP_SELECTARG1)},
        {D3DTOP_MODULATE, D3DTOP_SELECTARG1},
        {D3DTOP_MODULATE, D3DTOP_SELECTARG1},
        {D3DTOP_ADD, D3DTOP_SELECTARG2},
        {D3DTOP_BLENDTEXTUREALPHA, D3DTOP_SELECTARG2},
        {D3DTOP_MODULATE, D3DTOP_SELECTARG2},
        {D3DTOP_MODULATE2X, D3DTOP_SELECTARG2},
    };
    std::memcpy(m_auiOperations, ops, sizeof ops);
}

void NiDX7TexturePipeline::MakeClipTexture(const NiPixelLayout* pixelFormat)
{
    // Without a pixel format, or with one that is not 2 or 4 bytes per pixel, no clip texture is
    // made. Clip records then carry the unusable kind.
    if (pixelFormat == nullptr) {
        return;
    }
    const uint32_t bytes = pixelFormat->BitsPerPixel() / 8;
    if (bytes != 2 && bytes != 4) {
        return;
    }
    // A device that textures only from square surfaces could not load a
    // 2 x 1 image: there every row repeats the pair, which samples alike.
    const uint32_t rows = (m_kCaps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0 ? 2 : 1;
    NiRefPtr<NiPixelData> pixels = new NiPixelData(2, rows, *pixelFormat, 1);
    // Guards the writes below against an image that could not be allocated in full: one row of
    // 4-byte pixels needs 2 * 1 * 4 = 8 bytes, two rows need 16.
    if (pixels->TotalSize() < 2 * rows * bytes) {
        return;
    }
    // Black with full alpha, then white: every channel's bits set.
    const uint32_t black = pixelFormat->AlphaMask();
    const uint32_t white =
        pixelFormat->RedMask() | pixelFormat->GreenMask() | pixelFormat->BlueMask() | pixelFormat->AlphaMask();
    for (uint32_t y = 0; y < rows; ++y) {
        // Copies the low bytes of the mask, which for a 16-bit format are its whole pixel on a
        // little-endian machine.
        std::memcpy(pixels->PixelAt(0, y), &black, bytes);
        std::memcpy(pixels->PixelAt(1, y), &white, bytes);
    }
    NiTexture::FormatPrefs prefs;
    prefs.m_ePixelLayout = bytes == 2 ? NiTexture::HIGH_COLOR_16 : NiTexture::TRUE_COLOR_32;
    prefs.m_eMipMap = NiTexture::NO;
    prefs.m_eAlpha = NiTexture::NONE;
    m_spClipTexture = NiSourceTexture::MakeFromPixels(pixels.Get(), prefs).Get();
}

// Indices 0 to 2 are the blending properties and 3 and 4 the ones without blending; anything
// higher gives null.
NiAlphaProperty* NiDX7TexturePipeline::PassBlend(uint32_t index) const
{
    return index < 5 ? m_aspPassBlends[index].Get() : nullptr;
}

// The four codes are the combinations of clamp and wrap for u and v: code 1, for instance, clamps
// u and wraps v. A code above 3 is read as wrapping both ways.
void NiDX7TexturePipeline::ClampModes(uint32_t clamp, DWORD& u, DWORD& v)
{
    static constexpr DWORD kClamps[4][2] = {{D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP},
                                            {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP},
                                            {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP},
                                            {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP}};
    const uint32_t c = clamp < 4 ? clamp : 3;
    u = kClamps[c][0];
    v = kClamps[c][1];
}

// A mode above 5 is read as mode 0, the nearest texel without mipmaps.
void NiDX7TexturePipeline::FilterModes(uint32_t filter, DWORD& min, DWORD& mag, DWORD& mip) const
{
    const uint32_t f = filter < 6 ? filter : 0;
    min = m_auiFilters[f][0];
    mag = m_auiFilters[f][1];
    mip = m_auiFilters[f][2];
}

// An entry outside the nine rows is read as row 2, the modulating one.
void NiDX7TexturePipeline::Operation(uint32_t entry, DWORD& colour, DWORD& alpha) const
{
    const uint32_t e = entry < 9 ? entry : 2;
    colour = m_auiOperations[e][0];
    alpha = m_auiOperations[e][1];
}

// ---- The stage cache -----------------------------------------------------------

void NiDX7TexturePipeline::ForceState(uint32_t stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    // Sends the value whatever the cache holds, then records it. ResetStage uses this to bring
    // cache and device back into agreement.
    m_pkDevice->SetTextureStageState(stage, state, value);
    DWORD* states = m_akStages[stage].m_auiStates;
    states[state] = value;
    // Direct3D's combined address state sets both axes, so the cache does the same. Setting one
    // axis makes the combined entry unknown: after wrapping both and then clamping u, a later
    // request to wrap both has to be sent, and a remembered wrap would have suppressed it.
    if (state == D3DTSS_ADDRESS) {
        states[D3DTSS_ADDRESSU] = states[D3DTSS_ADDRESSV] = value;
    } else if (state == D3DTSS_ADDRESSU || state == D3DTSS_ADDRESSV) {
        states[D3DTSS_ADDRESS] = kUnknown;
    }
}

// Skips values the stage already has. This holds only while stage states are changed through this
// cache.
void NiDX7TexturePipeline::SetState(uint32_t stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    if (m_akStages[stage].m_auiStates[state] != value) {
        ForceState(stage, state, value);
    }
}

void NiDX7TexturePipeline::SetSurface(uint32_t stage, IDirectDrawSurface7* surface, bool changed)
{
    Stage& s = m_akStages[stage];
    // The known flag separates "null is bound" from "nothing sent yet", so the first request for
    // null still unbinds whatever the device had. A changed surface is sent even when the pointer
    // is the same as before.
    if (changed || !s.m_bSurfaceKnown || s.m_pkSurface != surface) {
        m_pkDevice->SetTexture(stage, surface);
        s.m_pkSurface = surface;
        s.m_bSurfaceKnown = true;
    }
}

// Remembers the mode as a whole, so an unchanged mode costs one comparison. Code that sets a
// filter state directly must mark the mode unknown, as the trilinear test in Analyse does; this
// method then sends all three filters.
void NiDX7TexturePipeline::SetFilters(uint32_t stage, uint32_t filter)
{
    Stage& s = m_akStages[stage];
    if (s.m_uiFilter == filter) {
        return;
    }
    DWORD min, mag, mip;
    FilterModes(filter, min, mag, mip);
    if (s.m_uiFilter == kUnknown) {
        ForceState(stage, D3DTSS_MAGFILTER, mag);
        ForceState(stage, D3DTSS_MINFILTER, min);
        ForceState(stage, D3DTSS_MIPFILTER, mip);
    } else {
        SetState(stage, D3DTSS_MAGFILTER, mag);
        SetState(stage, D3DTSS_MINFILTER, min);
        SetState(stage, D3DTSS_MIPFILTER, mip);
    }
    s.m_uiFilter = filter;
}

// Forces one stage to a known setup with the same operation for colour and alpha. An unknown first
// argument leaves the arguments alone, and an unknown coordinate index leaves out coordinates,
// addressing and filters.
void NiDX7TexturePipeline::ResetStage(uint32_t stage, DWORD op, DWORD arg1, DWORD arg2, DWORD texCoord)
{
    ForceState(stage, D3DTSS_COLOROP, op);
    if (arg1 != kUnknown) {
        ForceState(stage, D3DTSS_COLORARG1, arg1);
        ForceState(stage, D3DTSS_COLORARG2, arg2);
    }
    ForceState(stage, D3DTSS_ALPHAOP, op);
    if (arg1 != kUnknown) {
        ForceState(stage, D3DTSS_ALPHAARG1, arg1);
        ForceState(stage, D3DTSS_ALPHAARG2, arg2);
    }
    // The texturing stages also get their coordinates, addressing and filters.
    if (texCoord != kUnknown) {
        ForceState(stage, D3DTSS_TEXCOORDINDEX, texCoord);
        ForceState(stage, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
        // Marked unknown first, because SetFilters would return at once if the cache already held
        // mode 0.
        m_akStages[stage].m_uiFilter = kUnknown;
        SetFilters(stage, 0);
    }
}

void NiDX7TexturePipeline::ResetStages()
{
    // Stage 0 shows its texture alone and the others are off, but the arguments are prepared for
    // later: stage 1 combines its texture with the result of stage 0, and stage 2 combines that
    // result with the vertex colour for the vertex-last layout. Passes then switch operations
    // without touching arguments.
    ResetStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0);
    ResetStage(1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, 1);
    ResetStage(2, D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_DIFFUSE, kUnknown);
    ResetStage(3, D3DTOP_DISABLE, kUnknown, kUnknown, kUnknown);
    m_pkDevice->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
    m_pkDevice->SetRenderState(D3DRENDERSTATE_WRAP1, 0);
    // The cached textures go: the stages are unbound and the holders let go.
    SetSurface(0, nullptr);
    SetSurface(1, nullptr);
    m_aspHeld[0] = nullptr;
    m_aspHeld[1] = nullptr;
}

// ---- The analysis --------------------------------------------------------------

bool NiDX7TexturePipeline::PassBlendUsable(uint32_t combine) const
{
    // Tells whether a record with this combine code can be drawn as a pass of its own over the
    // frame. Codes from 3 up have no framebuffer blend. For the others both masks must have the
    // bit of the engine mode: code 0 needs the bit of ALPHA_ONE in the source mask and in the
    // destination mask.
    if (combine >= 3) {
        return false;
    }
    const uint32_t src = kPassBlendModes[combine][0];
    const uint32_t dest = kPassBlendModes[combine][1];
    return (m_pkRenderState->SourceBlendMask() & (1u << src)) != 0 &&
           (m_pkRenderState->DestBlendMask() & (1u << dest)) != 0;
}

// Sets the stages for a texture pair the way SetupNextPass does for a modulating property, so the
// device is asked about what will be drawn. Vertex-first multiplies the vertex colour in on stage
// 0 and leaves stage 2 off; vertex-last passes the first texture through, combines on stage 1 and
// multiplies the vertex colour in on stage 2. A change to either method belongs in the other too.
void NiDX7TexturePipeline::SetLayoutStages(bool vertexLast, uint32_t combine)
{
    DWORD colour, alpha;
    if (vertexLast) {
        SetState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        SetState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    } else {
        Operation(NiTexturingProperty::APPLY_MODULATE, colour, alpha);
        SetState(0, D3DTSS_COLOROP, colour);
        SetState(0, D3DTSS_ALPHAOP, alpha);
    }
    SetState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    Operation(5 + combine, colour, alpha);
    SetState(1, D3DTSS_COLOROP, colour);
    if (vertexLast) {
        Operation(NiTexturingProperty::APPLY_MODULATE, colour, alpha);
        SetState(2, D3DTSS_COLOROP, colour);
        SetState(2, D3DTSS_ALPHAOP, alpha);
    } else {
        SetState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
        SetState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
}

bool NiDX7TexturePipeline::DrawAndValidate()
{
    // A quad over the top-left pixels with coordinates over the whole texture.
    TestVertex quad[6] = {
        {0.0f, 0.0f, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0.0f, 0.0f}, {4.0f, 0.0f, 0.5f, 1.0f, 0xFFFFFFFF, 0, 1.0f, 0.0f},
        {4.0f, 4.0f, 0.5f, 1.0f, 0xFFFFFFFF, 0, 1.0f, 1.0f}, {0.0f, 0.0f, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0.0f, 0.0f},
        {4.0f, 4.0f, 0.5f, 1.0f, 0xFFFFFFFF, 0, 1.0f, 1.0f}, {0.0f, 4.0f, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0.0f, 1.0f},
    };
    // Opens and closes a scene of its own, so it must not be called between another BeginScene and
    // EndScene. The answer comes from ValidateDevice, which judges the stage states and textures
    // bound at that moment.
    m_pkDevice->BeginScene();
    m_pkDevice->DrawPrimitive(D3DPT_TRIANGLELIST, kTestFVF, quad, 6, 0);
    m_pkDevice->EndScene();
    DWORD passes = 0;
    return SUCCEEDED(m_pkDevice->ValidateDevice(&passes));
}

// Tries the combinations of combine code, first layout and second layout in one stage layout and
// writes what is possible for each. The counts gather single-pass modes in 0, modes possible only
// as separate passes in 1 and impossible ones in 2; combinations lacking a probe surface are
// marked 0 in the table and not counted.
void NiDX7TexturePipeline::TestLayout(bool vertexLast, IDirectDrawSurface7* const probes[2][10],
                                      uint8_t table[kCombines][kKinds][kKinds], uint32_t counts[3])
{
    for (uint32_t combine = 0; combine < kCombines; ++combine) {
        const bool blend = PassBlendUsable(combine);
        for (uint32_t first = 0; first < kKinds; ++first) {
            for (uint32_t second = 0; second < kKinds; ++second) {
                // Probes exist for kinds 0 to 9; higher ones have no surface and so end as
                // impossible.
                IDirectDrawSurface7* a = first < 10 ? probes[0][first] : nullptr;
                IDirectDrawSurface7* b = second < 10 ? probes[1][second] : nullptr;
                if (a == nullptr || b == nullptr) {
                    table[combine][first][second] = 0;
                    continue;
                }
                SetSurface(0, a);
                SetSurface(1, b);
                SetLayoutStages(vertexLast, combine);
                if (DrawAndValidate()) {
                    // A mode that works in one pass keeps the multi-pass bit as well when the
                    // blend exists, since the two can then also be drawn one after the other.
                    table[combine][first][second] = uint8_t(MODE_SINGLE | (blend ? MODE_MULTI : 0));
                    ++counts[0];
                } else if (blend) {
                    table[combine][first][second] = MODE_MULTI;
                    ++counts[1];
                } else {
                    table[combine][first][second] = 0;
                    ++counts[2];
                }
            }
        }
    }
}

// Repeats the test for the modes found to work in a single pass, under whatever addressing or
// filters the caller has set beforehand. It samples layout 1 on both stages, so the caller must
// make sure both of those probes exist. One failure gives false; with no single-pass mode for that
// pair nothing is tested and the answer is true.
bool NiDX7TexturePipeline::RetestSinglePass(IDirectDrawSurface7* const probes[2][10])
{
    const bool vertexLast = (m_uiFlags & FLAG_VERTEX_LAST) != 0;
    for (uint32_t combine = 0; combine < kCombines; ++combine) {
        if ((m_aucModes[combine][1][1] & MODE_SINGLE) == 0) {
            continue;
        }
        SetSurface(0, probes[0][1]);
        SetSurface(1, probes[1][1]);
        SetLayoutStages(vertexLast, combine);
        SetState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
        SetState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        if (!DrawAndValidate()) {
            return false;
        }
    }
    return true;
}

// Finds out how textures may be paired. The short form marks what can be blended in separate
// passes; the full form draws with probe surfaces to find single-pass modes as well. False means
// the device fails the one required operation. Both forms finish with the stages reset.
bool NiDX7TexturePipeline::Analyse(bool full)
{
    ResetStages();
    m_uiFlags &= ~(FLAG_SEPARATE_MEMORIES | FLAG_VERTEX_LAST);
    // The two pairing abilities are assumed at first, and the retests further down take them away
    // when the device refuses.
    m_uiFlags |= FLAG_MULTI_TRILINEAR | FLAG_ANALYSED | FLAG_MULTI_INDEPENDENT_UV;
    const bool twoStages = m_kCaps.wMaxTextureBlendStages >= 2 && m_kCaps.wMaxSimultaneousTextures >= 2;
    if (twoStages && (m_kCaps.dwDevCaps & D3DDEVCAPS_SEPARATETEXTUREMEMORIES) != 0) {
        m_uiFlags |= FLAG_SEPARATE_MEMORIES;
    }
    SetSurface(0, nullptr);
    SetSurface(1, nullptr);
    // Selecting the second argument on stage 0 shows the vertex colour alone, which is how
    // SetupNextPass draws a pass without a texture. That is why a device lacking it is refused.
    SetState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    SetState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);

    // A device that does not advertise the operation gets a second chance: the stages are already
    // set for it, and ValidateDevice decides.
    if ((m_kCaps.dwTextureOpCaps & D3DTEXOPCAPS_SELECTARG2) == 0) {
        DWORD passes = 0;
        if (FAILED(m_pkDevice->ValidateDevice(&passes))) {
            NiDX7Renderer::WarningMessage("(Creation): Device cannot support required SELECTARG2 mode");
            NiDX7Renderer::ErrorMessage("Creation failed: 3D Device cannot support required capabilities");
            return false;
        }
    }

    // No entry gets the single-pass bit here, so Pair splits the pairs it is given. The entries
    // are bytes, which lets memset fill a whole table per combine code.
    if (!twoStages || !full) {
        for (uint32_t combine = 0; combine < kCombines; ++combine) {
            const uint8_t entry = PassBlendUsable(combine) ? MODE_MULTI : 0;
            std::memset(m_aucModes[combine], entry, sizeof m_aucModes[combine]);
        }
        ResetStages();
        return true;
    }

    IDirectDrawSurface7* probes[2][10] = {};
    for (int32_t stage = 0; stage < 2; ++stage) {
        for (uint32_t kind = 0; kind < 10; ++kind) {
            // One surface per layout and stage, because both stages are bound at once during the
            // tests. A null stays in the array and marks its combinations as impossible.
            probes[stage][kind] = m_pkTextures->MakeProbeSurface(kind, stage);
        }
    }

    char line[160];
    uint8_t first[kCombines][kKinds][kKinds] = {};
    uint8_t last[kCombines][kKinds][kKinds] = {};
    uint32_t firstCounts[3] = {0, 0, 0};
    uint32_t lastCounts[3] = {0, 0, 0};
    TestLayout(false, probes, first, firstCounts);
    if (firstCounts[0] != 0) {
        std::snprintf(line, sizeof line, "(Creation): Device supports vertex-firstsingle pass multitexturing: %u modes",
                      firstCounts[0]);
        NiDX7Renderer::TraceMessage(line);
    }
    // Vertex-last needs a blend stage beyond those with textures: with 3 stages and 2 textures it
    // is tried, with 2 and 2 it is not and its counts stay zero.
    if (m_kCaps.wMaxSimultaneousTextures < m_kCaps.wMaxTextureBlendStages) {
        // Provisional; the comparison of the counts below settles the flag.
        m_uiFlags |= FLAG_VERTEX_LAST;
        NiDX7Renderer::TraceMessage("(Creation): - trying single-pass vertex-last");
        TestLayout(true, probes, last, lastCounts);
        if (lastCounts[0] != 0) {
            std::snprintf(line, sizeof line,
                          "(Creation): Device supports vertex-lastsingle pass multitexturing: %u modes", lastCounts[0]);
            NiDX7Renderer::TraceMessage(line);
        }
    }

    // Vertex-first is the default and wins a tie, including the tie of zero to zero. With 12 modes
    // against 15, vertex-last would be chosen.
    const uint32_t* chosen = firstCounts;
    if (firstCounts[0] == 0 && lastCounts[0] == 0) {
        NiDX7Renderer::TraceMessage("(Creation): Device supports no single-pass modes");
    } else if (firstCounts[0] > lastCounts[0]) {
        NiDX7Renderer::TraceMessage("(Creation): Device supports more single-pass vertex-first than vertex-last modes");
    } else if (firstCounts[0] == lastCounts[0]) {
        NiDX7Renderer::TraceMessage(
            "(Creation): Device supports an equal number ofsingle-pass vertex-first and vertex-last modes");
    } else {
        NiDX7Renderer::TraceMessage("(Creation): Device supports more single-pass vertex-last than vertex-first modes");
        chosen = lastCounts;
    }
    // Flag and table must be set together and before the retests, since RetestSinglePass reads
    // both.
    if (chosen == lastCounts) {
        m_uiFlags |= FLAG_VERTEX_LAST;
        std::memcpy(m_aucModes, last, sizeof m_aucModes);
    } else {
        m_uiFlags &= ~FLAG_VERTEX_LAST;
        std::memcpy(m_aucModes, first, sizeof m_aucModes);
    }
    std::snprintf(line, sizeof line, "(Creation): Number of available single-pass multitexture modes: %u", chosen[0]);
    NiDX7Renderer::TraceMessage(line);
    std::snprintf(line, sizeof line, "(Creation): Number of available multi-pass multitexture modes: %u", chosen[1]);
    NiDX7Renderer::TraceMessage(line);
    std::snprintf(line, sizeof line, "(Creation): Number of available invalid multitexture modes: %u", chosen[2]);
    NiDX7Renderer::TraceMessage(line);

    if (probes[0][1] != nullptr && probes[1][1] != nullptr) {
        SetState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
        SetState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Wrapping on one stage and clamping on the other shows whether the stages can address
        // independently. If not, Pair puts two records in one pass only when their address modes
        // are equal.
        SetState(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
        SetState(1, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
        if (!RetestSinglePass(probes)) {
            m_uiFlags &= ~FLAG_MULTI_INDEPENDENT_UV;
        }
        SetState(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
        SetState(1, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
        // Linear filtering between mip levels on both stages at once. If the device refuses,
        // SetupNextPass replaces that filter in two-texture passes, while single-texture passes
        // keep it.
        if ((m_kCaps.dpcTriCaps.dwTextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR) != 0) {
            for (uint32_t stage = 0; stage < 2; ++stage) {
                SetState(stage, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
                SetState(stage, D3DTSS_MINFILTER, D3DTFN_LINEAR);
                SetState(stage, D3DTSS_MIPFILTER, D3DTFP_LINEAR);
                // The filters were set one by one, so the remembered mode no longer describes the
                // stage; the next SetFilters has to send all three.
                m_akStages[stage].m_uiFilter = kUnknown;
            }
            if (!RetestSinglePass(probes)) {
                m_uiFlags &= ~FLAG_MULTI_TRILINEAR;
            }
        }
        if ((m_uiFlags & FLAG_MULTI_TRILINEAR) == 0) {
            NiDX7Renderer::TraceMessage("(Creation): Device cannot do trilerp in multitexture mode");
        }
        if ((m_uiFlags & FLAG_MULTI_INDEPENDENT_UV) == 0) {
            NiDX7Renderer::TraceMessage(
                "(Creation): Device cannot do independent texture addressing inmultitexture mode");
            NiDX7Renderer::TraceMessage("(Creation): NI D3D Renderer will multipass these cases");
        }
    }

    for (auto& stage : probes) {
        for (IDirectDrawSurface7*& probe : stage) {
            if (probe != nullptr) {
                // Unbound first, so the stage does not keep it alive.
                SetSurface(0, nullptr);
                SetSurface(1, nullptr);
                probe->Release();
                probe = nullptr;
            }
        }
    }
    SetSurface(0, nullptr);
    SetSurface(1, nullptr);
    // Clears the test setup from device and cache, so that the first pass drawn afterwards starts
    // from known stages.
    ResetStages();
    return true;
}

// Runs the full analysis, which draws test quads, so it has to be called outside a scene and with
// a texture source that can already make probe surfaces.
bool NiDX7TexturePipeline::Reanalyse() { return Analyse(true); }

// ---- Frames and the camera -----------------------------------------------------

void NiDX7TexturePipeline::StartFrame()
{
    // Drops the texture references of the effect records; the zeroed group counts make the
    // remaining pointers in the groups unreachable. The remembered effect list is left alone, so
    // ForgetEffectState, which SetCameraFrame calls, must also run before CollectEffects will
    // gather the same list again.
    for (Record& effect : m_akEffects) {
        effect.m_spTexture = nullptr;
    }
    m_uiEffects = 0;
    for (uint32_t& count : m_auiGroupCounts) {
        count = 0;
    }
    m_pkEnvironment = nullptr;
    m_pkFog = nullptr;
}

// Makes the next CollectEffects gather its records anew even when it is given the same list.
void NiDX7TexturePipeline::ForgetEffectState() { m_spEffectState = nullptr; }

void NiDX7TexturePipeline::SetCameraFrame(const NiVec3& direction, const NiVec3& up, const NiVec3& right, float x,
                                          float y, float z)
{
    m_kRight = right;
    m_kUp = up;
    m_kDirection = direction;
    m_kPosition = NiVec3(x, y, z);
    // Effect records hold camera-space transforms: a new camera collects them again.
    ForgetEffectState();
}

// ---- Records -------------------------------------------------------------------

bool NiDX7TexturePipeline::MakeMapRecord(Record& record, const void* slotPointer, uint32_t combine,
                                         uint32_t textureSets)
{
    // Turns one texture slot into a record. The checks come first, so on false the record keeps
    // its old content and must not be placed.
    const NiTexturingSlot* slot = static_cast<const NiTexturingSlot*>(slotPointer);
    if (slot == nullptr || slot->m_spTexture == nullptr) {
        return false;
    }
    const uint32_t kind = m_pkTextures->LayoutIndexOf(slot->m_spTexture.Get());
    if (kind >= kUnusable) {
        return false;
    }
    record.m_spTexture = slot->m_spTexture;
    record.m_uiKind = kind;
    record.m_uiFilter = slot->m_eFilter;
    ClampModes(slot->m_eClamp, record.m_uiAddressU, record.m_uiAddressV);
    uint32_t set = slot->m_uiTexCoord;
    // A set the geometry lacks is replaced by its last one: with 2 sets, a request for set 3
    // becomes 1. With no sets it becomes 0, which also avoids computing 0 - 1 in unsigned
    // arithmetic.
    if (set >= textureSets) {
        set = textureSets == 0 ? 0 : textureSets - 1;
    }
    record.m_uiTexCoord = set;
    record.m_bUseTransform = false;
    record.m_uiCombine = combine;
    record.m_bVertexColour = false;
    // The slot's address identifies the record later, when Placed searches the pass list for it.
    record.m_pvSource = slot;
    return true;
}

// Turns a dynamic effect into a record whose coordinates the device generates from the vertex in
// camera space. An effect that is off, has no texture or has an unusable layout gives false, as
// does a coordinate mode above 4, which would run past the routine table below.
bool NiDX7TexturePipeline::MakeEffectRecord(Record& record, NiTextureEffect* effect, uint32_t combine)
{
    if (effect == nullptr || !effect->IsOn() || effect->Texture() == nullptr || effect->CoordMode() > 4) {
        return false;
    }
    const uint32_t kind = m_pkTextures->LayoutIndexOf(effect->Texture());
    if (kind >= kUnusable) {
        return false;
    }
    record.m_spTexture = effect->Texture();
    record.m_uiKind = kind;
    record.m_uiFilter = effect->Filter();
    ClampModes(effect->Clamp(), record.m_uiAddressU, record.m_uiAddressV);
    record.m_uiCombine = combine;
    record.m_bVertexColour = false;
    record.m_pvSource = effect;

    // The three routines, by coordinate mode: the projection of the vertex's
    // world position (parallel, perspective) or of its reflection vector.
    enum Routine { PARALLEL, PERSPECTIVE, REFLECTION };
    static constexpr Routine kRoutines[5] = {PARALLEL, PERSPECTIVE, REFLECTION, REFLECTION, REFLECTION};
    const Routine routine = kRoutines[effect->CoordMode()];
    const NiMat33& m = effect->WorldProjection();
    const NiVec3& b = effect->WorldTranslation();
    const NiVec3 axes[3] = {m_kRight, m_kUp, m_kDirection};
    D3DMATRIX& t = record.m_kTransform;
    t = D3DMATRIX{};
    // Direct3D multiplies a row vector by the matrix, so texture coordinate i is built in column
    // i. A camera-space point is the camera position plus x, y and z steps along right, up and
    // direction, so the projection row is dotted with each axis. With an identity projection, no
    // translation, right = (1, 0, 0) and the camera at (5, 0, 0), a point 2 to the right gets u =
    // 2 * 1 + 5 = 7, its world x.
    for (int i = 0; i < 3; ++i) {
        const NiVec3 row(m.m[i][0], m.m[i][1], m.m[i][2]);
        for (int j = 0; j < 3; ++j) {
            At(t, j, i) = row.Dot(axes[j]);
        }
        // A reflection vector is a direction, so the camera position must not move it; the
        // effect's own translation is still added.
        At(t, 3, i) = (routine == REFLECTION ? 0.0f : row.Dot(m_kPosition)) + (&b.x)[i];
    }
    t._44 = 1.0f;
    record.m_uiTexCoord =
        routine == REFLECTION ? D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR : D3DTSS_TCI_CAMERASPACEPOSITION;
    // Only the perspective routine asks for the division by the third coordinate; the others use
    // two coordinates as they come.
    record.m_bUseTransform = routine == PERSPECTIVE;
    return true;
}

// Builds the record that cuts an effect off at its plane. The matrix turns the signed distance
// from the plane into u on the two-pixel texture, so one side samples black and the other white.
void NiDX7TexturePipeline::MakeClipRecord(Record& clip, const NiTextureEffect* effect, bool shadow)
{
    clip.m_spTexture = m_spClipTexture;
    clip.m_uiKind = m_spClipTexture != nullptr ? m_pkTextures->LayoutIndexOf(m_spClipTexture.Get()) : kUnusable;
    // Nearest texel and clamping give a hard edge at u = 0.5 and extend the two pixels endlessly
    // to both sides.
    clip.m_uiFilter = 0;
    clip.m_uiAddressU = clip.m_uiAddressV = D3DTADDRESS_CLAMP;
    clip.m_uiTexCoord = D3DTSS_TCI_CAMERASPACEPOSITION;
    clip.m_bUseTransform = false;
    // A light is multiplied by the clip, so black removes it. A shadow has the clip added, so
    // white turns it into white, which leaves the frame unchanged when multiplied in.
    clip.m_uiCombine = shadow ? COMBINE_ADD : COMBINE_MODULATE;
    clip.m_bVertexColour = false;
    // The same source pointer as the effect's own record, so searches by source must exclude clips
    // with IsLightClip and IsShadowClip.
    clip.m_pvSource = effect;
    // u = n . P - d + 0.5 for a light, d - n . P + 0.5 for a shadow.
    const float sign = shadow ? -1.0f : 1.0f;
    const NiVec3& plane = effect->WorldPlane().m_kNormal;
    const NiVec3 n(plane.x * sign, plane.y * sign, plane.z * sign);
    const float d = effect->WorldPlane().m_fConstant * sign;
    D3DMATRIX& t = clip.m_kTransform;
    t = D3DMATRIX{};
    t._11 = n.Dot(m_kRight);
    t._21 = n.Dot(m_kUp);
    t._31 = n.Dot(m_kDirection);
    // For normal (1, 0, 0) and constant 2, a light at x = 3 gets u = 3 - 2 + 0.5 = 1.5, clamped to
    // white, and at x = 1 gets -0.5, black. A shadow gets the opposite values, so both effects
    // remain on the side the normal points to.
    t._41 = n.Dot(m_kPosition) + 0.5f - d;
    t._44 = 1.0f;
}

void NiDX7TexturePipeline::CollectEffects(NiEffectListSet* effects)
{
    if (effects == nullptr) {
        ForgetEffectState();
        StartFrame();
        return;
    }
    // Compared by pointer alone: a list altered in place is not noticed until ForgetEffectState is
    // called. Objects that share a list share its records.
    if (effects == m_spEffectState.Get()) {
        return;
    }
    StartFrame();
    m_spEffectState = effects;
    const NiEffectListSet::Chain* chains[2] = {&effects->ProjectedLights(), &effects->ProjectedShadows()};
    for (uint32_t kind = 0; kind < 2; ++kind) {
        const bool shadow = kind == 1;
        for (const NiEffectListSet::Chain::Link* link = chains[kind]->First(); link != nullptr; link = link->next) {
            // One limit covers all kinds of effects. Lights are gathered first, then shadows, then
            // the environment and fog maps, so the later ones are left out when the records run
            // out.
            if (m_uiEffects >= kMaxEffects) {
                break;
            }
            NiTextureEffect* effect = static_cast<NiTextureEffect*>(link->effect);
            // The slot is claimed by the increment at the end of the loop, so a refused effect
            // leaves it free for the next one.
            Record& record = m_akEffects[m_uiEffects];
            if (!MakeEffectRecord(record, effect, shadow ? COMBINE_MODULATE : COMBINE_ADD)) {
                continue;
            }
            const bool clipped = effect->PlaneEnabled();
            // Relies on each clipped group following directly after its unclipped one in the group
            // numbering.
            const uint32_t group = (shadow ? SHADOWS : LIGHTS) + (clipped ? 1 : 0);
            if (clipped) {
                Record* clips = shadow ? m_akShadowClips : m_akLightClips;
                // The clip gets the index its effect is about to receive in the clipped group,
                // since BuildPasses pairs the two by equal index. It must therefore be made before
                // the count goes up.
                MakeClipRecord(clips[m_auiGroupCounts[group]], effect, shadow);
            }
            m_apkGroups[group][m_auiGroupCounts[group]++] = &record;
            ++m_uiEffects;
        }
    }
    NiDynamicEffect* singles[2] = {effects->EnvironmentMap(), effects->FogMap()};
    for (uint32_t i = 0; i < 2; ++i) {
        if (m_uiEffects >= kMaxEffects || singles[i] == nullptr) {
            continue;
        }
        Record& record = m_akEffects[m_uiEffects];
        if (MakeEffectRecord(record, static_cast<NiTextureEffect*>(singles[i]), i == 0 ? COMBINE_ADD : COMBINE_BLEND)) {
            (i == 0 ? m_pkEnvironment : m_pkFog) = &record;
            ++m_uiEffects;
        }
    }
}

// Clip records live in arrays of their own, so the address tells them apart from the effects whose
// source pointer they share.
bool NiDX7TexturePipeline::IsLightClip(const Record* record) const
{
    return record >= m_akLightClips && record < m_akLightClips + kMaxEffects;
}

bool NiDX7TexturePipeline::IsShadowClip(const Record* record) const
{
    return record >= m_akShadowClips && record < m_akShadowClips + kMaxEffects;
}

// ---- Building the pass list ----------------------------------------------------

void NiDX7TexturePipeline::Place(Record* record)
{
    // Gives the record a pass of its own. A null record, or one beyond the current limit, is
    // dropped silently, which lets BuildPasses hand over maps without testing for them;
    // QuerySupport later finds what is missing.
    if (record == nullptr || m_uiRecordCount + 1 > m_uiRecordLimit) {
        return;
    }
    Pass& pass = m_akPasses[m_uiPasses++];
    pass.m_apkRecords[0] = record;
    pass.m_apkRecords[1] = nullptr;
    pass.m_uiCount = 1;
    ++m_uiRecordCount;
}

// Puts two records in one pass when the device can combine them, otherwise in two passes. The
// keep-back flag marks a second record that makes sense only together with the first, such as a
// clip, which would otherwise change the whole frame; it is dropped rather than drawn alone.
void NiDX7TexturePipeline::Pair(Record* first, Record* second, bool keepBack)
{
    if (first == nullptr) {
        if (second != nullptr && PassBlendUsable(second->m_uiCombine) && !keepBack) {
            Place(second);
        }
        return;
    }
    if (second == nullptr) {
        Place(first);
        return;
    }
    // Needs room for both. With one place left the first is still placed below, and the second is
    // then refused by the limit.
    bool together = m_uiRecordCount + 2 <= m_uiRecordLimit;
    if (together && (m_uiFlags & FLAG_SEPARATE_MEMORIES) != 0 &&
        (IsRendered(first->m_spTexture.Get()) || IsRendered(second->m_spTexture.Get()))) {
        together = false;
    }
    if (together && (m_uiFlags & FLAG_MULTI_INDEPENDENT_UV) == 0 &&
        (first->m_uiAddressU != second->m_uiAddressU || first->m_uiAddressV != second->m_uiAddressV)) {
        together = false;
    }
    // The table is indexed by how the second record combines and by the layouts of both in stage
    // order, so swapping the two records may give another answer.
    if (together && (ModeEntry(second->m_uiCombine, first->m_uiKind, second->m_uiKind) & MODE_SINGLE) != 0) {
        Pass& pass = m_akPasses[m_uiPasses++];
        pass.m_apkRecords[0] = first;
        pass.m_apkRecords[1] = second;
        pass.m_uiCount = 2;
        m_uiRecordCount += 2;
        return;
    }
    Place(first);
    // A second that no pass blend can put onto the frame is not drawn.
    if (!keepBack && PassBlendUsable(second->m_uiCombine)) {
        Place(second);
    }
}

// Fills the pass list for one object, in drawing order, and rewinds it for SetupNextPass. True
// means several passes of which none involves a clip; one pass, or a list in which a clip was
// paired, gives false.
bool NiDX7TexturePipeline::BuildPasses(NiPropertyTable* table, NiEffectListSet* effects, bool normals,
                                       uint32_t textureSets)
{
    // Has to come first: the effect count decides on the short way out below, and the group counts
    // steer the rest.
    CollectEffects(effects);
    m_uiPasses = 0;
    m_uiRecordCount = 0;
    m_uiRecordLimit = kMaxRecords;
    m_uiNextPass = 0;
    m_bClipPaired = false;

    const NiTexturingProperty* texturing =
        table != nullptr ? static_cast<const NiTexturingProperty*>(table->Texturing()) : nullptr;
    m_uiApplyMode = texturing != nullptr ? texturing->ApplyMode() : uint32_t(NiTexturingProperty::APPLY_MODULATE);
    if (m_uiApplyMode > 4) {
        m_uiApplyMode = NiTexturingProperty::APPLY_MODULATE;
    }
    m_bHasBase = MakeMapRecord(m_kBase, SlotAt(texturing, NiTexturingProperty::BASE), COMBINE_MODULATE, textureSets);

    // An object with at most a base map and no effects gets a single pass at once. The record
    // without texture stands in for a missing base map, so that the list is not empty.
    if (m_uiEffects == 0 && (texturing == nullptr || !HasExtraMaps(texturing))) {
        Place(m_bHasBase ? &m_kBase : &m_kNoTexture);
        m_akPasses[0].m_apkRecords[0]->m_bVertexColour = m_uiApplyMode != NiTexturingProperty::APPLY_REPLACE;
        return false;
    }

    m_bHasDark = MakeMapRecord(m_kDark, SlotAt(texturing, NiTexturingProperty::DARK), COMBINE_MODULATE, textureSets);
    m_bHasDetail =
        MakeMapRecord(m_kDetail, SlotAt(texturing, NiTexturingProperty::DETAIL), COMBINE_MODULATE2X, textureSets);
    m_bHasGlow = MakeMapRecord(m_kGlow, SlotAt(texturing, NiTexturingProperty::GLOW), COMBINE_ADD, textureSets);
    m_bHasGloss =
        MakeMapRecord(m_kGloss, SlotAt(texturing, NiTexturingProperty::GLOSS), COMBINE_MODULATE, textureSets);
    m_uiDecals = 0;
    if (texturing != nullptr) {
        for (uint32_t i = NiTexturingProperty::FIRST_DECAL;
             i < texturing->Slots().EndIndex() && m_uiDecals < kMaxRecords; ++i) {
            if (MakeMapRecord(m_akDecals[m_uiDecals], SlotAt(texturing, i), COMBINE_BLEND, textureSets)) {
                ++m_uiDecals;
            }
        }
    }
    Record* base = m_bHasBase ? &m_kBase : nullptr;
    Record* dark = m_bHasDark ? &m_kDark : nullptr;
    Record* detail = m_bHasDetail ? &m_kDetail : nullptr;

    // 1 and 2: the base, dark and detail maps, and projected lights.
    const uint32_t lights = m_auiGroupCounts[LIGHTS];
    const uint32_t clippedLights = m_auiGroupCounts[CLIPPED_LIGHTS];
    // Without lights the dark map goes first when there is a detail map, so that base and detail
    // can share the next pass, whose blend multiplies the frame by the base. The detail map is
    // held back because its doubling operation has no framebuffer blend.
    if (lights + clippedLights == 0) {
        if (detail != nullptr) {
            Place(dark);
            Pair(base, detail, true);
        } else {
            Pair(base, dark, false);
        }
    } else {
        // One slot stays free for the base map.
        m_uiRecordLimit = kMaxRecords - 1;
        uint32_t next = 0;
        if (dark != nullptr) {
            // Here the dark map is one more light in the sum. The change lasts for this object, as
            // MakeMapRecord sets the combine code again on the next build.
            dark->m_uiCombine = COMBINE_ADD;
            if (lights > 0) {
                Pair(dark, m_apkGroups[LIGHTS][0], false);
                // Light 0 shares the pass of the dark map, so the pairs below start at light 1.
                // With 4 lights they are 1 with 2, then 3 alone.
                next = 1;
            } else {
                Place(dark);
            }
        }
        for (; next < lights; next += 2) {
            Pair(m_apkGroups[LIGHTS][next], next + 1 < lights ? m_apkGroups[LIGHTS][next + 1] : nullptr, false);
        }
        for (uint32_t i = 0; i < clippedLights; ++i) {
            // A light whose clip cannot share its pass is still drawn, unclipped; EffectNotPlaced
            // detects that by looking for the clip behind it.
            Pair(m_apkGroups[CLIPPED_LIGHTS][i], &m_akLightClips[i], true);
            m_bClipPaired = true;
        }
        m_uiRecordLimit = kMaxRecords;
        Pair(base, detail, true);
    }
    // 3: each decal alone.
    for (uint32_t i = 0; i < m_uiDecals; ++i) {
        Place(&m_akDecals[i]);
    }
    // 4: projected shadows.
    const uint32_t shadows = m_auiGroupCounts[SHADOWS];
    for (uint32_t i = 0; i < shadows; i += 2) {
        Pair(m_apkGroups[SHADOWS][i], i + 1 < shadows ? m_apkGroups[SHADOWS][i + 1] : nullptr, false);
    }
    for (uint32_t i = 0; i < m_auiGroupCounts[CLIPPED_SHADOWS]; ++i) {
        Pair(m_apkGroups[CLIPPED_SHADOWS][i], &m_akShadowClips[i], true);
        m_bClipPaired = true;
    }
    // 5: environment, gloss and glow maps.
    Record* glow = m_bHasGlow ? &m_kGlow : nullptr;
    // The environment map takes its coordinates from reflection vectors, which need vertex
    // normals; without them it is left out and the glow map stands alone.
    if (m_pkEnvironment == nullptr || !normals) {
        Place(glow);
    } else if (m_bHasGloss) {
        Pair(m_pkEnvironment, &m_kGloss, false);
        Place(glow);
    } else if (glow != nullptr) {
        // Both are added to the frame, so they can share a pass when no gloss map has to scale the
        // environment map.
        Pair(glow, m_pkEnvironment, false);
    } else {
        Place(m_pkEnvironment);
    }
    // 6 and 7.
    Place(m_pkFog);
    if (m_uiPasses == 0) {
        Place(&m_kNoTexture);
    }
    // Effect records are reused between objects and may still carry the mark from an earlier list.
    // After clearing, just the first record of the first pass gets it, so the vertex colour enters
    // the result once.
    for (uint32_t p = 0; p < m_uiPasses; ++p) {
        for (uint32_t r = 0; r < m_akPasses[p].m_uiCount; ++r) {
            m_akPasses[p].m_apkRecords[r]->m_bVertexColour = false;
        }
    }
    m_akPasses[0].m_apkRecords[0]->m_bVertexColour = m_uiApplyMode != NiTexturingProperty::APPLY_REPLACE;
    return m_uiPasses > 1 && !m_bClipPaired;
}

// ---- Setting up a pass ---------------------------------------------------------

void NiDX7TexturePipeline::SetApplyOps(uint32_t stage, bool vertexColour)
{
    // Without vertex colour the stage passes its first argument through unchanged; with it the
    // property's apply mode picks the operation.
    DWORD colour = D3DTOP_SELECTARG1;
    DWORD alpha = D3DTOP_SELECTARG1;
    if (vertexColour) {
        Operation(m_uiApplyMode, colour, alpha);
    }
    SetState(stage, D3DTSS_COLOROP, colour);
    SetState(stage, D3DTSS_ALPHAOP, alpha);
}

// Binds one record to a stage: surface, coordinates, filter and addressing, but not the
// operations, which SetupNextPass sets afterwards from the textured result. A texture whose
// surface cannot be fetched leaves the stage unbound and reports false.
void NiDX7TexturePipeline::SetupStage(uint32_t stage, Record* record, bool trilinear, bool& textured)
{
    IDirectDrawSurface7* surface = nullptr;
    bool mipmapped = false;
    bool changed = false;
    if (record->m_spTexture != nullptr) {
        surface = m_pkTextures->FetchSurface(int32_t(stage), record->m_spTexture.Get(), m_aspHeld[stage], changed,
                                             mipmapped);
    } else {
        m_aspHeld[stage] = nullptr;
    }
    SetSurface(stage, surface, changed);
    textured = surface != nullptr;

    const DWORD coords = record->m_uiTexCoord;
    // Generated coordinates come with a matrix that has to be sent along; coordinates from the
    // vertex go untransformed, so a transform left over from an earlier effect is switched off.
    if (coords == D3DTSS_TCI_CAMERASPACEPOSITION || coords == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) {
        m_pkDevice->SetTransform(D3DTRANSFORMSTATETYPE(D3DTRANSFORMSTATE_TEXTURE0 + stage), &record->m_kTransform);
        SetState(stage, D3DTSS_TEXTURETRANSFORMFLAGS,
                 record->m_bUseTransform ? m_uiProjectedFlags : DWORD(D3DTTFF_COUNT2));
    } else {
        SetState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
    SetState(stage, D3DTSS_TEXCOORDINDEX, coords);

    uint32_t filter = record->m_uiFilter < 6 ? record->m_uiFilter : 0;
    // Without mip levels the mode keeps its filtering within the level and loses the mip part: 2
    // and 5 become 1, and 3 and 4 become 0.
    if (!mipmapped) {
        static constexpr uint32_t kFlat[6] = {0, 1, 1, 0, 0, 1};
        filter = kFlat[filter];
    }
    // Replaces modes that blend between mip levels by those that pick one: 2 becomes 5 and 4
    // becomes 3. A surface without mipmaps has already been reduced to 0 or 1, which this table
    // leaves as they are.
    if (!trilinear) {
        static constexpr uint32_t kNoTrilinear[6] = {0, 1, 5, 3, 3, 5};
        filter = kNoTrilinear[filter];
    }
    SetFilters(stage, filter);

    // A device with one address mode for both axes gets that of u; the mode of v is then not
    // applied.
    if ((m_uiFlags & FLAG_INDEPENDENT_UV) == 0) {
        SetState(stage, D3DTSS_ADDRESS, record->m_uiAddressU);
    } else {
        SetState(stage, D3DTSS_ADDRESSU, record->m_uiAddressU);
        SetState(stage, D3DTSS_ADDRESSV, record->m_uiAddressV);
    }
}

// Sends the next pass of the list to the device; call it after BuildPasses and before drawing each
// pass. The result tells whether more passes follow, so it is false for the last one although that
// pass is set up and must be drawn: two passes give true, then false.
bool NiDX7TexturePipeline::SetupNextPass()
{
    if (m_uiNextPass >= m_uiPasses) {
        return false;
    }
    const Pass& pass = m_akPasses[m_uiNextPass];
    // The first pass keeps the alpha state already in force; later ones are blended onto the frame
    // according to how their first record combines.
    if (m_uiNextPass > 0) {
        const uint32_t combine = pass.m_apkRecords[0]->m_uiCombine;
        m_pkRenderState->ApplyAlphaState(m_aspPassBlends[combine < 4 ? combine : 3].Get());
    }
    ++m_uiNextPass;
    Record* first = pass.m_apkRecords[0];
    bool textured = false;
    if (pass.m_uiCount == 1) {
        // Both extra stages are switched off, because a two-texture pass before this one may have
        // left them on.
        SetState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        SetState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        SetSurface(1, nullptr);
        m_aspHeld[1] = nullptr;
        SetState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
        SetState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        SetupStage(0, first, true, textured);
        if (!textured) {
            // With no surface the second argument of stage 0, the vertex colour, is shown alone.
            SetState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
            SetState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        } else {
            SetApplyOps(0, first->m_bVertexColour);
        }
    } else {
        Record* second = pass.m_apkRecords[1];
        // A pass with one texture switches the alpha operation of stage 1 off together with its
        // colour operation. It must be set again to pass the alpha of stage 0 on; when stage 1 was
        // still in use it already has that value.
        if (m_akStages[1].m_auiStates[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
            SetState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        }
        DWORD colour, alpha;
        // Codes 0 to 3 select rows 5 to 8; anything else gets row 7, which modulates.
        Operation(5 + (second->m_uiCombine < 4 ? second->m_uiCombine : 2), colour, alpha);
        SetState(1, D3DTSS_COLOROP, colour);
        const bool trilinear = (m_uiFlags & FLAG_MULTI_TRILINEAR) != 0;
        bool secondTextured = false;
        SetupStage(0, first, trilinear, textured);
        SetupStage(1, second, trilinear, secondTextured);
        if ((m_uiFlags & FLAG_VERTEX_LAST) != 0) {
            // In the vertex-last layout the first texture passes through untouched, and the vertex
            // colour is applied on stage 2 to the combined result. Pairs without vertex colour
            // need stage 2 switched off.
            SetApplyOps(0, false);
            if (first->m_bVertexColour) {
                SetApplyOps(2, true);
            } else {
                SetState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
                SetState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            }
        } else {
            SetApplyOps(0, first->m_bVertexColour);
        }
    }
    return m_uiNextPass < m_uiPasses;
}

// ---- The support query ---------------------------------------------------------

bool NiDX7TexturePipeline::Placed(const void* source) const
{
    // Searches the current pass list for a record made from this slot or effect. Clips are
    // skipped, since one could otherwise pass for the effect it belongs to.
    if (source == nullptr) {
        return false;
    }
    for (uint32_t p = 0; p < m_uiPasses; ++p) {
        for (uint32_t r = 0; r < m_akPasses[p].m_uiCount; ++r) {
            const Record* record = m_akPasses[p].m_apkRecords[r];
            if (record->m_pvSource == source && !IsLightClip(record) && !IsShadowClip(record)) {
                return true;
            }
        }
    }
    return false;
}

// True when a usable effect has no record in the pass list. An effect that is absent, off or
// without texture gives false, as nothing is missing then. The two flags are only ever raised, so
// one pair of variables gathers the answers for a whole list of effects.
bool NiDX7TexturePipeline::EffectNotPlaced(NiTextureEffect* effect, bool& projectedWanted, bool& clipMissing) const
{
    if (effect == nullptr || !effect->IsOn() || effect->Texture() == nullptr) {
        return false;
    }
    // The records in pass-list order, to find what follows the effect's own.
    const Record* order[kMaxRecords * 2];
    uint32_t count = 0;
    for (uint32_t p = 0; p < m_uiPasses; ++p) {
        for (uint32_t r = 0; r < m_akPasses[p].m_uiCount; ++r) {
            order[count++] = m_akPasses[p].m_apkRecords[r];
        }
    }
    uint32_t at = count;
    for (uint32_t i = 0; i < count; ++i) {
        if (order[i]->m_pvSource == effect && !IsLightClip(order[i]) && !IsShadowClip(order[i])) {
            at = i;
            break;
        }
    }
    if (at == count) {
        return true;
    }
    if (effect->CoordMode() == NiTextureEffect::WORLD_PERSPECTIVE) {
        projectedWanted = true;
    }
    if (!effect->PlaneEnabled()) {
        return false;
    }
    const bool light = effect->TextureMode() == NiTextureEffect::PROJECTED_LIGHT;
    // Pair puts a clip directly behind its effect in the same pass, so the next record in list
    // order must be a clip of the matching kind; anything else means the effect is drawn
    // unclipped.
    const Record* next = at + 1 < count ? order[at + 1] : nullptr;
    if (next == nullptr || !(light ? IsLightClip(next) : IsShadowClip(next))) {
        clipMissing = true;
    }
    return false;
}

// Builds the pass list as if for drawing and compares it with what the property and the effect
// list asked for, gathering a bit for each shortfall. This overwrites the list, so BuildPasses
// must run again before the next SetupNextPass.
uint32_t NiDX7TexturePipeline::QuerySupport(NiPropertyTable* table, NiEffectListSet* effects)
{
    ForgetEffectState();
    // Normals are taken as present and 16 coordinate sets as available, so the answer depends on
    // the device and the pass list rather than on one mesh.
    const bool multi = BuildPasses(table, effects, true, 16);
    uint32_t needs = 0;

    const NiTexturingProperty* texturing =
        table != nullptr ? static_cast<const NiTexturingProperty*>(table->Texturing()) : nullptr;
    if (texturing != nullptr) {
        static constexpr uint32_t kMaps[4][2] = {{NiTexturingProperty::DARK, NEEDS_DARK},
                                                 {NiTexturingProperty::DETAIL, NEEDS_DETAIL},
                                                 {NiTexturingProperty::GLOSS, NEEDS_GLOSS},
                                                 {NiTexturingProperty::GLOW, NEEDS_GLOW}};
        for (const auto& map : kMaps) {
            const NiTexturingSlot* slot = SlotAt(texturing, map[0]);
            if (slot != nullptr && slot->m_spTexture != nullptr && !Placed(slot)) {
                needs |= map[1];
            }
        }
        for (uint32_t i = NiTexturingProperty::FIRST_DECAL; i < texturing->Slots().EndIndex(); ++i) {
            const NiTexturingSlot* slot = SlotAt(texturing, i);
            if (slot != nullptr && slot->m_spTexture != nullptr && !Placed(slot)) {
                needs |= NEEDS_GLOW;
            }
        }
    }

    bool projectedWanted = false;
    bool clipMissing = false;
    if (effects != nullptr) {
        if (EffectNotPlaced(static_cast<NiTextureEffect*>(effects->EnvironmentMap()), projectedWanted, clipMissing)) {
            needs |= NEEDS_ENVIRONMENT;
        }
        if (EffectNotPlaced(static_cast<NiTextureEffect*>(effects->FogMap()), projectedWanted, clipMissing)) {
            needs |= NEEDS_FOG_MAP;
        }
        const NiEffectListSet::Chain* chains[2] = {&effects->ProjectedLights(), &effects->ProjectedShadows()};
        const uint32_t bits[2] = {NEEDS_PROJECTED_LIGHT, NEEDS_PROJECTED_SHADOW};
        for (uint32_t c = 0; c < 2; ++c) {
            for (const NiEffectListSet::Chain::Link* link = chains[c]->First(); link != nullptr; link = link->next) {
                if (EffectNotPlaced(static_cast<NiTextureEffect*>(link->effect), projectedWanted, clipMissing)) {
                    needs |= bits[c];
                }
            }
        }
    }
    if (projectedWanted && (m_uiFlags & FLAG_PROJECTED) == 0) {
        needs |= NEEDS_PROJECTION;
    }
    if (clipMissing) {
        needs |= NEEDS_CLIP;
    }
    for (uint32_t p = 0; p < m_uiPasses; ++p) {
        for (uint32_t r = 0; r < m_akPasses[p].m_uiCount; ++r) {
            const Record* record = m_akPasses[p].m_apkRecords[r];
            if ((m_uiFlags & FLAG_INDEPENDENT_UV) == 0 && record->m_uiAddressU != record->m_uiAddressV) {
                needs |= NEEDS_INDEPENDENT_UV;
            }
            if ((m_uiFlags & FLAG_DECAL_ALPHA) == 0 &&
                (record->m_uiAddressU == D3DTADDRESS_CLAMP || record->m_uiAddressV == D3DTADDRESS_CLAMP)) {
                needs |= NEEDS_CLAMP;
            }
            if (record != &m_kNoTexture && record->m_pvSource == nullptr) {
                needs |= NEEDS_SOURCELESS;
            }
        }
    }
    // Blending and fog are reported separately when several passes are needed, because the later
    // passes replace the object's own blend with that of their records.
    if (multi) {
        needs |= NEEDS_MULTIPASS;
        const NiAlphaProperty* alpha = table != nullptr ? table->Alpha() : nullptr;
        if (alpha != nullptr && alpha->AlphaBlending()) {
            needs |= NEEDS_MULTIPASS_BLEND;
        }
        const NiFogProperty* fog = table != nullptr ? table->Fog() : nullptr;
        if (fog != nullptr && fog->Fog()) {
            needs |= NEEDS_MULTIPASS_FOG;
        }
    }
    constexpr uint32_t kCrowded = NEEDS_PROJECTED_LIGHT | NEEDS_PROJECTED_SHADOW | NEEDS_FOG_MAP | NEEDS_DARK |
                                  NEEDS_DETAIL | NEEDS_GLOW;
    // The list is full and one of these maps or effects was left out, so lack of room may be the
    // reason.
    if (m_uiRecordCount >= kMaxRecords && (needs & kCrowded) != 0) {
        needs |= NEEDS_LIST_FULL;
    }
    // The records gathered for the query are dropped, so that the next object collects its effects
    // from the start.
    ForgetEffectState();
    StartFrame();
    return needs;
}
