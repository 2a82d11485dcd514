#include "engine/geometry/NiGeometryClasses.h"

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
};

}  // namespace

std::span<const NiStreamClass> NiGeometryStreamClasses()
{
    return kClasses;
}

void NiRegisterGeometryClasses()
{
    for (const NiStreamClass& c : kClasses) {
        NiStream::AddClassFactory(c.name, c.factory);
    }
}
