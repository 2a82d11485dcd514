// The render demo's whole frame at 640 x 480 on llvmpipe (update, shadow pass,
// clear, backdrop, scene through the alpha accumulator, overlay, present,
// until GL has finished), beside a plain GL program in the same run that draws
// the same triangles, lines and sprites with the same materials, lights and
// blending, collected once from the scene. Prints the median frame time of
// each and their ratio (engine over plain GL; aimed at 1.5 or less).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiDirectionalLight.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiMaterialProperty.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiSpotLight.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/core/NiZBufferProperty.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiParticles.h"
#include "engine/geometry/NiParticlesData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/geometry/NiTriStrip.h"
#include "bench/BenchGLTarget.h"
#include "engine/classes/NiEngineClasses.h"
#include "platform/DxD3DGL.h"
#include "platform/PlatDrawTest.h"
#include "platform/Win32Window.h"
#include "tools/vxrenderdemo/RenderDemo.h"
#include "tools/vxshot/Shot.h"

namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

struct GLLight {
    float position[4];   // w 0: a direction the light comes from
    float direction[3];  // spot only
    float diffuse[4];
    float cutoff = 180.0f;
};

// One draw of the scene as plain GL sees it: world-space arrays (the demo's
// objects do not move, so their world transform is applied once here).
struct Batch {
    GLenum mode = GL_TRIANGLES;
    std::vector<float> xyz;
    std::vector<float> normals;
    std::vector<uint8_t> rgba;
    std::vector<uint16_t> indices;
    bool lit = true;
    bool blend = false;
    bool depth = false;
    float ambient[4] = {0, 0, 0, 1};
    float diffuse[4] = {0, 0, 0, 1};
    std::vector<GLLight> lights;
    float globalAmbient[4] = {0, 0, 0, 1};
    float distance = 0.0f;  // of the bound's centre from the camera
};

NiVec3 Apply(const NiXform& x, const NiVec3& p)
{
    const NiMat33& r = x.m_kRotate;
    const float s = x.m_fScale;
    return NiVec3((r.m[0][0] * p.x + r.m[0][1] * p.y + r.m[0][2] * p.z) * s + x.m_kTranslate.x,
                  (r.m[1][0] * p.x + r.m[1][1] * p.y + r.m[1][2] * p.z) * s + x.m_kTranslate.y,
                  (r.m[2][0] * p.x + r.m[2][1] * p.y + r.m[2][2] * p.z) * s + x.m_kTranslate.z);
}

NiVec3 Turn(const NiXform& x, const NiVec3& n)
{
    const NiMat33& r = x.m_kRotate;
    return NiVec3(r.m[0][0] * n.x + r.m[0][1] * n.y + r.m[0][2] * n.z,
                  r.m[1][0] * n.x + r.m[1][1] * n.y + r.m[1][2] * n.z,
                  r.m[2][0] * n.x + r.m[2][1] * n.y + r.m[2][2] * n.z);
}

void PutVertex(Batch& b, const NiVec3& p, const NiVec3& n, const NiFloatRgba& c)
{
    b.xyz.insert(b.xyz.end(), {p.x, p.y, p.z});
    b.normals.insert(b.normals.end(), {n.x, n.y, n.z});
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    b.rgba.insert(b.rgba.end(), {byte(c.r), byte(c.g), byte(c.b), byte(c.a)});
}

