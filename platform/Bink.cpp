/*
 * Plays movies by decoding them with FFmpeg behind a handle that the caller opens, steps and
 * closes. Opening reads the whole container at once: picture packets are kept compressed in
 * memory, while sound is decoded in full into one clip for the mixer. The caller then waits with
 * BinkWait, decodes with BinkDoFrame, fetches pixels with BinkCopyToBuffer and moves on with
 * BinkNextFrame. Pictures and sound both follow a millisecond clock that stands still during a
 * pause. A sound system must be set before a movie is opened, or that movie stays silent.
 */
#include "platform/Bink.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/DxDraw.h"
#include "platform/PlatAudioMixer.h"
#include "platform/PlatPath.h"
#include "platform/Win32.h"

namespace {

// Shared by all movies and not cleared by a successful open, so it means something only right
// after a failure.
std::string g_error;
// Tested only for null: sound goes through PlatAudioMixer whatever the pointer's value.
void* g_soundSystem = nullptr;

// At most this much movie sound is decoded (5 minutes).
constexpr uint64_t kMaxAudioFrames = uint64_t(PlatAudioMixer::kRate) * 300;
constexpr size_t kAvioBufferSize = 16384;

// FFmpeg's own messages would go to stderr; what matters reaches BinkGetError.
void QuietLibrary()
{
    // A static initializer runs once, so later opens do not set FFmpeg's process-wide log level
    // again.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
}

void SetError(const std::string& text)
{
    g_error = text;
}

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

}  // namespace

// Owns everything a playing movie needs. It must stay at one address, because its pointer is
// handed to FFmpeg as callback context and to the mixer as the voice tag.
struct BinkMovie {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    // The caller's bytes, borrowed and not copied; they must stay readable while the container is
    // being read during Open.
    const uint8_t* memory = nullptr;
    size_t memorySize = 0;
    size_t memoryPos = 0;

    AVCodecContext* video = nullptr;
    // Compressed pictures in stream order, owned here. Their number becomes BINK::Frames.
    std::vector<AVPacket*> packets;
    size_t nextPacket = 0;
    bool flushed = false;
    bool ended = false;
    AVFrame* frame = nullptr;
    bool haveFrame = false;
    // Pictures received so far. FrameNum counts from 1, so the decoder has caught up when the two
    // are equal.
    uint32_t decoded = 0;
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> scratch;

    uint32_t width = 0;
    uint32_t height = 0;
    double framesPerSecond = 25.0;
    uint32_t startMs = 0;
    bool paused = false;
    uint32_t pausedSinceMs = 0;
    uint32_t pausedTotalMs = 0;

    std::shared_ptr<PlatAudioClip> sound;
    bool soundDevice = false;
    uint32_t bus = 0;
    uint64_t voice = 0;
    // Set by the first BinkDoFrame even for a silent movie. Resuming checks it, so a pause before
    // the first picture does not start the sound early.
    bool soundStarted = false;

