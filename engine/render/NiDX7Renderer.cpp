/*
 * Draws the engine's geometry through a Direct3D 7 device and owns what that takes, from
 * framebuffers and device to managers and packed vertex buffers. MakeRenderer builds these in
 * order of dependency, and the destructor also copes with a creation that stopped half way. A
 * frame runs from StartFrame, which recovers lost surfaces first, to EndFrame; shape, line,
 * particle and screen draws return at once outside it. Most draws load the world matrix, apply the
 * current properties, take a vertex buffer from a cache keyed by serial id, check it and repeat
 * the draw call per texture pass.
 */
#include "engine/render/NiDX7Renderer.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/NiLight.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/core/NiXform.h"
#include "engine/geometry/NiGeometryData.h"
#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiParticlesData.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/geometry/NiTriStripData.h"
#include "engine/geometry/NiTriStripsData.h"
#include "engine/geometry/NiTrianglesData.h"
#include "engine/render/NiBltSource.h"
#include "engine/render/NiDX7BltSourceData.h"
#include "engine/render/NiDX7Framebuffer.h"
#include "engine/render/NiDX7LightManager.h"
#include "engine/render/NiDX7PaletteData.h"
#include "engine/render/NiDX7PixelFormat.h"
#include "engine/render/NiDX7RenderState.h"
#include "engine/render/NiDX7TextureData.h"
#include "engine/render/NiDX7TextureManager.h"
#include "engine/render/NiDX7TexturePipeline.h"
#include "engine/render/NiDX7VBManager.h"
#include "engine/render/NiRenderedTexture.h"
#include "engine/render/NiSourceTexture.h"
#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlLog.h"

NI_IMPLEMENT_TYPE_RECORD(NiDX7Renderer, NiRenderer)

uint32_t NiDX7Renderer::ms_auiDrawCounters[NiDX7Renderer::kDrawCounters] = {};

