// Image reading: each reader decodes a 1024 x 1024 image written in memory in its
// format, and the DXT decoder expands 1024 x 1024 blocks. Every iteration also
// copies the same number of bytes with memcpy, so each figure stands beside the
// copy speed of the same machine in the same moment. Readers count the file's
// bytes, the decoder the decoded image's. Goals: plain BMP and Targa at least 25 %
// of memcpy, the run-length readers and the decoder at least 10 %.
//
// Conversion: the file translator converts 1024 x 1024 images (RGB24 to 5-6-5,
// RGBA32 to 4-4-4-4, PAL8 to 8-8-8-8, and a full mipmap chain of RGBA32 into
// 8-8-8-8) into pixel data kept from the first run, as the texture manager does,
// counted by the bytes written; goal at least 20 % of memcpy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "engine/core/NiRamStream.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiBMPReader.h"
#include "engine/render/NiDDSReader.h"
#include "engine/render/NiDXTDecoder.h"
#include "engine/render/NiFileImageTranslator.h"
#include "engine/render/NiNIFReader.h"
#include "engine/render/NiRenderClasses.h"
#include "engine/render/NiSGIReader.h"
#include "engine/render/NiTGAReader.h"
#include "engine/render/tests/NiImageFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;
// A multiple of 4, so DdsBlocks covers the image with whole 4 x 4 blocks, 256 to a side.
constexpr uint32_t kSide = 1024;

// A picture with flat areas and detail, so run-length forms mix runs and literals.
uint8_t Value(uint32_t x, uint32_t y, uint32_t channel)
{
    // Tiles of 64 x 64 whose column and row numbers add up to a multiple of 3 are flat: 20, 80 and
    // 140 for channels 0 to 2, and 200 for channel 3.
    if (((x / 64) + (y / 64)) % 3 == 0) {
        return uint8_t(60 * channel + 20);
    }
    // The cast keeps the low byte: pixel (64, 0), channel 0, gives 448 ^ 8 = 456, stored as 200.
    return uint8_t((x * 7 + y * 13 + channel * 31) ^ (x >> 3));
}

// BMP keeps 24-bit pixels blue first, hence channel 2 before 1 and 0. A row takes 3072 bytes,
// already a multiple of 4, so it needs no padding.
Bytes BmpImage()
{
    Bytes rows;
    rows.reserve(size_t(kSide) * kSide * 3);
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            rows.insert(rows.end(), {Value(x, y, 2), Value(x, y, 1), Value(x, y, 0)});
        }
    }
    return BmpFile(kSide, kSide, 24, {}, rows);
}

// Writes Targa type 2 (plain) or type 10 (run-length) with the same pixels. The run-length form is
// a greedy encoder that works row by row, so no packet crosses a row end.
Bytes TgaImage(bool runLength)
{
    TgaHeader h;
    h.type = runLength ? 10 : 2;
    h.width = kSide;
    h.height = kSide;
    h.depth = 24;
    Bytes body;
    for (uint32_t y = 0; y < kSide; ++y) {
        uint32_t x = 0;
        while (x < kSide) {
            auto pixel = [&](uint32_t px) {
                body.insert(body.end(), {Value(px, y, 2), Value(px, y, 1), Value(px, y, 0)});
            };
            if (!runLength) {
                pixel(x++);
                continue;
            }
            // Counts the pixels equal to the one at x in all three channels. It stops at 128, the
            // most that the packet's seven-bit count can hold.
            uint32_t run = 1;
            while (x + run < kSide && run < 128 && Value(x + run, y, 0) == Value(x, y, 0) &&
                   Value(x + run, y, 1) == Value(x, y, 1) && Value(x + run, y, 2) == Value(x, y, 2)) {
                ++run;
            }
            if (run > 1) {
                // The high bit marks a run and the low bits hold its length less one. The first 64
                // pixels of row 0 are flat and give 0xBF and one pixel, 4 bytes in place of 192.
                body.push_back(uint8_t(0x80 | (run - 1)));
                pixel(x);
                x += run;
                continue;
            }
            // Literals go on while channel 0 changes from pixel to pixel. Looking at one channel
            // is enough: a chance match only ends the packet early, and the next packet carries on
            // from there. A run that follows literals gives its first pixel to this packet and
            // starts its own at the second.
            uint32_t raw = 1;
            while (x + raw < kSide && raw < 128 && Value(x + raw, y, 0) != Value(x + raw - 1, y, 0)) {
                ++raw;
            }
            // With the high bit clear, the byte is a literal count less one: 128 pixels give 0x7F.
            body.push_back(uint8_t(raw - 1));
            for (uint32_t i = 0; i < raw; ++i) {
                pixel(x + i);
            }
            x += raw;
        }
    }
    return TgaFile(h, body);
}