    // Also cleans up after an Open that stopped halfway: the FFmpeg free calls accept null
    // pointers. Voices stop before the bus they play on is destroyed, and the device is released
    // last.
    ~BinkMovie()
    {
        if (soundDevice) {
            PlatAudioMixer& mixer = PlatAudioMixer::Get();
            mixer.StopVoices(Tag());
            mixer.DestroyBus(bus);
            mixer.ReleaseDevice();
        }
        sws_freeContext(scaler);
        av_frame_free(&frame);
        for (AVPacket*& packet : packets) {
            av_packet_free(&packet);
        }
        avcodec_free_context(&video);
        avformat_close_input(&format);
        // Only movies in memory have their own io. avformat_close_input leaves a caller-supplied
        // one alone, so it is freed here, after the format that uses it. The buffer is taken from
        // io because FFmpeg may have replaced the one allocated in Open.
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // The address is unique among live movies, so StopVoices with this tag leaves other movies'
    // voices playing.
    uint64_t Tag() const { return reinterpret_cast<uintptr_t>(this); }

    static int ReadMemory(void* opaque, uint8_t* buffer, int size)
    {
        auto* movie = static_cast<BinkMovie*>(opaque);
        size_t left = movie->memorySize - movie->memoryPos;
        // FFmpeg expects an explicit end-of-file code here, not 0. With 10000 bytes and the
        // position at 8192, a request for 4096 returns 1808, and the next one ends the file.
        if (left == 0) {
            return AVERROR_EOF;
        }
        size_t count = std::min(left, size_t(size));
        std::memcpy(buffer, movie->memory + movie->memoryPos, count);
        movie->memoryPos += count;
        return int(count);
    }

    static int64_t SeekMemory(void* opaque, int64_t offset, int whence)
    {
        auto* movie = static_cast<BinkMovie*>(opaque);
        int64_t base = 0;
        // AVSEEK_FORCE is a flag that may be combined with the mode, so it is masked off first.
        // AVSEEK_SIZE asks for the length and must not move the position.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return int64_t(movie->memorySize);
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = int64_t(movie->memoryPos);
            break;
        case SEEK_END:
            base = int64_t(movie->memorySize);
            break;
        default:
            return -1;
        }
        // Compares without adding first, so a huge offset cannot overflow. With 100 bytes, seeking
        // -30 from the end gives 70 and +1 is refused; position 100 itself is allowed and the next
        // read reports the end.
        if (offset < -base || offset > int64_t(movie->memorySize) - base) {
            return -1;
        }
        movie->memoryPos = size_t(base + offset);
        return int64_t(movie->memoryPos);
    }

    // Milliseconds of movie time, without pauses. Started at 1000, paused at 3000 and resumed at
    // 5000, the clock reads 2000 throughout the pause and 2500 at 5500. Unsigned subtraction keeps
    // this right when timeGetTime wraps past zero.
    uint32_t NowMs() const
    {
        uint32_t now = paused ? pausedSinceMs : timeGetTime();
        return now - startMs - pausedTotalMs;
    }

    bool Open(const char* name);
    bool ReadPackets(int videoIndex, int audioIndex, AVCodecContext* audio);
    bool DecodeAudio(AVCodecContext* audio, AVPacket* packet, SwrContext* resampler);
    bool DecodeNext();
    // Plays the sound from this far into the movie.
    void StartSound(uint32_t fromMs);
};

