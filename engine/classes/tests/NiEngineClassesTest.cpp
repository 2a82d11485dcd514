// One call makes every library's stream classes known to the stream, each
// under its own factory.
#include <gtest/gtest.h>

#include <span>

#include "engine/animation/NiAnimationClasses.h"
#include "engine/classes/NiEngineClasses.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiGeometryClasses.h"
#include "engine/render/NiRenderClasses.h"
#include "engine/surface/NiSurfaceClasses.h"

namespace {

TEST(NiEngineClassesTest, EveryLibrarysClassesAreKnownAfterTheOneCall)
{
    NiRegisterEngineClasses();
    const std::span<const NiStreamClass> libraries[] = {
        NiCoreStreamClasses(),      NiSceneGraphStreamClasses(), NiGeometryStreamClasses(),
        NiAnimationStreamClasses(), NiRenderStreamClasses(),     NiSurfaceStreamClasses(),
    };
    for (const std::span<const NiStreamClass>& classes : libraries) {
        // An empty table would let the inner loop pass without checking anything, so emptiness is
        // a failure in itself.
        EXPECT_FALSE(classes.empty());
        for (const NiStreamClass& c : classes) {
            // Comparing the factory itself, not just its presence, also catches a name that two
            // libraries register with different factories: the lookup can return only one of them.
            // The class name is printed on failure.
            EXPECT_EQ(NiStream::FindClassFactory(c.name), c.factory) << c.name;
        }
    }
}

}  // namespace
