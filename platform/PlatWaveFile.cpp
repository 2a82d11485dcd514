/*
 * Converts between WAVE files and 16-bit samples. Loading reads the whole file into memory and
 * hands it to PlatDecodeWave, which walks the chunks, checks the format and length, and only then
 * lets Convert build interleaved stereo at the mixer's rate. Encoding goes the other way but keeps
 * the caller's rate and channels. Decoding reports the reason for a refusal in the error text and
 * leaves the clip empty, while the encoder answers a refusal with an empty vector.
 */
#include "platform/PlatWaveFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/PlatPath.h"

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint32_t kMinRate = 8000;
constexpr uint32_t kMaxRate = 192000;
// Decoded clips longer than this (15 minutes) are refused.
constexpr uint64_t kMaxFrames = uint64_t(PlatAudioMixer::kRate) * 60 * 15;

// Built byte by byte, so neither the host's byte order nor the alignment of p matters.
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Chunk names come straight from the file; bytes that do not print become '?' to keep the error
// text readable.
std::string ChunkName(const uint8_t* p)
{
    std::string name;
    for (int i = 0; i < 4; ++i) {
        name += (p[i] >= 0x20 && p[i] < 0x7F) ? char(p[i]) : '?';
    }
    return name;
}

struct Format {
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    uint16_t blockAlign = 0;
};

// Fills format even when it then refuses it, so the values count only after true. Bytes past the
// first 16 are ignored.
bool ReadFormat(const uint8_t* body, uint32_t size, Format& format, std::string& error)
{
    if (size < 16) {
        error = "the format chunk is shorter than 16 bytes";
        return false;
    }
    uint16_t tag = Read16(body);
    format.channels = Read16(body + 2);
    format.rate = Read32(body + 4);
    format.blockAlign = Read16(body + 12);
    format.bits = Read16(body + 14);
    if (tag != kFormatPcm) {
        error = "the sample format is not PCM (tag " + std::to_string(tag) + ")";
        return false;
    }
    if (format.channels != 1 && format.channels != 2) {
        error = "the file has " + std::to_string(format.channels) + " channels (1 or 2 are played)";
        return false;
    }
    if (format.bits != 8 && format.bits != 16) {
        error = "the samples have " + std::to_string(format.bits) + " bits (8 or 16 are played)";
        return false;
    }
    if (format.rate < kMinRate || format.rate > kMaxRate) {
        error = "the sample rate " + std::to_string(format.rate) + " is outside 8000-192000";
        return false;
    }
    // 16-bit stereo must give 2 * 2 = 4. After this check blockAlign is between 1 and 4, so the
    // decoder can divide by it and SampleAt can step by it.
    if (format.blockAlign != format.channels * (format.bits / 8)) {
        error = "the block size does not match the channels and bits";
        return false;
    }
    return true;
}

int16_t SampleAt(const uint8_t* frames, const Format& format, uint64_t frame, uint32_t channel)
{
    const uint8_t* p = frames + frame * format.blockAlign + channel * (format.bits / 8);
    if (format.bits == 8) {
        // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        return int16_t((int(p[0]) - 128) * 256);
    }
    return int16_t(Read16(p));
}

void Convert(const uint8_t* frames, uint64_t count, const Format& format, PlatAudioClip& out)
{
    const uint32_t rate = PlatAudioMixer::kRate;
    // Linear interpolation from the file's rate; positions are kept as exact
    // fractions so long clips do not drift.
    const uint64_t outFrames = format.rate == rate ? count : count * rate / format.rate;
    out.samples.resize(size_t(outFrames) * 2);
    for (uint64_t i = 0; i < outFrames; ++i) {
        // For a file at half the mixer's rate, output frame 3 falls at position 1.5: at is 1,
        // fraction is 0.5, and the value lies midway between frames 1 and 2.
        const uint64_t numerator = i * format.rate;
        const uint64_t at = numerator / rate;
        // The last frame has no successor and is held instead of reading past the data.
        const uint64_t next = at + 1 < count ? at + 1 : at;
        const double fraction = double(numerator % rate) / double(rate);
        for (uint32_t c = 0; c < 2; ++c) {
            // Mono is copied to both sides.
            const uint32_t channel = format.channels == 1 ? 0 : c;
            const double a = SampleAt(frames, format, at, channel);
            const double b = SampleAt(frames, format, next, channel);
            double value = a + (b - a) * fraction;
            // The cast cuts toward zero, so half is added away from zero first: 2.6 gives 3 and
            // -2.6 gives -3. The value lies between two 16-bit samples, so it cannot leave their
            // range.
            out.samples[size_t(i) * 2 + c] = int16_t(value < 0 ? value - 0.5 : value + 0.5);
        }
    }
}

}  // namespace

