// What OpenGL the machine offers: a hidden SDL2 window with a GL context is made,
// asked for its GL_RENDERER text and torn down again. Needs no GL library at
// link time (glGetString is looked up through SDL).
#pragma once

#include <string>

// False, with an empty text, when no window or GL context can be made (no video
// driver, no GL); SDL's video stays as the caller had it.
bool PlatProbeGLRenderer(std::string* renderer);

// True for Mesa's software rasterizers (llvmpipe, softpipe, swrast), which do
// the whole pipeline on the processor.
bool PlatIsSoftwareRenderer(const std::string& renderer);