// SGI files hold each channel as a plane of its own, so the picture is laid out by channel, row
// and column before either form is written.
Bytes SgiImage(bool runLength)
{
    SgiPlanes planes(3, std::vector<Bytes>(kSide, Bytes(kSide)));
    for (uint32_t c = 0; c < 3; ++c) {
        for (uint32_t r = 0; r < kSide; ++r) {
            for (uint32_t x = 0; x < kSide; ++x) {
                planes[c][r][x] = Value(x, r, c);
            }
        }
    }
    return runLength ? SgiRunLengthFile(kSide, kSide, planes) : SgiPlainFile(kSide, kSide, planes);
}

// blockBytes must fit the format: 8 for DXT1, 16 for DXT3 and DXT5. The 65,536 blocks then take
// 512 KB or 1 MB.
Bytes DdsBlocks(const char* fourCC, uint32_t blockBytes)
{
    Bytes blocks(size_t(kSide / 4) * (kSide / 4) * blockBytes);
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Every bit pattern is a valid DXT block, so no encoder is needed. The byte is bits 13 to
        // 20 of the product: 0 for i = 0, 187 for i = 1.
        blocks[i] = uint8_t(i * 2654435761u >> 13);
    }
    DdsHeader h;
    h.width = kSide;
    h.height = kSide;
    h.fourCC = fourCC;
    return DdsFile(h, blocks);
}

// The engine's own stream writes the pixel data as its root object, which makes the file that
// NifPixels reads back. The render classes are registered here, before that reader runs.
Bytes NifImage()
{
    NiRegisterRenderClasses();
    NiRefPtr<NiPixelData> pixels = new NiPixelData(kSide, kSide, NiPixelLayout::RGBA32);
    for (uint32_t i = 0; i < pixels->TotalSize(); ++i) {
        pixels->Pixels()[i] = uint8_t(i * 31);
    }
    NiStream stream;
    stream.AddRoot(pixels.Get());
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t size = 0;
    stream.WriteToMemory(buffer, size);
    // The stream's buffer ends with this function, so the bytes are copied out.
    return Bytes(buffer.get(), buffer.get() + size);
}

// Times decode() and a memcpy of bytes bytes per iteration.
void Measure(benchmark::State& state, size_t bytes, const std::function<bool()>& decode, const char* goal)
{
    // Both blocks are filled before the loop, so the first timed copy does not pay for touching
    // fresh memory.
    Bytes from(bytes, 1);
    Bytes to(bytes);
    double decodeSeconds = 0.0;
    double copySeconds = 0.0;
    for (auto _ : state) {
        double start = BenchThreadSeconds();
        const bool ok = decode();
        const double seconds = BenchThreadSeconds() - start;
        // Checked after the clock is read, so the test stays out of the time. One failure ends the
        // whole benchmark with an error.
        if (!ok) {
            state.SkipWithError("the image did not decode");
            return;
        }
        // Just the decoding counts as the iteration's time; the copy below goes into copySeconds
        // alone.
        state.SetIterationTime(seconds);
        decodeSeconds += seconds;

        start = BenchThreadSeconds();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        copySeconds += BenchThreadSeconds() - start;
    }
    const double total = double(bytes) * double(state.iterations());
    const double megabyte = 1024.0 * 1024.0;
    state.SetBytesProcessed(int64_t(total));
    state.counters["decode_MB_s"] = total / decodeSeconds / megabyte;
    state.counters["memcpy_MB_s"] = total / copySeconds / megabyte;
    // Both speeds share the same byte total, which cancels out: a decode of 4 ms beside a copy of
    // 1 ms gives 0.25.
    state.counters["decode_vs_memcpy"] = copySeconds / decodeSeconds;
    state.SetLabel(goal);
}

// The reader is made once, but each iteration opens a new stream so that it starts at the file's
// first byte. The pixel data is released as the lambda returns, so its allocation and its release
// both fall within the measured time. A null result counts as a failed decode.
template <class Reader>
void ReadImage(benchmark::State& state, const Bytes& file, const char* goal)
{
    Reader reader;
    Measure(
        state, file.size(),
        [&] {
            NiRamStream stream(file.data(), uint32_t(file.size()));
            NiRefPtr<NiPixelData> pixels = reader.ReadImage(stream, nullptr);
            benchmark::DoNotOptimize(pixels.Get());
            return bool(pixels);
        },
        goal);
}

void BmpPlain(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the file is built on the first call only.
    static const Bytes file = BmpImage();
    ReadImage<NiBMPReader>(state, file, "goal decode_vs_memcpy >= 0.25");
}

void TgaPlain(benchmark::State& state)
{
    static const Bytes file = TgaImage(false);
    ReadImage<NiTGAReader>(state, file, "goal decode_vs_memcpy >= 0.25");
}

void TgaRunLength(benchmark::State& state)
{
    // The count is of compressed bytes, while the decoded picture is as large as in TgaPlain, so
    // each counted byte stands for more output.
    static const Bytes file = TgaImage(true);
    ReadImage<NiTGAReader>(state, file, "goal decode_vs_memcpy >= 0.10");
}

void SgiPlain(benchmark::State& state)
{
    static const Bytes file = SgiImage(false);
    ReadImage<NiSGIReader>(state, file, "no goal");
}