bool PlatDecodeWave(const uint8_t* data, size_t size, PlatAudioClip& out, std::string& error)
{
    out.samples.clear();
    if (data == nullptr || size < 12) {
        error = "the file is shorter than a RIFF header";
        return false;
    }
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "the file is not a RIFF WAVE file";
        return false;
    }
    const uint32_t riffSize = Read32(data + 4);
    // The RIFF size leaves out the first 8 bytes but includes the 4 of "WAVE", hence the minimum
    // of 4. The size check above keeps the subtraction from wrapping.
    if (riffSize < 4 || uint64_t(riffSize) > uint64_t(size) - 8) {
        error = "the RIFF size does not fit the file";
        return false;
    }
    // Anything after the RIFF chunk is not part of the file's contents.
    const size_t end = size_t(riffSize) + 8;
    Format format;
    bool haveFormat = false;
    const uint8_t* samples = nullptr;
    uint32_t sampleBytes = 0;
    size_t at = 12;
    while (at < end) {
        if (end - at < 8) {
            error = "a chunk header is cut short";
            return false;
        }
        const uint8_t* header = data + at;
        const uint32_t chunkSize = Read32(header + 4);
        // Compared with the bytes left, so a huge chunk size cannot wrap an offset past the check.
        if (uint64_t(chunkSize) > uint64_t(end - at - 8)) {
            error = "the chunk '" + ChunkName(header) + "' runs past the end of the file";
            return false;
        }
        const uint8_t* body = header + 8;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (haveFormat) {
                error = "the file has two format chunks";
                return false;
            }
            if (!ReadFormat(body, chunkSize, format, error)) {
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (samples != nullptr) {
                error = "the file has two data chunks";
                return false;
            }
            // Only remembered here, as the format chunk may come later; the sample data is checked
            // after the loop. Chunks of other names are skipped.
            samples = body;
            sampleBytes = chunkSize;
        }
        // Chunks are padded to an even size; the last one's pad byte may be missing.
        const uint64_t next = uint64_t(at) + 8 + chunkSize + (chunkSize & 1);
        // A 5-byte chunk at offset 36 moves on to 36 + 8 + 5 + 1 = 50. Stopping at end covers a
        // missing pad byte.
        at = next > end ? end : size_t(next);
    }
    if (!haveFormat) {
        error = "the file has no format chunk";
        return false;
    }
    if (samples == nullptr) {
        error = "the file has no data chunk";
        return false;
    }
    if (sampleBytes % format.blockAlign != 0) {
        error = "the data chunk does not hold whole sample frames";
        return false;
    }
    const uint64_t frames = sampleBytes / format.blockAlign;
    // Checked before Convert allocates its output. A data chunk of size 0 passes and gives an
    // empty clip.
    if (frames * PlatAudioMixer::kRate / format.rate > kMaxFrames) {
        error = "the sound is longer than 15 minutes";
        return false;
    }
    Convert(samples, frames, format, out);
    return true;
}

bool PlatLoadWaveFile(const std::string& gamePath, PlatAudioClip& out, std::string& error)
{
    out.samples.clear();
    FILE* file = PlatFopen(gamePath, "rb");
    if (file == nullptr) {
        error = "the file cannot be opened";
        return false;
    }
    std::vector<uint8_t> bytes;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long length = ok ? std::ftell(file) : -1;
    ok = ok && length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    // The limit is tested before the buffer is sized from the file's length.
    if (ok && size_t(length) > kPlatWaveMaxFileBytes) {
        std::fclose(file);
        error = "the file is larger than 256 MiB";
        return false;
    }
    if (ok) {
        bytes.resize(size_t(length));
        // An empty file skips the read and is refused by the decoder as too short.
        ok = bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    if (!ok) {
        error = "the file cannot be read";
        return false;
    }
    return PlatDecodeWave(bytes.data(), bytes.size(), out, error);
}

// The samples are interleaved, so their count must be a multiple of the channels; no samples at
// all still give a valid header.
std::vector<uint8_t> PlatEncodeWave(uint16_t channels, uint32_t rate, uint16_t bits,
                                    const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out;
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || samples.size() % channels != 0) {
        return out;
    }
    const uint64_t dataBytes = uint64_t(samples.size()) * (bits / 8);
    if (dataBytes + 36 > 0xFFFFFFFFu) {
        return out;
    }
    auto put16 = [&out](uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(uint8_t(v >> (8 * i)));
        }
    };
    auto tag = [&out](const char* name) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(uint8_t(name[i]));
        }
    };
    const uint16_t blockAlign = uint16_t(channels * (bits / 8));
    tag("RIFF");
    // 36 is "WAVE" (4), the format chunk (8 + 16) and the data chunk's header (8). Three 8-bit
    // mono samples give 36 + 3 + 1 = 40.
    put32(uint32_t(36 + dataBytes + (dataBytes & 1)));
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(kFormatPcm);
    put16(channels);
    put32(rate);
    put32(rate * blockAlign);
    put16(blockAlign);
    put16(bits);
    tag("data");
    put32(uint32_t(dataBytes));
    for (int16_t sample : samples) {
        if (bits == 8) {
            // Keeps the high byte and shifts it to unsigned: -32768 becomes 0, 0 becomes 128 and
            // 32767 becomes 255.
            out.push_back(uint8_t((sample >> 8) + 128));
        } else {
            put16(uint16_t(sample));
        }
    }
    // The pad byte counts in the RIFF size but not in the data chunk's own size.
    if (dataBytes & 1) {
        out.push_back(0);
    }
    return out;
}
