// Fills a back buffer with one colour and blits it onto the primary surface
// through the window's clipper, as the windowed renderer presents its frames.
// With a display the window shows the colour; --screenshot saves what the
// window shows, --check reads the primary back at the window's client offset.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/DxDraw.h"
#include "platform/PlatTest.h"
#include "platform/Win32Window.h"

namespace {

// With seconds left at 0 the colour is presented once and the waiting loop does not run. The
// colour is 0xRRGGBB.
struct Options {
    double seconds = 0.0;
    uint32_t colour = 0xCC3300;
    std::string screenshot;
    bool check = false;
};

bool Parse(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue) {
            options->seconds = std::atof(argv[++i]);
        } else if (arg == "--colour" && hasValue) {
            // strtoul reads base 16 with or without a leading 0x; the mask keeps the 24 colour
            // bits PixelOf expects.
            options->colour = uint32_t(std::strtoul(argv[++i], nullptr, 16)) & 0xFFFFFF;
        } else if (arg == "--screenshot" && hasValue) {
            options->screenshot = argv[++i];
        } else if (arg == "--check") {
            options->check = true;
        } else {
            return false;
        }
    }
    return true;
}

// The colour as a pixel of the desktop's format (16-bit 5-6-5 or 8-8-8).
uint32_t PixelOf(uint32_t rgb, const DDPIXELFORMAT& format)
{
    if (format.dwRGBBitCount == 16) {
        // The top 5, 6 and 5 bits of the channels move down to their places. The default 0xCC3300
        // gives 0xC800 for red, 0x0180 for green and 0 for blue, together 0xC980.
        return ((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F);
    }
    return rgb;
}

int Fail(const char* step, HRESULT hr)
{
    std::fprintf(stderr, "vxddtest: %s failed (0x%08X)\n", step, uint32_t(hr));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, &options)) {
        std::fprintf(stderr, "usage: vxddtest [--seconds N] [--colour RRGGBB] [--screenshot FILE.bmp] [--check]\n");
        return 2;
    }
    PlatWindowDesc desc;
    desc.title = "vxddtest";
    desc.x = 40;
    desc.y = 30;
    desc.width = 320;
    desc.height = 240;
    desc.headless = PlatHeadless();
    HWND window = PlatCreateWindow(desc);
    if (window == nullptr) {
        std::fprintf(stderr, "vxddtest: no window\n");
        return 1;
    }

    IDirectDraw7* dd = nullptr;
    HRESULT hr = DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr);
    if (FAILED(hr)) {
        return Fail("DirectDrawCreateEx", hr);
    }
    // DirectDraw creates surfaces only once the cooperative level is set; DDSCL_NORMAL stays
    // windowed.
    if (FAILED(hr = dd->SetCooperativeLevel(window, DDSCL_NORMAL | DDSCL_MULTITHREADED))) {
        return Fail("SetCooperativeLevel", hr);
    }
    DDSURFACEDESC2 sd{};
    sd.dwSize = sizeof sd;
    sd.dwFlags = DDSD_CAPS;
    sd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface7* primary = nullptr;
    if (FAILED(hr = dd->CreateSurface(&sd, &primary, nullptr))) {
        return Fail("CreateSurface (primary)", hr);
    }
    IDirectDrawClipper* clipper = nullptr;
    if (FAILED(hr = dd->CreateClipper(0, &clipper, nullptr)) || FAILED(hr = clipper->SetHWnd(0, window)) ||
        FAILED(hr = primary->SetClipper(clipper))) {
        return Fail("clipper", hr);
    }
    RECT client{};
    GetClientRect(window, &client);
    // The client rectangle starts at 0, 0, so its right and bottom are the width and height. No
    // pixel format is asked for, which lets the surface take the display's.
    sd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    sd.ddsCaps.dwCaps = DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY;
    sd.dwWidth = DWORD(client.right);
    sd.dwHeight = DWORD(client.bottom);
    IDirectDrawSurface7* back = nullptr;
    if (FAILED(hr = dd->CreateSurface(&sd, &back, nullptr))) {
        return Fail("CreateSurface (back buffer)", hr);
    }
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    back->GetPixelFormat(&format);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    // A colour fill takes a raw pixel value, not RRGGBB, hence the format is read from the back
    // buffer first. --check compares against this same value.
    fx.dwFillColor = PixelOf(options.colour, format);
    if (FAILED(hr = back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx))) {
        return Fail("colour fill", hr);
    }

    // Blits the whole back buffer to where the client area is on the screen now. The corners are
    // converted on each call, so a window that was moved between presents is still hit.
    auto present = [&] {
        POINT topLeft{0, 0};
        POINT bottomRight{client.right, client.bottom};
        ClientToScreen(window, &topLeft);
        ClientToScreen(window, &bottomRight);
        RECT dest{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
        return primary->Blt(&dest, back, &client, DDBLT_WAIT, nullptr);
    };
    if (FAILED(hr = present())) {
        return Fail("present", hr);
    }
    const Uint32 end = SDL_GetTicks() + Uint32(options.seconds * 1000.0);
    while (SDL_GetTicks() < end) {
        // SDL's event pump needs the video subsystem, so a run that has not started it goes
        // without.
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
            SDL_PumpEvents();
        }
        SDL_Delay(50);
        present();
    }

    int result = 0;
    if (!options.screenshot.empty()) {
        Win32WindowRecord* record = PlatWindowRecord(window);
        // The surface belongs to the SDL window and is not freed here. A window record without an
        // SDL window has nothing to save and counts as a failure.
        SDL_Surface* shown = record->sdl != nullptr ? SDL_GetWindowSurface(record->sdl) : nullptr;
        if (shown == nullptr || SDL_SaveBMP(shown, options.screenshot.c_str()) != 0) {
            std::fprintf(stderr, "vxddtest: no screenshot: %s\n", SDL_GetError());
            result = 1;
        }
    }
    if (options.check) {
        // The primary is addressed in screen coordinates: in a 320 x 240 client whose corner is at
        // (40, 30), the centre (160, 120) is read at (200, 150).
        POINT centre{client.right / 2, client.bottom / 2};
        ClientToScreen(window, &centre);
        DDSURFACEDESC2 locked{};
        locked.dwSize = sizeof locked;
        if (FAILED(hr = primary->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
            return Fail("Lock", hr);
        }
        const uint32_t bytes = locked.ddpfPixelFormat.dwRGBBitCount / 8;
        uint32_t value = 0;
        std::memcpy(&value, static_cast<const uint8_t*>(locked.lpSurface) + centre.y * locked.lPitch + centre.x * bytes,
                    bytes);
        primary->Unlock(nullptr);
        std::printf("primary at (%d, %d): 0x%06X, filled 0x%06X\n", centre.x, centre.y, value, fx.dwFillColor);
        // The result is set here and never cleared, so a failed screenshot still shows in the exit
        // code when the colour matches.
        if (value != fx.dwFillColor) {
            result = 1;
        }
    }
    // The window outlives the clipper and the surfaces drawn to it.
    back->Release();
    clipper->Release();
    primary->Release();
    dd->Release();
    DestroyWindow(window);
    return result;
}
