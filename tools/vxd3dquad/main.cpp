// A lit, textured quad turning about its vertical axis, drawn through the
// Direct3D stand-in into a back buffer and presented in a window, as the
// windowed renderer does. --png writes one frame (the back buffer as drawn),
// --window-png the same frame as the present sends it to the window;
// --check reads the last frame back and exits non-zero unless the middle
// shows the lit texture and a corner the clear colour.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DxD3D.h"
#include "platform/DxD3DGL.h"
#include "platform/PlatDrawTest.h"
#include "platform/PlatPng.h"
#include "platform/Win32Window.h"

namespace {

constexpr DWORD kWidth = 320;
constexpr DWORD kHeight = 240;
constexpr D3DCOLOR kClear = 0x00203040;

// An empty png or windowPng means that picture was not asked for. Parse keeps frames at 1 or more,
// so Run draws at least one frame before it reads anything back.
struct Options {
    int frames = 240;
    std::string png;
    std::string windowPng;
    bool check = false;
};

bool Parse(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The test of i + 1 sends a value option that stands last to the final else, which fails
        // the parse, so argv[++i] is an argument that exists. The ++i also steps over the value,
        // so it is not parsed as an option itself.
        if (arg == "--frames" && i + 1 < argc) {
            o->frames = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--png" && i + 1 < argc) {
            o->png = argv[++i];
        } else if (arg == "--window-png" && i + 1 < argc) {
            o->windowPng = argv[++i];
        } else if (arg == "--check") {
            o->check = true;
        } else {
            return false;
        }
    }
    return true;
}

// The field order and the 32 bytes of a vertex have to match the format flags in Run's
// DrawPrimitive call: position, then normal, then one texture coordinate pair. Changing one side
// alone makes the device read the wrong floats.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Left-handed perspective: clip z in [0, w], w = eye z.
D3DMATRIX Perspective(float fovY, float aspect, float zn, float zf)
{
    // For Run's 0.8 rad, 1 / tan(0.4) is about 2.365, and at 4:3 the x scale becomes about 1.774,
    // which keeps squares square in the wider picture.
    const float y = 1.0f / std::tan(fovY / 2);
    D3DMATRIX m{};
    m._11 = y / aspect;
    m._22 = y;
    // With zn 0.5 and zf 20, _33 is about 1.0256 and _43 about -0.5128: eye z 0.5 gives clip z 0,
    // and eye z 20 gives 20, equal to w. zn and zf must differ, or the division is by zero.
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

// The back buffer's pixel as R, G, B (read through Lock).
bool ReadRgb(IDirectDrawSurface7* s, std::vector<uint8_t>* rgb)
{
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    if (s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) {
        return false;
    }
    const uint32_t bpp = d.ddpfPixelFormat.dwRGBBitCount / 8;
    rgb->resize(size_t(d.dwWidth) * d.dwHeight * 3);
    for (DWORD y = 0; y < d.dwHeight; ++y) {
        for (DWORD x = 0; x < d.dwWidth; ++x) {
            uint32_t v = 0;
            std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * DWORD(d.lPitch) + x * bpp, bpp);
            uint8_t* out = &(*rgb)[(size_t(y) * d.dwWidth + x) * 3];
            if (bpp == 2) {
                // Scaling by 255 / 31 and 255 / 63 maps a full channel to 255 rather than 248 or
                // 252. The pixel 0xFC00 has red 31, green 32 and blue 0 and comes out as 255, 129,
                // 0.
                out[0] = uint8_t(((v >> 11) & 31) * 255 / 31);
                out[1] = uint8_t(((v >> 5) & 63) * 255 / 63);
                out[2] = uint8_t((v & 31) * 255 / 31);
            } else {
                out[0] = uint8_t(v >> 16);
                out[1] = uint8_t(v >> 8);
                out[2] = uint8_t(v);
            }
        }
    }
    s->Unlock(nullptr);
    return true;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, DWORD width, DWORD height)
{
    std::string error;
    if (!PlatWritePng(path, rgb.data(), width, height, 3, 0, &error)) {
        std::fprintf(stderr, "vxd3dquad: %s\n", error.c_str());
        return false;
    }
    return true;
}