namespace {

// Shared by every renderer; one thread, so unguarded.
char g_lastError[NiDX7Renderer::kLastErrorChars] = "";

// Builds the line in a fixed buffer and cuts the text so that the newline still fits: a prefix of
// 17 characters leaves the buffer size less 19 for the text. The finished line goes to the log
// through "%s", so percent signs in the text are not taken as format codes.
void PrintLine(const char* prefix, const char* text)
{
    if (text == nullptr) {
        return;
    }
    char line[NiDX7Renderer::kLineChars];
    // Room for the prefix, the newline and the terminator; the text takes the rest.
    const int room = int(sizeof line) - int(std::strlen(prefix)) - 2;
    std::snprintf(line, sizeof line, "%s%.*s\n", prefix, room, text);
    GetLog()->Printf("%s", line);
}

// Puts the first character in the lowest byte, as DirectDraw stores these codes: 'D', 'X', 'T',
// '1' gives 0x31545844. The casts through uint8_t keep a negative char from spreading its sign
// into the upper bytes.
constexpr DWORD FourCC(char a, char b, char c, char d)
{
    return DWORD(uint8_t(a)) | (DWORD(uint8_t(b)) << 8) | (DWORD(uint8_t(c)) << 16) | (DWORD(uint8_t(d)) << 24);
}

// One wanted texture format of the query, in query order.
struct WantedFormat {
    // Slot in m_apkTextureFormats that receives the layout found.
    uint32_t m_uiIndex;
    // Flags that must be present together; 0 asks for none.
    DWORD m_uiRequired;
    // A single one of these flags rules an offer out.
    DWORD m_uiForbidden;
    DWORD m_uiBits;  // 0: any
    uint32_t m_auiChannels[4];  // R G B A bit counts, 0: any
    DWORD m_uiFourCC;  // 0: not compressed
};

// The opaque entries forbid ALPHAPIXELS, because an alpha count of 0 means any and would not keep
// out a format with alpha. The compressed entries forbid RGB and leave the bit count open, since
// their four-character code decides.
constexpr WantedFormat kWanted[NiDX7Renderer::kTextureFormats] = {
    {NiDX7Renderer::FORMAT_ARGB4444, DDPF_RGB | DDPF_ALPHAPIXELS, DDPF_PALETTEINDEXED8, 16, {4, 4, 4, 4}, 0},
    {NiDX7Renderer::FORMAT_PAL8, DDPF_PALETTEINDEXED8, DDPF_ALPHAPIXELS, 8, {0, 0, 0, 0}, 0},
    {NiDX7Renderer::FORMAT_RGB555, DDPF_RGB, DDPF_ALPHAPIXELS | DDPF_PALETTEINDEXED8, 16, {5, 5, 5, 0}, 0},
    {NiDX7Renderer::FORMAT_RGB565, DDPF_RGB, DDPF_ALPHAPIXELS | DDPF_PALETTEINDEXED8, 16, {5, 6, 5, 0}, 0},
    {NiDX7Renderer::FORMAT_RGB888, DDPF_RGB, DDPF_ALPHAPIXELS | DDPF_PALETTEINDEXED8, 32, {8, 8, 8, 0}, 0},
    {NiDX7Renderer::FORMAT_ARGB1555, DDPF_RGB | DDPF_ALPHAPIXELS, DDPF_PALETTEINDEXED8, 16, {5, 5, 5, 1}, 0},
    {NiDX7Renderer::FORMAT_ARGB8888, DDPF_RGB | DDPF_ALPHAPIXELS, DDPF_PALETTEINDEXED8, 32, {8, 8, 8, 8}, 0},
    {NiDX7Renderer::FORMAT_DXT1, 0, DDPF_PALETTEINDEXED8 | DDPF_RGB, 0, {0, 0, 0, 0}, FourCC('D', 'X', 'T', '1')},
    {NiDX7Renderer::FORMAT_DXT3, 0, DDPF_PALETTEINDEXED8 | DDPF_RGB, 0, {0, 0, 0, 0}, FourCC('D', 'X', 'T', '3')},
    {NiDX7Renderer::FORMAT_DXT5, 0, DDPF_PALETTEINDEXED8 | DDPF_RGB, 0, {0, 0, 0, 0}, FourCC('D', 'X', 'T', '5')},
};

// Carries one wanted format into the enumeration callback and the first matching layout back out.
// QueryTextureFormats uses a fresh one for each entry of the table.
struct FormatQuery {
    const WantedFormat* m_pkWanted = nullptr;
    bool m_bFound = false;
    NiPixelLayout m_kLayout;
};

// Called by Direct3D once per texture format of the device. OK asks for the next offer and CANCEL
// ends the enumeration, so the first offer that passes the tests is the one kept.
HRESULT TextureFormatOffer(DDPIXELFORMAT* offer, void* context)
{
    FormatQuery& query = *static_cast<FormatQuery*>(context);
    const WantedFormat& w = *query.m_pkWanted;
    if (offer == nullptr || (offer->dwFlags & w.m_uiRequired) != w.m_uiRequired ||
        (offer->dwFlags & w.m_uiForbidden) != 0) {
        return D3DENUMRET_OK;
    }
    if (w.m_uiBits != 0 && offer->dwRGBBitCount != w.m_uiBits) {
        return D3DENUMRET_OK;
    }
    if (w.m_uiFourCC != 0 && ((offer->dwFlags & DDPF_FOURCC) == 0 || offer->dwFourCC != w.m_uiFourCC)) {
        return D3DENUMRET_OK;
    }
    const NiPixelLayout layout = NiDX7PixelLayoutFromDDPF(*offer);
    // The flags and the total size do not tell 555 from 565, both opaque 16-bit formats. Counting
    // the bits of the masks does: a green mask of 0x07E0 has 6 bits, one of 0x03E0 has 5.
    if (w.m_uiFourCC == 0) {
        const uint32_t counts[4] = {uint32_t(std::popcount(layout.RedMask())), uint32_t(std::popcount(layout.GreenMask())),
                                    uint32_t(std::popcount(layout.BlueMask())),
                                    uint32_t(std::popcount(layout.AlphaMask()))};
        for (int c = 0; c < 4; ++c) {
            if (w.m_auiChannels[c] != 0 && counts[c] != w.m_auiChannels[c]) {
                return D3DENUMRET_OK;
            }
        }
    }
    query.m_bFound = true;
    query.m_kLayout = layout;
    return D3DENUMRET_CANCEL;
}

// Sorts the depth formats of the device into three candidates: up to 16 bits of depth, deeper
// without stencil, and deeper with stencil. It returns OK throughout, so the whole list is seen.
// The candidates must be zeroed beforehand, since an empty slot is recognised by its depth or
// flags of 0.
HRESULT ZBufferOffer(DDPIXELFORMAT* offer, void* context)
{
    DDPIXELFORMAT* candidates = static_cast<DDPIXELFORMAT*>(context);
    if (offer == nullptr || (offer->dwFlags & DDPF_ZBUFFER) == 0) {
        return D3DENUMRET_OK;
    }
    // The z-buffer bit depth includes the stencil bits, so they are taken off: a 32-bit format
    // with 8 bits of stencil has 24 bits of depth.
    const DWORD stencil = (offer->dwFlags & DDPF_STENCILBUFFER) != 0 ? offer->dwStencilBitDepth : 0;
    const DWORD depth = offer->dwZBufferBitDepth - stencil;
    DDPIXELFORMAT& shallow = candidates[NiDX7Renderer::Z_SHALLOW];
    DDPIXELFORMAT& deep = candidates[NiDX7Renderer::Z_DEEP];
    DDPIXELFORMAT& withStencil = candidates[NiDX7Renderer::Z_STENCIL];
    if (depth < 17) {
        if (depth > shallow.dwZBufferBitDepth) {
            shallow = *offer;
        }
    } else if (stencil != 0) {
        const DWORD heldStencil =
            (withStencil.dwFlags & DDPF_STENCILBUFFER) != 0 ? withStencil.dwStencilBitDepth : 0;
        // A format with a 1-bit stencil is passed over in both branches, whether or not the slot
        // is taken yet.
        if (heldStencil < 2) {
            if (stencil >= 2) {
                withStencil = *offer;
            }
        } else if (stencil >= 2 && depth > withStencil.dwZBufferBitDepth) {
            withStencil = *offer;
        }
    } else if (depth > deep.dwZBufferBitDepth) {
        deep = *offer;
    }
    return D3DENUMRET_OK;
}

void SetIdentity(D3DMATRIX& m)
{
    m = D3DMATRIX{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
}

float Dot(const NiVec3& a, const NiVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

void NiDX7Renderer::TraceMessage(const char* text) { PrintLine("NI D3D Renderer: ", text); }

void NiDX7Renderer::WarningMessage(const char* text) { PrintLine("NI D3D Renderer WARNING: ", text); }

// Besides logging, keeps the text for LastErrorText, cut to the size of the buffer. A null text
// prints nothing but empties the stored error.
void NiDX7Renderer::ErrorMessage(const char* text)
{
    PrintLine("NI D3D Renderer ERROR: ", text);
    std::snprintf(g_lastError, sizeof g_lastError, "%s", text != nullptr ? text : "");
}

// The pointer leads into the shared buffer, so the next ErrorMessage of any renderer changes the
// text behind it. Copy it to keep it.
const char* NiDX7Renderer::LastErrorText() { return g_lastError; }

// ---- Devices -------------------------------------------------------------------

const NiDX7DrawDevice::DeviceList& NiDX7Renderer::EnumerateDevices() { return NiDX7DrawDevice::EnumerateDevices(); }

// The defaults are picked from the enumerated devices, so the enumeration has to run before the
// question is put. The two methods below follow the same order.
NiDX7DeviceDesc* NiDX7Renderer::BestWindowedDevice()
{
    NiDX7DrawDevice::EnumerateDevices();
    return NiDX7DrawDevice::DefaultWindowedDevice();
}

NiDX7DeviceDesc* NiDX7Renderer::BestFullscreenDevice()
{
    NiDX7DrawDevice::EnumerateDevices();
    return NiDX7DrawDevice::DefaultFullscreenDevice();
}

NiDX7DeviceDesc* NiDX7Renderer::SoftwareDevice()
{
    NiDX7DrawDevice::EnumerateDevices();
    return NiDX7DrawDevice::SoftwareDevice();
}

// ---- Creation ------------------------------------------------------------------

NiDX7Renderer::NiDX7Renderer()
{
    SetIdentity(m_kScreenView);
    SetIdentity(m_kScreenWorld);
    // Screen positions go through a perspective projection too. Since _31, _32 and _34 multiply z,
    // a point (u*z, v*z, z) ends up at 2u-1 and 2v-1 after the division by w = z: u = 0 is the
    // left edge, u = 1 the right edge, and v = 0 the bottom. LoadCameraView later replaces the two
    // depth terms.
    m_kScreenProjection._11 = 2.0f;
    m_kScreenProjection._22 = 2.0f;
    m_kScreenProjection._31 = -1.0f;
    m_kScreenProjection._32 = -1.0f;
    m_kScreenProjection._34 = 1.0f;
    m_kScreenProjection._33 = 1.0f;
    m_kScreenProjection._43 = 0.0f;
    m_kScreenProjection._44 = 0.0f;
    m_kFullViewport.dvMaxZ = 1.0f;
    // DirectDraw needs the structure size filled in; BlitImage passes this same member with each
    // blit.
    m_kBltFX.dwSize = sizeof(DDBLTFX);
}

// Returns a finished renderer or null, with the reason for most failures logged. Just the value 1
// asks for full screen; another number gives a window. Without a record the best device for that
// mode is taken, then the software one. Everything gathered on the way is given back when a step
// fails.
NiDX7Renderer* NiDX7Renderer::MakeRenderer(uint32_t fullscreen, uint32_t width, uint32_t height, uint32_t options,
                                           HWND deviceWindow, HWND focusWindow, const NiDX7DeviceDesc* record)
{
    TraceMessage("(Creation): Attempting to create Direct3D renderer");
    const bool full = fullscreen == 1;
    if (record == nullptr) {
        record = full ? BestFullscreenDevice() : BestWindowedDevice();
        if (record == nullptr) {
            record = SoftwareDevice();
        }
        if (record == nullptr) {
            ErrorMessage("Creation failed: Could not find any Direct3D-compatible 3D hardware or software");
            return nullptr;
        }
    }
    NiDX7Renderer* renderer = new NiDX7Renderer;
    NiDX7DrawDevice* device = NiDX7DrawDevice::CreateFor(full, (options & OPTION_PRESERVE_FPU) != 0, record);
    bool made = false;
    if (device != nullptr) {
        void* direct3D = nullptr;
        if (FAILED(device->GetDirectDraw()->QueryInterface(IID_IDirect3D7, &direct3D)) || direct3D == nullptr) {
            ErrorMessage("Creation failed: Could not query Direct3D from DirectDraw");
        } else {
            renderer->m_pkDirect3D = static_cast<IDirect3D7*>(direct3D);
            // Without a focus window, the device window takes both roles.
            made = renderer->Initialise(device, record, full, options, width, height, deviceWindow,
                                        focusWindow != nullptr ? focusWindow : deviceWindow);
        }
    }
    if (made) {
        // Gives back the reference taken by CreateFor. Later calls reach the draw device through
        // the framebuffer.
        device->Release();
        TraceMessage("(Creation): Renderer creation successful");
        return renderer;
    }
    // Released here once; the shutdown sequence then finds none to release.
    if (renderer->m_pkDirect3D != nullptr) {
        renderer->m_pkDirect3D->Release();
        renderer->m_pkDirect3D = nullptr;
    }
    if (device != nullptr) {
        device->Release();
    }
    delete renderer;
    return nullptr;
}

// Builds the parts in the order in which they need each other: framebuffer, device, format list,
// managers, then pipeline. A false return leaves the members built so far in place, and the
// destructor, which tests its pointers, takes them down.
bool NiDX7Renderer::Initialise(NiDX7DrawDevice* device, const NiDX7DeviceDesc* record, bool fullscreen,
                               uint32_t options, uint32_t width, uint32_t height, HWND deviceWindow,
                               HWND focusWindow)
{
    m_bHardware = record->m_bHardware;
    NiDX7Framebuffer* framebuffer =
        NiDX7Framebuffer::CreateOnscreen(device, fullscreen, options, width, height, deviceWindow, focusWindow);
    if (framebuffer == nullptr) {
        return false;
    }
    // One framebuffer per window, keyed by the window handle. If the window already has one, the
    // old framebuffer is destroyed before its place is taken.
    auto [slot, added] = m_kFramebuffers.try_emplace(reinterpret_cast<uintptr_t>(deviceWindow), framebuffer);
    if (!added) {
        slot->second->Destroy();
        slot->second = framebuffer;
    }
    m_pkDefaultFramebuffer = m_pkCurrentFramebuffer = framebuffer;
    m_kFullViewport.dwWidth = framebuffer->GetWidth();
    m_kFullViewport.dwHeight = framebuffer->GetHeight();

    // ZBufferOffer compares each offer with what the slots hold, so they have to start from zero.
    // The enumeration in turn has to run before CreateDevice, which picks its depth format from
    // them.
    for (DDPIXELFORMAT& candidate : m_akZCandidates) {
        std::memset(&candidate, 0, sizeof candidate);
    }
    m_pkDirect3D->EnumZBufferFormats(*record->m_pkDeviceType, ZBufferOffer, m_akZCandidates);

    if (!CreateDevice(record, options)) {
        ErrorMessage("Creation failed: Cannot create D3D device");
        return false;
    }
    TraceMessage("(Creation): Direct3D device creation successful");

    // Decided by the format the z-buffer really got, not by the option asked for: the fallback in
    // CreateDevice may have ended at a format without stencil. ClearPort and the render states
    // rely on this flag.
    if (m_kZBufferFormat.dwFlags != 0 && (m_kZBufferFormat.dwFlags & DDPF_STENCILBUFFER) != 0) {
        m_uiCaps |= CAPS_STENCIL;
        TraceMessage("(Creation): Z-buffer format includes a Stencil buffer");
    } else {
        m_uiCaps &= ~CAPS_STENCIL;
        TraceMessage("(Creation): Z-buffer format does NOT include a Stencil buffer");
    }

    D3DDEVICEDESC7 caps;
    std::memset(&caps, 0, sizeof caps);
    m_pkDevice->GetCaps(&caps);
    TraceMessage("(Creation): Checking Direct3D device for required capabilities");
    // Perspective-correct texturing and Gouraud shading in RGB are the two abilities the renderer
    // does not work without.
    if ((caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE) == 0 ||
        (caps.dpcTriCaps.dwShadeCaps & D3DPSHADECAPS_COLORGOURAUDRGB) == 0) {
        ErrorMessage("Creation failed: D3D device cannot support required capabilities");
        return false;
    }
    TraceMessage("(Creation): Direct3D device has all required capabilities");

    m_pkVBManager = std::make_unique<NiDX7VBManager>(m_pkDirect3D, m_pkDevice, !record->HasTnL());

    if ((caps.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_WBUFFER) != 0) {
        m_uiCaps |= CAPS_WBUFFER;
        TraceMessage("(Creation): Direct3D device supports w-buffering");
    }
    // More than 16 bits per pixel counts as true colour; the texture manager is told now, the
    // capability flag follows at the end.
    const bool trueColour = device->GetBitDepth() > 16;
    if (!QueryTextureFormats()) {
        return false;
    }
    m_pkTextureManager = NiDX7TextureManager::Create((options & OPTION_NO_MULTITEXTURE) == 0, trueColour,
                                                     device->GetDirectDraw(), m_pkDevice, caps, this);
    if (m_pkTextureManager == nullptr) {
        return false;
    }
    m_pkRenderState = NiDX7RenderState::Create(m_pkDevice, caps, m_bHardware, framebuffer->GetZBuffer() != nullptr,
                                               (m_uiCaps & CAPS_STENCIL) != 0);
    if (m_pkRenderState == nullptr) {
        return false;
    }
    // A default camera at the origin, looking along x with y up, gives the device valid view and
    // projection matrices before the application loads its own. The render state exists by now, so
    // it receives the matching near and far planes of 0.1 and 1 as well.
    NiFrustum frustum;
    frustum.m_fLeft = -1.0f;
    frustum.m_fRight = 1.0f;
    frustum.m_fTop = 1.0f;
    frustum.m_fBottom = -1.0f;
    frustum.m_fNear = 0.1f;
    frustum.m_fFar = 1.0f;
    NiPort port;
    LoadCameraView(NiVec3(0.0f, 0.0f, 0.0f), NiVec3(1.0f, 0.0f, 0.0f), NiVec3(0.0f, 1.0f, 0.0f),
                   NiVec3(0.0f, 0.0f, 1.0f), frustum, port);

    // The pipeline is handed the render state and the texture manager, so both have to exist
    // first. The default format comes from QueryTextureFormats, which has already failed the
    // creation if there is none.
    m_pkTexturePipeline.reset(NiDX7TexturePipeline::Create(m_pkDevice, caps, m_pkRenderState, m_pkTextureManager,
                                                           m_pkDefaultTextureFormat, m_bHardware));
    if (m_pkTexturePipeline == nullptr) {
        return false;
    }
    if ((options & OPTION_NO_MULTITEXTURE) == 0) {
        TraceMessage("(Creation): Attempting to initialize multitexturing");
        m_pkTexturePipeline->Reanalyse();
    }
    // The default camera was loaded before the pipeline existed.
    m_pkTexturePipeline->SetCameraFrame(m_kCameraFrame[0], m_kCameraFrame[1], m_kCameraFrame[2],
                                        m_kCameraFrame[3].x, m_kCameraFrame[3].y, m_kCameraFrame[3].z);

    m_pkLightManager = std::make_unique<NiDX7LightManager>(m_pkDevice, caps);
    m_uiCaps |= CAPS_LIGHTS;
    if (m_pkTextureManager->SquareOnly()) {
        TraceMessage("(Creation): D3D device requires square textures");
        m_uiCaps |= CAPS_SQUARE_TEXTURES;
    }
    // One texture format with an alpha channel is enough to report alpha blending.
    if (m_apkTextureFormats[FORMAT_ARGB1555] != nullptr || m_apkTextureFormats[FORMAT_ARGB4444] != nullptr ||
        m_apkTextureFormats[FORMAT_ARGB8888] != nullptr) {
        TraceMessage("(Creation): D3D device supports alpha blending");
        m_uiCaps |= CAPS_ALPHA_BLENDING;
    }

    m_uiCaps |= CAPS_DEVICE;
    if (trueColour) {
        TraceMessage("(Creation): D3D device is true color (24-32 bits)");
        m_uiCaps |= CAPS_TRUE_COLOUR;
    }
    if (m_bHardware) {
        m_uiCaps |= CAPS_HARDWARE;
    }
    return true;
}

// Orders the depth candidates by the caller's wishes; CreateDevice tries them from first to last.
// Each row names all three, so a device lacking the wished format still gets a chance at the
// others.
void NiDX7Renderer::ZOrder(uint32_t options, ZCandidate order[3])
{
    const bool deep = (options & OPTION_DEEP_ZBUFFER) != 0;
    const bool stencil = (options & OPTION_STENCIL) != 0;
    static constexpr ZCandidate kOrders[4][3] = {{Z_SHALLOW, Z_DEEP, Z_STENCIL},
                                                 {Z_DEEP, Z_STENCIL, Z_SHALLOW},
                                                 {Z_STENCIL, Z_SHALLOW, Z_DEEP},
                                                 {Z_STENCIL, Z_DEEP, Z_SHALLOW}};
    // Stencil counts 2 and deep counts 1. Stencil alone picks row 2, which is stencil, shallow,
    // deep; both together pick row 3, which falls back to the deep format before the shallow one.
    const ZCandidate* chosen = kOrders[(stencil ? 2 : 0) + (deep ? 1 : 0)];
    order[0] = chosen[0];
    order[1] = chosen[1];
    order[2] = chosen[2];
}

// Creates the device on the back buffer of the current framebuffer. When depth is wanted, the
// z-buffer has to be attached before the device is made, because Direct3D takes it from the render
// target. Success is judged by the device pointer alone.
bool NiDX7Renderer::CreateDevice(const NiDX7DeviceDesc* record, uint32_t options)
{
    NiDX7Framebuffer* framebuffer = m_pkCurrentFramebuffer;
    const IID& type = *record->m_pkDeviceType;
    if ((options & (OPTION_ZBUFFER | OPTION_DEEP_ZBUFFER)) == 0) {
        TraceMessage("(Creation): Attempting to create Direct3D device");
        if (FAILED(m_pkDirect3D->CreateDevice(type, framebuffer->GetBack(), &m_pkDevice))) {
            m_pkDevice = nullptr;
        }
    } else {
        TraceMessage("(Creation): Attempting to create z-buffer");
        ZCandidate order[3];
        ZOrder(options, order);
        // A failed attempt, be it the z-buffer or the device, detaches the surface again before
        // the next format is tried. The break on success skips that step and so keeps the z-buffer
        // attached.
        for (ZCandidate which : order) {
            if (framebuffer->AttachZBuffer(record->m_bHardware, m_akZCandidates[which])) {
                TraceMessage("(Creation): Attempting to create Direct3D device");
                if (SUCCEEDED(m_pkDirect3D->CreateDevice(type, framebuffer->GetBack(), &m_pkDevice))) {
                    break;
                }
                m_pkDevice = nullptr;
                WarningMessage("(Creation): D3D device creation with attached z-buffer failed");
            }
            TraceMessage("(Creation): Trying different Z-buffer format");
            if (!framebuffer->DetachZBuffer()) {
                WarningMessage("Creation failed: Error detaching ZBuffer surface from backbuffer");
                break;
            }
        }
        if (m_pkDevice != nullptr && framebuffer->GetZBuffer() != nullptr) {
            TraceMessage("(Creation): Z-buffer creation successful");
            DDSURFACEDESC2 desc;
            std::memset(&desc, 0, sizeof desc);
            desc.dwSize = sizeof desc;
            // Reads the format back from the surface itself. Render targets made later by
            // PrepareRenderedTexture get their z-buffer in this format.
            if (SUCCEEDED(framebuffer->GetZBuffer()->GetSurfaceDesc(&desc))) {
                m_kZBufferFormat = desc.ddpfPixelFormat;
            }
        }
    }
    return m_pkDevice != nullptr;
}

// Runs one enumeration per wanted format. A format the device lacks is no error and leaves its
// slot null; a failed enumeration, or a device with none of the six uncompressed colour formats,
// fails the creation.
bool NiDX7Renderer::QueryTextureFormats()
{
    for (const WantedFormat& wanted : kWanted) {
        FormatQuery query;
        query.m_pkWanted = &wanted;
        if (FAILED(m_pkDevice->EnumTextureFormats(TextureFormatOffer, &query))) {
            ErrorMessage("Creation failed:Texture format query failed");
            return false;
        }
        if (query.m_bFound) {
            // Each layout sits in its own allocation, so the plain pointers in m_apkTextureFormats
            // stay good while the vector grows. The vector owns them, and the slots must not be
            // used after it is cleared.
            m_kTextureFormats.push_back(std::make_unique<NiPixelLayout>(query.m_kLayout));
            m_apkTextureFormats[wanted.m_uiIndex] = m_kTextureFormats.back().get();
        }
    }
    // Opaque formats come before those with alpha, and 16 bits before 32. A device with RGB888 and
    // ARGB4444 but no opaque 16-bit format gets RGB888.
    static constexpr uint32_t kDefaultOrder[6] = {FORMAT_RGB565,    FORMAT_RGB555,   FORMAT_RGB888,
                                                  FORMAT_ARGB4444, FORMAT_ARGB1555, FORMAT_ARGB8888};
    for (uint32_t index : kDefaultOrder) {
        if (m_apkTextureFormats[index] != nullptr) {
            m_pkDefaultTextureFormat = m_apkTextureFormats[index];
            break;
        }
    }
    if (m_pkDefaultTextureFormat == nullptr) {
        return false;
    }
    // A 4 by 4 texture with one level and each byte 0xFF. In these uncompressed formats that is
    // white, and fully opaque where there is alpha.
    m_spDefaultTexture = new NiPixelData(4, 4, *m_pkDefaultTextureFormat, 1);
    std::memset(m_spDefaultTexture->Pixels(), 0xFF, m_spDefaultTexture->TotalSize());
    return true;
}

// ---- Shutdown ------------------------------------------------------------------

void NiDX7Renderer::EmptyGeometryCache()
{
    // The records hold plain pointers with one reference each, and erasing a record does not
    // release it, so the references are given back before the map is cleared.
    for (auto& [serial, record] : m_kGeometry) {
        if (record.m_pkBuffer != nullptr) {
            record.m_pkBuffer->Release();
        }
    }
    m_kGeometry.clear();
}

// Takes the parts down roughly against the order of creation. Each pointer is tested or may be
// null, because MakeRenderer also deletes renderers whose creation failed early.
NiDX7Renderer::~NiDX7Renderer()
{
    TraceMessage("(Shutdown): Shutting down D3D Renderer");
    // The purges come first, while the device and the managers are still there for the data being
    // destroyed.
    NiDX7TextureManager::PurgeBltSourceData(this);
    NiDX7TextureManager::PurgeTextureData(this);
    // Palettes outlive renderers; their device palettes must not.
    NiDX7TextureManager::PurgePaletteData(this);
    // The pipeline was given the render state and the texture manager when it was made, so it goes
    // before both of them.
    m_pkLightManager.reset();
    m_pkTexturePipeline.reset();
    TraceMessage("(Shutdown): Destroying cached geometry data");
    EmptyGeometryCache();
    TraceMessage("(Shutdown): Finished destroying cached geometry data");
    TraceMessage("(Shutdown): Destroying texture manager");
    if (m_pkTextureManager != nullptr) {
        m_pkTextureManager->Release();
        m_pkTextureManager = nullptr;
    }
    TraceMessage("(Shutdown): Finished destroying texture manager");
    if (m_pkRenderState != nullptr) {
        m_pkRenderState->Release();
        m_pkRenderState = nullptr;
    }
    if (m_pkDevice != nullptr) {
        TraceMessage("(Shutdown): Releasing D3D device");
        // The vertex-buffer cache still holds one; the device goes with it.
        m_pkDevice->Release();
        m_pkDevice = nullptr;
        TraceMessage("(Shutdown): Released D3D device");
    }
    if (m_pkDirect3D != nullptr) {
        m_pkDirect3D->Release();
        m_pkDirect3D = nullptr;
    }
    m_pkVBManager.reset();
    // Cleared before the framebuffers are destroyed, so that a call made meanwhile cannot reach a
    // destroyed one through these two members.
    m_pkDefaultFramebuffer = m_pkCurrentFramebuffer = nullptr;
    TraceMessage("(Shutdown): Destroying framebuffers");
    for (auto& [window, framebuffer] : m_kFramebuffers) {
        framebuffer->Destroy();
    }
    m_kFramebuffers.clear();
    m_spDefaultTexture = nullptr;
    m_kTextureFormats.clear();
    TraceMessage("(Shutdown): Finished destroying framebuffers");
    TraceMessage("(Shutdown): Finished shutting down D3D Renderer");
}

// ---- Queries and settings ------------------------------------------------------

const char* NiDX7Renderer::DeviceName() const
{
    const NiDX7DeviceDesc* record =
        m_pkCurrentFramebuffer != nullptr ? m_pkCurrentFramebuffer->GetDevice()->GetRecord() : nullptr;
    // The name is copied into a member, so the pointer stays valid as long as the renderer does.
    // The next call writes over it, and without a framebuffer it is an empty string.
    std::snprintf(m_acDeviceName, sizeof m_acDeviceName, "%s", record != nullptr ? record->m_kName.c_str() : "");
    return m_acDeviceName;
}

const NiPixelLayout* NiDX7Renderer::ChooseTextureFormat(const NiTextureFormatPrefs& prefs)
{
    return m_pkTextureManager != nullptr ? m_pkTextureManager->ChooseLayoutForPrefs(prefs) : nullptr;
}

// Joins the needs found by the texture pipeline with those found by the render state into one set
// of bits. Before both exist the answer is 0, the same as for a table that needs nothing special.
uint32_t NiDX7Renderer::QueryStateSupport(NiPropertyTable* table, NiEffectListSet* effects)
{
    if (m_pkRenderState == nullptr || m_pkTexturePipeline == nullptr) {
        return 0;
    }
    return m_pkTexturePipeline->QuerySupport(table, effects) | m_pkRenderState->ClassifyState(table);
}

bool NiDX7Renderer::IsMirrored() const { return m_pkRenderState != nullptr && m_pkRenderState->Mirrored(); }

// Only stores the flag. The projection picks it up at the next LoadCameraView and the cull mode at
// the next draw whose table has a stencil property, so set it before loading the camera.
bool NiDX7Renderer::SetMirrored(bool mirrored)
{
    if (m_pkRenderState != nullptr) {
        m_pkRenderState->SetMirrored(mirrored);
    }
    return true;
}

// False means that w-buffering was asked for and the device has none; the render state then stays
// with an ordinary z-buffer. Switching it off succeeds on any device.
bool NiDX7Renderer::SetWBuffering(bool on)
{
    if (m_pkRenderState != nullptr) {
        m_pkRenderState->SetWBuffer(on);
    }
    return !on || (m_uiCaps & CAPS_WBUFFER) != 0;
}

uint32_t NiDX7Renderer::FramebufferWidth() const
{
    return m_pkCurrentFramebuffer != nullptr ? m_pkCurrentFramebuffer->GetWidth() : 0;
}

uint32_t NiDX7Renderer::FramebufferHeight() const
{
    return m_pkCurrentFramebuffer != nullptr ? m_pkCurrentFramebuffer->GetHeight() : 0;
}

// Clamps each channel and cuts off the fraction, so 0.5 gives 127, not 128 as the rounded fog
// colour does. The top byte stays 0. The colour takes effect at the next ClearPort.
bool NiDX7Renderer::SetClearColour(const NiFloatRgb& colour)
{
    auto channel = [](float c) { return uint32_t((c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c)) * 255.0f); };
    m_uiBackground = (channel(colour.r) << 16) | (channel(colour.g) << 8) | channel(colour.b);
    return true;
}

// Without a render state the answer is 1, the neutral scale.
float NiDX7Renderer::RenderStateScale() const
{
    return m_pkRenderState != nullptr ? m_pkRenderState->RenderStateScale() : 1.0f;
}

void NiDX7Renderer::SetRenderStateScale(float scale)
{
    if (m_pkRenderState != nullptr) {
        m_pkRenderState->SetRenderStateScale(scale);
    }
}

bool NiDX7Renderer::PreloadTexture(NiTexture* texture, uint32_t unused, bool hold)
{
    return m_pkTextureManager != nullptr && m_pkTextureManager->Preload(texture, unused, hold, -1);
}

bool NiDX7Renderer::ReleaseAllTextureSurfaces(bool flushHeld)
{
    return m_pkTextureManager != nullptr && m_pkTextureManager->ReleaseTextureSurfaces(nullptr, flushHeld, -1);
}

bool NiDX7Renderer::ReleaseTextureSurfaces(NiTexture* texture)
{
    return m_pkTextureManager != nullptr && m_pkTextureManager->ReleaseTextureSurfaces(texture, true, -1);
}

bool NiDX7Renderer::TextureStatistics(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t& f)
{
    // Resident, touched, created and released surfaces, both pools together.
    a = b = c = d = e = f = 0;
    if (m_pkTextureManager == nullptr) {
        return true;
    }
    for (uint32_t i = 0; i < m_pkTextureManager->PoolCount(); ++i) {
        const NiDX7SurfacePool& pool = m_pkTextureManager->Pool(i);
        a += pool.ResidentCount();
        b += pool.TouchedCount();
        d += pool.CreatedCount();
        e += pool.ReleasedCount();
    }
    return true;
}

uint32_t NiDX7Renderer::TextureManagerFlag() const
{
    return m_pkTextureManager != nullptr ? m_pkTextureManager->ResultWord() : 0;
}

bool NiDX7Renderer::SetTextureManagerSetting(uint32_t setting)
{
    if (m_pkTextureManager != nullptr) {
        m_pkTextureManager->SetReduction(setting);
    }
    return true;
}

uint32_t NiDX7Renderer::TextureManagerSetting() const
{
    return m_pkTextureManager != nullptr ? m_pkTextureManager->Reduction() : 0;
}

// Just source textures can be prepared ahead. Other kinds, and a missing manager, are passed over
// and still answer true.
bool NiDX7Renderer::PrecacheTexture(NiTexture* texture)
{
    if (m_pkTextureManager != nullptr) {
        if (NiSourceTexture* source = NiKindCast<NiSourceTexture>(texture)) {
            m_pkTextureManager->PrepareSourceTexture(source);
        }
    }
    return true;
}

// Gives a texture a framebuffer of its own size, so that SetRenderTarget can switch to it. A
// texture already prepared is left as it is. False means that there is no current framebuffer, no
// fitting format, or that a surface could not be made.
bool NiDX7Renderer::PrepareRenderedTexture(NiRenderedTexture* texture)
{
    if (texture == nullptr || m_pkCurrentFramebuffer == nullptr) {
        return false;
    }
    if (NiDX7TextureData::Find(texture, this) != nullptr) {
        return true;
    }
    const uint32_t alpha = texture->Prefs().m_eAlpha;
    uint32_t index = FORMAT_ARGB8888;
    // A texture that wants alpha gets ARGB8888 whatever the screen depth. An opaque one follows
    // the current framebuffer: up to 16 bits per pixel gives RGB565, more gives RGB888.
    if (alpha != NiTexture::BINARY && alpha != NiTexture::SMOOTH) {
        index = m_pkCurrentFramebuffer->GetPixelFormat().BitsPerPixel() <= 16 ? FORMAT_RGB565 : FORMAT_RGB888;
    }
    // A device without the layout has no target of it.
    if (m_apkTextureFormats[index] == nullptr) {
        return false;
    }
    NiDX7Framebuffer* framebuffer = NiDX7Framebuffer::CreateOffscreen(
        m_pkCurrentFramebuffer->GetDevice(), 0, texture->Width(), texture->Height(), *m_apkTextureFormats[index]);
    if (framebuffer == nullptr) {
        return false;
    }
    // A target gets its own z-buffer when the current framebuffer has one. If that fails, the new
    // framebuffer is destroyed here, because nothing else knows of it yet.
    if (m_pkCurrentFramebuffer->GetZBuffer() != nullptr && !framebuffer->AttachZBuffer(m_bHardware, m_kZBufferFormat)) {
        framebuffer->Destroy();
        return false;
    }
    NiDX7RenderedTextureData::Make(texture, this, framebuffer, index);
    return true;
}

NiRendererData* NiDX7Renderer::PreparePalette(NiPalette* palette)
{
    return m_pkTextureManager != nullptr
               ? NiDX7PaletteData::FindOrMake(palette, this, m_pkTextureManager->DirectDraw())
               : nullptr;
}

// Builds the blit data once per source and renderer, in the pixel layout of the default
// framebuffer. A source that already has data for this renderer is left alone.
bool NiDX7Renderer::PrepareBltSource(NiBltSource* source)
{
    if (source != nullptr && m_pkTextureManager != nullptr && FramebufferPixelLayout() != nullptr &&
        source->RendererData().Find(this) == nullptr) {
        NiDX7BltSourceData::Make(source, this, m_pkTextureManager->DirectDraw(), *FramebufferPixelLayout());
    }
    return true;
}

// Copies part of a source image to the back buffer of the default framebuffer, even while a
// texture is the render target. A null rectangle means the whole source. There is no stretching,
// as both rectangles end up the same size.
bool NiDX7Renderer::BlitImage(NiBltSource* source, const NiPixelRect* rect, uint32_t x, uint32_t y)
{
    if (source == nullptr || m_pkDefaultFramebuffer == nullptr || m_pkDefaultFramebuffer->GetBack() == nullptr) {
        return false;
    }
    // The result does not tell whether a surface was made, so the data is looked up and tested
    // below.
    PrepareBltSource(source);
    auto* data = static_cast<NiDX7BltSourceData*>(source->RendererData().Find(this));
    if (data == nullptr || data->Surface() == nullptr) {
        return false;
    }
    // Right and bottom are exclusive here; each coordinate is cut to the source.
    const int64_t w = data->Width();
    const int64_t h = data->Height();
    auto cut = [](int64_t v, int64_t limit) { return v < 0 ? 0 : (v > limit ? limit : v); };
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = w;
    int64_t bottom = h;
    if (rect != nullptr) {
        left = cut(rect->m_uiLeft, w);
        right = cut(rect->m_uiRight, w);
        top = cut(rect->m_uiTop, h);
        bottom = cut(rect->m_uiBottom, h);
    }
    // The destination is signed: a blit may start left of or above the
    // framebuffer, and what lies outside it is cut on all four sides.
    int64_t dx = int32_t(x);
    int64_t dy = int32_t(y);
    const int64_t fw = m_pkDefaultFramebuffer->GetWidth();
    const int64_t fh = m_pkDefaultFramebuffer->GetHeight();
    // A position of -10 arrives as 0xFFFFFFF6 and the signed cast restores it. A source 64 wide
    // then has its columns 10 to 64 copied to 0 to 54: the part cut off on screen is skipped in
    // the source too.
    if (dx < 0) {
        left -= dx;
        dx = 0;
    }
    if (dy < 0) {
        top -= dy;
        dy = 0;
    }
    // On a framebuffer 640 wide, a source 64 wide placed at 600 keeps 40 columns. This follows the
    // cut on the left, because it works from the corrected left and dx.
    if (dx + (right - left) > fw) {
        right = left + (fw - dx);
    }
    if (dy + (bottom - top) > fh) {
        bottom = top + (fh - dy);
    }
    // Nothing is left to copy. A source placed at 700 on a width of 640 gets a right edge 60 below
    // its left one and ends here.
    if (right <= left || bottom <= top) {
        return false;
    }
    if (data->Surface()->IsLost() == DDERR_SURFACELOST) {
        data->Surface()->Restore();
    }
    RECT from{LONG(left), LONG(top), LONG(right), LONG(bottom)};
    RECT to{LONG(dx), LONG(dy), LONG(dx + (right - left)), LONG(dy + (bottom - top))};
    return SUCCEEDED(m_pkDefaultFramebuffer->GetBack()->Blt(&to, data->Surface(), &from, DDBLT_WAIT, &m_kBltFX));
}

// Asks DirectDraw for the memory open to texture surfaces. Both results are 0 when the question
// cannot be put or fails.
bool NiDX7Renderer::QueryTextureMemory(uint32_t& total, uint32_t& free)
{
    total = free = 0;
    IDirectDraw7* directDraw = DirectDrawObject();
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_TEXTURE;
    DWORD t = 0;
    DWORD f = 0;
    if (directDraw == nullptr || FAILED(directDraw->GetAvailableVidMem(&caps, &t, &f))) {
        return false;
    }
    total = t;
    free = f;
    return true;
}

// Lights are the one kind of effect with cached data here; the type test also makes the cast
// valid. Other effects are ignored.
void NiDX7Renderer::DropEffectCache(NiDynamicEffect* effect)
{
    if (effect != nullptr && m_pkLightManager != nullptr && effect->InheritsFrom(NiLight::TypeRecord())) {
        m_pkLightManager->DropLight(static_cast<NiLight*>(effect));
    }
}

bool NiDX7Renderer::SetVertexPackingFlag(const NiSurfacePlane* const*, uint32_t flag, uint32_t, uint32_t)
{
    m_bVertexPacking = flag != 0;
    return m_bVertexPacking;
}

// Compares with the layouts found at creation, which are the first match per wanted format and not
// the device's full list.
bool NiDX7Renderer::SupportsPixelFormat(const NiPixelLayout& layout) const
{
    for (const std::unique_ptr<NiPixelLayout>& format : m_kTextureFormats) {
        if (format->SameAs(layout)) {
            return true;
        }
    }
    return false;
}

IDirectDraw7* NiDX7Renderer::DirectDrawObject() const
{
    return m_pkCurrentFramebuffer != nullptr ? m_pkCurrentFramebuffer->GetDevice()->GetDirectDraw() : nullptr;
}

// The surface comes with an added reference, which the caller has to release. The result is null
// when there is no framebuffer or no back buffer.
IDirectDrawSurface7* NiDX7Renderer::DeviceSurface() const
{
    IDirectDrawSurface7* back = m_pkCurrentFramebuffer != nullptr ? m_pkCurrentFramebuffer->GetBack() : nullptr;
    if (back != nullptr) {
        back->AddRef();
    }
    return back;
}

// Called with a framebuffer that is going away. If it is the current target, drawing returns to
// the default one, and the device is switched as well, since it would otherwise go on drawing to
// the departing surface.
void NiDX7Renderer::ForgetFramebuffer(NiDX7Framebuffer* framebuffer)
{
    if (framebuffer != nullptr && m_pkCurrentFramebuffer == framebuffer) {
        m_pkCurrentFramebuffer = m_pkDefaultFramebuffer;
        if (m_pkDevice != nullptr && m_pkCurrentFramebuffer != nullptr) {
            m_pkDevice->SetRenderTarget(m_pkCurrentFramebuffer->GetBack(), 0);
        }
    }
}

const NiPixelLayout* NiDX7Renderer::FramebufferPixelLayout() const
{
    return m_pkDefaultFramebuffer != nullptr ? &m_pkDefaultFramebuffer->GetPixelFormat() : nullptr;
}

// ---- Frames --------------------------------------------------------------------

bool NiDX7Renderer::RecoverLostDevice()
{
    // An intact framebuffer ends here with true, so the call is cheap enough to precede each frame
    // and clear.
    if (m_pkCurrentFramebuffer == nullptr || !m_pkCurrentFramebuffer->IsLost()) {
        return true;
    }
    // The packed buffers are dropped before the restore and are built again from the geometry data
    // by the next draw that needs them. This happens even if the restore then fails.
    EmptyGeometryCache();
    if (!m_pkCurrentFramebuffer->Restore()) {
        return false;
    }
    TraceMessage("(Runtime): Recovered from Alt-Tab or minimization of application");
    // The current framebuffer decides the result. The others are restored along with it, and a
    // failure there does not stop the recovery.
    for (auto& [window, framebuffer] : m_kFramebuffers) {
        if (framebuffer != m_pkCurrentFramebuffer) {
            framebuffer->Restore();
        }
    }
    if (m_pkTextureManager != nullptr) {
        m_pkTextureManager->RestoreAll();
    }
    return true;
}

// Starts a frame if the device is usable. The managers forget their per-frame state before the
// scene opens, so the first draw finds them reset. When recovery fails nothing is started, and the
// draws that follow do nothing.
void NiDX7Renderer::StartFrame(NiCamera*)
{
    if (m_pkDevice == nullptr || !RecoverLostDevice()) {
        return;
    }
    m_pkTextureManager->StartFrame();
    m_pkLightManager->StartFrame();
    m_pkRenderState->StartFrame();
    m_pkTexturePipeline->ForgetEffectState();
    m_pkTexturePipeline->StartFrame();
    // The scene flag is what the draw methods test, so it is set after BeginScene has succeeded.
    if (SUCCEEDED(m_pkDevice->BeginScene())) {
        m_bInScene = true;
    }
}

// Does nothing without an open scene, so a frame that StartFrame gave up on can still be ended.
// The flag falls once EndScene has succeeded.
void NiDX7Renderer::EndFrame()
{
    if (m_bInScene && SUCCEEDED(m_pkDevice->EndScene())) {
        m_bInScene = false;
    }
}

bool NiDX7Renderer::ShowFrame() { return m_pkCurrentFramebuffer != nullptr && m_pkCurrentFramebuffer->Swap(); }

// Switches between the screen and a prepared texture; null means the default framebuffer. It has
// to happen between frames and is refused while a scene is open. A texture must have gone through
// PrepareRenderedTexture first, or the answer is false.
bool NiDX7Renderer::SetRenderTarget(NiRenderedTexture* texture)
{
    if (m_bInScene || m_pkDevice == nullptr) {
        return false;
    }
    NiDX7Framebuffer* target = m_pkDefaultFramebuffer;
    if (texture != nullptr) {
        NiDX7TextureData* data = NiDX7TextureData::Find(texture, this);
        NiDX7RenderedTextureData* rendered = data != nullptr ? data->AsRenderedData() : nullptr;
        if (rendered == nullptr || rendered->Framebuffer() == nullptr) {
            return false;
        }
        target = rendered->Framebuffer();
    }
    // RecoverLostDevice works on the current framebuffer, so the new target is made current before
    // it is tested. The old one is put back if it cannot be recovered.
    NiDX7Framebuffer* previous = m_pkCurrentFramebuffer;
    m_pkCurrentFramebuffer = target;
    if (m_pkCurrentFramebuffer->IsLost() && !RecoverLostDevice()) {
        m_pkCurrentFramebuffer = previous;
        return false;
    }
    return SUCCEEDED(m_pkDevice->SetRenderTarget(m_pkCurrentFramebuffer->GetBack(), 0));
}

// Clears a part of the current framebuffer to the background colour, a depth of 1 and the stored
// stencil value, as the mode bits ask. A null port clears the whole area.
bool NiDX7Renderer::ClearPort(const NiPort* port, uint32_t mode)
{
    if (m_pkDevice == nullptr || !RecoverLostDevice()) {
        return false;
    }
    DWORD flags = 0;
    flags |= (mode & kClearColour) != 0 ? D3DCLEAR_TARGET : 0;
    flags |= (mode & kClearDepth) != 0 ? D3DCLEAR_ZBUFFER : 0;
    // Direct3D fails the whole clear when stencil is asked for without a stencil buffer, so the
    // bit is dropped in that case.
    flags |= (mode & kClearStencil) != 0 && (m_uiCaps & CAPS_STENCIL) != 0 ? D3DCLEAR_STENCIL : 0;
    const float w = float(FramebufferWidth());
    const float h = float(FramebufferHeight());
    D3DRECT rect{0, 0, LONG(w), LONG(h)};
    // Ports are fractions with the origin at the bottom left, while the rectangle counts rows from
    // the top. On 640 by 480, a port with left 0, right 0.5, top 1 and bottom 0.5 becomes the
    // rectangle 0, 0 to 320, 240.
    if (port != nullptr) {
        rect.x1 = LONG(w * port->m_fLeft);
        rect.y1 = LONG((1.0f - port->m_fTop) * h);
        rect.x2 = LONG(w * port->m_fRight);
        rect.y2 = LONG((1.0f - port->m_fBottom) * h);
    }
    // Direct3D clips the clear to the viewport, and the last camera may have left a smaller one.
    // The full viewport stays set until the next LoadCameraView, so load the camera after
    // clearing.
    m_kFullViewport = D3DVIEWPORT7{0, 0, DWORD(w), DWORD(h), 0.0f, 1.0f};
    m_pkDevice->SetViewport(&m_kFullViewport);
    return SUCCEEDED(m_pkDevice->Clear(1, &rect, flags, m_uiBackground, 1.0f, m_uiStencilClear));
}

// Sets view, projection and viewport from a camera whose three axes are expected to be unit
// vectors at right angles. It also hands the camera to the texture pipeline and the depth range to
// the render state. The result tells whether the viewport was accepted.
bool NiDX7Renderer::LoadCameraView(const NiVec3& position, const NiVec3& direction, const NiVec3& up,
                                   const NiVec3& right, const NiFrustum& frustum, const NiPort& port)
{
    if (m_pkDevice == nullptr) {
        return false;
    }
    // Direct3D multiplies row vectors, so the camera axes stand in the columns: right for x, up
    // for y, direction for z. The last row moves the camera to the origin. A camera at (0, 0, -5)
    // looking along +z gets _43 = 5, so the world origin lies at depth 5.
    D3DMATRIX view{};
    view._11 = right.x;
    view._12 = up.x;
    view._13 = direction.x;
    view._21 = right.y;
    view._22 = up.y;
    view._23 = direction.y;
    view._31 = right.z;
    view._32 = up.z;
    view._33 = direction.z;
    view._41 = -Dot(position, right);
    view._42 = -Dot(position, up);
    view._43 = -Dot(position, direction);
    view._44 = 1.0f;
    m_pkDevice->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);

    // The model axes equal the world axes until SetWorld turns them for an object. The camera
    // frame is kept because Initialise passes it on once the pipeline exists.
    m_kWorldRight = m_kModelRight = right;
    m_kWorldUp = m_kModelUp = up;
    m_kCameraFrame[0] = direction;
    m_kCameraFrame[1] = up;
    m_kCameraFrame[2] = right;
    m_kCameraFrame[3] = position;
    if (m_pkTexturePipeline != nullptr) {
        m_pkTexturePipeline->SetCameraFrame(direction, up, right, position.x, position.y, position.z);
    }

    const float l = frustum.m_fLeft;
    const float r = frustum.m_fRight;
    const float t = frustum.m_fTop;
    const float b = frustum.m_fBottom;
    const float n = frustum.m_fNear;
    const float f = frustum.m_fFar;
    m_fNear = n;
    m_fRange = f - n;
    D3DMATRIX projection{};
    const bool mirrored = IsMirrored();
    // For left -1 and right 1 this is 1, or -1 when mirrored. The offset in _31 changes sign with
    // it, so an off-centre frustum is mirrored as a whole.
    projection._11 = (mirrored ? -2.0f : 2.0f) / (r - l);
    projection._31 = (mirrored ? 1.0f : -1.0f) * (r + l) / (r - l);
    projection._22 = 2.0f / (t - b);
    projection._32 = -(t + b) / (t - b);
    // Maps depth so that the near plane gives 0 and the far plane 1. With near 1 and far 101 the
    // terms are 1.01 and -1.01: at z = 1 the sum is 0, and at z = 101 it is 101, which the
    // division by w = 101 turns into 1.
    projection._33 = f / (f - n);
    projection._34 = 1.0f;
    projection._43 = -n * f / (f - n);
    // Screen polygons share these depth terms, so their depth values compare correctly with those
    // of the scene.
    m_kScreenProjection._33 = projection._33;
    m_kScreenProjection._43 = projection._43;
    m_pkDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);

