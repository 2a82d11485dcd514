/*
 * Pairs the stream names of the curved-surface classes with their factories in one constant table,
 * which is either viewed as a span or passed to NiStream. Both functions read the same table, so a
 * class left out of it is absent from both.
 */
#include "engine/surface/NiSurfaceClasses.h"

#include "engine/surface/NiBezierCylinder.h"
#include "engine/surface/NiBezierMesh.h"
#include "engine/surface/NiBezierMorpherController.h"
#include "engine/surface/NiBezierRectangle2.h"
#include "engine/surface/NiBezierRectangle3.h"
#include "engine/surface/NiBezierTriangle2.h"
#include "engine/surface/NiBezierTriangle3.h"
#include "engine/surface/NiBezierTriangle4.h"

namespace {

// Every concrete class of the library with a factory; a new one is added here.
const NiStreamClass kClasses[] = {
    {"NiBezierTriangle2", &NiBezierTriangle2::CreateFromStream},
    {"NiBezierTriangle3", &NiBezierTriangle3::CreateFromStream},
    {"NiBezierTriangle4", &NiBezierTriangle4::CreateFromStream},
    {"NiBezierRectangle2", &NiBezierRectangle2::CreateFromStream},
    {"NiBezierRectangle3", &NiBezierRectangle3::CreateFromStream},
    {"NiBezierCylinder", &NiBezierCylinder::CreateFromStream},
    {"NiBezierMesh", &NiBezierMesh::CreateFromStream},
    {"NiBezierMorpherController", &NiBezierMorpherController::CreateFromStream},
};

}  // namespace

std::span<const NiStreamClass> NiSurfaceStreamClasses()
{
    // The span refers to the static array without copying it, so it stays valid after the return.
    return kClasses;
}

void NiRegisterSurfaceClasses()
{
    // Names must match those written in streams.
    for (const NiStreamClass& c : kClasses) {
        NiStream::AddClassFactory(c.name, c.factory);
    }
}
