// The render demo's whole frame at 640 x 480 on llvmpipe (update, shadow pass,
// clear, backdrop, scene through the alpha accumulator, overlay, present,
// until GL has finished), beside a plain GL program in the same run that draws
// the same triangles, lines and sprites with the same materials, lights,
// blending and textures (base and dark map, the shadow drawn into a texture of
// its own and projected, the backdrop blitted), collected once from the scene.
// Prints the median frame time of each and their ratio (engine over plain GL;
// aimed at 1.5 or less).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiDirectionalLight.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiMaterialProperty.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiSpotLight.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTextureEffect.h"
#include "engine/core/NiTexturingProperty.h"
#include "engine/core/NiTexturingSlot.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/core/NiZBufferProperty.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiParticles.h"
#include "engine/geometry/NiParticlesData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/geometry/NiTriStrip.h"
#include "engine/render/NiPixelData.h"
#include "engine/render/NiPixelLayout.h"
#include "engine/render/NiRenderedTexture.h"
#include "engine/render/NiSourceTexture.h"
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

// One light as glLightfv takes it, in world space; DrawAll sends it while the camera's view is
// loaded, and GL moves it into eye space then.
struct GLLight {
    float position[4];   // w 0: a direction the light comes from
    float direction[3];  // spot only
    float diffuse[4];
    // In GL 180 means no cone, so directional lights keep this value; only a spot light replaces
    // it.
    float cutoff = 180.0f;
};

// One texture stage, modulating what comes before it: coordinates from the
// vertices' set 0, or generated from the world position by two planes (the
// vertices are given in world space, so object-linear generation is world
// projection).
struct Stage {
    GLuint texture = 0;
    bool generated = false;
    float planeS[4] = {0, 0, 0, 0};
    float planeT[4] = {0, 0, 0, 0};
};

// One draw of the scene as plain GL sees it: world-space arrays (the demo's
// objects do not move, so their world transform is applied once here).
struct Batch {
    GLenum mode = GL_TRIANGLES;
    // The vertex arrays run in step: vertex i has three floats here, three in normals and four
    // bytes in rgba. Drawing goes through indices, which are 16 bits wide to match the
    // GL_UNSIGNED_SHORT in Draw.
    std::vector<float> xyz;
    std::vector<float> normals;
    std::vector<uint8_t> rgba;
    std::vector<float> uv;
    std::vector<uint16_t> indices;
    std::vector<Stage> stages;  // at most two
    bool lit = true;
    bool colourMaterial = false;  // vertex colours as ambient and diffuse
    bool blend = false;
    bool depth = false;
    float ambient[4] = {0, 0, 0, 1};
    float diffuse[4] = {0, 0, 0, 1};
    std::vector<GLLight> lights;
    // Sum of the ambient lights, sent as the light model's ambient; it starts at black, so GL's
    // own default of 0.2 does not brighten a lit batch.
    float globalAmbient[4] = {0, 0, 0, 1};
    float distance = 0.0f;  // of the bound's centre from the camera
};

// Scales and rotates about the origin, then translates: with no rotation, scale 2 and translation
// (1, 0, 0), the point (3, 0, 0) becomes (7, 0, 0).
NiVec3 Apply(const NiXform& x, const NiVec3& p)
{
    const NiMat33& r = x.m_kRotate;
    const float s = x.m_fScale;
    return NiVec3((r.m[0][0] * p.x + r.m[0][1] * p.y + r.m[0][2] * p.z) * s + x.m_kTranslate.x,
                  (r.m[1][0] * p.x + r.m[1][1] * p.y + r.m[1][2] * p.z) * s + x.m_kTranslate.y,
                  (r.m[2][0] * p.x + r.m[2][1] * p.y + r.m[2][2] * p.z) * s + x.m_kTranslate.z);
}

// Rotation only, so a unit normal keeps its length. The plain GL path does not enable
// GL_NORMALIZE, and a scaled normal would change the brightness of lit surfaces.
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
    // The clamp comes before the cast because a value above 255 would wrap in uint8_t: 1.2 becomes
    // 255, not 50. Rounding is to the nearest step, so 0.5 (127.5) becomes 128.
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    b.rgba.insert(b.rgba.end(), {byte(c.r), byte(c.g), byte(c.b), byte(c.a)});
}

