/*
 * Plays a wave file as a DirectMusic segment. Play loads on first use, starts the segment on the
 * path that the flags choose and enters it in the shared segment table, where OnSegmentEnd finds
 * the sound again. The play count rises with each play and falls with each end; at 0 the sound is
 * stopped and leaves the table. A stopped sound keeps its segment for the next play, until a
 * reload or the destructor drops it.
 */
#include "shell/sound/BSndWaveSound.h"

#include "foundation/BUtlAsset.h"
#include "foundation/BUtlDeviceManager.h"
#include "foundation/BUtlErrorReporter.h"
#include "platform/DxMusic.h"
#include "shell/sound/BSndSystem.h"

namespace {

// Counts the closing zero, so the longest path taken has 259 wide characters.
constexpr int kWidePathChars = 260;

}  // namespace

BSndWaveSound::BSndWaveSound(const BUtlString& name) : BSndSound(name) {}

BSndWaveSound::~BSndWaveSound() { DropSegment(); }

void BSndWaveSound::DropSegment()
{
    if (m_segment == nullptr) {
        return;
    }
    // Comes first, while m_segment is still set: the segment must not be playing when its data is
    // unloaded.
    Stop();
    IDirectMusicPerformance8* performance = GetSoundSystem().performance;
    if (performance != nullptr) {
        m_segment->Unload(performance);
    }
    // Stop leaves the table alone once the performance is gone; a sound that
    // is destroyed must not stay behind in it.
    BSndSegmentSoundTable& table = GetSegmentSoundTable();
    auto entry = table.find(m_segment);
    if (entry != table.end() && entry->second == this) {
        table.erase(entry);
    }
    // Released even after the performance has gone, so no segment outlives its sound.
    m_segment->Release();
    m_segment = nullptr;
}

bool BSndWaveSound::Load()
{
    BSndSystem& system = GetSoundSystem();
    if (system.off || system.loader == nullptr || system.performance == nullptr) {
        return false;
    }
    if (!IsAcceptableName(m_name)) {
        GetErrorReporter()->ReportSoftError(__FILE__, __LINE__, "BSndWaveSound: Refused sound name %.64s\n",
                                            m_name.CStr());
        return false;
    }
    // A reload ends the plays of the old segment, and if the new load fails the sound is left with
    // none. The refusals above leave the old one in place.
    DropSegment();
    // The flag and not the name picks the folder, so SetMusic has to come before Load.
    const BUtlString& folder = IsMusic() ? g_folderMUSIC : g_folderSOUNDS;
    BUtlAsset asset(folder, m_name, ".wav", 1, 0, 0, 0, 1);
    BUtlString path = GetDeviceManager()->GetFullPath(asset, nullptr);
    WCHAR widePath[kWidePathChars];
    // A path that does not fit is not loaded, rather than handed on cut short.
    if (MultiByteToWideChar(CP_ACP, 0, path.CStr(), -1, widePath, kWidePathChars) == 0) {
        return false;
    }
    IDirectMusicSegment8* segment = nullptr;
    if (FAILED(system.loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, widePath,
                                                 reinterpret_cast<void**>(&segment))) ||
        segment == nullptr) {
        return false;
    }
    m_segment = segment;
    // Hands the wave data to the performance ahead of the first play; DropSegment takes it back
    // with Unload.
    m_segment->Download(system.performance);
    m_plays = 0;
    return true;
}

bool BSndWaveSound::Play()
{
    BSndSystem& system = GetSoundSystem();
    if (system.off || system.performance == nullptr) {
        return false;
    }
    if (m_segment == nullptr && !Load()) {
        return false;
    }
    // Set at each play, since the looping flag may have changed while the segment stayed loaded.
    m_segment->SetRepeats(IsLooping() ? DMUS_SEG_REPEAT_INFINITE : 0);
    IDirectMusicAudioPath* path = IsMusic() ? system.musicPath : (IsVoice() ? system.voicePath : system.effectsPath);
    // Secondary segments play beside each other; a primary one would replace the one already
    // playing.
    system.performance->PlaySegmentEx(m_segment, nullptr, nullptr, DMUS_SEGF_SECONDARY, 0, nullptr, nullptr, path);
    GetSegmentSoundTable()[m_segment] = this;
    ++m_plays;
    return true;
}

void BSndWaveSound::Stop()
{
    IDirectMusicPerformance8* performance = GetSoundSystem().performance;
    if (performance != nullptr && m_segment != nullptr) {
        performance->StopEx(m_segment, 0, 0);
        // With the entry gone, an end notice for this segment finds no sound and is passed over,
        // until a new play enters it again.
        GetSegmentSoundTable().erase(m_segment);
    }
    m_plays = 0;
}

bool BSndWaveSound::IsPlaying()
{
    IDirectMusicPerformance8* performance = GetSoundSystem().performance;
    return m_segment != nullptr && m_plays != 0 && performance != nullptr &&
           SUCCEEDED(performance->IsPlaying(m_segment, nullptr));
}

void BSndWaveSound::OnSegmentEnd(IDirectMusicSegment8* segment)
{
    BSndSegmentSoundTable& table = GetSegmentSoundTable();
    auto entry = table.find(segment);
    if (entry == table.end()) {
        return;
    }
    // Two plays make a count of 2: the first end leaves 1 and the sound goes on, the second leaves
    // 0 and stops it.
    BSndWaveSound* sound = entry->second;
    // A count already at 0 stays there instead of wrapping to "playing" for ever.
    if (sound->m_plays > 0) {
        --sound->m_plays;
    }
    if (sound->m_plays == 0) {
        // Stop erases the table entry, so the iterator must not be used after this.
        sound->Stop();
    }
}