    const float w = float(FramebufferWidth());
    const float h = float(FramebufferHeight());
    // The port's top and bottom are swapped into rows as in ClearPort: a top of 1 starts at row 0,
    // and the height is the difference of the two.
    D3DVIEWPORT7 viewport{DWORD(w * port.m_fLeft), DWORD((1.0f - port.m_fTop) * h),
                          DWORD((port.m_fRight - port.m_fLeft) * w), DWORD((port.m_fTop - port.m_fBottom) * h), 0.0f,
                          1.0f};
    const bool set = SUCCEEDED(m_pkDevice->SetViewport(&viewport));
    if (m_pkRenderState != nullptr) {
        m_pkRenderState->SetCameraRange(n, f, f - n);
    }
    return set;
}

// Copies the back buffer, or a part of it, into new pixel data of the same layout. Null means no
// back buffer, a rectangle starting outside it or turned round, or a failed lock.
NiPixelData* NiDX7Renderer::TakeScreenShot(const NiPixelRect* rect)
{
    if (m_pkCurrentFramebuffer == nullptr || m_pkCurrentFramebuffer->GetBack() == nullptr) {
        return nullptr;
    }
    const uint32_t w = FramebufferWidth();
    const uint32_t h = FramebufferHeight();
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t width = w;
    uint32_t height = h;
    if (rect != nullptr) {
        // Right and bottom belong to the picture here, unlike in BlitImage: left 10 and right 19
        // give 10 columns.
        if (rect->m_uiLeft >= w || rect->m_uiTop >= h || rect->m_uiRight < rect->m_uiLeft ||
            rect->m_uiBottom < rect->m_uiTop) {
            return nullptr;
        }
        left = rect->m_uiLeft;
        top = rect->m_uiTop;
        width = rect->m_uiRight - left + 1;
        height = rect->m_uiBottom - top + 1;
        // Parts beyond the edge are cut. With a width of 640, left 600 and right 700 ask for 101
        // columns and get 40.
        width = width > w - left ? w - left : width;
        height = height > h - top ? h - top : height;
    }
    const NiPixelLayout& layout = m_pkCurrentFramebuffer->GetPixelFormat();
    IDirectDrawSurface7* back = m_pkCurrentFramebuffer->GetBack();
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (FAILED(back->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)) || desc.lpSurface == nullptr) {
        return nullptr;
    }
    NiPixelData* shot = new NiPixelData(width, height, layout, 1);
    const uint32_t bytes = shot->BytesPerPixel();
    const uint8_t* source = static_cast<const uint8_t*>(desc.lpSurface);
    // Copies row by row, because the surface's pitch may be larger than its width in bytes while
    // the rows of the picture follow each other closely.
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(shot->Pixels() + size_t(y) * width * bytes,
                    source + size_t(top + y) * size_t(desc.lPitch) + size_t(left) * bytes, size_t(width) * bytes);
    }
    back->Unlock(nullptr);
    return shot;
}

