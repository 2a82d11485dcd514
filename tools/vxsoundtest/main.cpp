// vxsoundtest: plays the game's sounds through the sound manager on the real
// audio device, so that a person hears them: a gate effect, the pops of five
// levels and a voice clip on the effects and voice paths, then a music track
// on the music path. Every command goes as a sound message through the main
// message handler, as the scripts send them; music goes through the manager's
// track choice (range, index, countdown).
//
//   vxsoundtest [--run FOLDER] [--track N] [--seconds N] [--volume V] [SOUND ...]
//
// --run: the run folder whose Assets hold the sounds (default: the build's);
// --track: the music track 1-13 (default 1); --seconds: how long the music
// plays (default 20); --volume: the three volumes, 0 to 1 (default 1);
// SOUND: names to play instead of the default effects.
//
// Exits 0 when every sound loaded, the music started and the mixer put out
// sound; with SDL_AUDIODRIVER=dummy it runs without a sound card.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/BUtlErrorReporter.h"
#include "platform/PlatAudioMixer.h"
#include "platform/Win32.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgHandler.h"
#include "shell/messages/BMsgSound.h"
#include "shell/sound/BSndManager.h"

namespace {

constexpr uint32_t kFrameMs = 16;

struct Options {
    std::string run = VX_RUN_FOLDER;
    int track = 1;
    int seconds = 20;
    float volume = 1.0f;
    std::vector<std::string> sounds;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--run" && hasValue) {
            options.run = argv[++i];
        } else if (argument == "--track" && hasValue) {
            options.track = std::atoi(argv[++i]);
        } else if (argument == "--seconds" && hasValue) {
            options.seconds = std::atoi(argv[++i]);
        } else if (argument == "--volume" && hasValue) {
            options.volume = float(std::atof(argv[++i]));
        } else if (argument.starts_with("--")) {
            return false;
        } else {
            options.sounds.push_back(argument);
        }
    }
    return options.track >= 1 && options.track <= 13 && options.seconds > 0;
}

void Send(uint32_t command, const std::string& name, int32_t argument = -1)
{
    BMsgMessageRef message;
    GetMessageFactory()->CreateMessageByName(message, "BMsgSound");
    BUtlRefHandle<BMsgSound> sound(message);
    sound->SetCommand(command);
    sound->SetSoundName(name.c_str());
    sound->SetArgument(argument);
    GetMainMessageHandler()->Post(message);
}

// One frame of the game: the pump delivers the messages, the manager starts
// what they asked for.
void Frames(uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        GetMainMessageHandler()->Pump();
        g_sndManager->Update(kFrameMs);
        Sleep(kFrameMs);
    }
}

bool ReportProblems(const char* what)
{
    if (!GetErrorReporter()->SoftErrorSeen()) {
        return true;
    }
    std::fprintf(stderr, "vxsoundtest: %s: %s\n", what, GetErrorReporter()->MessageText());
    GetErrorReporter()->ResetForTests();
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: vxsoundtest [--run FOLDER] [--track 1-13] [--seconds N] [--volume 0-1] [SOUND ...]\n");
        return 2;
    }
    if (chdir(options.run.c_str()) != 0) {
        std::fprintf(stderr, "vxsoundtest: no run folder %s\n", options.run.c_str());
        return 1;
    }
    if (options.sounds.empty()) {
        options.sounds = {"FX_GATE", "FX_POP01", "FX_POP03", "FX_POP05", "FX_POP07", "FX_POP10", "VO_RANKUP"};
    }

    BMsgRegister_BMsgSound();
    CreateMainMessageHandler();
    g_sndManager = BSndManagerRef(new BSndManager());
    PlatAudioMixer& mixer = PlatAudioMixer::Get();
    if (!g_sndManager->InitSoundSystem()) {
        std::fprintf(stderr, "vxsoundtest: no audio device (%s)\n", mixer.LastError().c_str());
        return 1;
    }
    g_sndManager->SetMusicVolume(options.volume);
    g_sndManager->SetEffectsVolume(options.volume);
    g_sndManager->SetVoiceVolume(options.volume);
    mixer.StartCapture(PlatAudioMixer::kRate * uint32_t(options.seconds + 10));
    bool ok = true;

    for (const std::string& name : options.sounds) {
        std::printf("playing %s\n", name.c_str());
        std::fflush(stdout);
        Send(BMsgSound::kPlay, name);
        Frames(45);
        ok = ReportProblems(name.c_str()) && ok;
    }

    g_sndManager->SetBGMRange(1, 13);
    Send(BMsgSound::kSetBGMIndex, "", options.track);
    Send(BMsgSound::kPlayBGM, "");
    // The track is queued fifteen updates after the request.
    Frames(BSndManager::kTrackCountdown + 2);
    if (!g_sndManager->IsMusicPlaying() ||
        g_sndManager->GetPlayingTable().count(g_sndManager->GetCurrentTrack()) == 0) {
        std::fprintf(stderr, "vxsoundtest: the music did not start\n");
        ok = false;
    }
    ok = ReportProblems(g_sndManager->GetCurrentTrack().CStr()) && ok;
    std::printf("playing the music %s for %d s\n", g_sndManager->GetCurrentTrack().CStr(), options.seconds);
    std::fflush(stdout);
    Frames(uint32_t(options.seconds) * 1000 / kFrameMs);
    Send(BMsgSound::kStopBGM, "");
    Frames(1);

    std::vector<int16_t> mixed = mixer.TakeCapture();
    int peak = 0;
    for (int16_t sample : mixed) {
        peak = std::max(peak, std::abs(int(sample)));
    }
    std::printf("the mixer put out %zu frames, the loudest sample %d of 32767\n", mixed.size() / 2, peak);
    if (peak < 1000) {
        std::fprintf(stderr, "vxsoundtest: the mixer put out no sound\n");
        ok = false;
    }

    g_sndManager->StopAllSounds();
    g_sndManager->UnloadAllSounds();
    g_sndManager->ShutdownSoundSystem();
    g_sndManager.Release();
    DestroyMainMessageHandler();
    return ok ? 0 : 1;
}
