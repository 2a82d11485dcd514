// vxrenderdemo [--headless] [--frames N] [--png FILE] [--size WxH] [--out FOLDER]
// Builds the demo scene in code, saves it (FOLDER/renderdemo.nif, with its
// backdrop FOLDER/backdrop.nif), loads it back and draws the loaded copy. In a
// window the camera turns until Esc or the window closes (or N frames);
// headless, N frames (default 1) are drawn under SDL's offscreen driver. --png
// writes the last frame.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/classes/NiEngineClasses.h"
#include "tools/vxrenderdemo/RenderDemo.h"
#include "tools/vxshot/Shot.h"
#include "platform/Win32Window.h"

namespace {

struct Options {
    bool headless = false;
    int frames = 0;  // 0: until Esc (headless: 1)
    std::string png;
    std::string out = ".";
    uint32_t width = 640;
    uint32_t height = 480;
};

bool Parse(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless") {
            o->headless = true;
        } else if (arg == "--frames" && i + 1 < argc) {
            o->frames = std::atoi(argv[++i]);
            if (o->frames < 1) {
                return false;
            }
        } else if (arg == "--png" && i + 1 < argc) {
            o->png = argv[++i];
        } else if (arg == "--out" && i + 1 < argc) {
            o->out = argv[++i];
        } else if (arg == "--size" && i + 1 < argc) {
            unsigned w = 0;
            unsigned h = 0;
            if (std::sscanf(argv[++i], "%ux%u", &w, &h) != 2 || w == 0 || h == 0 || w > 8192 || h > 8192) {
                return false;
            }
            o->width = w;
            o->height = h;
        } else {
            return false;
        }
    }
    if (o->headless && o->frames == 0) {
        o->frames = 1;
    }
    return true;
}

// Esc or closing the window asks to quit.
bool QuitAsked()
{
    bool quit = false;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        quit = quit || e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE);
    }
    return quit;
}

int Run(const Options& o)
{
    std::string error;
    const std::string scenePath = o.out + "/renderdemo.nif";
    const std::string backdropPath = o.out + "/backdrop.nif";
    {
        NiRefPtr<NiNode> built = RenderDemoBuild();
        if (!RenderDemoSave(built.Get(), scenePath, &error) || !RenderDemoWriteBackdrop(backdropPath, &error)) {
            std::fprintf(stderr, "vxrenderdemo: %s\n", error.c_str());
            return 1;
        }
    }
    NiRefPtr<NiNode> world = RenderDemoLoad(scenePath, &error);
    if (world == nullptr) {
        std::fprintf(stderr, "vxrenderdemo: %s\n", error.c_str());
        return 1;
    }
    HWND window = nullptr;
    int result = 0;
    {
        NiRefPtr<NiRenderer> renderer = ShotMakeRenderer(o.width, o.height, o.headless, &window, &error);
        if (renderer == nullptr) {
            std::fprintf(stderr, "vxrenderdemo: %s\n", error.c_str());
            return 1;
        }
        RenderDemoRunner runner(world.Get(), renderer.Get(), backdropPath);
        if (!runner.Ok()) {
            std::fprintf(stderr, "vxrenderdemo: %s holds no demo camera\n", scenePath.c_str());
            result = 1;
        }
        const uint32_t start = SDL_GetTicks();
        for (int frame = 0; result == 0 && (o.frames == 0 || frame < o.frames); ++frame) {
            if (!o.headless && QuitAsked()) {
                break;
            }
            const float seconds = o.headless ? 0.0f : float(SDL_GetTicks() - start) / 1000.0f;
            if (!o.headless) {
                // A quarter turn in about six seconds.
                runner.Turn(seconds * 0.25f);
            }
            runner.Frame(seconds);
        }
        if (result == 0 && !o.png.empty()) {
            NiRefPtr<NiPixelData> shot = renderer->TakeScreenShot(nullptr);
            if (shot == nullptr || !ShotWritePng(*shot, o.png, &error)) {
                std::fprintf(stderr, "vxrenderdemo: %s\n", shot == nullptr ? "no frame to write" : error.c_str());
                result = 1;
            }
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
        std::fprintf(stderr,
                     "usage: vxrenderdemo [--headless] [--frames N] [--png FILE] [--size WxH] [--out FOLDER]\n");
        return 2;
    }
    if (o.headless) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    NiRegisterEngineClasses();
    // Before the first texture meets the renderer, as in an application.
    const ShotImageTranslatorScope translator;
    return Run(o);
}