// Plain GL's copies of the scene's textures, made once: source textures from
// their pixels, the rendered texture as plain GL's own target of its size.
struct PlainTextures {
    // One GL name for each engine texture drawn, so meshes that share a texture share the upload.
    std::map<const NiTexture*, GLuint> made;
    BenchGLTarget shadow;
    // Null until the rendered texture is met; Open takes null as a failure, because PlainFrame
    // needs that framebuffer.
    const NiTexture* shadowTexture = nullptr;

    // Acts on the texture bound at the moment, so Of binds the name first. Each clamp mode covers
    // both axes: CLAMP_S_WRAP_T clamps s and repeats t.
    static void Parameters(uint32_t clamp, uint32_t filter)
    {
        const DxGL& gl = DxGLApi();
        const bool clampS = clamp == NiTexturingSlot::CLAMP_S_CLAMP_T || clamp == NiTexturingSlot::CLAMP_S_WRAP_T;
        const bool clampT = clamp == NiTexturingSlot::CLAMP_S_CLAMP_T || clamp == NiTexturingSlot::WRAP_S_CLAMP_T;
        const GLint linear = filter == NiTexturingSlot::FILTER_BILERP ? GL_LINEAR : GL_NEAREST;
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, clampS ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, clampT ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }

    // 0 for a texture plain GL does not draw (no pixels of 24 or 32-bit RGB).
    GLuint Of(NiTexture* texture, uint32_t clamp, uint32_t filter)
    {
        if (texture == nullptr) {
            return 0;
        }
        if (auto it = made.find(texture); it != made.end()) {
            return it->second;
        }
        const DxGL& gl = DxGLApi();
        GLuint name = 0;
        if (auto* rendered = NiKindCast<NiRenderedTexture>(texture)) {
            if (shadowTexture != nullptr) {
                return 0;  // the demo has one
            }
            // The target takes the size of the engine's rendered texture. Its colour texture joins
            // the map like the others, but shadow keeps ownership.
            shadow.Make(GLsizei(rendered->Width()), GLsizei(rendered->Height()));
            shadowTexture = texture;
            name = shadow.colour;
            gl.glBindTexture(GL_TEXTURE_2D, name);
        } else if (auto* source = NiKindCast<NiSourceTexture>(texture)) {
            const NiPixelData* pixels = source->Pixels();
            if (pixels == nullptr) {
                return 0;
            }
            const bool rgb = pixels->Layout().SameAs(NiPixelLayout::RGB24);
            if (!rgb && !pixels->Layout().SameAs(NiPixelLayout::RGBA32)) {
                return 0;
            }
            gl.glGenTextures(1, &name);
            gl.glBindTexture(GL_TEXTURE_2D, name);
            // Rows are read as packed, without padding: a row of 5 pixels at 24 bits is 15 bytes,
            // while GL's default alignment of 4 would step 16.
            gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(pixels->Width()), GLsizei(pixels->Height()), 0,
                            rgb ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, pixels->Pixels());
        } else {
            return 0;
        }
        Parameters(clamp, filter);
        made[texture] = name;
        return name;
    }

    void Drop()
    {
        const DxGL& gl = DxGLApi();
        for (const auto& [texture, name] : made) {
            // This name belongs to shadow, which is dropped on its own below.
            if (texture != shadowTexture) {
                gl.glDeleteTextures(1, &name);
            }
        }
        made.clear();
        shadow.Drop();
        shadowTexture = nullptr;
    }
};