// ---- Vertex buffers ------------------------------------------------------------

IDirect3DVertexBuffer7* NiDX7Renderer::GetVertexBuffer(NiGeometryData* data, NiSkinInstance* skin)
{
    // These counters are a trace that IndicesFit prints when a buffer is too small. Slot 5 tells
    // the path taken: 1 a cached buffer found, 2 packed again, 3 replaced by another buffer, 4
    // packing failed, 6 no cached buffer to use.
    uint32_t* counters = ms_auiDrawCounters;
    counters[2] = 99;
    counters[4] = data->SerialId();
    counters[6] = data->ActiveVertexCount();
    auto found = m_kGeometry.find(data->SerialId());
    if (found != m_kGeometry.end() && found->second.m_pkBuffer != nullptr) {
        GeometryRecord& record = found->second;
        counters[5] = 1;
        D3DVERTEXBUFFERDESC desc{sizeof desc, 0, 0, 0};
        record.m_pkBuffer->GetVertexBufferDesc(&desc);
        bool refillAll;
        // The geometry has grown past its buffer. This is reported, and the data is packed in full
        // instead of the draw being given up.
        if (desc.dwNumVertices < data->ActiveVertexCount()) {
            GetErrorReporter()->ReportSoftError("", 0,
                                                "MESHERR:GetVertexBuffer: Cached BufferTooSmall! "
                                                "(vbvcnt=%d)<(uiActiveVerts=%d)",
                                                int(desc.dwNumVertices), int(data->ActiveVertexCount()));
            RaiseMeshError();
            // An unchanged revision without a skin is the quick path: the buffer goes out as it
            // is. A skin forces packing on each call even at the same revision, with refillAll
            // false; a moved revision sets it to true.
            refillAll = true;
        } else if (record.m_uiRevision == data->Revision() && skin == nullptr) {
            return record.m_pkBuffer;
        } else {
            refillAll = record.m_uiRevision != data->Revision();
        }
        counters[5] = 2;
        IDirect3DVertexBuffer7* packed = m_pkVBManager->PackVertexBuffer(data, record.m_pkBuffer, skin, refillAll);
        // The cache owns one reference, so when another buffer comes back the old one is released
        // and the new one takes its place. If packing failed, the record holds null, and the next
        // call goes through the first-build path below.
        if (packed != record.m_pkBuffer) {
            counters[5] = packed != nullptr ? 3 : 4;
            record.m_pkBuffer->Release();
            record.m_pkBuffer = packed;
        }
        record.m_uiRevision = data->Revision();
        return packed;
    }
    counters[5] = 6;
    IDirect3DVertexBuffer7* packed = m_pkVBManager->PackVertexBuffer(data, nullptr, skin, true);
    // A failed build stores nothing, so the next draw tries afresh.
    if (packed == nullptr) {
        m_kGeometry.erase(data->SerialId());
        return nullptr;
    }
    // The record takes over the reference of the new buffer and notes the revision it was packed
    // from. The caller gets the pointer without a reference of its own and must not release it.
    m_kGeometry[data->SerialId()] = GeometryRecord{packed, data->Revision()};
    return packed;
}