void TakeStates(Batch& b, NiGeometry* g, const NiCamera& camera)
{
    NiPropertyTable* table = g->HeldPropertyTable();
    NiVertexColorProperty* vc = table != nullptr ? table->VertexColor() : nullptr;
    b.lit = vc == nullptr || vc->Lighting() != NiVertexColorProperty::LIGHTING_E;
    NiAlphaProperty* alpha = table != nullptr ? table->Alpha() : nullptr;
    b.blend = alpha != nullptr && alpha->AlphaBlending();
    NiZBufferProperty* z = table != nullptr ? table->ZBuffer() : nullptr;
    b.depth = z != nullptr && z->ZBufferTest();
    if (NiMaterialProperty* m = table != nullptr ? table->FetchMaterial() : nullptr) {
        const float a[4] = {m->Ambient().r, m->Ambient().g, m->Ambient().b, m->Alpha()};
        const float d[4] = {m->Diffuse().r, m->Diffuse().g, m->Diffuse().b, m->Alpha()};
        std::copy(a, a + 4, b.ambient);
        std::copy(d, d + 4, b.diffuse);
    }
    if (NiEffectListSet* effects = g->HeldEffectLists()) {
        for (auto* link = effects->Lights().First(); link != nullptr; link = link->next) {
            NiLight* light = static_cast<NiLight*>(link->effect);
            if (light->EffectType() == NiDynamicEffect::AMBIENT) {
                b.globalAmbient[0] += light->AmbientColor().r * light->Dimmer();
                b.globalAmbient[1] += light->AmbientColor().g * light->Dimmer();
                b.globalAmbient[2] += light->AmbientColor().b * light->Dimmer();
                continue;
            }
            GLLight l{};
            const NiFloatRgb& c = light->DiffuseColor();
            l.diffuse[0] = c.r * light->Dimmer();
            l.diffuse[1] = c.g * light->Dimmer();
            l.diffuse[2] = c.b * light->Dimmer();
            l.diffuse[3] = 1.0f;
            if (auto* sun = NiKindCast<NiDirectionalLight>(light)) {
                const NiVec3& d = sun->WorldDirection();
                l.position[0] = -d.x;
                l.position[1] = -d.y;
                l.position[2] = -d.z;
            } else if (auto* spot = NiKindCast<NiSpotLight>(light)) {
                const NiVec3& p = spot->WorldTranslate();
                l.position[0] = p.x;
                l.position[1] = p.y;
                l.position[2] = p.z;
                l.position[3] = 1.0f;
                l.direction[0] = spot->WorldDirection().x;
                l.direction[1] = spot->WorldDirection().y;
                l.direction[2] = spot->WorldDirection().z;
                l.cutoff = spot->SpotAngle();
            }
            b.lights.push_back(l);
        }
    }
    const NiVec3 d = g->WorldBound().m_kCenter.Subtract(camera.WorldTranslate());
    b.distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// What the camera draws of its scene, in the engine's order: opaque objects as
// met, blended ones after them, farthest first.
void Collect(NiAVObject* object, const NiCamera& camera, std::vector<Batch>* opaque, std::vector<Batch>* blended)
{
    if (NiNode* node = NiKindCast<NiNode>(object)) {
        for (uint32_t i = 0; i < node->ChildEndIndex(); ++i) {
            if (node->ChildAt(i) != nullptr) {
                Collect(node->ChildAt(i), camera, opaque, blended);
            }
        }
        return;
    }
    NiGeometry* g = NiKindCast<NiGeometry>(object);
    if (g == nullptr || g->ModelData() == nullptr) {
        return;
    }
    NiGeometryData* data = g->ModelData();
    const NiXform& x = g->WorldXform();
    const NiFloatRgba white{1, 1, 1, 1};
    Batch b;
    TakeStates(b, g, camera);
    const uint16_t count = data->ActiveVertexCount();
    auto vertex = [&](uint16_t i) {
        PutVertex(b, Apply(x, data->Vertices()[i]),
                  data->Normals() != nullptr ? Turn(x, data->Normals()[i]) : NiVec3(0, 0, 1),
                  data->Colors() != nullptr ? data->Colors()[i] : white);
    };
    if (auto* particles = NiKindCast<NiParticlesData>(data)) {
        // Camera-facing squares, as the renderer builds them.
        const NiVec3 right = camera.WorldRight();
        const NiVec3 up = camera.WorldUp();
        for (uint16_t i = 0; i < particles->ActiveParticleCount(); ++i) {
            const float s = particles->Radius() * (particles->Sizes() != nullptr ? particles->Sizes()[i] : 1.0f);
            const NiVec3 c = Apply(x, data->Vertices()[i]);
            const NiVec3 d1 = right.Add(up).Scale(s);
            const NiVec3 d2 = up.Subtract(right).Scale(s);
            const NiFloatRgba colour = data->Colors() != nullptr ? data->Colors()[i] : white;
            const uint16_t base = uint16_t(b.xyz.size() / 3);
            for (const NiVec3& corner : {c.Subtract(d1), c.Subtract(d2), c.Add(d1), c.Add(d2)}) {
                PutVertex(b, corner, NiVec3(0, 0, 1), colour);
            }
            b.indices.insert(b.indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                               uint16_t(base + 2), uint16_t(base + 3)});
        }
    } else if (auto* lines = NiKindCast<NiLinesData>(data)) {
        b.mode = GL_LINES;
        for (uint16_t i = 0; i < count; ++i) {
            vertex(i);
        }
        for (uint16_t i = 0; i + 1 < count; ++i) {
            if (lines->Flags()[i] != 0) {
                b.indices.insert(b.indices.end(), {i, uint16_t(i + 1)});
            }
        }
    } else if (auto* shape = NiKindCast<NiTriShapeData>(data)) {
        for (uint16_t i = 0; i < count; ++i) {
            vertex(i);
        }
        b.indices.assign(shape->TriList(), shape->TriList() + 3 * size_t(shape->ActiveTriangleCount()));
    } else if (NiKindCast<NiTriStrip>(g) != nullptr) {
        b.mode = GL_TRIANGLE_STRIP;
        for (uint16_t i = 0; i < count; ++i) {
            vertex(i);
            b.indices.push_back(i);
        }
    } else {
        return;
    }
    (b.blend ? blended : opaque)->push_back(std::move(b));
}

