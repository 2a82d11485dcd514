// Window records over SDL2 windows, or headless records without a display.
#include "platform/Win32Window.h"

#include <SDL.h>

#include <cstdio>
#include <unordered_set>

namespace {

// The game is one thread; the records are only touched from it.
std::unordered_set<Win32WindowRecord*> g_windows;

bool VideoUp()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return true;
    }
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace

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
    record->plain = desc.plain;
    if (!desc.headless && VideoUp()) {
        Uint32 flags = desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        if (!desc.plain) {
            flags |= SDL_WINDOW_OPENGL;
        }
        record->sdl = SDL_CreateWindow(desc.title.c_str(), desc.x, desc.y, desc.width, desc.height, flags);
        if (record->sdl == nullptr) {
            std::fprintf(stderr, "window \"%s\" could not be made: %s\n", desc.title.c_str(), SDL_GetError());
            delete record;
            return nullptr;
        }
    }
    g_windows.insert(record);
    return record;
}

Win32WindowRecord* PlatWindowRecord(HWND window)
{
    auto* record = static_cast<Win32WindowRecord*>(window);
    return g_windows.count(record) != 0 ? record : nullptr;
}

BOOL DestroyWindow(HWND window)
{
    Win32WindowRecord* record = PlatWindowRecord(window);
    if (record == nullptr) {
        return FALSE;
    }
    g_windows.erase(record);
    if (record->sdl != nullptr) {
        SDL_DestroyWindow(record->sdl);
    }
    delete record;
    return TRUE;
}

BOOL IsWindow(HWND window) { return PlatWindowRecord(window) != nullptr ? TRUE : FALSE; }

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    Win32WindowRecord* record = PlatWindowRecord(window);
    if (record == nullptr || width <= 0 || height <= 0) {
        return FALSE;
    }
    record->x = x;
    record->y = y;
    record->width = width;
    record->height = height;
    if (record->sdl != nullptr && !record->fullscreen) {
        SDL_SetWindowPosition(record->sdl, x, y);
        SDL_SetWindowSize(record->sdl, width, height);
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
    point->x += record->x;
    point->y += record->y;
    return TRUE;
}

BOOL PlatSetWindowFullscreen(HWND window, bool on, int32_t width, int32_t height)
{
    Win32WindowRecord* record = PlatWindowRecord(window);
    if (record == nullptr) {
        return FALSE;
    }
    if (on) {
        if (!record->fullscreen) {
            record->windowedX = record->x;
            record->windowedY = record->y;
            record->windowedWidth = record->width;
            record->windowedHeight = record->height;
        }
        record->fullscreen = true;
        record->x = 0;
        record->y = 0;
        record->width = width;
        record->height = height;
        if (record->sdl != nullptr) {
            // The desktop's own size: the mode's pixels are scaled to it when shown.
            SDL_SetWindowFullscreen(record->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        return TRUE;
    }
    if (record->fullscreen) {
        record->fullscreen = false;
        record->x = record->windowedX;
        record->y = record->windowedY;
        record->width = record->windowedWidth;
        record->height = record->windowedHeight;
        if (record->sdl != nullptr) {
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
    if (record == nullptr || record->sdl == nullptr || pixels == nullptr || width <= 0 || height <= 0) {
        return;
    }
    if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
        return;
    }
    SDL_Surface* target = SDL_GetWindowSurface(record->sdl);
    if (target == nullptr) {
        return;
    }
    // SDL only reads through the pointer here.
    SDL_Surface* source = SDL_CreateRGBSurfaceFrom(const_cast<void*>(pixels), width, height, int(bitsPerPixel),
                                                   pitch, redMask, greenMask, blueMask, 0);
    if (source == nullptr) {
        return;
    }
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    if (source->w == target->w && source->h == target->h) {
        SDL_BlitSurface(source, nullptr, target, nullptr);
    } else {
        SDL_BlitScaled(source, nullptr, target, nullptr);
    }
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(record->sdl);
}
