// The explicit registration of the classes of this library that scene files may
// name (palettes, pixel data, source textures, blit sources), beside
// NiRegisterCoreClasses, and of the core's source-texture maker: programs and
// tests that load them call it once before the first load (calling again changes
// nothing).
#pragma once

#include <span>

#include "engine/core/NiCoreClasses.h"

std::span<const NiStreamClass> NiRenderStreamClasses();

void NiRegisterRenderClasses();
