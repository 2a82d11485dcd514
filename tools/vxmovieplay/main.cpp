// vxmovieplay: plays the game's movies in a window, with their sound, the way
// the game's start-up does: each movie is queued on the task queue as a
// surface player over a DirectX 7 renderer, and the frame loop steps the
// queue and runs the current movie's frame. Escape skips a movie; closing the
// window ends the program.
//
//   vxmovieplay [--run FOLDER] [--fullscreen] [--headless] [--width W] [--height H] [NAME ...]
//
// --run: the run folder whose Assets hold the movies (default: the build's);
// NAME: catalogue movies (ZMK, QRN, LOGO, LEGAL, INTRO, FINAL; default all);
// --headless: no display (SDL's offscreen driver): also checks that the
// mixer put out sound. Exits 0 when every movie played to its last frame.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/NiDX7Renderer.h"
#include "foundation/BUtlAsset.h"
#include "foundation/BUtlDeviceManager.h"
#include "platform/Bink.h"
#include "platform/DxSound.h"
#include "platform/PlatAudioMixer.h"
#include "platform/Win32.h"
#include "platform/Win32Window.h"
#include "shell/tasks/BBinkPlayer.h"
#include "shell/tasks/BTaskQueue.h"
#include "shell/tasks/BTaskWindows.h"

namespace {

constexpr uint32_t kFrameMs = 5;

struct Options {
    std::string run = VX_RUN_FOLDER;
    bool fullScreen = false;
    bool headless = false;
    int32_t width = 640;
    int32_t height = 480;
    std::vector<std::string> names;
};

struct Movie {
    const char* name;
    const BUtlAsset* asset;
};

const Movie kMovies[] = {
    {"ZMK", &g_assetZMK_BIK},     {"QRN", &g_assetQRN_BIK},     {"LOGO", &g_assetLOGO_BIK},
    {"LEGAL", &g_assetLEGAL_BIK}, {"INTRO", &g_assetINTRO_BIK}, {"FINAL", &g_assetFINAL_BIK},
};

const Movie* FindMovie(const std::string& name)
{
    for (const Movie& movie : kMovies) {
        if (name == movie.name) {
            return &movie;
        }
    }
    return nullptr;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--run" && hasValue) {
            options.run = argv[++i];
        } else if (argument == "--fullscreen") {
            options.fullScreen = true;
        } else if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--width" && hasValue) {
            options.width = std::atoi(argv[++i]);
        } else if (argument == "--height" && hasValue) {
            options.height = std::atoi(argv[++i]);
        } else if (FindMovie(argument) != nullptr) {
            options.names.push_back(argument);
        } else {
            return false;
        }
    }
    if (options.names.empty()) {
        for (const Movie& movie : kMovies) {
            options.names.push_back(movie.name);
        }
    }
    return options.width >= 64 && options.width <= 4096 && options.height >= 48 && options.height <= 4096;
}

// What the program saw of one movie: the frames it decoded out of how many.
struct Played {
    std::string name;
    uint32_t frames = 0;
    uint32_t shown = 0;
};

// Returns false when the window was closed.
bool PumpEvents(BTaskQueue& queue)
{
    SDL_Event event;
    bool open = true;
    while (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) {
            open = false;
        } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
            // As the menus' skip button: the current movie stops.
            queue.StopCurrent();
        }
    }
    return open;
}

