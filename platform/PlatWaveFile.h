// Wave files (RIFF, PCM, 8 or 16 bits, mono or stereo, 8000 to 192000 Hz)
// decoded into mixer clips: stereo 16-bit at the mixer's rate. Sound files are
// outside data, so every size is checked before it is used; a malformed file is
// refused with a reason and never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatAudioMixer.h"

// Files above this size are refused unread.
constexpr size_t kPlatWaveMaxFileBytes = 256u * 1024u * 1024u;

// False with the reason in error when the bytes are not a wave file that this
// reader takes; out is then left empty.
bool PlatDecodeWave(const uint8_t* data, size_t size, PlatAudioClip& out, std::string& error);

// Reads the file (a game path: '\' separators, any case) and decodes it.
bool PlatLoadWaveFile(const std::string& gamePath, PlatAudioClip& out, std::string& error);

// A RIFF PCM wave file of the interleaved samples (channels 1 or 2; bits 8 or
// 16, 8-bit samples keeping the high byte of each value). Empty when the
// arguments cannot make one.
std::vector<uint8_t> PlatEncodeWave(uint16_t channels, uint32_t rate, uint16_t bits,
                                    const std::vector<int16_t>& samples);
