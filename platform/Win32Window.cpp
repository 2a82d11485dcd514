// Window records over SDL2 windows, or headless records without a display.
#include "platform/Win32Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <vector>

namespace {

// The game is one thread; the records are only touched from it.
std::unordered_set<Win32WindowRecord*> g_windows;
// Creation order, for enumeration.
std::vector<Win32WindowRecord*> g_order;
// Makes every window created from now on headless, whatever its description says; existing windows
// are not changed.
bool g_headlessWindows = false;

// Starts SDL's video part on first need. A failure here is no error for PlatCreateWindow, which
// goes on with a headless record.
bool VideoUp()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return true;
    }
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace

void PlatSetHeadlessWindows(bool on) { g_headlessWindows = on; }

HWND PlatCreateWindow(const PlatWindowDesc& desc)
{
    if (desc.width <= 0 || desc.height <= 0) {
        return nullptr;
    }
    auto* record = new Win32WindowRecord;
    record->title = desc.title;
    record->x = desc.x;
    record->y = desc.y;
    record->width = desc.width;
    record->height = desc.height;
    record->frame = desc.frame;
    record->plain = desc.plain;
    // VideoUp comes last so that a headless window does not start SDL video at all.
    if (!desc.headless && !g_headlessWindows && VideoUp()) {
        Uint32 flags = desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        // Windows that are not plain are created ready for an OpenGL context.
        if (!desc.plain) {
            flags |= SDL_WINDOW_OPENGL;
        }
        record->sdl = SDL_CreateWindow(desc.title.c_str(), desc.x, desc.y, desc.width, desc.height, flags);
        if (record->sdl == nullptr) {
            std::fprintf(stderr, "window \"%s\" could not be made: %s\n", desc.title.c_str(), SDL_GetError());
            // The record is not yet in g_windows or g_order, so deleting it is all the cleaning up
            // needed. With video running, a failed window fails the call and does not fall back to
            // headless.
            delete record;
            return nullptr;
        }
    }
    record->visible = desc.visible;
    // Headless ids stay clear of SDL's, which count up from 1.
    static uint32_t nextHeadlessId = 0x40000000u;
    record->eventId = record->sdl != nullptr ? SDL_GetWindowID(record->sdl) : nextHeadlessId++;
    // Both containers must hold the same records: the set answers whether a handle is valid, the
    // vector keeps the order. PlatWindowForget removes from both.
    g_windows.insert(record);
    g_order.push_back(record);
    return record;
}

Win32WindowRecord* PlatWindowRecord(HWND window)
{
    // The handle is only compared by address and not read, so null, foreign or already destroyed
    // handles give nullptr and no invalid access.
    auto* record = static_cast<Win32WindowRecord*>(window);
    return g_windows.count(record) != 0 ? record : nullptr;
}

// Unlinks the record from its parent, its children and both containers before deleting it, so none
// of them keeps a dangling pointer. The children are not destroyed: they lose their parent and
// from then on count as top-level records.
void PlatWindowForget(Win32WindowRecord* record)
{
    if (record->parent != nullptr) {
        auto& siblings = record->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), record), siblings.end());
    }
    for (Win32WindowRecord* child : record->children) {
        child->parent = nullptr;
    }
    g_windows.erase(record);
    g_order.erase(std::remove(g_order.begin(), g_order.end(), record), g_order.end());
    if (record->sdl != nullptr) {
        SDL_DestroyWindow(record->sdl);
    }
    delete record;
}

Win32WindowRecord* PlatTopLevelRecord(Win32WindowRecord* record)
{
    // A null record passes through as null, which lets callers hand over the result of
    // PlatWindowRecord unchecked.
    while (record != nullptr && record->parent != nullptr) {
        record = record->parent;
    }
    return record;
}

// Child windows are drawn in their top-level window, so any handle in the tree leads to that one's
// SDL window, or to null when it is headless.
SDL_Window* PlatWindowSdl(HWND window)
{
    Win32WindowRecord* top = PlatTopLevelRecord(PlatWindowRecord(window));
    return top != nullptr ? top->sdl : nullptr;
}

// Finds the deepest visible child under the point. On entry x and y are relative to record; on
// return they are relative to the window returned, which is record itself, with the point
// unchanged, when no child is hit.
Win32WindowRecord* PlatWindowAtPoint(Win32WindowRecord* record, int32_t& x, int32_t& y)
{
    // The last child made is on top, as with sibling windows made in order.
    for (auto it = record->children.rbegin(); it != record->children.rend(); ++it) {
        Win32WindowRecord* child = *it;
        // Right and bottom edges are outside: a child at x 10 with width 100 covers 10 to 109. The
        // point (15, 25) in a child at (10, 20) becomes (5, 5) for the next level down.
        if (child->visible && x >= child->x && y >= child->y && x < child->x + child->width &&
            y < child->y + child->height) {
            x -= child->x;
            y -= child->y;
            return PlatWindowAtPoint(child, x, y);
        }
    }
    return record;
}

Win32WindowRecord* PlatWindowOfSdlId(uint32_t sdlWindowId)
{
    // SDL uses 0 for no window, as in events that belong to none.
    if (sdlWindowId == 0) {
        return nullptr;
    }
    for (Win32WindowRecord* record : g_order) {
        if (record->eventId == sdlWindowId) {
            return record;
        }
    }
    return nullptr;
}

std::vector<Win32WindowRecord*> PlatTopLevelRecords()
{
    // A separate list, so a caller can create or destroy windows while walking it without
    // upsetting the iteration; a record destroyed meanwhile must not be used.
    std::vector<Win32WindowRecord*> tops;
    for (Win32WindowRecord* record : g_order) {
        if (record->parent == nullptr) {
            tops.push_back(record);
        }
    }
    return tops;
}

