// The view of the dialog model for a person: each modal dialog in a window of
// its own, its controls drawn and operated by Dear ImGui at their template
// rectangles, on SDL's software renderer. Offscreen it renders any dialog or
// status bar into pixels and PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatDialogModel.h"

union SDL_Event;
struct SDL_Window;

// Makes the view the modal loops' pump when a display is there and nothing else
// (a test's script) pumps them.
void UiEnsurePump();
// Makes the view the modal loops' pump whatever the display (tests under the
// offscreen driver); null pump and observer again with `on` false.
void UiInstallView(bool on);

// One turn of the view's loop for the top dialog: its window's events, due
// timers, one drawn frame. The modal loops call it through the pump.
void UiViewPump(PlatDlgDialog& top);

// The window the view shows a running dialog in (null headless or before its first turn).
SDL_Window* UiViewWindowOf(const PlatDlgDialog& dialog);
// The view writes the next frame it draws of the top dialog to this PNG file.
void UiViewSaveNextFrame(const std::string& path);

// An RGBA image, 0xAABBGGRR per pixel, row by row.
struct UiPixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> rgba;
    uint32_t At(int32_t x, int32_t y) const { return rgba[static_cast<size_t>(y) * width + x]; }
};

// Offscreen views of one dialog, for tests and screenshots: events go in, frames
// come out. The dialog need not be running; user actions reach the model as
// the script's do.
class UiDialogView {
public:
    explicit UiDialogView(PlatDlgDialog& dialog);
    ~UiDialogView();
    UiDialogView(const UiDialogView&) = delete;
    UiDialogView& operator=(const UiDialogView&) = delete;

    bool Ok() const { return m_ok; }
    // Gives an SDL event to the view (mouse at client pixels, keys by scancode);
    // it acts at the next frame.
    void Event(const SDL_Event& event);
    // Draws one frame and reads it back.
    bool Frame(UiPixels* pixels);

    struct State;

private:
    PlatDlgDialog& m_dialog;
    State* m_state = nullptr;
    bool m_ok = false;
};

// Writes RGBA pixels as a PNG file; false, leaving no file, on failure.
bool UiWritePng(const std::string& path, const UiPixels& pixels);


// A status bar drawn along the bottom of a client area `width` x `height`
// pixels: its parts framed, each with its text. Offscreen into pixels (for
// tests and pictures), or into a window's GL context after the game's frame,
// since SDL does not mix its software renderer and GL in one window. The GL
// form uses the context current on the calling thread, the one of `window`.
bool UiRenderStatusBar(const PlatStatusBar& bar, int32_t width, int32_t height, int32_t barHeight, UiPixels* pixels);
bool UiDrawStatusBarGL(SDL_Window* window, const PlatStatusBar& bar, int32_t barHeight);
