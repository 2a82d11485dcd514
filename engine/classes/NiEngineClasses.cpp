/*
 * Runs each library's own registration in turn, core first and surface last, and keeps no state or
 * result of its own for a caller to check.
 */
#include "engine/classes/NiEngineClasses.h"

#include "engine/animation/NiAnimationClasses.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/geometry/NiGeometryClasses.h"
#include "engine/render/NiRenderClasses.h"
#include "engine/surface/NiSurfaceClasses.h"

void NiRegisterEngineClasses()
{
    NiRegisterCoreClasses();
    NiRegisterSceneGraphClasses();
    NiRegisterGeometryClasses();
    NiRegisterAnimationClasses();
    NiRegisterRenderClasses();
    NiRegisterSurfaceClasses();
}