int Run(const Options& o)
{
    PlatWindowDesc wd;
    wd.title = "vxd3dquad";
    wd.x = 40;
    wd.y = 40;
    wd.width = int32_t(kWidth);
    wd.height = int32_t(kHeight);
    HWND window = PlatCreateWindow(wd);
    IDirectDraw7* dd = nullptr;
    if (window == nullptr ||
        DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr) != DD_OK) {
        std::fprintf(stderr, "vxd3dquad: no window or DirectDraw\n");
        return 1;
    }
    // The result stays 1 until the frame loop has ended. The do block below runs once and exists
    // for its break: a setup step that fails leaves from any depth of the sequence and still
    // reaches the release loop and DestroyWindow.
    int result = 1;
    IDirect3D7* d3d = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* back = nullptr;
    IDirectDrawSurface7* z = nullptr;
    IDirectDrawSurface7* texture = nullptr;
    IDirectDrawClipper* clipper = nullptr;
    IDirect3DDevice7* device = nullptr;
    do {
        if (dd->SetCooperativeLevel(window, DDSCL_NORMAL) != DD_OK ||
            dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d)) != DD_OK) {
            break;
        }
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS;
        d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        if (dd->CreateSurface(&d, &primary, nullptr) != DD_OK || dd->CreateClipper(0, &clipper, nullptr) != DD_OK) {
            break;
        }
        clipper->SetHWnd(0, window);
        primary->SetClipper(clipper);
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.dwWidth = kWidth;
        d.dwHeight = kHeight;
        d.ddsCaps.dwCaps = DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
        if (dd->CreateSurface(&d, &back, nullptr) != DD_OK) {
            break;
        }
        d.dwFlags |= DDSD_PIXELFORMAT;
        d.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        d.ddpfPixelFormat = PlatPixelFormatZ(24, 0);
        // The depth buffer is attached before CreateDevice, because a Direct3D 7 device takes it
        // from its render target at creation.
        if (dd->CreateSurface(&d, &z, nullptr) != DD_OK || back->AddAttachedSurface(z) != DD_OK) {
            break;
        }
        // An 8 x 8 checker of orange and pale blue squares, 64 pixels wide.
        d.dwWidth = d.dwHeight = 64;
        d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        d.ddpfPixelFormat = PlatPixelFormatRGB(32, 0xFF0000, 0xFF00, 0xFF, 0);
        if (dd->CreateSurface(&d, &texture, nullptr) != DD_OK) {
            break;
        }
        DDSURFACEDESC2 locked{};
        locked.dwSize = sizeof locked;
        texture->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr);
        for (int y = 0; y < 64; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.lpSurface) + y * locked.lPitch);
            for (int x = 0; x < 64; ++x) {
                // The sum of the two square indices alternates between even and odd: texels 0 to 7
                // of the first row are pale blue, 8 to 15 orange, and row 8 starts with orange.
                row[x] = ((x / 8 + y / 8) & 1) != 0 ? 0x00FF8020u : 0x00A0C0FFu;
            }
        }
        texture->Unlock(nullptr);
        if (d3d->CreateDevice(IID_IDirect3DTnLHalDevice, back, &device) != D3D_OK) {
            std::fprintf(stderr, "vxd3dquad: no Direct3D device (no GL context?)\n");
            break;
        }
        D3DMATRIX view = Identity();
        // Vectors are rows here, so the translation sits in the fourth row. The quad turns about
        // world z 0 and lands 3 units in front of the eye, within the depth range of 0.5 to 20.
        view._43 = 3.0f;
        D3DMATRIX projection = Perspective(0.8f, float(kWidth) / float(kHeight), 0.5f, 20.0f);
        device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
        D3DMATERIAL7 material{};
        material.diffuse = {1, 1, 1, 1};
        material.ambient = {1, 1, 1, 1};
        device->SetMaterial(&material);
        D3DLIGHT7 light{};
        light.dltType = D3DLIGHT_DIRECTIONAL;
        light.dcvDiffuse = {0.9f, 0.9f, 0.9f, 1};
        light.dvDirection = {0.3f, -0.3f, 1.0f};
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x00202020);
        // Without this the quad would vanish while its back is towards the viewer.
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        const Vertex quad[4] = {{-1, 1, 0, 0, 0, -1, 0, 0},
                                {1, 1, 0, 0, 0, -1, 1, 0},
                                {-1, -1, 0, 0, 0, -1, 0, 1},
                                {1, -1, 0, 0, 0, -1, 1, 1}};
        bool quit = false;
        for (int frame = 0; frame < o.frames && !quit; ++frame) {
            SDL_Event e;
            while (SDL_PollEvent(&e) != 0) {
                quit = quit || e.type == SDL_QUIT;
            }
            // A 0.6 rad start, so the first frame already shows it at an angle.
            const float angle = 0.6f + float(frame) * 0.03f;
            D3DMATRIX world = Identity();
            // A row-vector turn about y: at 0.6 rad the right edge (1, y, 0) goes to about (0.825,
            // y, -0.565), nearer to the eye. The normals turn with it, so the lighting changes
            // with the angle.
            world._11 = std::cos(angle);
            world._13 = -std::sin(angle);
            world._31 = std::sin(angle);
            world._33 = std::cos(angle);
            device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
            device->BeginScene();
            // Depth goes back to the far value 1 along with the colour; old depths would otherwise
            // hide parts of the quad at its new angle.
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
                                  const_cast<Vertex*>(quad), 4, 0);
            device->EndScene();
            POINT origin{0, 0};
            // Asked anew each frame, so the picture follows a window that is moved.
            ClientToScreen(window, &origin);
            RECT onScreen{origin.x, origin.y, origin.x + LONG(kWidth), origin.y + LONG(kHeight)};
            // The pictures come from frame 20, at 1.2 rad, or from the last frame of a shorter
            // run: --frames 5 takes frame 4.
            const bool shot = frame == std::min(o.frames - 1, 20);
            DxGLCapture capture;
            DxGLCapturePresents(shot && !o.windowPng.empty() ? &capture : nullptr);
            primary->Blt(&onScreen, back, nullptr, DDBLT_WAIT, nullptr);
            // The capture is a local of this pass, so its address is withdrawn before it goes out
            // of scope.
            DxGLCapturePresents(nullptr);
            if (!o.png.empty() && shot) {
                std::vector<uint8_t> rgb;
                if (!ReadRgb(back, &rgb) || !WritePng(o.png, rgb, kWidth, kHeight)) {
                    std::fprintf(stderr, "vxd3dquad: cannot write %s\n", o.png.c_str());
                    quit = true;
                }
            }
            if (!o.windowPng.empty() && shot) {
                if (capture.presents == 0 ||
                    !WritePng(o.windowPng, capture.rgb, DWORD(capture.width), DWORD(capture.height))) {
                    std::fprintf(stderr, "vxd3dquad: cannot write %s\n", o.windowPng.c_str());
                    quit = true;
                }
            }
            SDL_Delay(o.check ? 0 : 16);
        }
        result = 0;
        if (o.check) {
            std::vector<uint8_t> rgb;
            ReadRgb(back, &rgb);
            const uint8_t* middle = &rgb[(size_t(kHeight / 2) * kWidth + kWidth / 2) * 3];
            const uint8_t* corner = &rgb[0];
            const bool cornerClear = corner[0] == 0x20 && corner[1] == 0x30 && corner[2] == 0x40;
            // The clear colour sums to 0x20 + 0x30 + 0x40 = 144, under the limit of 192, so a
            // middle where nothing was drawn fails.
            const bool middleLit = middle[0] + middle[1] + middle[2] > 3 * 0x40;
            std::printf("vxd3dquad: middle %02X%02X%02X, corner %02X%02X%02X\n", middle[0], middle[1], middle[2],
                        corner[0], corner[1], corner[2]);
            result = cornerClear && middleLit ? 0 : 1;
        }
    } while (false);
    // Released in the reverse of the order of creation; a step that was never reached left its
    // pointer null. The window goes last, after the objects that use it.
    for (IUnknown* u : {static_cast<IUnknown*>(device), static_cast<IUnknown*>(texture), static_cast<IUnknown*>(z),
                        static_cast<IUnknown*>(back), static_cast<IUnknown*>(clipper),
                        static_cast<IUnknown*>(primary), static_cast<IUnknown*>(d3d), static_cast<IUnknown*>(dd)}) {
        if (u != nullptr) {
            u->Release();
        }
    }
    DestroyWindow(window);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!Parse(argc, argv, &o)) {
        std::fprintf(stderr, "usage: vxd3dquad [--frames N] [--png FILE.png] [--window-png FILE.png] [--check]\n");
        return 2;
    }
    return Run(o);
}
