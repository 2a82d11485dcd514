// How many bytes a reader can still take from a boid: for a file, what is left
// in the file from the current position (its buffer may hold less); for any
// other boid, what is left of its data. Negative while the boid is invalid.
#pragma once

#include <cstdint>

class BUtlBoid;

int64_t BUtlBytesLeft(const BUtlBoid& boid);
