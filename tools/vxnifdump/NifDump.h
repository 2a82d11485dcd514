// The project's viewer of its own scene files: lists a file's objects with their
// class names, names and links, and its top-level objects.
#pragma once

#include <cstdint>
#include <iosfwd>

// Loads the scene file and writes, to out:
//   <path>
//   version 4.0.0.2, <n> objects, <m> top-level
//   [i] <class> "<name>" -> <link> <link> ...
//   top-level: <link> ...
// one line per object in file order; a link is "[index]" of the object it names,
// "none" for no object, or "<id>?" for an id that names no object of the file.
// A load failure goes to err with the error code, its text and the versions this
// build reads. Returns 0, or 1 when the file does not load.
int DumpSceneFile(const char* path, std::ostream& out, std::ostream& err);

// "4.0.0.2"
void FormatVersion(uint32_t version, char (&text)[16]);