// A null name means the movie is read from memory through the callbacks. On failure the partly
// filled members are left for the destructor to free.
bool BinkMovie::Open(const char* name)
{
    AVDictionary* options = nullptr;
    // A movie file opens nothing else: no network, no other files named inside it.
    av_dict_set(&options, "protocol_whitelist", name != nullptr ? "file" : "none", 0);
    if (name == nullptr) {
        auto* buffer = static_cast<uint8_t*>(av_malloc(kAvioBufferSize));
        io = avio_alloc_context(buffer, kAvioBufferSize, 0, this, &ReadMemory, nullptr, &SeekMemory);
        format = avformat_alloc_context();
        if (buffer == nullptr || io == nullptr || format == nullptr) {
            // Once io exists it holds the buffer and the destructor frees both; without it the
            // buffer has no other owner.
            if (io == nullptr) {
                av_free(buffer);
            }
            av_dict_free(&options);
            SetError("Out of memory");
            return false;
        }
        format->pb = io;
    }
    // The game names its movies as it names every file (".\Assets\PC\..."):
    // the path is resolved as the file layer resolves it, and always read as
    // a file, whatever a colon in it might look like to FFmpeg.
    const std::string url = name != nullptr ? "file:" + PlatNativePath(name) : std::string();
    // On failure FFmpeg frees the format and nulls the pointer, so the destructor does not free it
    // twice. Options it did not use stay in the dictionary, which is freed either way.
    int result = avformat_open_input(&format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        SetError(std::string("Cannot open movie ") + (name != nullptr ? name : "(memory)") + ": " + AvError(result));
        return false;
    }
    result = avformat_find_stream_info(format, nullptr);
    if (result < 0) {
        SetError("No stream information: " + AvError(result));
        return false;
    }
    int videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0) {
        SetError("The movie has no picture");
        return false;
    }
    AVStream* stream = format->streams[videoIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
        SetError("No decoder for the movie's pictures");
        return false;
    }
    int width = stream->codecpar->width;
    int height = stream->codecpar->height;
    // The lower bound is tested first, so the casts to unsigned never see a negative size.
    if (width < 1 || height < 1 || uint32_t(width) > kBinkMaxSide || uint32_t(height) > kBinkMaxSide) {
        SetError("Unsupported picture size " + std::to_string(width) + " x " + std::to_string(height));
        return false;
    }
    this->width = uint32_t(width);
    this->height = uint32_t(height);
    video = avcodec_alloc_context3(codec);
    if (video == nullptr || avcodec_parameters_to_context(video, stream->codecpar) < 0) {
        SetError("Cannot set up the picture decoder");
        return false;
    }
    // Keeps picture decoding on the calling thread.
    video->thread_count = 1;
    result = avcodec_open2(video, codec, nullptr);
    if (result < 0) {
        SetError("Cannot open the picture decoder: " + AvError(result));
        return false;
    }
    // Prefers the average rate and falls back to the stream's base rate; if neither is usable, the
    // default of 25 stays. A rate of 30000/1001 gives about 29.97. The clamp also keeps the later
    // divisions by this value away from zero.
    AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0 ? stream->avg_frame_rate
                                                                                         : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        framesPerSecond = std::clamp(av_q2d(rate), 1.0, 240.0);
    }

    // Sound only when the game handed over its sound system and the mixer opens.
    AVCodecContext* audio = nullptr;
    int audioIndex = -1;
    if (g_soundSystem != nullptr) {
        audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
        if (audioIndex >= 0) {
            const AVCodec* audioCodec = avcodec_find_decoder(format->streams[audioIndex]->codecpar->codec_id);
            audio = audioCodec != nullptr ? avcodec_alloc_context3(audioCodec) : nullptr;
            if (audio == nullptr ||
                avcodec_parameters_to_context(audio, format->streams[audioIndex]->codecpar) < 0 ||
                avcodec_open2(audio, audioCodec, nullptr) < 0) {
                // A sound track that cannot be decoded does not fail the open. The index of -1
                // matches no packet, so ReadPackets passes over the sound.
                avcodec_free_context(&audio);
                audioIndex = -1;
            }
        }
    }
    bool read = ReadPackets(videoIndex, audioIndex, audio);
    // All sound has been decoded by now, so its decoder is not needed during playback.
    avcodec_free_context(&audio);
    if (!read) {
        return false;
    }
    frame = av_frame_alloc();
    if (frame == nullptr) {
        SetError("Out of memory");
        return false;
    }
    if (sound != nullptr && !sound->samples.empty()) {
        PlatAudioMixer& mixer = PlatAudioMixer::Get();
        // If the device is refused the movie still opens, silently. The flag tells the destructor
        // whether there is a bus and a device to give back.
        soundDevice = mixer.AcquireDevice();
        if (soundDevice) {
            bus = mixer.CreateBus();
        }
    }
    return true;
}

