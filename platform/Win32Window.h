// The window layer: a window handle names one record, which holds an SDL2
// window (GL-capable unless its creator asks for a plain one) or, without a
// display, only a client size and a position. Everything the platform layer
// does with windows goes through this record; window classes, procedures and
// messages extend it rather than make a second one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Win32.h"
#include "platform/Win32Messages.h"

struct SDL_Window;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINT {
    LONG x;
    LONG y;
};

// What a window is made with. The position is the client area's top-left
// corner on the screen, the size that of the client area.
struct PlatWindowDesc {
    std::string title = "VorlixWorlds";
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 640;
    int32_t height = 480;
    // A plain window (dialogs) is not made for GL drawing.
    bool plain = false;
    // Only a record, never an SDL window, even where a display is.
    bool headless = false;
    bool visible = true;
    // The border a window manager would draw around the client area (left,
    // top, right, bottom widths): GetWindowRect includes it. None by default.
    RECT frame{0, 0, 0, 0};
};

// One window. Headless records have no SDL window and keep their geometry
// here; real ones keep it here too, refreshed from SDL when read.
struct Win32WindowRecord {
    SDL_Window* sdl = nullptr;
    std::string title;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    RECT frame{0, 0, 0, 0};
    bool plain = false;
    bool fullscreen = false;
    // Geometry before full screen, put back when it ends.
    int32_t windowedX = 0;
    int32_t windowedY = 0;
    int32_t windowedWidth = 0;
    int32_t windowedHeight = 0;
    // Window class and procedure (none for windows made without a class).
    std::string className;
    WNDPROC proc = nullptr;
    uint32_t style = 0;
    HINSTANCE instance = nullptr;
    // A child has no SDL window: it is a region of its top-level window, its
    // position relative to its parent's client area.
    Win32WindowRecord* parent = nullptr;
    std::vector<Win32WindowRecord*> children;
    bool visible = false;
    // The SDL window id its events carry; headless records get one of their own,
    // so injected events find them too.
    uint32_t eventId = 0;
};

// The top-level window a record belongs to (itself for a top-level one).
Win32WindowRecord* PlatTopLevelRecord(Win32WindowRecord* record);
// The SDL window a window draws into: its own, or its top-level window's.
SDL_Window* PlatWindowSdl(HWND window);
// The child record (or the record itself) whose region holds the client point,
// which is turned into that window's client coordinates.
Win32WindowRecord* PlatWindowAtPoint(Win32WindowRecord* topLevel, int32_t& x, int32_t& y);
// The window a record of this SDL window id belongs to, or null.
Win32WindowRecord* PlatWindowOfSdlId(uint32_t sdlWindowId);
// Frees the record and its SDL window, with no message (DestroyWindow sends them).
void PlatWindowForget(Win32WindowRecord* record);
// Every live top-level record, in creation order.
std::vector<Win32WindowRecord*> PlatTopLevelRecords();

// While on, every window is a record without an SDL window, whatever video
// driver runs (tests of messages, which arrive by injected events).
void PlatSetHeadlessWindows(bool on);

// Null when the SDL window cannot be made (a failure of its own, not a missing
// display: without one the record is headless).
HWND PlatCreateWindow(const PlatWindowDesc& desc);
// The record a handle names, or null for a handle that names none.
Win32WindowRecord* PlatWindowRecord(HWND window);
// Client area of a full-screen window: the whole screen in the given size.
BOOL PlatSetWindowFullscreen(HWND window, bool on, int32_t width, int32_t height);
// Shows pixels in the client area, scaled to it: rows of `pitch` bytes in the
// RGB format of the masks (16, 24 or 32 bits). Headless windows ignore it.
void PlatWindowShowPixels(HWND window, const void* pixels, int32_t pitch, int32_t width, int32_t height,
                          uint32_t bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

// Sends WM_DESTROY to the window, then to its children, and frees them all;
// their waiting messages are dropped.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// Moves and sizes the client area (this layer's windows have no frame of their own).
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
