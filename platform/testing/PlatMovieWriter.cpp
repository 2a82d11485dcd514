/*
 * Renders a short movie to a Matroska file, with pictures the caller paints and, when a tone is
 * asked for, a stereo sine track as long as the pictures. Both encoders and their streams are set
 * up first, because the container header describes each stream and has to be written before a
 * packet. The pictures are then encoded and drained, next the sound, and the trailer completes the
 * container. One frame and one packet are reused throughout, and a failed step ends the run with a
 * reason in error.
 */
#include "platform/testing/PlatMovieWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kSoundRate = 44100;

// Owns the FFmpeg objects of one movie, so each early return in PlatWriteMovie releases whatever
// had been made by then. The pointers start null, which the free functions accept.
struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    bool headerWritten = false;

    ~Writer()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        // avformat_free_context does not close the output, so pb is closed first, while format
        // still holds it. It is null when the run ended before avio_open.
        if (format != nullptr) {
            if (format->pb != nullptr) {
                avio_closep(&format->pb);
            }
            avformat_free_context(format);
        }
    }

    // Sends one frame (null: the end) and writes every packet that comes out.
    bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* input)
    {
        if (avcodec_send_frame(codec, input) < 0) {
            return false;
        }
        for (;;) {
            int result = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants another frame, EOF that it is drained after the null
            // frame; both are a normal end.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                return true;
            }
            if (result < 0) {
                return false;
            }
            // The encoder counts in its own time base, the file in the stream's, which the muxer
            // may have changed while writing the header. With 10 pictures a second and a stream in
            // milliseconds, pts 3 becomes 300.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) {
                return false;
            }
        }
    }
};

}  // namespace