// Releases the packed buffer of one geometry. A later draw of the same data finds no record and
// packs it anew, so dropping too often costs time but not correctness.
void NiDX7Renderer::DropGeometryDataCache(NiGeometryData* data)
{
    if (data == nullptr) {
        return;
    }
    auto found = m_kGeometry.find(data->SerialId());
    if (found != m_kGeometry.end()) {
        if (found->second.m_pkBuffer != nullptr) {
            found->second.m_pkBuffer->Release();
        }
        m_kGeometry.erase(found);
    }
}

// Passes the request to the vertex buffer manager. The records in m_kGeometry and their references
// are not touched here.
void NiDX7Renderer::PurgeCachedVertexBuffers(bool)
{
    if (m_pkVBManager != nullptr) {
        m_pkVBManager->PurgeVertexBuffers();
    }
}

// ---- Drawing -------------------------------------------------------------------

void NiDX7Renderer::SetWorld(const NiXform& world, const NiEnclosingSphere& bound)
{
    // The engine's rotation multiplies column vectors and Direct3D row vectors, so the matrix is
    // written transposed, with the uniform scale worked into its nine terms. Element [1][0] of the
    // rotation therefore lands in _12.
    const float s = world.m_fScale;
    const NiMat33& r = world.m_kRotate;
    D3DMATRIX m{};
    m._11 = r.m[0][0] * s;
    m._12 = r.m[1][0] * s;
    m._13 = r.m[2][0] * s;
    m._21 = r.m[0][1] * s;
    m._22 = r.m[1][1] * s;
    m._23 = r.m[2][1] * s;
    m._31 = r.m[0][2] * s;
    m._32 = r.m[1][2] * s;
    m._33 = r.m[2][2] * s;
    m._41 = world.m_kTranslate.x;
    m._42 = world.m_kTranslate.y;
    m._43 = world.m_kTranslate.z;
    m._44 = 1.0f;
    m_pkDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &m);
    m_pkRenderState->UpdateNormalize(world);
    // Row vector times the scaled rotation.
    auto toModel = [&](const NiVec3& v) {
        return NiVec3((v.x * r.m[0][0] + v.y * r.m[1][0] + v.z * r.m[2][0]) * s,
                      (v.x * r.m[0][1] + v.y * r.m[1][1] + v.z * r.m[2][1]) * s,
                      (v.x * r.m[0][2] + v.y * r.m[1][2] + v.z * r.m[2][2]) * s);
    };
    // The transposed rotation undoes the one in the world matrix, so particle quads spanned by
    // these two axes face the camera once the device has transformed them. The world axes stay as
    // the camera set them, ready for the next object.
    m_kModelRight = toModel(m_kWorldRight);
    m_kModelUp = toModel(m_kWorldUp);
    m_kWorldBound = bound;
}