BOOL IsWindow(HWND window) { return PlatWindowRecord(window) != nullptr ? TRUE : FALSE; }

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    Win32WindowRecord* record = PlatWindowRecord(window);
    if (record == nullptr || width <= 0 || height <= 0) {
        return FALSE;
    }
    // Both comparisons have to come before the fields are overwritten.
    const bool moved = record->x != x || record->y != y;
    const bool sized = record->width != width || record->height != height;
    record->x = x;
    record->y = y;
    record->width = width;
    record->height = height;
    // In fullscreen only the record changes. Leaving fullscreen later puts the saved windowed
    // rectangle back over these values.
    if (record->sdl != nullptr && !record->fullscreen) {
        SDL_SetWindowPosition(record->sdl, x, y);
        SDL_SetWindowSize(record->sdl, width, height);
    }
    // Only a change is told, so a procedure that moves its windows on WM_SIZE settles.
    if (sized) {
        // Sent after the record is updated, so a handler that calls GetClientRect sees the new
        // size.
        PlatSendWindowMessage(record, WM_SIZE, SIZE_RESTORED, MAKELPARAM(uint16_t(width), uint16_t(height)));
    }
    if (moved) {
        // Coordinates travel as 16 bits each: -8 arrives as 0xFFF8, and the receiver has to
        // sign-extend it.
        PlatSendWindowMessage(record, WM_MOVE, 0, MAKELPARAM(uint16_t(x), uint16_t(y)));
    }
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    Win32WindowRecord* record = PlatWindowRecord(window);
    if (record == nullptr || rect == nullptr) {
        return FALSE;
    }
    *rect = RECT{0, 0, record->width, record->height};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    Win32WindowRecord* record = PlatWindowRecord(window);
    if (record == nullptr || point == nullptr) {
        return FALSE;
    }
    // Each position is relative to the parent, so the offsets add up to the top: (5, 5) in a child
    // at (10, 20) of a window at (100, 50) becomes (115, 75).
    for (; record != nullptr; record = record->parent) {
        point->x += record->x;
        point->y += record->y;
    }
    return TRUE;
}

BOOL PlatSetWindowFullscreen(HWND window, bool on, int32_t width, int32_t height)
{
    Win32WindowRecord* record = PlatWindowRecord(window);
    if (record == nullptr) {
        return FALSE;
    }
    if (on) {
        // Saved only on entering. A second call that changes the mode, say from 640 by 480 to 800
        // by 600, would otherwise store the fullscreen rectangle as the windowed one.
        if (!record->fullscreen) {
            record->windowedX = record->x;
            record->windowedY = record->y;
            record->windowedWidth = record->width;
            record->windowedHeight = record->height;
        }
        record->fullscreen = true;
        record->x = 0;
        record->y = 0;
        // The record takes the mode's size and not the desktop's, so GetClientRect reports the
        // mode's pixels.
        record->width = width;
        record->height = height;
        if (record->sdl != nullptr) {
            // The desktop's own size: the mode's pixels are scaled to it when shown.
            SDL_SetWindowFullscreen(record->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        return TRUE;
    }
    // Turning fullscreen off when it is not on changes nothing and still succeeds. The width and
    // height arguments are not used on this path.
    if (record->fullscreen) {
        record->fullscreen = false;
        record->x = record->windowedX;
        record->y = record->windowedY;
        record->width = record->windowedWidth;
        record->height = record->windowedHeight;
        if (record->sdl != nullptr) {
            // Fullscreen has to end first, so that the position and size that follow apply to the
            // ordinary window.
            SDL_SetWindowFullscreen(record->sdl, 0);
            SDL_SetWindowPosition(record->sdl, record->x, record->y);
            SDL_SetWindowSize(record->sdl, record->width, record->height);
        }
    }
    return TRUE;
}

void PlatWindowShowPixels(HWND window, const void* pixels, int32_t pitch, int32_t width, int32_t height,
                          uint32_t bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask)
{
    Win32WindowRecord* record = PlatWindowRecord(window);
    Win32WindowRecord* top = PlatTopLevelRecord(record);
    // An invalid handle gives a null record and so a null top, and ends here; so does a headless
    // window.
    if (top == nullptr || top->sdl == nullptr || pixels == nullptr || width <= 0 || height <= 0) {
        return;
    }
    if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
        return;
    }
    // This surface belongs to the window, so it is not freed here.
    SDL_Surface* target = SDL_GetWindowSurface(top->sdl);
    if (target == nullptr) {
        return;
    }
    // SDL only reads through the pointer here.
    SDL_Surface* source = SDL_CreateRGBSurfaceFrom(const_cast<void*>(pixels), width, height, int(bitsPerPixel),
                                                   pitch, redMask, greenMask, blueMask, 0);
    if (source == nullptr) {
        return;
    }
    // Pixels replace what is there, without blending.
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    if (record == top) {
        if (source->w == target->w && source->h == target->h) {
            SDL_BlitSurface(source, nullptr, target, nullptr);
        } else {
            SDL_BlitScaled(source, nullptr, target, nullptr);
        }
    } else {
        // A child shows its pixels in its own region of the window.
        POINT origin{0, 0};
        ClientToScreen(record, &origin);
        // ClientToScreen has included the top window's own position, which is subtracted again
        // because the surface starts at that window's corner: 115 - 100 gives 15.
        SDL_Rect region{origin.x - top->x, origin.y - top->y, record->width, record->height};
        SDL_BlitScaled(source, nullptr, target, &region);
    }
    // Frees only the wrapper; the pixel memory stays the caller's. It must therefore remain valid
    // up to this point.
    SDL_FreeSurface(source);
    // The blits above changed only the surface in memory; this call puts it on the screen.
    SDL_UpdateWindowSurface(top->sdl);
}
