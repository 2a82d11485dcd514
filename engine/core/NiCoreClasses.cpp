#include "engine/core/NiCoreClasses.h"

#include "engine/core/NiExtraData.h"
#include "engine/core/NiStringExtraData.h"
#include "engine/core/NiVertWeightsExtraData.h"

namespace {

// Every concrete class of the library with a factory; a new one is added here.
const NiStreamClass kClasses[] = {
    {"NiExtraData", &NiExtraData::CreateFromStream},
    {"NiStringExtraData", &NiStringExtraData::CreateFromStream},
    {"NiVertWeightsExtraData", &NiVertWeightsExtraData::CreateFromStream},
};

}  // namespace

std::span<const NiStreamClass> NiCoreStreamClasses()
{
    return kClasses;
}

void NiRegisterCoreClasses()
{
    for (const NiStreamClass& c : kClasses) {
        NiStream::AddClassFactory(c.name, c.factory);
    }
}
