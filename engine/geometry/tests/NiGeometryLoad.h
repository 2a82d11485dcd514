// Loading a scene from bytes for the geometry tests.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/NiStream.h"

// The first top-level object of the bytes, with the class names of every object
// loaded; null when the load fails.
inline NiRefPtr<NiObject> Load(const std::vector<uint8_t>& bytes, std::set<std::string>* classes = nullptr)
{
    NiStream stream;
    stream.SetLinkObserver([classes](NiStream&, uint32_t, NiObject* object, const NiLinkRecord&) {
        if (classes != nullptr && object != nullptr) {
            classes->insert(object->GetTypeRecord()->ClassName());
        }
    });
    if (!stream.ReadFromMemory(bytes.data(), uint32_t(bytes.size())) || stream.TopLevelCount() == 0) {
        return nullptr;
    }
    return stream.TopLevelAt(0);
}
