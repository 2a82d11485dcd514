// Movie frames: copying one decoded 640 x 480 frame into a 32-bit buffer through
// the movie library, beside a bare sws_scale of the same decoded frame into the
// same layout, in the same run. The goal is a copy within 1.2 times the bare
// conversion's time.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Bink.h"
#include "platform/testing/PlatMovieWriter.h"

namespace {

// The movie and both target buffers share this size, so neither path scales and the two times
// compare the pixel conversion.
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

// The movie is written on the first call and both benchmarks then open the same file. A failed
// write is printed and the path still returned, so each benchmark checks for itself when it opens
// the file.
const std::string& MoviePath()
{
    static const std::string path = [] {
        std::string file = (std::filesystem::temp_directory_path() / "vxbench-movie.mkv").string();
        PlatMovieSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.frames = 2;
        spec.paint = [](uint32_t frame, uint32_t* pixels) {
            for (uint32_t i = 0; i < kWidth * kHeight; ++i) {
                // The shift binds tighter than the or: the product's upper 24 bits become the
                // colour under an opaque top byte. Pixel 1 of frame 0 is 0xFF9E3779.
                pixels[i] = 0xFF000000u | (i * 2654435761u + frame) >> 8;
            }
        };
        std::string error;
        if (!PlatWriteMovie(file, spec, error)) {
            std::fprintf(stderr, "bench_movie: %s\n", error.c_str());
        }
        return file;
    }();
    return path;
}

void BM_BinkCopyToBuffer(benchmark::State& state)
{
    HBINK bink = BinkOpen(MoviePath().c_str(), 0);
    // The frame is decoded once, before the loop, so the loop times the copy and no decoding.
    if (bink == nullptr || BinkDoFrame(bink) != 0) {
        state.SkipWithError(BinkGetError());
        return;
    }
    std::vector<uint32_t> screen(kWidth * kHeight);
    for (auto _ : state) {
        // The pitch is in bytes: 640 pixels of 4 bytes make 2560.
        BinkCopyToBuffer(bink, screen.data(), kWidth * 4, kHeight, 0, 0, BINKSURFACE32);
        benchmark::DoNotOptimize(screen.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
    BinkClose(bink);
}

// The same first frame decoded by FFmpeg directly, converted with a bare sws_scale.
void BM_BareSwsScale(benchmark::State& state)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, MoviePath().c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        state.SkipWithError("cannot open the movie");
        return;
    }
    int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool have = false;
    // A decoder may take several packets before it gives a frame, so reading goes on until one
    // comes. Packets of other streams are passed over but still released.
    while (!have && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0) {
            have = avcodec_receive_frame(decoder, frame) >= 0;
        }
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the stream has ended, which makes it hand out frames it
    // held back. With two frames in the movie, the file can run out first.
    if (!have) {
        avcodec_send_packet(decoder, nullptr);
        have = avcodec_receive_frame(decoder, frame) >= 0;
    }
    std::vector<uint32_t> screen(kWidth * kHeight);
    // Source and target sizes are equal, so the scaler just converts the format. BGRA in memory is
    // 0xAARRGGBB in a little-endian 32-bit word, the layout the movie was painted in.
    SwsContext* scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), int(kWidth),
                                        int(kHeight), AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    // Both failures meet here and go on to the common release below; sws_freeContext accepts null.
    if (!have || scaler == nullptr) {
        state.SkipWithError("cannot decode the movie");
    } else {
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(screen.data())};
        int pitch[1] = {int(kWidth * 4)};
        for (auto _ : state) {
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, out, pitch);
            benchmark::DoNotOptimize(screen.data());
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
    }
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
}

// No manual time here: each loop holds nothing but the work to be compared. If the bare conversion
// takes 1.0 ms, the goal allows the copy 1.2 ms.
BENCHMARK(BM_BinkCopyToBuffer);
BENCHMARK(BM_BareSwsScale);

}  // namespace

BENCHMARK_MAIN();