// Fills the batch's stages in the order base, dark, projected shadow. Two texture units are in
// use, so a batch with both maps gets no shadow, while one with a base map alone can take one.
void TakeTextures(Batch& b, NiGeometry* g, PlainTextures& textures)
{
    NiPropertyTable* table = g->HeldPropertyTable();
    auto* texturing = table != nullptr ? static_cast<NiTexturingProperty*>(table->Texturing()) : nullptr;
    // Base, then dark map, each modulating (the demo's apply mode).
    for (uint32_t slot : {uint32_t(NiTexturingProperty::BASE), uint32_t(NiTexturingProperty::DARK)}) {
        NiTexturingSlot* map = texturing != nullptr ? texturing->Slot(slot) : nullptr;
        if (map == nullptr) {
            continue;
        }
        Stage stage;
        stage.texture = textures.Of(map->m_spTexture.Get(), map->m_eClamp, map->m_eFilter);
        // A texture that cannot be drawn leaves no gap: the next map moves into its stage.
        if (stage.texture != 0) {
            b.stages.push_back(stage);
        }
    }
    NiEffectListSet* effects = g->HeldEffectLists();
    if (effects == nullptr) {
        return;
    }
    // Projected shadows modulate too: u, v = the effect's world projection of
    // the position plus its translation.
    for (auto* link = effects->ProjectedShadows().First(); link != nullptr && b.stages.size() < 2;
         link = link->next) {
        auto* effect = static_cast<NiTextureEffect*>(link->effect);
        Stage stage;
        stage.texture = textures.Of(effect->Texture(), effect->Clamp(), effect->Filter());
        if (stage.texture == 0) {
            continue;
        }
        const NiMat33& w = effect->WorldProjection();
        const NiVec3& t = effect->WorldTranslation();
        stage.generated = true;
        // Each plane is a row of the projection with the translation as its fourth entry, which GL
        // multiplies by w = 1. A row (0.5, 0, 0) with translation 0.5 turns x = 1 into u = 0.5 * 1
        // + 0.5 = 1.
        const float s[4] = {w.m[0][0], w.m[0][1], w.m[0][2], t.x};
        const float tt[4] = {w.m[1][0], w.m[1][1], w.m[1][2], t.y};
        std::copy(s, s + 4, stage.planeS);
        std::copy(tt, tt + 4, stage.planeT);
        b.stages.push_back(stage);
    }
}

