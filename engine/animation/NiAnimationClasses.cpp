/*
 * Keeps one table that pairs class names with stream factories, and serves both the listing and
 * the registration from it, so the two cannot drift apart. NiAlphaController is absent because it
 * has no stream factory.
 */
#include "engine/animation/NiAnimationClasses.h"

#include "engine/animation/NiColorData.h"
#include "engine/animation/NiGeomMorpherController.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiKeyframeData.h"
#include "engine/animation/NiLookAtController.h"
#include "engine/animation/NiMaterialColorController.h"
#include "engine/animation/NiMorphData.h"
#include "engine/animation/NiParticleSystemController.h"
#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/animation/NiVisController.h"
#include "engine/animation/NiVisData.h"

namespace {

// Every animation class with a factory; a new one is added here.
const NiStreamClass kClasses[] = {
    {"NiKeyframeController", &NiKeyframeController::CreateFromStream},
    {"NiKeyframeData", &NiKeyframeData::CreateFromStream},
    {"NiVisController", &NiVisController::CreateFromStream},
    {"NiVisData", &NiVisData::CreateFromStream},
    {"NiMaterialColorController", &NiMaterialColorController::CreateFromStream},
    {"NiColorData", &NiColorData::CreateFromStream},
    {"NiLookAtController", &NiLookAtController::CreateFromStream},
    {"NiTextKeyExtraData", &NiTextKeyExtraData::CreateFromStream},
    {"NiGeomMorpherController", &NiGeomMorpherController::CreateFromStream},
    {"NiMorphData", &NiMorphData::CreateFromStream},
    {"NiParticleSystemController", &NiParticleSystemController::CreateFromStream},
};

}  // namespace

// The span views the static table itself, so it stays valid for the whole run and the caller owns
// nothing.
std::span<const NiStreamClass> NiAnimationStreamClasses()
{
    return kClasses;
}

void NiRegisterAnimationClasses()
{
    // Each factory is filed under the table's name string, so that string must match the class
    // name written in scene files exactly.
    for (const NiStreamClass& c : kClasses) {
        NiStream::AddClassFactory(c.name, c.factory);
    }
}
