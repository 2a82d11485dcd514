// The movie library the game plays its intro and ending movies with, on
// FFmpeg's demuxers and decoders: any container and codec FFmpeg recognises by
// content opens. A frame is due when the movie clock (timeGetTime, so the
// fake clock drives it) reaches the frame's time from the start of play.
// Given a DirectSound object, a movie's sound plays through the mixer.
#pragma once

#include <cstddef>
#include <cstdint>

struct BinkMovie;
class IDirectDrawSurface7;

// The fields callers read; the rest is the library's own.
struct BINK {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Frames = 0;
    // The current frame, from 1 to Frames.
    uint32_t FrameNum = 0;
    uint32_t Paused = 0;
    BinkMovie* Movie = nullptr;
};
typedef BINK* HBINK;

// Destination layouts of BinkCopyToBuffer.
constexpr uint32_t BINKSURFACE32 = 3;   // 8-8-8-8 as 0xAARRGGBB words
constexpr uint32_t BINKSURFACE555 = 9;  // x-5-5-5
constexpr uint32_t BINKSURFACE565 = 10; // 5-6-5

// Refusals when a file names more than these.
constexpr uint32_t kBinkMaxSide = 4096;
constexpr uint32_t kBinkMaxFrames = 100000;

// Null when the movie does not open; BinkGetError then says why.
HBINK BinkOpen(const char* name, uint32_t flags);
// The same from bytes in memory (they must stay valid until BinkClose).
HBINK BinkOpenMemory(const void* data, size_t size);
const char* BinkGetError();
void BinkClose(HBINK bink);

// Non-zero while the current frame is not due yet (or the movie is paused).
int32_t BinkWait(HBINK bink);
// Decodes the current frame; 0 when it decoded.
int32_t BinkDoFrame(HBINK bink);
// Moves to the next frame (stays at the last).
void BinkNextFrame(HBINK bink);
// Writes the decoded frame into a buffer of destHeight rows of destPitch bytes
// at (destX, destY), clipped to the buffer. 0 when copied; -1 for a layout the
// library does not write, no decoded frame, or no buffer.
int32_t BinkCopyToBuffer(HBINK bink, void* dest, int32_t destPitch, uint32_t destHeight, uint32_t destX,
                         uint32_t destY, uint32_t flags);
// The layout BinkCopyToBuffer writes for the surface: 32-bit 8-8-8-8, 5-6-5
// or x-5-5-5 RGB; -1 for any other surface (palettised, 24-bit, alpha
// formats) and 0 for none.
int32_t BinkDDSurfaceType(IDirectDrawSurface7* surface);
// Pauses (non-zero) or resumes play: the clock and the sound stop meanwhile.
int32_t BinkPause(HBINK bink, int32_t pause);

// The sound hook: the game hands its DirectSound object over once its sound
// system starts. Movies opened afterwards play their sound; without it they
// are silent.
typedef void* (*BINKSNDSYSOPEN)(uintptr_t param);
void* BinkOpenDirectSound(uintptr_t param);
int32_t BinkSetSoundSystem(BINKSNDSYSOPEN open, uintptr_t param);
// Tests: whether the hook holds a sound system.
bool BinkHasSoundSystem();
