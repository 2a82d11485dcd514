/*
 * Connects the class names found in scene files with the functions that create those objects. One
 * constant table holds the pairs; NiGeometryStreamClasses lends it out for reading, and
 * NiRegisterGeometryClasses gives each pair to NiStream. Nothing is registered by merely linking
 * the library, since the work happens only in that call.
 */
#include "engine/geometry/NiGeometryClasses.h"

#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiParticles.h"
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiSkinPartition.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeDynamicData.h"
#include "engine/geometry/NiTriStrip.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/geometry/NiTriangles.h"

namespace {

// Every concrete class of the library with a factory; a new one is added here.
const NiStreamClass kClasses[] = {
    {"NiTriShapeData", &NiTriShapeData::CreateFromStream},
    {"NiTriShapeDynamicData", &NiTriShapeDynamicData::CreateFromStream},
    {"NiTrianglesData", &NiTrianglesData::CreateFromStream},
    {"NiTriStripData", &NiTriStripData::CreateFromStream},
    {"NiTriStripsData", &NiTriStripsData::CreateFromStream},
    {"NiTriShape", &NiTriShape::CreateFromStream},
    {"NiTriStrip", &NiTriStrip::CreateFromStream},
    {"NiTriangles", &NiTriangles::CreateFromStream},
    {"NiTriStrips", &NiTriStrips::CreateFromStream},
    {"NiSkinData", &NiSkinData::CreateFromStream},
    {"NiSkinInstance", &NiSkinInstance::CreateFromStream},
    {"NiSkinPartition", &NiSkinPartition::CreateFromStream},
    {"NiParticlesData", &NiParticlesData::CreateFromStream},
    {"NiAutoNormalParticlesData", &NiAutoNormalParticlesData::CreateFromStream},
    {"NiRotatingParticlesData", &NiRotatingParticlesData::CreateFromStream},
    {"NiParticleMeshesData", &NiParticleMeshesData::CreateFromStream},
    {"NiParticles", &NiParticles::CreateFromStream},
    {"NiAutoNormalParticles", &NiAutoNormalParticles::CreateFromStream},
    {"NiRotatingParticles", &NiRotatingParticles::CreateFromStream},
    {"NiParticleMeshes", &NiParticleMeshes::CreateFromStream},
    {"NiLinesData", &NiLinesData::CreateFromStream},
    {"NiLines", &NiLines::CreateFromStream},
};

}  // namespace

// The span points into the constant table, which lasts as long as the program, so a caller may
// keep it and has nothing to free.
std::span<const NiStreamClass> NiGeometryStreamClasses()
{
    return kClasses;
}

void NiRegisterGeometryClasses()
{
    // Runs over the same table that NiGeometryStreamClasses returns, so the list a caller sees and
    // the factories registered here cannot differ.
    for (const NiStreamClass& c : kClasses) {
        NiStream::AddClassFactory(c.name, c.factory);
    }
}