struct Bench {
    HWND window = nullptr;
    NiRefPtr<NiRenderer> renderer;
    NiRefPtr<NiNode> world;
    std::unique_ptr<RenderDemoRunner> runner;
    std::vector<Batch> batches;
    std::vector<Batch> overlay;
    NiFrustum frustum;
    NiCamera* camera = nullptr;
    BenchGLTarget target;
    std::string problem;
    std::string folder;

    bool Open()
    {
        PlatDrawReset();
        problem = PlatD3DContextProblem();
        if (!problem.empty()) {
            return false;
        }
        NiRegisterEngineClasses();
        renderer = ShotMakeRenderer(kWidth, kHeight, true, &window, &problem);
        if (renderer == nullptr) {
            return false;
        }
        folder = (std::filesystem::temp_directory_path() / ("vx_bench_frame_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        const std::string backdrop = folder + "/backdrop.nif";
        const std::string scene = folder + "/renderdemo.nif";
        NiRefPtr<NiNode> built = RenderDemoBuild();
        if (!RenderDemoWriteBackdrop(backdrop, &problem) || !RenderDemoSave(built.Get(), scene, &problem)) {
            return false;
        }
        world = RenderDemoLoad(scene, &problem);
        if (world == nullptr) {
            return false;
        }
        runner = std::make_unique<RenderDemoRunner>(world.Get(), renderer.Get(), backdrop);
        camera = runner->Camera();
        frustum = camera->Frustum();
        std::vector<Batch> blended;
        Collect(camera->Scene(), *camera, &batches, &blended);
        std::stable_sort(blended.begin(), blended.end(),
                         [](const Batch& a, const Batch& b) { return a.distance > b.distance; });
        for (Batch& b : blended) {
            batches.push_back(std::move(b));
        }
        // The overlays: screen fractions drawn unlit in front of everything.
        for (uint32_t i = 0; i < camera->ScreenPolygons().EndIndex(); ++i) {
            NiScreenPolygon* polygon = camera->ScreenPolygons().At(i);
            if (polygon == nullptr) {
                continue;
            }
            Batch b;
            b.mode = GL_TRIANGLE_STRIP;
            b.lit = false;
            const NiFloatRgba white{1, 1, 1, 1};
            for (uint16_t v = 0; v < polygon->VertexCount(); ++v) {
                PutVertex(b, polygon->Vertices()[v], NiVec3(0, 0, 1),
                          polygon->Colours() != nullptr ? polygon->Colours()[v] : white);
                b.indices.push_back(v);
            }
            overlay.push_back(std::move(b));
        }
        target.Make(kWidth, kHeight);
        DxGLForgetState();
        return true;
    }

    void Close()
    {
        target.Drop();
        runner.reset();
        world = nullptr;
        renderer = nullptr;
        if (window != nullptr) {
            DestroyWindow(window);
        }
        if (!folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
        PlatDrawReset();
    }

    void EngineFrame(float seconds)
    {
        runner->Frame(seconds);
        DxGLApi().glFinish();
    }

    static void Draw(const DxGL& gl, const Batch& b)
    {
        gl.glVertexPointer(3, GL_FLOAT, 0, b.xyz.data());
        gl.glNormalPointer(GL_FLOAT, 0, b.normals.data());
        gl.glColorPointer(4, GL_UNSIGNED_BYTE, 0, b.rgba.data());
        gl.glDrawElements(b.mode, GLsizei(b.indices.size()), GL_UNSIGNED_SHORT, b.indices.data());
    }

    void PlainFrame()
    {
        const DxGL& gl = DxGLApi();
        gl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        gl.glViewport(0, 0, kWidth, kHeight);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glDisable(GL_TEXTURE_2D);
        gl.glClearColor(32.0f / 255, 64.0f / 255, 96.0f / 255, 1.0f);
        gl.glDepthMask(GL_TRUE);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The camera's view: eye x along its right, y along its up, -z along
        // its direction; the same frustum.
        const NiVec3 r = camera->WorldRight();
        const NiVec3 u = camera->WorldUp();
        const NiVec3 d = camera->WorldDirection();
        const NiVec3 p = camera->WorldTranslate();
        const float view[16] = {r.x, u.x, -d.x, 0, r.y, u.y, -d.y, 0, r.z, u.z, -d.z, 0,
                                -(r.x * p.x + r.y * p.y + r.z * p.z), -(u.x * p.x + u.y * p.y + u.z * p.z),
                                d.x * p.x + d.y * p.y + d.z * p.z, 1};
        const float n = frustum.m_fNear;
        const float f = frustum.m_fFar;
        const float projection[16] = {2.0f / (frustum.m_fRight - frustum.m_fLeft), 0, 0, 0,
                                      0, 2.0f / (frustum.m_fTop - frustum.m_fBottom), 0, 0,
                                      (frustum.m_fRight + frustum.m_fLeft) / (frustum.m_fRight - frustum.m_fLeft),
                                      (frustum.m_fTop + frustum.m_fBottom) / (frustum.m_fTop - frustum.m_fBottom),
                                      -(f + n) / (f - n), -1, 0, 0, -2.0f * f * n / (f - n), 0};
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadMatrixf(projection);
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadMatrixf(view);
        gl.glEnableClientState(GL_VERTEX_ARRAY);
        gl.glEnableClientState(GL_NORMAL_ARRAY);
        gl.glEnableClientState(GL_COLOR_ARRAY);
        gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (const Batch& b : batches) {
            b.depth ? gl.glEnable(GL_DEPTH_TEST) : gl.glDisable(GL_DEPTH_TEST);
            gl.glDepthFunc(GL_LEQUAL);
            b.blend ? gl.glEnable(GL_BLEND) : gl.glDisable(GL_BLEND);
            if (b.lit) {
                gl.glEnable(GL_LIGHTING);
                gl.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, b.globalAmbient);
                gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, b.ambient);
                gl.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, b.diffuse);
                for (GLenum i = 0; i < 8; ++i) {
                    if (i < b.lights.size()) {
                        const GLLight& l = b.lights[i];
                        gl.glLightfv(GL_LIGHT0 + i, GL_POSITION, l.position);
                        gl.glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, l.diffuse);
                        gl.glLightfv(GL_LIGHT0 + i, GL_SPOT_DIRECTION, l.direction);
                        gl.glLightf(GL_LIGHT0 + i, GL_SPOT_CUTOFF, l.cutoff);
                        gl.glEnable(GL_LIGHT0 + i);
                    } else {
                        gl.glDisable(GL_LIGHT0 + i);
                    }
                }
            } else {
                gl.glDisable(GL_LIGHTING);
            }
            Draw(gl, b);
        }
        // Overlays: x, y in 0..1 of the frame, at the near plane.
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadIdentity();
        gl.glMatrixMode(GL_MODELVIEW);
        const float toScreen[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
        gl.glLoadMatrixf(toScreen);
        gl.glDisable(GL_LIGHTING);
        gl.glDisable(GL_BLEND);
        for (const Batch& b : overlay) {
            Draw(gl, b);
        }
        gl.glFinish();
    }
};

