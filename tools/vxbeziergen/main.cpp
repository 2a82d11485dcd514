// vxbeziergen: writes the curved-surface demonstration scene (every Bezier class
// and a skinned, morphing Bezier mesh) as a scene file, after checking that the
// file loads back into the same scene and saves to the same bytes.
//
//   vxbeziergen <scene file>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/classes/NiEngineClasses.h"
#include "engine/core/NiStream.h"
#include "tools/vxbeziergen/BezierScene.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vxbeziergen <scene file>\n");
        return 2;
    }
    NiRegisterEngineClasses();

    NiRefPtr<NiNode> scene = MakeBezierScene();
    const std::vector<uint8_t> bytes = SaveBezierScene(scene.Get());
    if (bytes.empty()) {
        std::fprintf(stderr, "vxbeziergen: the scene could not be saved\n");
        return 1;
    }
    NiStream stream;
    if (!stream.ReadFromMemory(bytes.data(), uint32_t(bytes.size())) || stream.TopLevelCount() != 1 ||
        !stream.TopLevelAt(0)->IsSameAs(scene.Get())) {
        std::fprintf(stderr, "vxbeziergen: the saved scene does not load back as built: %s\n",
                     NiStream::LastErrorText());
        return 1;
    }
    NiNode* loaded = NiKindCast<NiNode>(stream.TopLevelAt(0));
    if (loaded == nullptr || SaveBezierScene(loaded) != bytes) {
        std::fprintf(stderr, "vxbeziergen: the reloaded scene saves to other bytes\n");
        return 1;
    }
    std::string why;
    if (!WriteBezierScene(argv[1], bytes, why)) {
        std::fprintf(stderr, "vxbeziergen: %s\n", why.c_str());
        return 1;
    }
    std::printf("vxbeziergen: wrote %s (%zu bytes)\n", argv[1], bytes.size());
    return 0;
}
