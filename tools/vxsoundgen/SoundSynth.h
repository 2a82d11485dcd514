// The game's own sounds, made from nothing but their names: short effects
// (among them the cues of play: turns, locks, clears, level ends, the warning
// of a high stack and garbage received), looping ambiences, arpeggios for the
// worlds' growth, simple generated music tracks, and a tone where a voice
// cannot be spoken. Each name always gives the same samples (mono, 16-bit,
// kSynthRate).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kSynthRate = 22050;
// Length of an ambience ("AMBI..."), which the game plays looping: every part
// of it repeats a whole number of times in this span, so the loop has no seam.
constexpr double kAmbienceSeconds = 2.0;

std::vector<int16_t> SynthEffect(const std::string& name);
std::vector<int16_t> SynthMusic(const std::string& name);
std::vector<int16_t> SynthVoiceTone(const std::string& name);