// Brings render states, texture passes and lights in line with the current property table and
// effect lists. It readies the passes but does not select one, so SetupNextPass has to follow
// before something is drawn.
void NiDX7Renderer::Prepare(uint32_t sets, bool normals)
{
    NiPropertyTable* table = CurrentPropertyTable();
    m_pkRenderState->ApplyPropertyState(table);
    m_pkTexturePipeline->BuildPasses(table, CurrentEffectLists(), normals, sets);
    m_pkLightManager->ApplyLighting(CurrentEffectLists(), table != nullptr ? table->Texturing() : nullptr,
                                    table != nullptr ? table->VertexColor() : nullptr);
}

// Checks a draw against the real size of its buffer. The loop goes on after a bad index so that
// each one is reported, and a single one makes the answer false. The strip draw passes no vertex
// count and asks for the index check alone.
bool NiDX7Renderer::IndicesFit(IDirect3DVertexBuffer7* buffer, uint32_t vertices, const uint16_t* indices,
                               uint32_t indexCount, bool reportCount)
{
    D3DVERTEXBUFFERDESC desc{sizeof desc, 0, 0, 0};
    buffer->GetVertexBufferDesc(&desc);
    bool fits = true;
    if (reportCount && desc.dwNumVertices < vertices) {
        BUtlErrorReporter* reporter = GetErrorReporter();
        reporter->ReportSoftError("", 0, "MESHERR:DrawPrimitive: (vbvcnt=%d) != (uiActiveVerts=%d)",
                                  int(desc.dwNumVertices), int(vertices));
        // Four characters per counter, a space and three digits, plus the terminator. Larger
        // numbers need more room than that, so the text may be cut.
        char line[kDrawCounters * 4 + 1] = "";
        size_t used = 0;
        for (uint32_t i = 0; i < kDrawCounters; ++i) {
            used += size_t(std::snprintf(line + used, sizeof line - used, i == 0 ? "%3d" : " %3d",
                                         int(ms_auiDrawCounters[i])));
            // The length snprintf returns is what it wanted to write, which can exceed the room.
            // Holding the position at the terminator keeps the size of the next write from
            // wrapping round.
            used = used < sizeof line ? used : sizeof line - 1;
        }
        reporter->ReportSoftError("", 0, "%s", line);
        RaiseMeshError();
        fits = false;
    }
    // Indices count from 0, so with 100 vertices in the buffer 99 is the last good one.
    for (uint32_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= desc.dwNumVertices) {
            GetErrorReporter()->ReportSoftError("", 0, "MESHERR:DrawPrimitive: BADVERTINDX=%d, vbCnt=%d",
                                                int(indices[i]), int(desc.dwNumVertices));
            RaiseMeshError();
            fits = false;
        }
    }
    return fits;
}

