// Writes small movies with FFmpeg's encoders: Matroska holding MPEG-4 Part 2
// pictures and 16-bit PCM sound. The asset tools write the game's stand-in
// movies with it, and tests their fixtures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct PlatMovieSpec {
    uint32_t width = 64;
    uint32_t height = 48;
    uint32_t frames = 5;
    uint32_t framesPerSecond = 10;
    // Fills one picture of width x height 0xAARRGGBB words, row by row.
    std::function<void(uint32_t frame, uint32_t* pixels)> paint;
    // A sine tone over the whole movie; 0 writes no sound track.
    double toneHz = 0.0;
    double toneAmplitude = 0.3;
};

// False with the reason in error when the movie could not be written.
bool PlatWriteMovie(const std::string& path, const PlatMovieSpec& spec, std::string& error);
