/*
 * Displays one object of each of four geometry classes through a recording renderer and checks
 * what reaches it. A table of cases supplies a fresh shape and its expected draw call and counts,
 * and each test loops over that table. The draw counters, the mesh error flag and the error
 * reporter are shared by the whole process, so the fixture resets them around the tests. Logs and
 * counters are cleared after a shape is set up, just before Display, so that only the display
 * itself is measured.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/NiCamera.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiRenderer.h"
#include "engine/core/NiTimeController.h"
#include "engine/core/testing/NiRecordingRenderer.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeDynamicData.h"
#include "engine/geometry/NiTriStrip.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/geometry/NiTriangles.h"
#include "engine/geometry/tests/NiGeometryTestSupport.h"
#include "foundation/BUtlErrorReporter.h"
#include "shell/input/BUtlInputManager.h"

namespace {

// Notes its before-display hook among the renderer's calls.
class NotingController : public NiTimeController {
public:
    explicit NotingController(NiRecordingRenderer* recorder) : m_pkRecorder(recorder) {}
    void Advance(float) override {}
    bool TargetIsAVObject() const override { return true; }
    // Writes into the same log as the renderer's own calls, which lets a test check the hook's
    // place in their order.
    void PrepareForDisplay() override { m_pkRecorder->Note("Prepare"); }

private:
    // A plain pointer, so the renderer must outlive the shape that carries this controller.
    NiRecordingRenderer* m_pkRecorder;
};

// One row of the table that the display tests loop over.
struct ShapeCase {
    const char* drawCall;
    // Makes a new shape on each call, so tests can name, parent or change theirs without touching
    // another's.
    std::function<NiTriBasedGeom*()> make;
    uint32_t triangles;  // counted for one display
    uint32_t vertices;
    // Whether Display polls a requested input update. The mesh error test keeps its own list of
    // report texts for the same split.
    bool reportsAndPolls;
};

// One of each class, with fewer triangles in use than it holds where the class has
// an active count (the strips count all theirs).
std::vector<ShapeCase> Shapes()
{
    // The order matters: the mesh error test matches its texts to these rows by position, and two
    // tests take row 0 as a shape that reports and polls.
    return {
        {"DrawTriShape",
         [] {
             return new NiTriShape(new NiTriShapeDynamicData(4, SquareCorners(), nullptr, nullptr, nullptr, 2,
                                                             Indices({0, 1, 2, 0, 2, 3}), 3, 1));
         },
         1, 3, true},
        {"DrawTriStrip",
         [] {
             // 4 vertices hold 2 triangles; with 1 active, the display counts 1 + 2 = 3 vertices.
             auto* data = new NiTriStripData(4, SquareCorners(), nullptr, nullptr, nullptr);
             data->SetActiveTriangleCount(1);
             return new NiTriStrip(data);
         },
         1, 3, true},
        {"DrawTriangles",
         [] {
             // 6 vertices hold 2 triangles; 1 active triangle counts as 3 vertices.
             auto* data = new NiTrianglesData(6, new NiVec3[6], nullptr, nullptr, nullptr);
             data->SetActiveTriangleCount(1);
             return new NiTriangles(data);
         },
         1, 3, false},
        {"DrawTriStrips",
         [] {
             // The strip of length 4 holds 4 - 2 = 2 triangles, and all 4 vertices are counted.
             return new NiTriStrips(new NiTriStripsData(4, SquareCorners(), nullptr, nullptr, nullptr, 2, 1,
                                                        Indices({4}), Indices({0, 1, 2, 3})));
         },
         2, 4, false},
    };
}

class NiGeometryDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called for its side effect: taking the flag clears whatever an earlier test left raised.
        NiRenderer::TakeMeshError();
        NiTriBasedGeom::ResetDrawCounts();
        GetErrorReporter()->ResetForTests();
        camera->SetRenderer(renderer.Get());
    }
    void TearDown() override
    {
        NiRenderer::TakeMeshError();
        GetErrorReporter()->ResetForTests();
    }

    // Declared before the camera and so destroyed after it.
    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
    NiRefPtr<NiCamera> camera = new NiCamera;
};

}  // namespace

TEST_F(NiGeometryDisplayTest, EachClassBindsPreparesPassesPlanesDrawsAndCounts)
{
    for (const ShapeCase& c : Shapes()) {
        NiRefPtr<NiTriBasedGeom> shape = c.make();
        shape->PushController(new NotingController(renderer.Get()));
        NiRefPtr<NiPropertyTable> table = new NiPropertyTable;
        NiRefPtr<NiEffectListSet> effects = new NiEffectListSet;
        shape->ApplyPropertyTable(table.Get());
        shape->ApplyEffectLists(effects.Get());
        renderer->ClearLog();
        NiTriBasedGeom::ResetDrawCounts();

        shape->Display(camera.Get());
        // The whole list is compared, so an extra call, a second draw or a hook that runs late
        // fails the test.
        EXPECT_EQ(renderer->CallNames(), (std::vector<std::string>{"Prepare", "SetVertexPackingFlag", c.drawCall}));
        // Binding the properties and effects adds no name to the list above, so it is checked
        // through the renderer's current state.
        EXPECT_EQ(renderer->CurrentPropertyTable(), shape->HeldPropertyTable()) << c.drawCall;
        EXPECT_EQ(renderer->CurrentEffectLists(), shape->HeldEffectLists()) << c.drawCall;
        uint32_t objects = 0;
        uint32_t triangles = 0;
        uint32_t vertices = 0;
        NiTriBasedGeom::ReadDrawCounts(objects, triangles, vertices);
        EXPECT_EQ(objects, 1u) << c.drawCall;
        EXPECT_EQ(triangles, c.triangles) << c.drawCall;
        EXPECT_EQ(vertices, c.vertices) << c.drawCall;
    }
}

TEST_F(NiGeometryDisplayTest, AnAcceptedObjectIsNeitherDrawnNorCounted)
{
    NiRefPtr<NiRecordingAccumulator> accumulator = new NiRecordingAccumulator(renderer.Get());
    renderer->SetAccumulator(accumulator.Get());
    for (const ShapeCase& c : Shapes()) {
        NiRefPtr<NiTriBasedGeom> shape = c.make();
        shape->AssignName("deferred");
        shape->PushController(new NotingController(renderer.Get()));
        renderer->ClearLog();
        shape->Display(camera.Get());
        // The registration is the entire log: neither the controller's hook nor a draw call may
        // run for a shape the accumulator has taken.
        EXPECT_EQ(renderer->Log(), std::vector<std::string>{"Accumulator.Register(deferred)"}) << c.drawCall;
    }
    // Start at 9 so that the zero sum below proves that all three were written.
    uint32_t objects = 9;
    uint32_t triangles = 9;
    uint32_t vertices = 9;
    NiTriBasedGeom::ReadDrawCounts(objects, triangles, vertices);
    EXPECT_EQ(objects + triangles + vertices, 0u);
    EXPECT_EQ(renderer->DrawCount(), 0u);
}

TEST_F(NiGeometryDisplayTest, ARaisedMeshErrorIsReportedOnceWithThePathAndCleared)
{
    renderer->SetRaiseMeshError(true);
    // One entry per row of Shapes, in its order; null marks the classes that do not report. The
    // path runs from the shape up to its root.
    const char* const texts[] = {"MESHERR:NiTriShape::Display: <leaf:root:>", "MESHERR:NiTriStrip::Display: <leaf:root:>",
                                 nullptr, nullptr};
    std::vector<ShapeCase> shapes = Shapes();
    for (size_t i = 0; i < shapes.size(); ++i) {
        NiRefPtr<NiNode> root = new NiNode;
        root->AssignName("root");
        // Owned by root once it is added as a child, so root must live to the end of the pass.
        NiTriBasedGeom* shape = shapes[i].make();
        shape->AssignName("leaf");
        root->AddChild(shape);
        GetErrorReporter()->ResetForTests();
        shape->Display(camera.Get());
        if (texts[i] != nullptr) {
            EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen()) << shapes[i].drawCall;
            // Compares only the end, which leaves the reporter free to put text in front.
            EXPECT_THAT(GetErrorReporter()->MessageText(), ::testing::EndsWith(texts[i]));
            EXPECT_FALSE(NiRenderer::MeshErrorRaised());
        } else {
            // The unindexed list and the strips leave the flag to whoever takes it.
            EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen()) << shapes[i].drawCall;
            // Proves the flag is still up and also clears it, so the next pass starts without it.
            EXPECT_TRUE(NiRenderer::TakeMeshError());
        }
    }
    // No flag, no report.
    renderer->SetRaiseMeshError(false);
    NiRefPtr<NiTriBasedGeom> shape = shapes[0].make();
    GetErrorReporter()->ResetForTests();
    shape->Display(camera.Get());
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

TEST_F(NiGeometryDisplayTest, OnlyTheShapeAndTheStripPollTheInput)
{
    BUtlInputManager* input = CreateInputManager();
    ASSERT_EQ(GetInputManager(), input);
    for (const ShapeCase& c : Shapes()) {
        NiRefPtr<NiTriBasedGeom> shape = c.make();
        // Raised again on each pass, because a polling shape clears the flag and the next one
        // would find no request.
        input->RaiseTickFlag();
        const uint32_t updates = input->UpdateCount();
        shape->Display(camera.Get());
        EXPECT_EQ(input->UpdateCount(), updates + (c.reportsAndPolls ? 1 : 0)) << c.drawCall;
        EXPECT_EQ(input->IsTickFlagSet(), !c.reportsAndPolls) << c.drawCall;
    }
    // Without a pending request nothing is polled.
    NiRefPtr<NiTriBasedGeom> shape = Shapes()[0].make();
    // The last shape in the table does not poll, so its request is still pending. This update uses
    // it up, and the count is read afterwards so that this update is not included.
    input->Update(0);
    const uint32_t updates = input->UpdateCount();
    shape->Display(camera.Get());
    EXPECT_EQ(input->UpdateCount(), updates);
    // The manager is reached through a global getter, so it is removed here and not left for later
    // tests.
    DestroyInputManager();
}