// The common path of the single-call draws. Without a ready buffer, the texture sets and normals
// are read from the data and the caller's values are ignored. With one, data may be null and the
// caller's values count. Null indices draw the vertices in their stored order.
void NiDX7Renderer::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t vertices, uint16_t* indices, uint32_t indexCount,
                                  NiGeometryData* data, NiSkinInstance* skin, IDirect3DVertexBuffer7* ready,
                                  uint32_t sets, bool normals)
{
    if (vertices == 0) {
        return;
    }
    // Cleared before each draw, since GetVertexBuffer writes its slots further down and the report
    // should show this draw alone.
    std::memset(ms_auiDrawCounters, 0, sizeof ms_auiDrawCounters);
    ms_auiDrawCounters[0] = vertices;
    if (ready == nullptr) {
        ms_auiDrawCounters[2] = 88;
        sets = data->TextureSetCount();
        normals = data->Normals() != nullptr;
    }
    // The packed vertex format has room for a fixed number of texture sets, so further sets of the
    // data are not used.
    sets = sets > NiDX7VBManager::kMaxTextureSets ? NiDX7VBManager::kMaxTextureSets : sets;
    ms_auiDrawCounters[3] = sets;
    Prepare(sets, normals);
    IDirect3DVertexBuffer7* buffer = ready != nullptr ? ready : GetVertexBuffer(data, skin);
    if (buffer == nullptr) {
        return;
    }
    // A buffer too small or an index past it is reported, and the draw
    // skipped: the device would read past the buffer. Every pass draws the
    // same buffer and indices, so they are checked once.
    if (indices != nullptr) {
        if (!IndicesFit(buffer, vertices, indices, indexCount, true)) {
            return;
        }
    } else {
        D3DVERTEXBUFFERDESC desc{sizeof desc, 0, 0, 0};
        buffer->GetVertexBufferDesc(&desc);
        if (desc.dwNumVertices < vertices) {
            return;
        }
    }
    // SetupNextPass selects a pass and tells whether another one follows it, so the draw runs at
    // least once, and also for the last pass.
    bool more = true;
    while (more) {
        more = m_pkTexturePipeline->SetupNextPass();
        ++ms_auiDrawCounters[1];
        if (indices != nullptr) {
            m_pkDevice->DrawIndexedPrimitiveVB(type, buffer, 0, vertices, indices, indexCount, 0);
        } else {
            m_pkDevice->DrawPrimitiveVB(type, buffer, 0, vertices, 0);
        }
    }
}

void NiDX7Renderer::DrawTriShape(NiTriShapeData* data, NiSkinInstance* skin, const NiXform& world,
                                 const NiEnclosingSphere& bound)
{
    if (!m_bInScene || data == nullptr || data->TriList() == nullptr || data->ActiveTriangleCount() == 0) {
        return;
    }
    // Three indices per active triangle, but not more than the list holds: 10 active triangles on
    // a list of 27 indices draw 27.
    uint32_t indexCount = 3u * data->ActiveTriangleCount();
    indexCount = indexCount > data->TriListLength() ? data->TriListLength() : indexCount;
    SetWorld(world, bound);
    DrawPrimitive(D3DPT_TRIANGLELIST, data->ActiveVertexCount(), data->TriList(), indexCount, data, skin, nullptr,
                  0, false);
}

// These triangles share no vertices and need no indices, so the vertex count is three per
// triangle: 10 triangles take 30.
void NiDX7Renderer::DrawTriangles(NiTrianglesData* data, const NiXform& world, const NiEnclosingSphere& bound)
{
    if (!m_bInScene || data == nullptr) {
        return;
    }
    SetWorld(world, bound);
    DrawPrimitive(D3DPT_TRIANGLELIST, 3u * data->ActiveTriangleCount(), nullptr, 0, data, nullptr, nullptr, 0,
                  false);
}

