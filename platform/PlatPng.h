// PNG pictures of frames and dialogs for people to look at: 8-bit RGB or RGBA
// rows written through libpng. A picture appears whole or not at all: the
// rows go to a temporary file beside the target, which is renamed over it
// only once everything is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Rows top first, `channels` bytes a pixel (3: R, G, B; 4: R, G, B, A), each row
// `stride` bytes apart (0: packed). False, with the reason in error, when the
// arguments make no picture or the file cannot be written; the target is then
// left as it was.
bool PlatWritePng(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height,
                  uint32_t channels, size_t stride, std::string* error);