// Reads the container to its end. A read error ends the loop just as the end of the file does, so
// a cut-off movie plays as far as it was read, provided it has at least one picture packet.
bool BinkMovie::ReadPackets(int videoIndex, int audioIndex, AVCodecContext* audio)
{
    SwrContext* resampler = nullptr;
    if (audio != nullptr) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // Converts whatever the track holds to interleaved 16-bit stereo at the mixer's rate. If
        // that cannot be set up, the resampler stays null and no clip is made.
        if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, PlatAudioMixer::kRate, &audio->ch_layout,
                                audio->sample_fmt, audio->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0) {
            swr_free(&resampler);
            audio = nullptr;
        } else {
            sound = std::make_shared<PlatAudioClip>();
        }
    }
    AVPacket* packet = av_packet_alloc();
    bool ok = packet != nullptr;
    while (ok && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == videoIndex) {
            // Tested before adding, so a movie of exactly kBinkMaxFrames packets is accepted.
            if (packets.size() >= kBinkMaxFrames) {
                SetError("The movie has more than " + std::to_string(kBinkMaxFrames) + " frames");
                ok = false;
                break;
            }
            AVPacket* kept = av_packet_alloc();
            if (kept == nullptr) {
                ok = false;
                break;
            }
            // Hands the data over without copying and leaves the read packet blank, so the unref
            // at the end of the loop does not touch the kept data.
            av_packet_move_ref(kept, packet);
            packets.push_back(kept);
        } else if (packet->stream_index == audioIndex && resampler != nullptr) {
            if (!DecodeAudio(audio, packet, resampler)) {
                // Sound that does not decode is dropped; the picture plays on.
                sound.reset();
                // The null resampler makes the remaining sound packets skip DecodeAudio, which
                // needs the clip that was just dropped.
                swr_free(&resampler);
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    swr_free(&resampler);
    if (ok && packets.empty()) {
        SetError("The movie has no frames");
        ok = false;
    }
    return ok;
}

// Appends one packet's sound to the clip. False makes the caller drop the whole track, including
// what was decoded before; a packet the decoder refuses returns true and costs only its own sound.
bool BinkMovie::DecodeAudio(AVCodecContext* audio, AVPacket* packet, SwrContext* resampler)
{
    if (avcodec_send_packet(audio, packet) < 0) {
        return true;  // a damaged packet: skip it
    }
    AVFrame* decodedSound = av_frame_alloc();
    if (decodedSound == nullptr) {
        return false;
    }
    bool ok = true;
    while (ok && avcodec_receive_frame(audio, decodedSound) >= 0) {
        // An upper bound that includes samples the resampler still holds from earlier calls. The
        // length limit is checked against this bound, before any memory is taken.
        int room = swr_get_out_samples(resampler, decodedSound->nb_samples);
        if (room < 0 || sound->Frames() + uint64_t(room) > kMaxAudioFrames) {
            ok = false;
            break;
        }
        size_t at = sound->samples.size();
        // Grows to the upper bound, then trims to what was made. With room for 1100 frames and
        // 1024 made, the clip grows by 2200 samples and keeps 2048, two per frame. The output
        // pointer is taken after the resize, which may move the data.
        sound->samples.resize(at + size_t(room) * 2);
        auto* out = reinterpret_cast<uint8_t*>(sound->samples.data() + at);
        int made = swr_convert(resampler, &out, room, const_cast<const uint8_t**>(decodedSound->extended_data),
                               decodedSound->nb_samples);
        sound->samples.resize(at + size_t(std::max(made, 0)) * 2);
        ok = made >= 0;
        av_frame_unref(decodedSound);
    }
    av_frame_free(&decodedSound);
    return ok;
}

// Decodes one more picture in display order; false at the end of the stream.
bool BinkMovie::DecodeNext()
{
    // Asks for a picture first and feeds one packet only when the decoder wants more input.
    // Several packets may go in before a picture comes out, since decoders can hold pictures back
    // for reordering.
    while (!ended) {
        int result = avcodec_receive_frame(video, frame);
        if (result >= 0) {
            haveFrame = true;
            ++decoded;
            return true;
        }
        // Anything but a request for more input, whether end of stream or an error, ends decoding
        // for good.
        if (result != AVERROR(EAGAIN)) {
            ended = true;
            break;
        }
        if (nextPacket < packets.size()) {
            // A damaged packet is skipped; its frame keeps the previous picture.
            avcodec_send_packet(video, packets[nextPacket++]);
        } else if (!flushed) {
            // A null packet tells the decoder to give out the pictures it still holds. It is sent
            // once; a further request for input after it ends the stream, so the loop cannot run
            // forever.
            flushed = true;
            avcodec_send_packet(video, nullptr);
        } else {
            ended = true;
        }
    }
    return false;
}

void BinkMovie::StartSound(uint32_t fromMs)
{
    if (!soundDevice || sound == nullptr) {
        return;
    }
    PlatAudioMixer& mixer = PlatAudioMixer::Get();
    // A voice left over from before would otherwise play on top of the new one.
    mixer.StopVoices(Tag());
    // Widened to 64 bits before multiplying, as long movies would overflow 32. At a rate of 48000,
    // for example, 1500 ms is frame 72000. An offset past the end means the sound is shorter than
    // the movie, and nothing starts.
    uint64_t offset = uint64_t(fromMs) * PlatAudioMixer::kRate / 1000;
    if (offset >= sound->Frames()) {
        return;
    }
    PlatAudioClipRef clip = sound;
    // The voice is given no start position, so a later start plays a copy of the clip's tail. Each
    // frame is two samples, hence the doubled offset. The full clip stays in sound for the next
    // resume.
    if (offset > 0) {
        auto tail = std::make_shared<PlatAudioClip>();
        tail->samples.assign(sound->samples.begin() + std::ptrdiff_t(offset * 2), sound->samples.end());
        clip = tail;
    }
    voice = mixer.StartVoice(clip, bus, 0, Tag());
}

namespace {

// Takes ownership so that a failed open frees the movie on return. On success the BINK holds it
// until BinkClose.
HBINK OpenMovie(std::unique_ptr<BinkMovie> movie, const char* name)
{
    QuietLibrary();
    if (!movie->Open(name)) {
        return nullptr;
    }
    auto* bink = new BINK;
    bink->Width = movie->width;
    bink->Height = movie->height;
    // Counts packets, not decoded pictures; damaged packets may yield fewer pictures.
    bink->Frames = uint32_t(movie->packets.size());
    bink->FrameNum = 1;
    // The clock starts after loading, so time spent reading and decoding sound does not make the
    // first frames late.
    movie->startMs = timeGetTime();
    bink->Movie = movie.release();
    return bink;
}

}  // namespace

HBINK BinkOpen(const char* name, uint32_t)
{
    if (name == nullptr || name[0] == '\0') {
        SetError("No movie name");
        return nullptr;
    }
    return OpenMovie(std::make_unique<BinkMovie>(), name);
}

HBINK BinkOpenMemory(const void* data, size_t size)
{
    auto movie = std::make_unique<BinkMovie>();
    movie->memory = static_cast<const uint8_t*>(data);
    // A null block counts as empty, so the first read reports the end instead of touching the
    // pointer.
    movie->memorySize = data != nullptr ? size : 0;
    return OpenMovie(std::move(movie), nullptr);
}

// Never null, and empty until something fails. The pointer refers to the shared string, so copy
// the text if it must outlast the next error.
const char* BinkGetError()
{
    return g_error.c_str();
}

void BinkClose(HBINK bink)
{
    if (bink == nullptr) {
        return;
    }
    delete bink->Movie;
    delete bink;
}

// Returns 1 while the current frame is not yet due, and 0 once it is. At 25 frames per second
// frame 26 is due at 1000 ms, so 990 gives 1 and 1000 gives 0. A paused movie reports 1
// throughout.
int32_t BinkWait(HBINK bink)
{
    if (bink == nullptr || bink->Paused != 0) {
        return 1;
    }
    BinkMovie* movie = bink->Movie;
    double dueMs = double(bink->FrameNum - 1) * 1000.0 / movie->framesPerSecond;
    return double(movie->NowMs()) < dueMs ? 1 : 0;
}

int32_t BinkDoFrame(HBINK bink)
{
    if (bink == nullptr) {
        return -1;
    }
    BinkMovie* movie = bink->Movie;
    if (!movie->soundStarted) {
        // Sound begins with the first decoded frame, at that frame's own time: frame 1 starts at 0
        // ms, and frame 51 at 25 frames per second starts at 2000 ms.
        movie->soundStarted = true;
        movie->StartSound(uint32_t(double(bink->FrameNum - 1) * 1000.0 / movie->framesPerSecond));
    }
    // Catch the decoder up with the current frame; past the stream's end the
    // last picture stays.
    while (movie->decoded < bink->FrameNum && movie->DecodeNext()) {
    }
    return movie->haveFrame ? 0 : -1;
}

// Moves the number without decoding. Frames may be skipped by calling this repeatedly, since the
// next BinkDoFrame decodes through them. It stops at the last frame and does not wrap.
void BinkNextFrame(HBINK bink)
{
    if (bink != nullptr && bink->FrameNum < bink->Frames) {
        ++bink->FrameNum;
    }
}

// Writes the current picture at the size reported in BINK, clipped to the buffer's right and
// bottom edges. Returns -1 when the format, arguments or picture cannot be used, and 0 otherwise,
// even when nothing was visible.
int32_t BinkCopyToBuffer(HBINK bink, void* dest, int32_t destPitch, uint32_t destHeight, uint32_t destX,
                         uint32_t destY, uint32_t flags)
{
    AVPixelFormat target;
    int bytes = 0;
    switch (flags) {
    case BINKSURFACE32:
        target = AV_PIX_FMT_BGRA;
        bytes = 4;
        break;
    case BINKSURFACE565:
        target = AV_PIX_FMT_RGB565LE;
        bytes = 2;
        break;
    case BINKSURFACE555:
        target = AV_PIX_FMT_RGB555LE;
        bytes = 2;
        break;
    default:
        return -1;
    }
    if (bink == nullptr || dest == nullptr || destPitch <= 0 || !bink->Movie->haveFrame) {
        return -1;
    }
    BinkMovie* movie = bink->Movie;
    AVFrame* picture = movie->frame;
    int width = int(bink->Width);
    int height = int(bink->Height);
    // A damaged stream may decode a picture the converter cannot read (it would abort).
    if (picture->width < 1 || picture->height < 1 || !sws_isSupportedInput(AVPixelFormat(picture->format))) {
        return -1;
    }
    // Reuses the scaler while sizes and formats stay the same. Otherwise FFmpeg frees the old one
    // and returns a new one, so the result must replace the stored pointer.
    movie->scaler = sws_getCachedContext(movie->scaler, picture->width, picture->height,
                                         AVPixelFormat(picture->format), width, height, target, SWS_POINT, nullptr,
                                         nullptr, nullptr);
    if (movie->scaler == nullptr) {
        return -1;
    }
    // The pitch serves as the buffer's width: 2560 bytes at 4 per pixel is 640 columns, so a
    // picture 320 wide placed at 500 keeps 140. The check that follows keeps the later
    // subtractions from going below zero.
    uint32_t destColumns = uint32_t(destPitch / bytes);
    if (destX >= destColumns || destY >= destHeight) {
        return 0;  // wholly outside: nothing to write
    }
    auto* out = static_cast<uint8_t*>(dest) + size_t(destY) * size_t(destPitch) + size_t(destX) * size_t(bytes);
    uint32_t columns = std::min(uint32_t(width), destColumns - destX);
    uint32_t rows = std::min(uint32_t(height), destHeight - destY);
    // The converter writes up to a pixel past the end of each row at widths it
    // does not take in whole blocks (odd ones), so it converts straight into
    // the buffer only a picture that fits and is a multiple of 16 wide.
    if (columns == uint32_t(width) && rows == uint32_t(height) && width % 16 == 0) {
        int pitch = destPitch;
        sws_scale(movie->scaler, picture->data, picture->linesize, 0, picture->height, &out, &pitch);
        return 0;
    }
    // Otherwise aside, in rows with room to spare, then the part that fits.
    int scratchPitch = (width * bytes + 63) / 64 * 64 + 64;
    // The pitch is the row size rounded up to 64, plus 64 spare bytes: 50 pixels of 4 bytes are
    // 200, rounded to 256, giving 320. The buffer is kept between calls to avoid allocating for
    // each picture.
    movie->scratch.resize(size_t(scratchPitch) * size_t(height));
    uint8_t* scratch = movie->scratch.data();
    sws_scale(movie->scaler, picture->data, picture->linesize, 0, picture->height, &scratch, &scratchPitch);
    for (uint32_t row = 0; row < rows; ++row) {
        std::memcpy(out + size_t(row) * size_t(destPitch), scratch + size_t(row) * size_t(scratchPitch),
                    size_t(columns) * size_t(bytes));
    }
    return 0;
}

int32_t BinkDDSurfaceType(IDirectDrawSurface7* surface)
{
    if (surface == nullptr) {
        return 0;
    }
    DDPIXELFORMAT format{};
    // DirectDraw requires the structure's size to be filled in before the call.
    format.dwSize = sizeof format;
    if (surface->GetPixelFormat(&format) != DD_OK || (format.dwFlags & DDPF_RGB) == 0 ||
        (format.dwFlags & DDPF_ALPHAPIXELS) != 0) {
        return -1;
    }
    const DWORD bits = format.dwRGBBitCount;
    const DWORD r = format.dwRBitMask;
    const DWORD g = format.dwGBitMask;
    const DWORD b = format.dwBBitMask;
    // The masks must match exactly, because the converter writes a fixed channel order; a 32-bit
    // surface with red and blue swapped gets -1.
    if (bits == 32 && r == 0xFF0000u && g == 0xFF00u && b == 0xFFu) {
        return int32_t(BINKSURFACE32);
    }
    if (bits == 16 && r == 0xF800u && g == 0x07E0u && b == 0x001Fu) {
        return int32_t(BINKSURFACE565);
    }
    if (bits == 16 && r == 0x7C00u && g == 0x03E0u && b == 0x001Fu) {
        return int32_t(BINKSURFACE555);
    }
    return -1;
}

// Returns the resulting state. Repeating a pause or a resume changes nothing, so paused time is
// not counted twice.
int32_t BinkPause(HBINK bink, int32_t pause)
{
    if (bink == nullptr) {
        return 0;
    }
    BinkMovie* movie = bink->Movie;
    if (pause != 0 && bink->Paused == 0) {
        bink->Paused = 1;
        movie->paused = true;
        movie->pausedSinceMs = timeGetTime();
        // The voices are stopped, not held; resuming starts a new one at the clock's position.
        if (movie->soundDevice) {
            PlatAudioMixer::Get().StopVoices(movie->Tag());
        }
    } else if (pause == 0 && bink->Paused != 0) {
        bink->Paused = 0;
        // The pause must be added before NowMs is read below, or the sound would restart too far
        // ahead by the length of the pause.
        movie->pausedTotalMs += timeGetTime() - movie->pausedSinceMs;
        movie->paused = false;
        if (movie->soundStarted) {
            movie->StartSound(movie->NowMs());
        }
    }
    return int32_t(bink->Paused);
}

// Passes the value straight through, so a parameter of zero leaves sound off.
void* BinkOpenDirectSound(uintptr_t param)
{
    return reinterpret_cast<void*>(param);
}

// A null opener turns sound off for movies opened later; those already open keep theirs, since the
// pointer is read only in Open.
int32_t BinkSetSoundSystem(BINKSNDSYSOPEN open, uintptr_t param)
{
    g_soundSystem = open != nullptr ? open(param) : nullptr;
    return g_soundSystem != nullptr ? 1 : 0;
}

bool BinkHasSoundSystem()
{
    return g_soundSystem != nullptr;
}