// The vertices form a single strip in stored order, so n of them give n - 2 triangles. An empty
// strip ends in DrawPrimitive.
void NiDX7Renderer::DrawTriStrip(NiTriStripData* data, const NiXform& world, const NiEnclosingSphere& bound)
{
    if (!m_bInScene || data == nullptr) {
        return;
    }
    SetWorld(world, bound);
    DrawPrimitive(D3DPT_TRIANGLESTRIP, data->ActiveVertexCount(), nullptr, 0, data, nullptr, nullptr, 0, false);
}

// Draws several indexed strips from one vertex buffer. It does the work of DrawPrimitive itself,
// so that properties, lights and buffer are prepared once for all the strips and not once per
// strip.
void NiDX7Renderer::DrawTriStrips(NiTriStripsData* data, NiSkinInstance* skin, const NiXform& world,
                                  const NiEnclosingSphere& bound)
{
    if (!m_bInScene || data == nullptr || data->StripLists() == nullptr || data->StripLengths() == nullptr ||
        data->StripCount() == 0 || data->ActiveVertexCount() == 0) {
        return;
    }
    SetWorld(world, bound);
    const uint32_t sets = data->TextureSetCount();
    Prepare(sets > NiDX7VBManager::kMaxTextureSets ? NiDX7VBManager::kMaxTextureSets : sets, data->Normals() != nullptr);
    IDirect3DVertexBuffer7* buffer = GetVertexBuffer(data, skin);
    if (buffer == nullptr) {
        return;
    }
    // The strips lie one after another in a single index list. Their lengths have 16 bits each, so
    // the sum is kept in 32.
    uint32_t total = 0;
    for (uint16_t s = 0; s < data->StripCount(); ++s) {
        total += data->StripLengths()[s];
    }
    // The strips are checked as the indexed draws are, and skipped whole.
    if (total > data->StripIndexCount() || !IndicesFit(buffer, 0, data->StripLists(), total, false)) {
        return;
    }
    uint16_t* indices = const_cast<uint16_t*>(data->StripLists());
    bool more = true;
    // Passes form the outer loop, so the pass state is set once and used for all strips. The
    // offset starts afresh in each pass; lengths of 5 and 4 draw from offsets 0 and 5.
    while (more) {
        more = m_pkTexturePipeline->SetupNextPass();
        uint32_t offset = 0;
        for (uint16_t s = 0; s < data->StripCount(); ++s) {
            const uint16_t length = data->StripLengths()[s];
            m_pkDevice->DrawIndexedPrimitiveVB(D3DPT_TRIANGLESTRIP, buffer, 0, data->ActiveVertexCount(),
                                               indices + offset, length, 0);
            offset += length;
        }
    }
}

// Turns the per-vertex line flags into index pairs and returns the number of indices. The array
// must hold two per vertex, the count when all flags are set. Four vertices with flags 1, 0, 1, 1
// give 0-1, 2-3 and 3-0, which is 6 indices.
uint32_t NiDX7Renderer::BuildLineIndices(uint32_t vertices, const uint8_t* flags, uint16_t* indices)
{
    uint32_t count = 0;
    if (vertices == 0) {
        return 0;
    }
    // Written as i + 1 < vertices, so that i + 1 stays a valid vertex; the last one is handled
    // below.
    for (uint32_t i = 0; i + 1 < vertices; ++i) {
        if (flags[i] != 0) {
            indices[count++] = uint16_t(i);
            indices[count++] = uint16_t(i + 1);
        }
    }
    // The flag of the last vertex has no successor to join, so it closes the line back to vertex
    // 0.
    if (flags[vertices - 1] != 0) {
        indices[count++] = uint16_t(vertices - 1);
        indices[count++] = 0;
    }
    return count;
}

// Turns each particle into a quad facing the camera, written into a dynamic buffer anew on each
// draw and not cached. Position, colour and size come from the data; missing colours count as
// white and missing sizes as 1.
void NiDX7Renderer::DrawParticles(NiParticlesData* data, const NiXform& world, const NiEnclosingSphere& bound)
{
    if (!m_bInScene || data == nullptr || data->Vertices() == nullptr || data->ActiveParticleCount() == 0) {
        return;
    }
    const uint32_t n = data->ActiveParticleCount();
    SetWorld(world, bound);
    Prepare(1, data->Normals() != nullptr);
    // Selected once for all batches; the particles are drawn in this one pass.
    m_pkTexturePipeline->SetupNextPass();
    const float r = data->Radius();
    // The two half diagonals of a quad in model space, scaled by the radius: d1 points to the
    // upper right and d2 to the upper left. Working them out once leaves four additions or
    // subtractions per particle.
    const NiVec3 d1 = m_kModelRight.Add(m_kModelUp).Scale(r);
    const NiVec3 d2 = m_kModelUp.Subtract(m_kModelRight).Scale(r);
    const NiVec3* normals = data->Normals();
    const NiFloatRgba* colours = data->Colors();
    const float* sizes = data->Sizes();
    // Direct3D fixes the order of the fields: position, normal, colour, texture coordinates. A
    // vertex takes 12 + 4 + 8 = 24 bytes, or 36 with a normal, and the writes below have to follow
    // the same layout.
    const DWORD fvf = D3DFVF_XYZ | (normals != nullptr ? D3DFVF_NORMAL : 0) | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    const uint32_t stride = NiDX7VBManager::VertexStride(fvf);
    // Batches keep both the 16-bit quad indices and the buffer size in range.
    const uint32_t batch = n < kParticleBatch ? n : kParticleBatch;
    uint16_t* quads = m_pkVBManager->QuadIndices(batch);
    if (quads == nullptr) {
        return;
    }
    // The last round takes what remains: with batches of 1000, 2500 particles would go out as
    // 1000, 1000 and 500.
    for (uint32_t first = 0; first < n; first += batch) {
        const uint32_t m = n - first < batch ? n - first : batch;
        IDirect3DVertexBuffer7* buffer = m_pkVBManager->GetDynamicVertexBuffer(fvf, 4 * m);
        if (buffer == nullptr) {
            return;
        }
        uint8_t* base = nullptr;
        DWORD size = 0;
        // Discarding the old contents lets the driver hand out fresh memory, so that filling this
        // batch need not wait for the device to finish the one before.
        if (FAILED(buffer->Lock(DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS, reinterpret_cast<void**>(&base), &size)) ||
            base == nullptr) {
            return;
        }
        for (uint32_t k = 0; k < m; ++k) {
            const uint32_t i = first + k;
            const NiVec3& p = data->Vertices()[i];
            const float s = sizes != nullptr ? sizes[i] : 1.0f;
            const DWORD colour = colours != nullptr ? NiDX7VBManager::PackColour(colours[i]) : 0xFFFFFFFFu;
            // The corners run lower left, lower right, upper right, upper left, and the texture
            // coordinates in uv follow the same order with v = 1 at the bottom. Changing one list
            // means changing the other.
            const NiVec3 corners[4] = {p.Subtract(d1.Scale(s)), p.Subtract(d2.Scale(s)), p.Add(d1.Scale(s)),
                                       p.Add(d2.Scale(s))};
            const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            for (uint32_t c = 0; c < 4; ++c) {
                uint8_t* v = base + (4 * k + c) * stride;
                std::memcpy(v, &corners[c], 12);
                v += 12;
                if (normals != nullptr) {
                    std::memcpy(v, &normals[i], 12);
                    v += 12;
                }
                std::memcpy(v, &colour, 4);
                std::memcpy(v + 4, uv[c], 8);
            }
        }
        buffer->Unlock();
        // Each batch fills its buffer from the start, so one index list serves them all; a shorter
        // last batch uses its first 6 * m entries.
        m_pkDevice->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 4 * m, quads, 6 * m, 0);
    }
}

// Builds the index pairs in the manager's index array before the state is touched, so data with
// all flags off costs nothing more. The array is asked for at 2 * n entries, the most that
// BuildLineIndices can write.
void NiDX7Renderer::DrawLines(NiLinesData* data, const NiXform& world, const NiEnclosingSphere& bound)
{
    if (!m_bInScene || data == nullptr || data->Flags() == nullptr || data->ActiveVertexCount() == 0) {
        return;
    }
    const uint32_t n = data->ActiveVertexCount();
    uint16_t* indices = m_pkVBManager->LineIndices(2 * n);
    if (indices == nullptr) {
        return;
    }
    const uint32_t count = BuildLineIndices(n, data->Flags(), indices);
    if (count == 0) {
        return;
    }
    SetWorld(world, bound);
    DrawPrimitive(D3DPT_LINELIST, n, indices, count, data, nullptr, nullptr, 0, false);
}

// Draws a polygon given in screen terms, as a triangle strip and with the current properties. The
// camera's matrices are set aside for the draw and put back afterwards.
void NiDX7Renderer::DrawScreenPolygon(uint16_t vertices, const NiVec3* positions, const NiVec2* texture,
                                      const NiFloatRgba* colours)
{
    if (!m_bInScene || vertices == 0 || positions == nullptr) {
        return;
    }
    m_kWorldBound = m_kScreenPolygonBound;
    // View and projection are read from the device because later draws rely on them. The world
    // matrix needs no saving, as the object draws load their own through SetWorld.
    D3DMATRIX view;
    D3DMATRIX projection;
    m_pkDevice->GetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    m_pkDevice->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
    m_pkDevice->SetTransform(D3DTRANSFORMSTATE_VIEW, &m_kScreenView);
    m_pkDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &m_kScreenProjection);
    m_pkDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &m_kScreenWorld);
    // Near plane and range go along so that the polygon can be packed to suit the depth terms that
    // LoadCameraView put into the screen projection.
    IDirect3DVertexBuffer7* buffer =
        m_pkVBManager->PackScreenPolyVB(vertices, positions, texture, colours, m_fNear, m_fRange);
    if (buffer != nullptr) {
        // The buffer is ready, so no geometry data is passed; the texture set count is given here
        // instead, and normals are ruled out.
        DrawPrimitive(D3DPT_TRIANGLESTRIP, vertices, nullptr, 0, nullptr, nullptr, buffer, texture != nullptr ? 1 : 0,
                      false);
    }
    // Reached also when packing failed, so the camera's matrices come back either way.
    m_pkDevice->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    m_pkDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
}