// Copies the geometry's properties and lights into the batch, so that nothing is looked up in the
// scene while drawing. A missing property leaves a default: lit, without blending and without
// depth test.
void TakeStates(Batch& b, NiGeometry* g, const NiCamera& camera)
{
    NiPropertyTable* table = g->HeldPropertyTable();
    NiVertexColorProperty* vc = table != nullptr ? table->VertexColor() : nullptr;
    b.lit = vc == nullptr || vc->Lighting() != NiVertexColorProperty::LIGHTING_E;
    b.colourMaterial = b.lit && vc != nullptr && vc->Source() == NiVertexColorProperty::SOURCE_AMB_DIFF;
    NiAlphaProperty* alpha = table != nullptr ? table->Alpha() : nullptr;
    b.blend = alpha != nullptr && alpha->AlphaBlending();
    NiZBufferProperty* z = table != nullptr ? table->ZBuffer() : nullptr;
    b.depth = z != nullptr && z->ZBufferTest();
    if (NiMaterialProperty* m = table != nullptr ? table->FetchMaterial() : nullptr) {
        // Alpha goes into both arrays, but under lighting GL takes a vertex's alpha from the
        // diffuse one, and that drives blending.
        const float a[4] = {m->Ambient().r, m->Ambient().g, m->Ambient().b, m->Alpha()};
        const float d[4] = {m->Diffuse().r, m->Diffuse().g, m->Diffuse().b, m->Alpha()};
        std::copy(a, a + 4, b.ambient);
        std::copy(d, d + 4, b.diffuse);
    }
    if (NiEffectListSet* effects = g->HeldEffectLists()) {
        for (auto* link = effects->Lights().First(); link != nullptr; link = link->next) {
            NiLight* light = static_cast<NiLight*>(link->effect);
            if (light->EffectType() == NiDynamicEffect::AMBIENT) {
                // GL has one scene-wide ambient term, so ambient lights are added up instead of
                // taking light slots: 0.3 at dimmer 0.5 plus 0.3 at dimmer 1 gives 0.45.
                b.globalAmbient[0] += light->AmbientColor().r * light->Dimmer();
                b.globalAmbient[1] += light->AmbientColor().g * light->Dimmer();
                b.globalAmbient[2] += light->AmbientColor().b * light->Dimmer();
                continue;
            }
            // The braces zero the array members, so w stays 0 and the light directional unless the
            // spot branch sets it to 1.
            GLLight l{};
            const NiFloatRgb& c = light->DiffuseColor();
            l.diffuse[0] = c.r * light->Dimmer();
            l.diffuse[1] = c.g * light->Dimmer();
            l.diffuse[2] = c.b * light->Dimmer();
            l.diffuse[3] = 1.0f;
            if (auto* sun = NiKindCast<NiDirectionalLight>(light)) {
                const NiVec3& d = sun->WorldDirection();
                // GL wants the vector towards the light, while the engine gives the way the light
                // travels, hence the sign.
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
void Collect(NiAVObject* object, const NiCamera& camera, PlainTextures& textures, std::vector<Batch>* opaque,
             std::vector<Batch>* blended)
{
    if (NiNode* node = NiKindCast<NiNode>(object)) {
        for (uint32_t i = 0; i < node->ChildEndIndex(); ++i) {
            if (node->ChildAt(i) != nullptr) {
                Collect(node->ChildAt(i), camera, textures, opaque, blended);
            }
        }
        return;
    }
    NiGeometry* g = NiKindCast<NiGeometry>(object);
    if (g == nullptr || g->ModelData() == nullptr) {
        return;
    }
    NiGeometryData* data = g->ModelData();
    // The world transform is baked into the vertices here, so it must be up to date before Collect
    // runs, and later movement does not reach the plain GL frame.
    const NiXform& x = g->WorldXform();
    const NiFloatRgba white{1, 1, 1, 1};
    Batch b;
    TakeStates(b, g, camera);
    TakeTextures(b, g, textures);
    const uint16_t count = data->ActiveVertexCount();
    // Adds vertex i to all four arrays, so an index into one fits the others. Missing normals
    // become (0, 0, 1), missing colours white and missing coordinates (0, 0).
    auto vertex = [&](uint16_t i) {
        PutVertex(b, Apply(x, data->Vertices()[i]),
                  data->Normals() != nullptr ? Turn(x, data->Normals()[i]) : NiVec3(0, 0, 1),
                  data->Colors() != nullptr ? data->Colors()[i] : white);
        const NiVec2 uv = data->Textures() != nullptr ? data->Textures()[i] : NiVec2(0.0f, 0.0f);
        b.uv.insert(b.uv.end(), {uv.x, uv.y});
    };
    if (auto* particles = NiKindCast<NiParticlesData>(data)) {
        // Camera-facing squares, as the renderer builds them.
        const NiVec3 right = camera.WorldRight();
        const NiVec3 up = camera.WorldUp();
        for (uint16_t i = 0; i < particles->ActiveParticleCount(); ++i) {
            // Half the side of the square: radius 2 with size 0.5 gives s = 1, a square 2 units
            // wide. Without sizes of their own the particles use the factor 1. Only the centre
            // goes through the world transform, so its scale does not touch s.
            const float s = particles->Radius() * (particles->Sizes() != nullptr ? particles->Sizes()[i] : 1.0f);
            const NiVec3 c = Apply(x, data->Vertices()[i]);
            const NiVec3 d1 = right.Add(up).Scale(s);
            const NiVec3 d2 = up.Subtract(right).Scale(s);
            const NiFloatRgba colour = data->Colors() != nullptr ? data->Colors()[i] : white;
            // Number of the square's first vertex, at three floats a vertex: after two squares xyz
            // holds 24 floats and base is 8.
            const uint16_t base = uint16_t(b.xyz.size() / 3);
            // The corners go round as the camera sees them: lower left, lower right, upper right,
            // upper left. The triangles 0, 1, 2 and 0, 2, 3 then share a diagonal and cover the
            // square once.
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
        // The vertices already lie in strip order, so the indices just count up; 5 vertices make 3
        // triangles.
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

// Holds both contestants: the engine's runner and the batches for plain GL. Open must succeed
// before either frame is drawn, and Close must run even after a failed Open, which returns early
// with whatever it has made so far.
struct Bench {
    HWND window = nullptr;
    NiRefPtr<NiRenderer> renderer;
    NiRefPtr<NiNode> world;
    std::unique_ptr<RenderDemoRunner> runner;
    std::vector<Batch> batches;
    std::vector<Batch> overlay;
    std::vector<Batch> caster;
    NiCamera* camera = nullptr;
    NiCamera* shadowCamera = nullptr;
    BenchGLTarget target;
    PlainTextures textures;
    // The backdrop's pixels on a framebuffer of their own, blitted each frame.
    BenchGLTarget backdrop;
    GLsizei backdropWidth = 0;
    GLsizei backdropHeight = 0;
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
        // The process id keeps runs at the same time out of each other's files.
        folder = (std::filesystem::temp_directory_path() / ("vx_bench_frame_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        const std::string backdropFile = folder + "/backdrop.nif";
        const std::string scene = folder + "/renderdemo.nif";
        NiRefPtr<NiNode> built = RenderDemoBuild();
        if (!RenderDemoWriteBackdrop(backdropFile, &problem) || !RenderDemoSave(built.Get(), scene, &problem)) {
            return false;
        }
        world = RenderDemoLoad(scene, &problem);
        if (world == nullptr) {
            return false;
        }
        // The runner gets plain pointers to the scene and the renderer, so both should outlive it;
        // Close resets the runner first.
        runner = std::make_unique<RenderDemoRunner>(world.Get(), renderer.Get(), backdropFile);
        camera = runner->Camera();
        shadowCamera = NiKindCast<NiCamera>(world->FindByName(kDemoShadowCamera));
        if (shadowCamera == nullptr || shadowCamera->Scene() == nullptr || !MakeBackdrop(backdropFile)) {
            problem = "the demo scene lacks its shadow camera or backdrop";
            return false;
        }
        std::vector<Batch> blended;
        Collect(shadowCamera->Scene(), *shadowCamera, textures, &caster, &blended);
        Collect(camera->Scene(), *camera, textures, &batches, &blended);
        if (textures.shadowTexture == nullptr) {
            problem = "the demo's shadow has no rendered texture";
            return false;
        }
        // Nearer batches must come later to blend over farther ones. The sort is stable, so equal
        // distances keep scene order: 5, 9, 5 becomes 9, 5, 5 with the two fives not swapped.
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

    // The backdrop file's pixel data in a texture on its own framebuffer.
    bool MakeBackdrop(const std::string& file)
    {
        NiStream stream;
        if (!stream.ReadFile(file.c_str()) || stream.TopLevelCount() == 0) {
            return false;
        }
        const NiPixelData* pixels = NiKindCast<NiPixelData>(stream.TopLevelAt(0));
        if (pixels == nullptr || !pixels->Layout().SameAs(NiPixelLayout::RGB24)) {
            return false;
        }
        backdropWidth = GLsizei(pixels->Width());
        backdropHeight = GLsizei(pixels->Height());
        backdrop.Make(backdropWidth, backdropHeight);
        const DxGL& gl = DxGLApi();
        gl.glBindTexture(GL_TEXTURE_2D, backdrop.colour);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Fills level 0 at the size the target was made with. The first row in memory becomes GL's
        // row 0, the bottom one, which is why PlainFrame blits it upside down.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, backdropWidth, backdropHeight, 0, GL_RGB, GL_UNSIGNED_BYTE,
                        pixels->Pixels());
        return true;
    }

    void Close()
    {
        // The GL objects go first, while the renderer still exists, and the window goes after the
        // renderer that was made with it.
        target.Drop();
        backdrop.Drop();
        textures.Drop();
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
        // Without this wait, work GL still had queued would be counted in the plain frame that
        // follows.
        DxGLApi().glFinish();
    }

    // Sets both texture units and then draws with the matrices and lighting already in force.
    // State left by the previous batch stays in GL, so units this batch does not use are switched
    // off explicitly.
    static void Draw(const DxGL& gl, const Batch& b)
    {
        // Stages 0 and 1 as the batch wants them, each modulating.
        for (GLenum s = 0; s < 2; ++s) {
            // The first call picks the unit for texture state, the second the unit for the
            // coordinate array; both have to move together.
            gl.glActiveTexture(GL_TEXTURE0 + s);
            gl.glClientActiveTexture(GL_TEXTURE0 + s);
            if (s >= b.stages.size()) {
                gl.glDisable(GL_TEXTURE_2D);
                gl.glDisable(GL_TEXTURE_GEN_S);
                gl.glDisable(GL_TEXTURE_GEN_T);
                gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                continue;
            }
            const Stage& stage = b.stages[s];
            gl.glEnable(GL_TEXTURE_2D);
            gl.glBindTexture(GL_TEXTURE_2D, stage.texture);
            gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            if (stage.generated) {
                gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                // Object-linear generation reads the vertex before the view matrix, hence in world
                // space, so the planes hold for either camera.
                gl.glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
                gl.glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
                gl.glTexGenfv(GL_S, GL_OBJECT_PLANE, stage.planeS);
                gl.glTexGenfv(GL_T, GL_OBJECT_PLANE, stage.planeT);
                gl.glEnable(GL_TEXTURE_GEN_S);
                gl.glEnable(GL_TEXTURE_GEN_T);
            } else {
                gl.glDisable(GL_TEXTURE_GEN_S);
                gl.glDisable(GL_TEXTURE_GEN_T);
                gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                gl.glTexCoordPointer(2, GL_FLOAT, 0, b.uv.data());
            }
        }
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glClientActiveTexture(GL_TEXTURE0);
        gl.glVertexPointer(3, GL_FLOAT, 0, b.xyz.data());
        gl.glNormalPointer(GL_FLOAT, 0, b.normals.data());
        gl.glColorPointer(4, GL_UNSIGNED_BYTE, 0, b.rgba.data());
        gl.glDrawElements(b.mode, GLsizei(b.indices.size()), GL_UNSIGNED_SHORT, b.indices.data());
    }

    // The camera's view: eye x along its right, y along its up, -z along its
    // direction; the same frustum.
    static void LoadCamera(const DxGL& gl, const NiCamera& c)
    {
        const NiFrustum& fr = c.Frustum();
        const NiVec3 r = c.WorldRight();
        const NiVec3 u = c.WorldUp();
        const NiVec3 d = c.WorldDirection();
        const NiVec3 p = c.WorldTranslate();
        // The matrix is given column by column. The last column is the camera's position along the
        // eye axes, negated, so the camera itself lands at the origin.
        const float view[16] = {r.x, u.x, -d.x, 0, r.y, u.y, -d.y, 0, r.z, u.z, -d.z, 0,
                                -(r.x * p.x + r.y * p.y + r.z * p.z), -(u.x * p.x + u.y * p.y + u.z * p.z),
                                d.x * p.x + d.y * p.y + d.z * p.z, 1};
        const float n = fr.m_fNear;
        const float f = fr.m_fFar;
        // The frustum's sides are taken at distance 1 from the eye, so the near distance does not
        // appear in the x and y terms. Depth runs from -1 to 1: with n = 1 and f = 3, z = -1 gives
        // (2 - 3) / 1 = -1 and z = -3 gives (6 - 3) / 3 = 1.
        const float projection[16] = {2.0f / (fr.m_fRight - fr.m_fLeft), 0, 0, 0,
                                      0, 2.0f / (fr.m_fTop - fr.m_fBottom), 0, 0,
                                      (fr.m_fRight + fr.m_fLeft) / (fr.m_fRight - fr.m_fLeft),
                                      (fr.m_fTop + fr.m_fBottom) / (fr.m_fTop - fr.m_fBottom),
                                      -(f + n) / (f - n), -1, 0, 0, -2.0f * f * n / (f - n), 0};
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadMatrixf(projection);
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadMatrixf(view);
    }

    // The camera must be loaded first, because GL transforms light positions and spot directions
    // by the modelview matrix in force at the glLightfv call.
    static void DrawAll(const DxGL& gl, const std::vector<Batch>& list)
    {
        for (const Batch& b : list) {
            // With the test off GL writes no depth either, so such a batch leaves the depth buffer
            // as it was.
            b.depth ? gl.glEnable(GL_DEPTH_TEST) : gl.glDisable(GL_DEPTH_TEST);
            gl.glDepthFunc(GL_LEQUAL);
            b.blend ? gl.glEnable(GL_BLEND) : gl.glDisable(GL_BLEND);
            if (b.lit) {
                gl.glEnable(GL_LIGHTING);
                gl.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, b.globalAmbient);
                // Off while the material goes up: GL keeps glMaterial from the
                // colours that colour material tracks.
                gl.glDisable(GL_COLOR_MATERIAL);
                gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, b.ambient);
                gl.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, b.diffuse);
                if (b.colourMaterial) {
                    gl.glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
                    gl.glEnable(GL_COLOR_MATERIAL);
                }
                // Walks the eight slots GL guarantees, so lights of an earlier batch are switched
                // off; lights beyond the eighth are not sent.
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
                gl.glDisable(GL_COLOR_MATERIAL);
            }
            Draw(gl, b);
        }
    }

    void PlainFrame()
    {
        const DxGL& gl = DxGLApi();
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDisable(GL_CULL_FACE);
        // glClear obeys the depth mask; with the mask off, the depth clears below would do
        // nothing.
        gl.glDepthMask(GL_TRUE);
        gl.glEnableClientState(GL_VERTEX_ARRAY);
        gl.glEnableClientState(GL_NORMAL_ARRAY);
        gl.glEnableClientState(GL_COLOR_ARRAY);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The shadow camera's caster into the shadow's texture, on white.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, textures.shadow.framebuffer);
        gl.glViewport(0, 0, GLsizei(kDemoShadowSize), GLsizei(kDemoShadowSize));
        // Modulating by white changes nothing, so only the pixels the caster covers alter the
        // surface the shadow is projected on.
        gl.glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        LoadCamera(gl, *shadowCamera);
        DrawAll(gl, caster);

        gl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        gl.glViewport(0, 0, kWidth, kHeight);
        gl.glClearColor(32.0f / 255, 64.0f / 255, 96.0f / 255, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The backdrop at the top left, its first row at the top.
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, backdrop.framebuffer);
        // The source y runs from backdropHeight down to 0, which turns the picture over. A
        // backdrop of 200 rows fills y 280 to 480 of the frame.
        gl.glBlitFramebuffer(0, backdropHeight, backdropWidth, 0, 0, GLint(kHeight) - backdropHeight, backdropWidth,
                             GLint(kHeight), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // GL_FRAMEBUFFER sets the read and draw bindings together, so this also takes reading away
        // from the backdrop.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        LoadCamera(gl, *camera);
        DrawAll(gl, batches);
        // Overlays: x, y in 0..1 of the frame, at the near plane.
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadIdentity();
        gl.glMatrixMode(GL_MODELVIEW);
        // Maps x and y from 0..1 to -1..1 by 2v - 1: 0.25 becomes -0.5 and 1 stays 1.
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

// Takes a copy, so the sort leaves the caller's samples in order. An even count averages the
// middle two: 4, 1, 3, 2 gives 2.5. A few slow frames hardly move the result, as they would a
// mean.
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
        // A fixed step of 1/60 s, so the animation passes through the same moments however fast
        // the machine is.
        seconds += 1.0f / 60.0f;
    }
    const double e = Median(engine);
    const double p = Median(plain);
    // The benchmark's own time column spans both frames of an iteration; the separate figures are
    // in these counters.
    state.counters["engine_ms"] = e;
    state.counters["plain_gl_ms"] = p;
    state.counters["ratio"] = p > 0.0 ? e / p : 0.0;
    std::printf("demo frame %ux%u: engine median %.3f ms, plain GL median %.3f ms, ratio %.2f (target 1.5)\n",
                kWidth, kHeight, e, p, p > 0.0 ? e / p : 0.0);
    bench.Close();
}
// Google Benchmark may call the function several times while it looks for an iteration count, and
// each call opens a new Bench and prints its own line.
BENCHMARK(BM_DemoFrameVersusPlainGL)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
