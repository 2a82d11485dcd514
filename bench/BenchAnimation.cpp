// Keyframe animation: 1,000 nodes, each driven by its own keyframe controller
// over three rotation, translation and scale keys, advanced one frame at a time.
// Every iteration also samples the same keys with the lerp and slerp written out
// inline (the key time mapped by hand, the segment found by a scan) into a second
// set of nodes, so the controllers are measured against the bare arithmetic in
// the same run. The goal is a controller frame of at most twice the inline one.
//
// Particles: 10,000 live particles advanced by their system controller (ageing,
// motion, the death test, the bound refit) against a plain position += velocity
// x dt loop over the same count; goal at most 4 times its cost. Morphs: a
// 3-target blend of a 5,000-vertex mesh through the geometry morpher (advance,
// then the display hook) against a plain weighted sum of the three targets with
// the same weights; goal at most 1.5 times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/BenchClock.h"
#include "engine/animation/NiGeomMorpherController.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiParticleSystemController.h"
#include "engine/core/NiMath.h"
#include "engine/core/NiNode.h"
#include "engine/geometry/NiParticles.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"

namespace {

constexpr int kControllers = 1000;
constexpr float kFrame = 1.0f / 60.0f;

struct Scene {
    std::vector<NiRefPtr<NiNode>> animated;
    std::vector<NiRefPtr<NiNode>> inlined;
    std::vector<NiRefPtr<NiKeyframeController>> controllers;

