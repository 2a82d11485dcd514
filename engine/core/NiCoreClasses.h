// The explicit registration of every class of this library that has a stream
// factory. Classes also register from the start-up code of each file that
// includes their header, but a static link drops the object files no one refers
// to, and their start-up code with them: programs and tests that load scenes call
// this once before the first load (calling it again changes nothing).
#pragma once

#include <cstdint>
#include <span>

#include "engine/core/NiStream.h"

struct NiStreamClass {
    const char* name;
    NiStreamFactory factory;
};

// The classes of engine/core that scene files may name.
std::span<const NiStreamClass> NiCoreStreamClasses();

void NiRegisterCoreClasses();
