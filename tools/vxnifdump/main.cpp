// vxnifdump: prints the objects of scene files, their classes, names and links.
//
//   vxnifdump <scene file>...
//
// Exits with 1 when a file does not load (its error goes to stderr), 2 without a file.
#include <iostream>

#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/geometry/NiGeometryClasses.h"
#include "tools/vxnifdump/NifDump.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: vxnifdump <scene file>...\n";
        return 2;
    }
    // The engine's classes register explicitly: a static link keeps no others.
    NiRegisterCoreClasses();
    NiRegisterSceneGraphClasses();
    NiRegisterGeometryClasses();
    int result = 0;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            std::cout << "\n";
        }
        if (DumpSceneFile(argv[i], std::cout, std::cerr) != 0) {
            result = 1;
        }
    }
    return result;
}