    Scene()
    {
        for (int i = 0; i < kControllers; ++i) {
            const float f = float(i) * 0.001f;
            NiRefPtr<NiKeyframeData> data = new NiKeyframeData;
            std::vector<NiRotKey> rotations;
            std::vector<NiPosKey> translations;
            std::vector<NiFloatKey> scales;
            for (int k = 0; k < 3; ++k) {
                NiQuat q;
                q.FromAngleAxis(float(k) * (1.0f + f), NiVec3(f, 1.0f, 0.5f).Divide(float(NiVec3(f, 1.0f, 0.5f).Length())));
                rotations.push_back({float(k), q});
                translations.push_back({float(k), NiVec3(float(k) + f, f, float(k) * 2.0f)});
                scales.push_back({float(k), 1.0f + float(k) * 0.5f + f});
            }
            data->SetRotationKeys(rotations);
            data->SetTranslationKeys(translations);
            data->SetScaleKeys(scales);
            NiRefPtr<NiKeyframeController> c = new NiKeyframeController;
            c->SetData(data.Get());
            c->SetCycleType(NiTimeController::LOOP);
            animated.push_back(new NiNode);
            inlined.push_back(new NiNode);
            c->BindTarget(animated.back().Get());
            controllers.push_back(c);
        }
    }
};

// The segment of the keys around t (keys in time order, t within them).
template <class Key>
size_t Segment(const std::vector<Key>& keys, float t)
{
    size_t i = 0;
    while (i + 2 < keys.size() && keys[i + 1].time <= t) {
        ++i;
    }
    return i;
}

void SampleInline(const NiKeyframeData& data, float time, NiNode& node)
{
    // Loop over the key range, as the controller maps an APP_TIME clock.
    const float lo = 0.0f;
    const float span = 2.0f;
    float k = std::fmod(time - lo, span);
    if (k < 0.0f) {
        k += span;
    }
    k += lo;

    const std::vector<NiRotKey>& r = data.RotationKeys().Keys();
    size_t i = Segment(r, k);
    float u = (k - r[i].time) / (r[i + 1].time - r[i].time);
    const NiQuat& p = r[i].value;
    NiQuat q = r[i + 1].value;
    if (QuatDot(p, q) < 0.0f) {
        q = q.Negated();
    }
    NiMat33 rotate;
    NiQuat::SphericalLerp(u, p, q).ToMat33(rotate);
    node.SetLocalRotate(rotate);

    const std::vector<NiPosKey>& t = data.TranslationKeys().Keys();
    i = Segment(t, k);
    u = (k - t[i].time) / (t[i + 1].time - t[i].time);
    node.SetLocalTranslate(t[i].value.Add(t[i + 1].value.Subtract(t[i].value).Scale(u)));

    const std::vector<NiFloatKey>& s = data.ScaleKeys().Keys();
    i = Segment(s, k);
    u = (k - s[i].time) / (s[i + 1].time - s[i].time);
    node.SetLocalScale(s[i].value + (s[i + 1].value - s[i].value) * u);
}

void KeyframeFrame(benchmark::State& state)
{
    Scene scene;
    float time = 0.0f;
    double controllerSeconds = 0.0;
    double inlineSeconds = 0.0;
    for (auto _ : state) {
        time += kFrame;
        double start = BenchThreadSeconds();
        for (const NiRefPtr<NiKeyframeController>& c : scene.controllers) {
            c->Advance(time);
        }
        const double seconds = BenchThreadSeconds() - start;
        controllerSeconds += seconds;
        state.SetIterationTime(seconds);
        benchmark::ClobberMemory();

        start = BenchThreadSeconds();
        for (int i = 0; i < kControllers; ++i) {
            SampleInline(*scene.controllers[size_t(i)]->GetData(), time, *scene.inlined[size_t(i)]);
        }
        inlineSeconds += BenchThreadSeconds() - start;
        benchmark::ClobberMemory();
    }
    // Both paths must have produced the same transforms.
    float largest = 0.0f;
    for (int i = 0; i < kControllers; ++i) {
        const NiVec3 d = scene.animated[size_t(i)]->LocalTranslate().Subtract(scene.inlined[size_t(i)]->LocalTranslate());
        largest = std::max(largest, float(d.Length()));
    }
    if (largest > 1e-3f) {
        state.SkipWithError("the controllers and the inline sampling disagree");
        return;
    }
    const double frames = double(state.iterations());
    state.counters["controller_us_per_frame"] = controllerSeconds / frames * 1e6;
    state.counters["inline_us_per_frame"] = inlineSeconds / frames * 1e6;
    state.counters["controller_vs_inline"] = controllerSeconds / inlineSeconds;
    state.SetLabel("goal controller_vs_inline <= 2");
}

BENCHMARK(KeyframeFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

constexpr uint16_t kParticles = 10000;

void ParticleFrame(benchmark::State& state)
{
    NiRefPtr<NiParticlesData> data = new NiParticlesData(kParticles, new NiVec3[kParticles], nullptr, nullptr);
    data->SetActiveParticleCount(0);
    NiRefPtr<NiParticles> particles = new NiParticles(data.Get());
    NiRefPtr<NiParticleSystemController> system = new NiParticleSystemController;
    system->SetKeyRange(0.0f, 1e6f);
    system->SetEmitTimes(0.0f, 0.25f);
    system->SetBirthRate(float(kParticles) * 4.0f);  // all in the first 0.25 s
    system->SetLifetime(1e6f);
    system->SetSpeed(1.0f);
    system->SetSpread(1.0f);
    system->BindTarget(particles.Get());
    system->Advance(0.0f);
    system->Advance(0.25f);
    if (data->ActiveParticleCount() != kParticles) {
        state.SkipWithError("the system did not fill");
        return;
    }
    // The plain loop moves its own copy of the same particles.
    std::vector<NiVec3> positions(data->Vertices(), data->Vertices() + kParticles);
    std::vector<NiVec3> velocities;
    for (uint16_t i = 0; i < kParticles; ++i) {
        velocities.push_back(system->Record(i).velocity);
    }

    float time = 1.0f;
    double systemSeconds = 0.0;
    double plainSeconds = 0.0;
    for (auto _ : state) {
        time += kFrame;
        double start = BenchThreadSeconds();
        system->Advance(time);
        const double seconds = BenchThreadSeconds() - start;
        systemSeconds += seconds;
        state.SetIterationTime(seconds);
        benchmark::ClobberMemory();

        start = BenchThreadSeconds();
        for (size_t i = 0; i < kParticles; ++i) {
            positions[i].x += velocities[i].x * kFrame;
            positions[i].y += velocities[i].y * kFrame;
            positions[i].z += velocities[i].z * kFrame;
        }
        benchmark::DoNotOptimize(positions.data());
        plainSeconds += BenchThreadSeconds() - start;
        benchmark::ClobberMemory();
    }
    if (data->ActiveParticleCount() != kParticles) {
        state.SkipWithError("particles died");
        return;
    }
    const double frames = double(state.iterations());
    state.counters["system_us_per_frame"] = systemSeconds / frames * 1e6;
    state.counters["plain_us_per_frame"] = plainSeconds / frames * 1e6;
    state.counters["system_vs_plain"] = systemSeconds / plainSeconds;
    state.SetLabel("goal system_vs_plain <= 4");
}

BENCHMARK(ParticleFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

constexpr uint16_t kMorphVertices = 5000;

void MorphBlend(benchmark::State& state)
{
    NiRefPtr<NiMorphData> morph = new NiMorphData;
    morph->Reset(kMorphVertices);
    std::vector<NiVec3> targets[3];
    for (int t = 0; t < 3; ++t) {
        for (uint16_t v = 0; v < kMorphVertices; ++v) {
            targets[t].push_back(NiVec3(float(v) * 0.01f, float(t), float(v % 7) * 0.5f + float(t)));
        }
    }
    morph->AddKeyedTarget({{0, 0.0f}, {1, 1.0f}}, targets[0]);
    morph->AddKeyedTarget({{0, 1.0f}, {1, 0.0f}}, targets[1]);
    morph->AddFixedTarget(0.25f, targets[2]);
    auto* corners = new NiVec3[kMorphVertices]();
    NiRefPtr<NiTriShape> shape =
        new NiTriShape(new NiTriShapeData(kMorphVertices, corners, nullptr, nullptr, nullptr, 1, new uint16_t[3]{0, 1, 2}));
    NiRefPtr<NiGeomMorpherController> morpher = new NiGeomMorpherController(morph.Get());
    morpher->SetCycleType(NiTimeController::LOOP);
    morpher->BindTarget(shape.Get());
    std::vector<NiVec3> plain(kMorphVertices);

    float time = 0.0f;
    double morphSeconds = 0.0;
    double plainSeconds = 0.0;
    for (auto _ : state) {
        time += kFrame;
        double start = BenchThreadSeconds();
        morpher->Advance(time);
        morpher->PrepareForDisplay();
        const double seconds = BenchThreadSeconds() - start;
        morphSeconds += seconds;
        state.SetIterationTime(seconds);
        benchmark::ClobberMemory();

        // The same weights, summed in one loop.
        const float w0 = morpher->TargetWeights()[0];
        const float w1 = morpher->TargetWeights()[1];
        const float w2 = morpher->TargetWeights()[2];
        start = BenchThreadSeconds();
        for (size_t v = 0; v < kMorphVertices; ++v) {
            const NiVec3& a = targets[0][v];
            const NiVec3& b = targets[1][v];
            const NiVec3& c = targets[2][v];
            plain[v] = NiVec3(w0 * a.x + w1 * b.x + w2 * c.x, w0 * a.y + w1 * b.y + w2 * c.y,
                              w0 * a.z + w1 * b.z + w2 * c.z);
        }
        benchmark::DoNotOptimize(plain.data());
        plainSeconds += BenchThreadSeconds() - start;
        benchmark::ClobberMemory();
    }
    float largest = 0.0f;
    for (size_t v = 0; v < kMorphVertices; ++v) {
        largest = std::max(largest, float(shape->ModelData()->Vertices()[v].Subtract(plain[v]).Length()));
    }
    if (largest > 1e-3f) {
        state.SkipWithError("the morpher and the plain sum disagree");
        return;
    }
    const double frames = double(state.iterations());
    state.counters["morph_us_per_blend"] = morphSeconds / frames * 1e6;
    state.counters["plain_us_per_blend"] = plainSeconds / frames * 1e6;
    state.counters["morph_vs_plain"] = morphSeconds / plainSeconds;
    state.SetLabel("goal morph_vs_plain <= 1.5");
}

BENCHMARK(MorphBlend)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