bool PlatWriteMovie(const std::string& path, const PlatMovieSpec& spec, std::string& error)
{
    Writer w;
    if (spec.width == 0 || spec.height == 0 || spec.frames == 0 || spec.framesPerSecond == 0) {
        error = "empty movie";
        return false;
    }
    if (avformat_alloc_output_context2(&w.format, nullptr, "matroska", path.c_str()) < 0) {
        error = "no Matroska muxer";
        return false;
    }
    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    w.video = videoCodec != nullptr ? avcodec_alloc_context3(videoCodec) : nullptr;
    if (w.video == nullptr) {
        error = "no MPEG-4 encoder";
        return false;
    }
    w.video->width = int(spec.width);
    w.video->height = int(spec.height);
    w.video->time_base = AVRational{1, int(spec.framesPerSecond)};
    w.video->framerate = AVRational{int(spec.framesPerSecond), 1};
    w.video->pix_fmt = AV_PIX_FMT_YUV420P;
    w.video->gop_size = 1;     // every frame a key frame: no frame depends on another
    w.video->max_b_frames = 0;
    // With this flag the encoder takes a fixed quantiser, here 2, from global_quality instead of
    // aiming at a bit rate.
    w.video->flags |= AV_CODEC_FLAG_QSCALE;
    w.video->global_quality = FF_QP2LAMBDA * 2;  // near-lossless: tests compare colours
    // Such a container keeps the codec headers once, in the stream's parameters, so the flag must
    // be set before the encoder opens and the parameters copied after.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER) {
        w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (avcodec_open2(w.video, videoCodec, nullptr) < 0) {
        error = "cannot open the MPEG-4 encoder";
        return false;
    }
    w.videoStream = avformat_new_stream(w.format, nullptr);
    if (w.videoStream == nullptr || avcodec_parameters_from_context(w.videoStream->codecpar, w.video) < 0) {
        error = "cannot add the picture stream";
        return false;
    }
    w.videoStream->time_base = w.video->time_base;
    w.videoStream->avg_frame_rate = w.video->framerate;

    uint64_t soundFrames = 0;
    if (spec.toneHz > 0.0) {
        const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        w.audio = audioCodec != nullptr ? avcodec_alloc_context3(audioCodec) : nullptr;
        if (w.audio == nullptr) {
            error = "no PCM encoder";
            return false;
        }
        w.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        w.audio->sample_rate = kSoundRate;
        w.audio->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        w.audio->time_base = AVRational{1, kSoundRate};
        if (avcodec_open2(w.audio, audioCodec, nullptr) < 0) {
            error = "cannot open the PCM encoder";
            return false;
        }
        w.audioStream = avformat_new_stream(w.format, nullptr);
        if (w.audioStream == nullptr || avcodec_parameters_from_context(w.audioStream->codecpar, w.audio) < 0) {
            error = "cannot add the sound stream";
            return false;
        }
        w.audioStream->time_base = w.audio->time_base;
        // The product is taken in 64 bits, since 32 would overflow from 97392 pictures on. Five
        // pictures at 10 a second give 5 * 44100 / 10 = 22050 sample pairs.
        soundFrames = uint64_t(spec.frames) * kSoundRate / spec.framesPerSecond;
    }
    // Creates or empties the file; the failures above leave an existing one as it was.
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        error = "cannot create " + path;
        return false;
    }
    if (avformat_write_header(w.format, nullptr) < 0) {
        error = "cannot write the header";
        return false;
    }
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    // Both sizes are the same, so this changes only the pixel format. A 0xAARRGGBB word lies in
    // little-endian memory as B, G, R, A, hence BGRA.
    w.scaler = sws_getContext(int(spec.width), int(spec.height), AV_PIX_FMT_BGRA, int(spec.width), int(spec.height),
                              AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    if (w.frame == nullptr || w.packet == nullptr || w.scaler == nullptr) {
        error = "out of memory";
        return false;
    }
    std::vector<uint32_t> pixels(size_t(spec.width) * spec.height);
    for (uint32_t i = 0; i < spec.frames; ++i) {
        // Opaque black, so a painter need not fill everything and nothing carries over from the
        // picture before.
        std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
        if (spec.paint) {
            spec.paint(i, pixels.data());
        }
        // The encoder may still hold the last buffer, so each picture gets a new one; unref also
        // resets the fields, which are set again.
        av_frame_unref(w.frame);
        w.frame->format = AV_PIX_FMT_YUV420P;
        w.frame->width = int(spec.width);
        w.frame->height = int(spec.height);
        if (av_frame_get_buffer(w.frame, 0) < 0) {
            error = "out of memory";
            return false;
        }
        const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(pixels.data())};
        int sourcePitch[1] = {int(spec.width * 4)};
        sws_scale(w.scaler, source, sourcePitch, 0, int(spec.height), w.frame->data, w.frame->linesize);
        w.frame->pts = i;
        if (!w.Encode(w.video, w.videoStream, w.frame)) {
            error = "cannot encode frame " + std::to_string(i);
            return false;
        }
    }
    if (!w.Encode(w.video, w.videoStream, nullptr)) {
        error = "cannot finish the pictures";
        return false;
    }
    if (w.audio != nullptr) {
        const int chunk = 1024;
        // For 22050 pairs this makes 21 chunks of 1024 and a last one of 546.
        for (uint64_t at = 0; at < soundFrames; at += chunk) {
            int count = int(std::min<uint64_t>(chunk, soundFrames - at));
            av_frame_unref(w.frame);
            w.frame->format = AV_SAMPLE_FMT_S16;
            w.frame->sample_rate = kSoundRate;
            w.frame->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
            w.frame->nb_samples = count;
            if (av_frame_get_buffer(w.frame, 0) < 0) {
                error = "out of memory";
                return false;
            }
            auto* samples = reinterpret_cast<int16_t*>(w.frame->data[0]);
            for (int s = 0; s < count; ++s) {
                // Time runs from the start of the movie, not of the chunk, so the wave has no jump
                // where chunks meet. At amplitude 0.3 the peak is 9830.
                double t = double(at + uint64_t(s)) / kSoundRate;
                auto v = int16_t(std::lround(32767.0 * spec.toneAmplitude *
                                             std::sin(2.0 * std::numbers::pi * spec.toneHz * t)));
                samples[2 * s] = v;
                samples[2 * s + 1] = v;
            }
            w.frame->pts = int64_t(at);
            if (!w.Encode(w.audio, w.audioStream, w.frame)) {
                error = "cannot encode the sound";
                return false;
            }
        }
        if (!w.Encode(w.audio, w.audioStream, nullptr)) {
            error = "cannot finish the sound";
            return false;
        }
    }
    if (av_write_trailer(w.format) < 0) {
        error = "cannot finish " + path;
        return false;
    }
    return true;
}
