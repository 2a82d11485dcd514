// Keyframe animation: 1,000 nodes, each driven by its own keyframe controller
// over three rotation, translation and scale keys, advanced one frame at a time.
// Every iteration also samples the same keys with the lerp and slerp written out
// inline (the key time mapped by hand, the segment found by a scan) into a second
// set of nodes, so the controllers are measured against the bare arithmetic in
// the same run. The goal is a controller frame of at most twice the inline one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/BenchClock.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/core/NiMath.h"
#include "engine/core/NiNode.h"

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

}  // namespace

BENCHMARK_MAIN();