// The frame loop's share of the queue, until every movie has played; each
// movie's frames are counted as they are decoded.
std::vector<Played> PlayAll(BTaskQueue& queue, const std::vector<std::string>& names)
{
    std::vector<Played> played;
    size_t next = 0;
    BBinkPlayer* current = nullptr;
    while (PumpEvents(queue)) {
        if (!queue.IsBusy()) {
            if (queue.GetWaitingCount() == 0) {
                break;
            }
            queue.Step();
            played.push_back(Played{names[next++]});
            current = static_cast<BBinkPlayer*>(queue.GetCurrent());
            if (current != nullptr && current->GetBink() != nullptr) {
                played.back().frames = current->GetBink()->Frames;
            }
        }
        if (queue.IsBusy() && current != nullptr && current->GetBink() != nullptr) {
            const uint32_t before = current->GetBink()->FrameNum;
            queue.RunCurrentFrame();
            // A frame was decoded when the movie moved on or ended with it.
            if (queue.GetCurrent() != current || current->GetBink()->FrameNum != before) {
                ++played.back().shown;
            }
        }
        Sleep(kFrameMs);
    }
    return played;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: vxmovieplay [--run FOLDER] [--fullscreen] [--headless] [--width W] "
                             "[--height H] [ZMK|QRN|LOGO|LEGAL|INTRO|FINAL ...]\n");
        return 2;
    }
    if (chdir(options.run.c_str()) != 0) {
        std::fprintf(stderr, "vxmovieplay: no run folder %s\n", options.run.c_str());
        return 1;
    }

    // The sound system's hand-over: movies play through its DirectSound object.
    PlatAudioMixer& mixer = PlatAudioMixer::Get();
    CoInitialize(nullptr);
    IDirectSound8* directSound = nullptr;
    if (FAILED(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IDirectSound8, reinterpret_cast<void**>(&directSound)))) {
        directSound = nullptr;
        std::fprintf(stderr, "vxmovieplay: no audio device (%s); the movies play silent\n",
                     mixer.LastError().c_str());
    } else {
        BinkSetSoundSystem(BinkOpenDirectSound, reinterpret_cast<uintptr_t>(directSound));
    }
    mixer.StartCapture(PlatAudioMixer::kRate * 60);

    PlatWindowDesc desc;
    desc.title = "vxmovieplay";
    desc.x = 40;
    desc.y = 40;
    desc.width = options.width;
    desc.height = options.height;
    desc.headless = options.headless;
    HWND window = PlatCreateWindow(desc);
    NiRefPtr<NiRenderer> renderer;
    if (window != nullptr) {
        const uint32_t fullScreen = options.fullScreen ? 1u : 0u;
        renderer = NiDX7Renderer::MakeRenderer(fullScreen, uint32_t(options.width), uint32_t(options.height), 0,
                                               window, window, nullptr);
    }
    int result = 1;
    if (renderer) {
        SetTaskWindows(BTaskWindows{window, window, options.fullScreen});
        std::vector<Played> played;
        {
            BTaskQueue queue;
            queue.Start(renderer.Get());
            for (const std::string& name : options.names) {
                queue.QueueMovie(GetDeviceManager()->GetFullPath(*FindMovie(name)->asset).CStr());
            }
            played = PlayAll(queue, options.names);
        }
        result = played.size() == options.names.size() ? 0 : 1;
        for (const Played& movie : played) {
            std::printf("%s: %u of %u frames\n", movie.name.c_str(), movie.shown, movie.frames);
            if (movie.frames == 0 || movie.shown != movie.frames) {
                result = 1;
            }
        }
        const std::vector<int16_t> mixed = mixer.TakeCapture();
        int peak = 0;
        for (int16_t sample : mixed) {
            peak = std::max(peak, std::abs(int(sample)));
        }
        std::printf("the mixer put out %zu frames, the loudest sample %d of 32767\n", mixed.size() / 2, peak);
        if (options.headless && peak < 1000) {
            std::fprintf(stderr, "vxmovieplay: the movies' sound did not reach the mixer\n");
            result = 1;
        }
        SetTaskWindows(BTaskWindows{});
    } else {
        std::fprintf(stderr, "vxmovieplay: no renderer: %s\n", NiDX7Renderer::LastErrorText());
    }
    renderer = nullptr;
    if (window != nullptr) {
        DestroyWindow(window);
    }
    BinkSetSoundSystem(nullptr, 0);
    if (directSound != nullptr) {
        directSound->Release();
    }
    CoUninitialize();
    return result;
}