double Median(std::vector<double> v)
{
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    return v.size() % 2 != 0 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

void BM_DemoFrameVersusPlainGL(benchmark::State& state)
{
    Bench bench;
    if (!bench.Open()) {
        state.SkipWithError(("no frame: " + bench.problem).c_str());
        bench.Close();
        return;
    }
    // Once each, so buffers and surfaces are made before timing.
    bench.EngineFrame(0.0f);
    bench.PlainFrame();
    DxGLForgetState();
    using Clock = std::chrono::steady_clock;
    std::vector<double> engine;
    std::vector<double> plain;
    float seconds = 0.0f;
    for (auto _ : state) {
        // Alternated, so both see the same machine load.
        const auto a = Clock::now();
        bench.EngineFrame(seconds);
        const auto b = Clock::now();
        bench.PlainFrame();
        const auto c = Clock::now();
        // The stand-in finds plain GL's state in the context next time and
        // sends its own again, as after any other user (counted in its time).
        DxGLForgetState();
        engine.push_back(std::chrono::duration<double, std::milli>(b - a).count());
        plain.push_back(std::chrono::duration<double, std::milli>(c - b).count());
        seconds += 1.0f / 60.0f;
    }
    const double e = Median(engine);
    const double p = Median(plain);
    state.counters["engine_ms"] = e;
    state.counters["plain_gl_ms"] = p;
    state.counters["ratio"] = p > 0.0 ? e / p : 0.0;
    std::printf("demo frame %ux%u: engine median %.3f ms, plain GL median %.3f ms, ratio %.2f (target 1.5)\n",
                kWidth, kHeight, e, p, p > 0.0 ? e / p : 0.0);
    bench.Close();
}
BENCHMARK(BM_DemoFrameVersusPlainGL)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
