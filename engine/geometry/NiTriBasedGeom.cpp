/*
 * Gives triangle geometry its corner lookup, its draw statistics and the lifetime of its box tree.
 * ModelTriangle and WorldTriangle both go through CornersWithin, so a bad index comes out as null
 * pointers, which the collision loops skip. The tree is a single owned pointer, dropped on
 * destruction and whenever the data object is set. The three counters are static, shared by all
 * objects, and grow with each FinishDisplay until they are reset.
 */
#include "engine/geometry/NiTriBasedGeom.h"

#include "engine/core/NiCamera.h"
#include "engine/core/NiRenderer.h"
#include "engine/core/NiTimeController.h"
#include "foundation/BUtlErrorReporter.h"
#include "shell/input/BUtlInputManager.h"

NI_IMPLEMENT_TYPE_RECORD(NiTriBasedGeom, NiGeometry)

uint32_t NiTriBasedGeom::ms_uiObjectsDrawn = 0;
uint32_t NiTriBasedGeom::ms_uiTrianglesDrawn = 0;
uint32_t NiTriBasedGeom::ms_uiVerticesDrawn = 0;

namespace {

constexpr size_t kNodePathBytes = 300;
constexpr uint32_t kPollWhileDrawing = 2;

}  // namespace

NiTriBasedGeom::~NiTriBasedGeom()
{
    DropCollisionTree();
}

void NiTriBasedGeom::ResetDrawCounts()
{
    ms_uiObjectsDrawn = 0;
    ms_uiTrianglesDrawn = 0;
    ms_uiVerticesDrawn = 0;
}

void NiTriBasedGeom::ReadDrawCounts(uint32_t& objects, uint32_t& triangles, uint32_t& vertices)
{
    objects = ms_uiObjectsDrawn;
    triangles = ms_uiTrianglesDrawn;
    vertices = ms_uiVerticesDrawn;
}

bool NiTriBasedGeom::CornersWithin(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const
{
    // Without data the count is 0, and no unsigned index is below 0, so every triangle is refused.
    const uint16_t vertices = m_spModelData ? m_spModelData->VertexCount() : 0;
    return TriangleCorners(triangle, a, b, c) && a < vertices && b < vertices && c < vertices;
}

void NiTriBasedGeom::ModelTriangle(uint16_t triangle, NiVec3*& p0, NiVec3*& p1, NiVec3*& p2) const
{
    p0 = p1 = p2 = nullptr;
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
    NiVec3* positions = ModelVertices();
    if (positions != nullptr && CornersWithin(triangle, a, b, c)) {
        p0 = positions + a;
        p1 = positions + b;
        p2 = positions + c;
    }
}

void NiTriBasedGeom::WorldTriangle(uint16_t triangle, NiVec3*& p0, NiVec3*& p1, NiVec3*& p2) const
{
    p0 = p1 = p2 = nullptr;
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
    if (m_pkWorldVertex && CornersWithin(triangle, a, b, c)) {
        p0 = m_pkWorldVertex.get() + a;
        p1 = m_pkWorldVertex.get() + b;
        p2 = m_pkWorldVertex.get() + c;
    }
}

void NiTriBasedGeom::SetModelData(NiGeometryData* data)
{
    NiGeometry::SetModelData(data);
    // The old tree was built from the old data's triangles and must not outlive them.
    DropCollisionTree();
}

void NiTriBasedGeom::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiGeometry::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiTriBasedGeom"));
    lines.Append(MakeDebugPointer("m_pkOBBRoot", m_pkOBBRoot));
}

void NiTriBasedGeom::CopyInto(NiTriBasedGeom* copy)
{
    NiGeometry::CopyInto(copy);
    if (m_pkOBBRoot != nullptr) {
        // The copy needs a tree of its own, because each object deletes its root. It is made with
        // parameter 1, whatever the source tree was built with.
        copy->MakeCollisionTree(1);
    }
}

// ---- Display -----------------------------------------------------------------------

void NiTriBasedGeom::FinishDisplay(const char* meshErrorClass, uint32_t triangles, uint32_t vertices, bool poll)
{
    // The name is checked first, so a call without one leaves a raised error flag for a later
    // call.
    if (meshErrorClass != nullptr && NiRenderer::TakeMeshError()) {
        char path[kNodePathBytes];
        GetNodePath(this, path, sizeof(path));
        GetErrorReporter()->ReportSoftError("", 0, "MESHERR:%s::Display: <%s>", meshErrorClass, path);
    }
    ++ms_uiObjectsDrawn;
    ms_uiTrianglesDrawn += triangles;
    ms_uiVerticesDrawn += vertices;
    if (BUtlInputManager* input = GetInputManager(); poll && input != nullptr && input->IsTickFlagSet()) {
        input->Update(kPollWhileDrawing);
    }
}
