// The work of vximgconv: read any image the file translator reads, convert it to
// the named layout (optionally with its mipmap chain) and save it as a scene file
// whose one top-level object is the pixel data.
#pragma once

#include <string>

class NiPixelLayout;

// The layout of a name ("rgb565", "rgba32", ...); null for an unknown name.
const NiPixelLayout* ImgConvLayoutNamed(const std::string& name);
// The names ImgConvLayoutNamed knows, separated by spaces.
std::string ImgConvLayoutNames();

// 0 on success; otherwise a message in error and 1.
int ImgConvRun(const std::string& input, const std::string& output, const std::string& layout, bool mipmaps,
               std::string& error);
