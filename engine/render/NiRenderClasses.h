// The explicit registration of the classes of this library that scene files may
// name (palettes and pixel data), beside NiRegisterCoreClasses: programs and tests
// that load them call it once before the first load (calling again changes nothing).
#pragma once

#include <span>

#include "engine/core/NiCoreClasses.h"

std::span<const NiStreamClass> NiRenderStreamClasses();

void NiRegisterRenderClasses();