void SgiRunLength(benchmark::State& state)
{
    static const Bytes file = SgiImage(true);
    ReadImage<NiSGIReader>(state, file, "goal decode_vs_memcpy >= 0.10");
}

void DdsBlocksRead(benchmark::State& state)
{
    // The reader leaves the blocks compressed, so this times the reading alone; DxtDecode times
    // the expansion.
    static const Bytes file = DdsBlocks("DXT5", 16);
    ReadImage<NiDDSReader>(state, file, "no goal");
}

void NifPixels(benchmark::State& state)
{
    static const Bytes file = NifImage();
    ReadImage<NiNIFReader>(state, file, "no goal");
}

void DxtDecode(benchmark::State& state, const char* fourCC, uint32_t blockBytes)
{
    // Not static as in the readers' benchmarks: the three captures share this function, and a
    // static file would keep the first one's format.
    const Bytes file = DdsBlocks(fourCC, blockBytes);
    NiRamStream stream(file.data(), uint32_t(file.size()));
    NiDDSReader reader;
    NiRefPtr<NiPixelData> blocks = reader.ReadImage(stream, nullptr);
    if (!blocks) {
        state.SkipWithError("the blocks did not read");
        return;
    }
    NiDXTDecoder decoder;
    // Counts four bytes for each decoded pixel, 4 MB in all, whatever the size of the blocks.
    Measure(
        state, size_t(kSide) * kSide * 4,
        [&] {
            NiRefPtr<NiPixelData> pixels = decoder.Decompress(*blocks);
            benchmark::DoNotOptimize(pixels.Get());
            return bool(pixels);
        },
        "goal decode_vs_memcpy >= 0.10 (decoded bytes)");
}

// A source image of the layout with the picture's values (a grey ramp as palette).
NiRefPtr<NiPixelData> ConversionSource(const NiPixelLayout& layout)
{
    NiRefPtr<NiPixelData> source = new NiPixelData(kSide, kSide, layout, 1);
    const uint32_t bytes = source->BytesPerPixel();
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            uint8_t* p = source->PixelAt(x, y);
            // Each byte of a pixel takes the channel of its own index, so RGBA32 gets channel 3 as
            // alpha and PAL8 gets channel 0 as its palette index.
            for (uint32_t c = 0; c < bytes; ++c) {
                p[c] = Value(x, y, c);
            }
        }
    }
    if (layout.IsPalettized()) {
        NiPalette::Entry entries[NiPalette::kEntries];
        for (uint32_t i = 0; i < NiPalette::kEntries; ++i) {
            entries[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0xFF};
        }
        source->SetPalette(new NiPalette(entries, false));
    }
    return source;
}

void Convert(benchmark::State& state, const NiPixelLayout* from, const NiPixelLayout* to, bool mipmaps)
{
    NiRefPtr<NiPixelData> source = ConversionSource(*from);
    NiRefPtr<NiFileImageTranslator> translator = new NiFileImageTranslator;
    // Without a destination the translator makes one. This first result also sets the byte count:
    // a 5-6-5 pixel counts as two bytes, though its source has three.
    NiRefPtr<NiPixelData> first = translator->Convert(source.Get(), *to, nullptr, mipmaps);
    if (!first) {
        state.SkipWithError("the conversion failed");
        return;
    }
    Measure(
        state, first->TotalSize(),
        [&] {
            // The texture manager converts into the pixel data it keeps.
            NiRefPtr<NiPixelData> out = translator->Convert(source.Get(), *to, first.Get(), mipmaps);
            benchmark::DoNotOptimize(out.Get());
            // Anything but the kept object fails the run, as the time would then cover a new
            // allocation.
            return out.Get() == first.Get();
        },
        "goal decode_vs_memcpy >= 0.20 (bytes written)");
}

// Manual time makes the library use what Measure passes to SetIterationTime; otherwise the copy
// would be counted too.
BENCHMARK(BmpPlain)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TgaPlain)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TgaRunLength)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SgiPlain)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SgiRunLength)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DdsBlocksRead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(NifPixels)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DxtDecode, dxt1, "DXT1", 8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DxtDecode, dxt3, "DXT3", 16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DxtDecode, dxt5, "DXT5", 16)->UseManualTime()->Unit(benchmark::kMillisecond);
// The layouts go in by address and are read when the benchmark runs. Registration happens during
// static initialisation, when objects of other source files may not be constructed yet.
BENCHMARK_CAPTURE(Convert, rgb24_to_565, &NiPixelLayout::RGB24, &NiFileImageTranslator::RGB565_REDHIGH, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, rgba32_to_4444, &NiPixelLayout::RGBA32, &NiFileImageTranslator::RGBA4444_REDHIGH, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, pal8_to_8888, &NiPixelLayout::PAL8, &NiFileImageTranslator::RGBA8888_REDHIGH, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, mipmap_chain, &NiPixelLayout::RGBA32, &NiFileImageTranslator::RGBA8888_REDHIGH, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
