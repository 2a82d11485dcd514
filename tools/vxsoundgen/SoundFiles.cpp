/*
 * Turns sound entries into wave files, one at a time and in list order. WriteSoundFiles makes the
 * folders first, since the later steps open files in them, then picks a synthesiser by the entry's
 * kind, encodes the samples and hands the bytes to WriteAtomically. A voice first goes through
 * SpeakWords, and any failure there falls back to a tone instead of ending the run. A folder or
 * file that cannot be made ends it, leaving the files already written in place.
 */
#include "tools/vxsoundgen/SoundFiles.h"

#include <cstdio>

#include "platform/PlatPath.h"
#include "platform/PlatProcess.h"
#include "platform/PlatWaveFile.h"
#include "tools/vxsoundgen/SoundSynth.h"

namespace {

const char* FolderOf(const SoundEntry& entry) { return entry.kind == SoundKind::Music ? "MUSIC" : "SOUNDS"; }

bool WriteAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temporary = path + ".part";
    FILE* file = PlatFopen(temporary, "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so its result counts too. The close
    // stands first in the condition so that it also runs after a short write.
    ok = std::fclose(file) == 0 && ok;
    if (!ok || !PlatRenameFile(temporary, path)) {
        PlatRemoveFile(temporary);
        return false;
    }
    return true;
}

// Builds each path one level at a time, parents first. PC and ANY_LANG come up in both passes, so
// PlatCreateDirectory has to succeed on a folder that already exists.
bool MakeFolders(const std::string& assets)
{
    if (!PlatCreateDirectory(assets)) {
        return false;
    }
    for (const char* folder : {"SOUNDS", "MUSIC"}) {
        std::string path = assets;
        for (const char* part : {"PC", "ANY_LANG", folder}) {
            path += "/";
            path += part;
            if (!PlatCreateDirectory(path)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

std::string SoundFilePath(const std::string& assets, const SoundEntry& entry)
{
    return assets + "/PC/ANY_LANG/" + FolderOf(entry) + "/" + entry.name + ".wav";
}

bool SpeakWords(const char* program, const std::string& words, const std::string& scratch,
                std::vector<int16_t>& mono, uint32_t& rate)
{
    // "--": words that begin with "-" are still words.
    const int status = PlatRunProgram({program, "-w", scratch, "-v", "en", "--", words});
    PlatAudioClip clip;
    std::string error;
    const bool read = status == 0 && PlatLoadWaveFile(scratch, clip, error);
    PlatRemoveFile(scratch);
    // mono and rate are still untouched here, so the caller's own rate survives a failure.
    if (!read || clip.Frames() == 0) {
        return false;
    }
    // The reader gives stereo at the mixer's rate; both sides are the same.
    rate = PlatAudioMixer::kRate;
    mono.clear();
    for (uint32_t frame = 0; frame < clip.Frames(); ++frame) {
        // Samples are interleaved left, right: frame 3 is read from index 6. Widening before the
        // multiplication keeps the index from wrapping at 32 bits.
        mono.push_back(clip.samples[size_t(frame) * 2]);
    }
    return true;
}

bool WriteSoundFiles(const std::vector<SoundEntry>& entries, const std::string& assets, const char* speechProgram,
                     SoundFileCounts& counts, std::string& error)
{
    if (!MakeFolders(assets)) {
        error = "cannot make the sound folders under " + assets;
        return false;
    }
    for (const SoundEntry& entry : entries) {
        const std::string path = SoundFilePath(assets, entry);
        std::vector<int16_t> samples;
        uint32_t rate = kSynthRate;
        switch (entry.kind) {
        case SoundKind::Music:
            samples = SynthMusic(entry.name);
            // Counts go up before the write, so an entry whose write fails is included.
            ++counts.music;
            break;
        case SoundKind::Voice:
            ++counts.voices;
            if (speechProgram != nullptr &&
                SpeakWords(speechProgram, VoiceWords(entry), path + ".speech.wav", samples, rate)) {
                ++counts.spoken;
            } else {
                samples = SynthVoiceTone(entry.name);
                rate = kSynthRate;
            }
            break;
        case SoundKind::Effect:
            samples = SynthEffect(entry.name);
            ++counts.effects;
            break;
        }
        if (!WriteAtomically(path, PlatEncodeWave(1, rate, 16, samples))) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}
