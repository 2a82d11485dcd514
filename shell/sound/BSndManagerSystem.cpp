// The sound manager's part that drives the sound system itself: starting and
// stopping it, making wave sounds, the volume law and the segment notifications.
#include <cmath>

#include "foundation/BUtlErrorReporter.h"
#include "platform/Bink.h"
#include "platform/DxMusic.h"
#include "shell/messages/BMsgHandler.h"
#include "shell/sound/BSndManager.h"
#include "shell/sound/BSndSystem.h"
#include "shell/sound/BSndWaveSound.h"

namespace {

constexpr DWORD kInProcess = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
// One count serves both the performance and each standard audio path, so the two stay equal.
constexpr DWORD kPerformanceChannels = 64;

// The pointer is taken by reference and is null afterwards, so a second call finds nothing to
// release.
template <class Interface>
void ReleaseAndForget(Interface*& object)
{
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// Null when the path could not be made: the result code is not looked at, and SetPathVolume passes
// over a null path.
IDirectMusicAudioPath* CreatePath(IDirectMusicPerformance8* performance)
{
    IDirectMusicAudioPath* path = nullptr;
    performance->CreateStandardAudioPath(DMUS_APATH_DYNAMIC_STEREO, kPerformanceChannels, TRUE, &path);
    return path;
}

void SetPathVolume(IDirectMusicAudioPath* path, float volume)
{
    if (path != nullptr) {
        path->SetVolume(BSndManager::VolumeToAttenuation(volume), 0);
    }
}

}  // namespace

bool BSndManager::InitSoundSystem()
{
    // Hung before any device is tried, so sound commands still reach the manager when the start
    // fails below.
    BMsgHandler* handler = GetMainMessageHandler();
    if (handler != nullptr && g_sndManager) {
        BMsgListenerRef child = g_sndManager;
        handler->AddChild(child);
    }
    // Balanced by CoUninitialize in ShutdownSoundSystem, also after a start that returned false.
    CoInitialize(nullptr);
    BSndSystem& system = GetSoundSystem();
    IDirectSound8* directSound8 = nullptr;
    CoCreateInstance(CLSID_DirectSound, nullptr, kInProcess, IID_IDirectSound8,
                     reinterpret_cast<void**>(&directSound8));
    CoCreateInstance(CLSID_DirectMusicLoader, nullptr, kInProcess, IID_IDirectMusicLoader8,
                     reinterpret_cast<void**>(&system.loader));
    CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, kInProcess, IID_IDirectMusicPerformance8,
                     reinterpret_cast<void**>(&system.performance));
    // InitAudio takes this pointer by address and may fill a null one with a DirectSound object of
    // its own, so the check below looks at directSound and not at directSound8.
    IDirectSound* directSound = directSound8;
    if (system.performance != nullptr) {
        system.performance->InitAudio(nullptr, &directSound, nullptr, 0, kPerformanceChannels, DMUS_AUDIOF_ALL,
                                      nullptr);
    }
    if (directSound == nullptr || system.performance == nullptr) {
        ReleaseAndForget(directSound);
        // This flag makes Load and Play of the wave sounds answer false. A loader or performance
        // that did get made stays until ShutdownSoundSystem.
        system.off = true;
        GetErrorReporter()->ReportSoftError(__FILE__, __LINE__,
                                            "BSndManager: No audio device; the game goes on without sound.\n");
        return false;
    }
    // Movies play their sound through the same DirectSound object.
    BinkSetSoundSystem(BinkOpenDirectSound, reinterpret_cast<uintptr_t>(directSound));
    directSound->Release();
    system.musicPath = CreatePath(system.performance);
    system.effectsPath = CreatePath(system.performance);
    system.voicePath = CreatePath(system.performance);
    // Without this the performance reports no segment ends, and the wave sounds' play counts would
    // not come down.
    system.performance->AddNotificationType(GUID_NOTIFICATION_SEGMENT);
    return true;
}

void BSndManager::ShutdownSoundSystem()
{
    BSndSystem& system = GetSoundSystem();
    if (system.performance != nullptr) {
        // Null for both segment and state stops everything that plays, before the performance is
        // closed.
        system.performance->Stop(nullptr, nullptr, 0, 0);
        system.performance->CloseDown();
        // The paths go with the performance rather than living on to the exit.
        ReleaseAndForget(system.musicPath);
        ReleaseAndForget(system.effectsPath);
        ReleaseAndForget(system.voicePath);
        ReleaseAndForget(system.performance);
    }
    // Outside the check above, since the loader can exist when the performance could not be made.
    ReleaseAndForget(system.loader);
    // Movies opened from now on are silent rather than holding a closed system.
    BinkSetSoundSystem(nullptr, 0);
    CoUninitialize();
    system.off = false;
}

BSndSoundRef BSndManager::CreateSound(const BUtlString& name) { return BSndSoundRef(new BSndWaveSound(name)); }

int32_t BSndManager::VolumeToAttenuation(float volume)
{
    // Just above 0 the formula gives -3821, far from silence, so 0 has an answer of its own.
    if (volume == 0.0f) {
        return -9600;
    }
    // For 0.5: log10(7) = 0.845098, t = -8112.94, cut toward zero to -8112, and -9600 + 8112 =
    // -1488.
    const double t = -9600.0 * std::log10(6.0 * double(volume) + 4.0);
    return -9600 - int32_t(t);
}

void BSndManager::ApplyVolumes()
{
    const BSndSystem& system = GetSoundSystem();
    if (system.musicPath == nullptr) {
        return;
    }
    SetPathVolume(system.musicPath, m_musicVolume);
    SetPathVolume(system.effectsPath, m_effectsVolume);
    SetPathVolume(system.voicePath, m_voiceVolume);
}

void BSndManager::ProcessNotifications(uint32_t frameMs)
{
    (void)frameMs;
    IDirectMusicPerformance8* performance = GetSoundSystem().performance;
    if (performance == nullptr) {
        return;
    }
    DMUS_NOTIFICATION_PMSG* message = nullptr;
    // S_FALSE means an empty queue and is a success code too, so only S_OK may keep the loop
    // going.
    while (performance->GetNotificationPMsg(&message) == S_OK) {
        const DWORD option = message->dwNotificationOption;
        if ((option == DMUS_NOTIFICATION_SEGEND || option == DMUS_NOTIFICATION_SEGABORT) &&
            message->punkUser != nullptr) {
            IDirectMusicSegmentState8* state = nullptr;
            IDirectMusicSegment* segment = nullptr;
            IDirectMusicSegment8* segment8 = nullptr;
            // The segment table is keyed by the IDirectMusicSegment8 pointer, so the state leads
            // to its segment and the segment to that interface. A failed step skips the rest, and
            // pointers not reached stay null for the releases.
            if (SUCCEEDED(message->punkUser->QueryInterface(IID_IDirectMusicSegmentState8,
                                                            reinterpret_cast<void**>(&state))) &&
                SUCCEEDED(state->GetSegment(&segment)) &&
                SUCCEEDED(segment->QueryInterface(IID_IDirectMusicSegment8, reinterpret_cast<void**>(&segment8)))) {
                BSndWaveSound::OnSegmentEnd(segment8);
            }
            ReleaseAndForget(segment8);
            ReleaseAndForget(segment);
            ReleaseAndForget(state);
        }
        // Each message taken is given back, also one that was passed over above.
        performance->FreePMsg(message);
    }
}
