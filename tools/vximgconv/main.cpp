// vximgconv: an image file (BMP, DDS, SGI, Targa or a scene file of pixel data)
// into a scene file of pixel data in the layout named.
//
//   vximgconv <image> <output.nif> <layout> [--mipmaps]
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/vximgconv/ImgConv.h"

int main(int argc, char** argv)
{
    const bool mipmaps = argc == 5 && std::strcmp(argv[4], "--mipmaps") == 0;
    if (argc != 4 && !mipmaps) {
        std::fprintf(stderr, "usage: vximgconv <image> <output.nif> <layout> [--mipmaps]\nlayouts: %s\n",
                     ImgConvLayoutNames().c_str());
        return 2;
    }
    std::string error;
    const int result = ImgConvRun(argv[1], argv[2], argv[3], mipmaps, error);
    if (result != 0) {
        std::fprintf(stderr, "vximgconv: %s\n", error.c_str());
    }
    return result;
}
