// Software skinning: a 10,000-vertex mesh pulled by 30 bones, three weights a
// vertex, deformed into tight arrays (stride 12) and into a 32-byte vertex layout.
// Every iteration also copies the same positions and normals with memcpy, the
// floor that the deformation is measured against in the same run. Reported:
// vertices per second of both and their ratio, per stride.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchClock.h"
#include "engine/core/NiNode.h"
#include "engine/geometry/NiSkinInstance.h"

namespace {

constexpr uint32_t kVertices = 10000;
constexpr uint32_t kBones = 30;
constexpr uint32_t kWeightsPerVertex = 3;

struct Rig {
    NiRefPtr<NiNode> root = new NiNode;
    std::vector<NiNode*> bones;
    NiRefPtr<NiSkinInstance> skin;
    std::unique_ptr<NiVec3[]> positions = std::make_unique<NiVec3[]>(kVertices);
    std::unique_ptr<NiVec3[]> normals = std::make_unique<NiVec3[]>(kVertices);
};

// A column of vertices along y; vertex v is weighted 0.5, 0.3 and 0.2 to the bone
// nearest its height and the next two (bone-major lists, as the data keeps them).
std::unique_ptr<Rig> MakeRig()
{
    auto rig = std::make_unique<Rig>();
    std::vector<NiSkinData::BoneData> bones(kBones);
    for (uint32_t b = 0; b < kBones; ++b) {
        NiNode* bone = new NiNode;
        bone->SetLocalTranslate(NiVec3(0.0f, float(b), 0.0f));
        rig->root->AddChild(bone);
        rig->bones.push_back(bone);
        bones[b].m_kSkinToBone.m_kTranslate = NiVec3(0.0f, -float(b), 0.0f);
        bones[b].m_kBound = NiEnclosingSphere(NiVec3::ZERO, 1.0f);
    }
    const float weights[kWeightsPerVertex] = {0.5f, 0.3f, 0.2f};
    for (uint32_t v = 0; v < kVertices; ++v) {
        const float height = float(v) * float(kBones) / float(kVertices);
        rig->positions[v] = NiVec3(std::cos(float(v)), height, std::sin(float(v)));
        rig->normals[v] = NiVec3(std::cos(float(v)), 0.0f, std::sin(float(v)));
        for (uint32_t k = 0; k < kWeightsPerVertex; ++k) {
            const uint32_t b = (uint32_t(height) + k) % kBones;
            bones[b].m_kWeights.push_back({uint16_t(v), weights[k]});
        }
    }
    NiRefPtr<NiSkinData> data = new NiSkinData;
    data->SetBones(std::move(bones));
    std::vector<NiAVObject*> list(rig->bones.begin(), rig->bones.end());
    rig->skin = new NiSkinInstance(data.Get(), rig->root.Get(), list.data());
    return rig;
}

void Deform(benchmark::State& state)
{
    const uint32_t stride = uint32_t(state.range(0));
    std::unique_ptr<Rig> rig = MakeRig();
    // One interleaved block: position at byte 0, normal at byte 12 (stride 32), or
    // two tight arrays (stride 12).
    std::vector<unsigned char> block(size_t(kVertices) * (stride == 12 ? 24 : stride));
    NiVec3* outPositions = reinterpret_cast<NiVec3*>(block.data());
    NiVec3* outNormals = reinterpret_cast<NiVec3*>(block.data() + (stride == 12 ? size_t(kVertices) * 12 : 12));
    auto copyPositions = std::make_unique<NiVec3[]>(kVertices);
    auto copyNormals = std::make_unique<NiVec3[]>(kVertices);
    const size_t bytes = size_t(kVertices) * sizeof(NiVec3);
    double skinSeconds = 0.0;
    double copySeconds = 0.0;
    float angle = 0.0f;
    for (auto _ : state) {
        angle += 0.01f;
        rig->bones[kBones / 2]->SetLocalTranslate(NiVec3(std::sin(angle), float(kBones / 2), 0.0f));
        rig->root->Tick(0.0f);
        double start = BenchThreadSeconds();
        SkinDeformVertices(rig->skin.Get(), rig->positions.get(), rig->normals.get(), kVertices, outPositions,
                           outNormals, stride);
        const double seconds = BenchThreadSeconds() - start;
        skinSeconds += seconds;
        state.SetIterationTime(seconds);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();

        start = BenchThreadSeconds();
        std::memcpy(copyPositions.get(), rig->positions.get(), bytes);
        std::memcpy(copyNormals.get(), rig->normals.get(), bytes);
        copySeconds += BenchThreadSeconds() - start;
        benchmark::DoNotOptimize(copyNormals.get());
        benchmark::ClobberMemory();
    }
    // Bones away from the moved one keep their bind pose: the weights of vertex 0
    // sum to 1, so it lands where it was modelled.
    NiVec3 first;
    std::memcpy(&first, block.data(), sizeof(first));
    if (first.Subtract(rig->positions[0]).SquaredLength() > 1e-6f) {
        state.SkipWithError("an unmoved vertex left its bind position");
        return;
    }
    const double vertices = double(state.iterations()) * kVertices;
    state.counters["skin_vertices_per_s"] = vertices / skinSeconds;
    state.counters["memcpy_vertices_per_s"] = vertices / copySeconds;
    state.counters["skin_vs_memcpy_time"] = skinSeconds / copySeconds;
}

BENCHMARK(Deform)->Arg(12)->Arg(32)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
