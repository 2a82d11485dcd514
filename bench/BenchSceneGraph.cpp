// Drawing a scene graph: 1,000 leaves under 20 group nodes in front of a camera,
// spread so that groups and leaves straddle the side, near and far planes, drawn
// through the silent recording renderer (each leaf does what geometry does:
// offers itself to the accumulator, hands over its active planes, draws). Every
// iteration also runs a plain loop that tests the same 1,000 world spheres
// against the camera's six planes, so the pass is measured against the bare
// culling work on the same machine in the same moment. Throughputs are leaves
// per second of the thread's processor time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchClock.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiRenderer.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/testing/NiRecordingRenderer.h"

namespace {

constexpr int kGroups = 20;
constexpr int kLeavesPerGroup = 50;

// A leaf drawn as geometry is: offered, then its planes and one draw call.
class BenchLeaf : public NiAVObject {
public:
    explicit BenchLeaf(const NiEnclosingSphere& model) : m_kModel(model) {}

    void ComputeWorldBound() override { m_kWorldBound.ApplyXform(m_kModel, m_kWorld); }
    void Display(NiCamera* camera) override
    {
        NiRenderer* renderer = camera->Renderer();
        if (renderer->OfferToAccumulator(this)) {
            return;
        }
        camera->PassActivePlanes();
        renderer->DrawTriShape(nullptr, nullptr, m_kWorld, m_kWorldBound);
    }

private:
    NiEnclosingSphere m_kModel;
};

struct Stage {
    Stage()
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        NiFrustum frustum;
        frustum.m_fNear = 1.0f;
        frustum.m_fFar = 60.0f;
        camera = new NiCamera(frustum, NiPort());
        renderer->SetSilent(true);
        camera->SetRenderer(renderer.Get());
        camera->SetScene(root.Get());
        // The camera looks along +x; groups stand in a row of depths, their leaves
        // fan out across the view so that the outer ones cross the side planes.
        for (int g = 0; g < kGroups; ++g) {
            NiRefPtr<NiNode> group = new NiNode;
            const float depth = 2.0f + 3.0f * float(g);
            group->SetLocalTranslate(NiVec3(depth, 0, 0));
            for (int l = 0; l < kLeavesPerGroup; ++l) {
                const float across = (float(l % 10) - 4.5f) * 0.11f * depth;
                const float up = (float(l / 10) - 2.0f) * 0.2f * depth;
                group->AddChild(new BenchLeaf(NiEnclosingSphere(NiVec3(0, up, across), 0.3f)));
            }
            root->AddChild(group.Get());
        }
        root->Tick(0.0f);
        root->RebuildPropertyTable();
        root->RebuildEffectLists();
        for (int g = 0; g < kGroups; ++g) {
            auto* group = static_cast<NiNode*>(root->ChildAt(uint32_t(g)));
            for (int l = 0; l < kLeavesPerGroup; ++l) {
                spheres.push_back(group->ChildAt(uint32_t(l))->WorldBound());
            }
        }
        for (uint32_t p = 0; p < NiCamera::kFrustumPlanes; ++p) {
            planes.push_back(camera->FrustumPlane(NiCamera::Plane(p)));
        }
    }

    NiRefPtr<NiNode> root = new NiNode;
    NiRefPtr<NiCamera> camera;
    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
    std::vector<NiEnclosingSphere> spheres;
    std::vector<NiSurfacePlane> planes;
};

// The reference: each sphere against each plane, as culling classifies it.
uint32_t PlainCull(const std::vector<NiEnclosingSphere>& spheres, const std::vector<NiSurfacePlane>& planes)
{
    uint32_t visible = 0;
    for (const NiEnclosingSphere& s : spheres) {
        bool inside = true;
        for (const NiSurfacePlane& p : planes) {
            if (p.m_kNormal.Dot(s.m_kCenter) - p.m_fConstant <= -s.m_fRadius) {
                inside = false;
                break;
            }
        }
        visible += inside ? 1 : 0;
    }
    return visible;
}

void DrawLeaves(benchmark::State& state)
{
    static Stage stage;
    double graphSeconds = 0.0;
    double plainSeconds = 0.0;
    uint64_t drawn = 0;
    uint32_t visible = 0;
    for (auto _ : state) {
        const uint64_t before = stage.renderer->DrawCount();
        double start = BenchThreadSeconds();
        stage.camera->RenderScene();
        const double seconds = BenchThreadSeconds() - start;
        graphSeconds += seconds;
        state.SetIterationTime(seconds);
        drawn += stage.renderer->DrawCount() - before;

        start = BenchThreadSeconds();
        visible = PlainCull(stage.spheres, stage.planes);
        benchmark::DoNotOptimize(visible);
        plainSeconds += BenchThreadSeconds() - start;
    }
    const double leaves = double(stage.spheres.size()) * double(state.iterations());
    state.counters["leaves"] = double(stage.spheres.size());
    state.counters["drawn_per_frame"] = double(drawn) / double(state.iterations());
    state.counters["plain_visible"] = visible;
    state.counters["graph_leaves_per_s"] = leaves / graphSeconds;
    state.counters["plain_leaves_per_s"] = leaves / plainSeconds;
    state.counters["graph_vs_plain"] = plainSeconds / graphSeconds;
}

BENCHMARK(DrawLeaves)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
