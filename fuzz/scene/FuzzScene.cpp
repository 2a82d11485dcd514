// A scene file from the input. First byte, modulo 3: 0 loads the rest from
// memory; 1 compresses the rest and loads it through the inflating file
// stream; 2 writes the rest as a compressed scene file unchanged (damaged
// compressed data). Every top-level object of a scene that loads is updated,
// its property and effect passes run, drawn through a camera onto a silent
// recording renderer, its meshes collided and picked by trees and by triangles,
// copied by streaming and compared with its copy; then the
// scene is saved, and released.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/classes/NiEngineClasses.h"
#include "engine/core/NiAVObject.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiStream.h"
#include "engine/core/testing/NiRecordingRenderer.h"
#include "fuzz/FuzzSceneCollision.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

const char kCompressedName[] = "scene.znf";  // ".z" at the start of the extension: inflated

bool LoadCompressed(NiStream& stream, const uint8_t* data, size_t size, bool compress)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (compress) {
        uLongf packed = compressBound(uLong(size));
        bytes.resize(packed);
        if (compress2(bytes.data(), &packed, data, uLong(size), Z_BEST_SPEED) != Z_OK) {
            return false;
        }
        bytes.resize(packed);
    }
    return FuzzWriteFile(kCompressedName, bytes.data(), bytes.size()) && stream.ReadFile(kCompressedName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_registered = (NiRegisterEngineClasses(), true);
    (void)s_registered;
    FuzzBeginInput();
    FuzzInput input(data, size);
    const uint8_t mode = input.TakeU8() % 3u;
    const std::string_view rest = input.TakeRest();
    const auto* bytes = reinterpret_cast<const uint8_t*>(rest.data());

    std::vector<NiRefPtr<NiObject>> roots;
    {
        NiStream stream;
        const bool loaded = mode == 0 ? stream.ReadFromMemory(bytes, uint32_t(rest.size()))
                                      : LoadCompressed(stream, bytes, rest.size(), mode == 1);
        if (loaded == (NiStream::LastErrorCode() != NiStream::kErrorNone)) {
            __builtin_trap();  // a load fails exactly when it sets an error
        }
        if (!loaded) {
            return 0;
        }
        for (uint32_t i = 0; i < stream.TopLevelCount(); ++i) {
            roots.emplace_back(stream.TopLevelAt(i));
        }
    }
    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
    renderer->SetSilent(true);
    for (const NiRefPtr<NiObject>& root : roots) {
        if (!root) {
            continue;
        }
        if (NiAVObject* object = NiKindCast<NiAVObject>(root.Get())) {
            object->Tick(0.25f);
            object->RebuildPropertyTable();
            object->RebuildEffectLists();
            object->FindByName("Scene Root");
            NiRefPtr<NiCamera> camera = new NiCamera;
            camera->SetScene(object);
            camera->SetRenderer(renderer.Get());
            camera->RenderScene();
            FuzzSceneCollision(object);
        }
        NiRefPtr<NiObject> copy = root->CopyByStreaming();
        if (copy) {
            root->IsSameAs(copy.Get());
        }
    }
    NiStream save;
    for (const NiRefPtr<NiObject>& root : roots) {
        if (root) {
            save.AddRoot(root.Get());
        }
    }
    std::unique_ptr<uint8_t[]> saved;
    uint32_t savedSize = 0;
    save.WriteToMemory(saved, savedSize);
    return 0;
}
