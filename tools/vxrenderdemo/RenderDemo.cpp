#include "tools/vxrenderdemo/RenderDemo.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/core/NiAlphaAccumulator.h"
#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiAmbientLight.h"
#include "engine/core/NiDirectionalLight.h"
#include "engine/core/NiDiskStream.h"
#include "engine/core/NiMaterialProperty.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiScreenPolygon.h"
#include "engine/core/NiSpotLight.h"
#include "engine/core/NiStencilProperty.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTexturingProperty.h"
#include "engine/core/NiTexturingSlot.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/core/NiZBufferProperty.h"
#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiParticles.h"
#include "engine/geometry/NiParticlesData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/geometry/NiTriStrip.h"
#include "engine/geometry/NiTriStripData.h"
#include "engine/render/NiPixelData.h"
#include "engine/render/NiPixelLayout.h"
#include "engine/render/NiSourceTexture.h"
#include "tools/vxshot/Shot.h"

namespace {

// Turns about +y by the angle: x' = c x + s z, z' = -s x + c z. Column 0, the
// direction of cameras and lights, is then (c, 0, -s).
NiMat33 TurnAboutY(float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return NiMat33(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c);
}

// Direction -z, up +y, right +x: the view of the demo's cameras.
const NiMat33 kLookDownZ(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f);

template <class T>
T* Named(T* object, const char* name)
{
    object->AssignName(name);
    return object;
}

NiNode* Group(NiNode* parent, const char* name)
{
    NiNode* node = Named(new NiNode, name);
    parent->AddChild(node);
    return node;
}

NiMaterialProperty* Material(const NiFloatRgb& colour)
{
    NiMaterialProperty* m = new NiMaterialProperty;
    m->SetAmbient(colour);
    m->SetDiffuse(colour);
    m->SetSpecular(NiFloatRgb(0.0f, 0.0f, 0.0f));
    m->SetEmittance(NiFloatRgb(0.0f, 0.0f, 0.0f));
    return m;
}

// Not lit: the vertex colour as it stands.
NiVertexColorProperty* Unlit()
{
    NiVertexColorProperty* vc = new NiVertexColorProperty;
    vc->SetSource(NiVertexColorProperty::SOURCE_EMISSIVE);
    vc->SetLighting(NiVertexColorProperty::LIGHTING_E);
    return vc;
}

NiZBufferProperty* DepthTested()
{
    NiZBufferProperty* z = new NiZBufferProperty;
    z->SetZBufferTest(true);
    z->SetZBufferWrite(true);
    return z;
}

// Lights put only their diffuse colour on what they reach; the ambient
// light alone lifts the faces they miss.
template <class T>
T* Light(const NiFloatRgb& diffuse)
{
    T* light = new T;
    light->SetAmbientColor(NiFloatRgb(0.0f, 0.0f, 0.0f));
    light->SetSpecularColor(NiFloatRgb(0.0f, 0.0f, 0.0f));
    light->SetDiffuseColor(diffuse);
    return light;
}

// A box of half size h about the origin: four vertices of its own per face,
// each with the face's normal and coordinates (0, 0) at the face's top left
// seen from outside, (1, 1) at its bottom right; its triangles turn
// counter-clockwise seen from outside, the front of the renderer's default
// culling.
NiTriShape* Box(float h, const char* name)
{
    struct Face {
        NiVec3 n, a, b;  // normal, right, up
    };
    const Face faces[6] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    NiVec3* p = new NiVec3[24];
    NiVec3* n = new NiVec3[24];
    NiVec2* uv = new NiVec2[24];
    uint16_t* list = new uint16_t[36];
    const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int f = 0; f < 6; ++f) {
        for (int c = 0; c < 4; ++c) {
            const float s = corners[c][0];
            const float t = corners[c][1];
            const Face& k = faces[f];
            p[f * 4 + c] = NiVec3((k.n.x + s * k.a.x + t * k.b.x) * h, (k.n.y + s * k.a.y + t * k.b.y) * h,
                                  (k.n.z + s * k.a.z + t * k.b.z) * h);
            n[f * 4 + c] = k.n;
            uv[f * 4 + c] = NiVec2((s + 1.0f) * 0.5f, (1.0f - t) * 0.5f);
        }
        const uint16_t base = uint16_t(f * 4);
        // Corners 0 .. 3 run top left, top right, bottom right, bottom left.
        const uint16_t tri[6] = {0, 2, 1, 0, 3, 2};
        for (int i = 0; i < 6; ++i) {
            list[f * 6 + i] = uint16_t(base + tri[i]);
        }
    }
    return Named(new NiTriShape(24, p, n, nullptr, uv, 12, list), name);
}

// A rectangle facing +z at depth z, over [x0, x1] x [y0, y1], one colour; its
// triangles turn counter-clockwise seen from +z, so it is drawn under the
// default culling too (the shadow caster is).
NiTriShape* Pane(float x0, float x1, float y0, float y1, float z, const NiFloatRgba& colour, const char* name)
{
    NiVec3* p = new NiVec3[4]{{x0, y1, z}, {x1, y1, z}, {x1, y0, z}, {x0, y0, z}};
    NiVec3* n = new NiVec3[4]{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    NiFloatRgba* c = new NiFloatRgba[4]{colour, colour, colour, colour};
    return Named(new NiTriShape(4, p, n, c, nullptr, 2, new uint16_t[6]{0, 2, 1, 0, 3, 2}), name);
}

// A wall facing +z at z, over [x0, x1] x [y0, y1], in a grid of columns x
// rows quads, so the spot light is sampled at every grid vertex.
NiTriShape* Wall(float x0, float x1, float y0, float y1, float z, int columns, int rows, const char* name)
{
    const int vertices = (columns + 1) * (rows + 1);
    NiVec3* p = new NiVec3[vertices];
    NiVec3* n = new NiVec3[vertices];
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            p[j * (columns + 1) + i] = NiVec3(x0 + (x1 - x0) * float(i) / float(columns),
                                              y0 + (y1 - y0) * float(j) / float(rows), z);
            n[j * (columns + 1) + i] = NiVec3(0, 0, 1);
        }
    }
    uint16_t* list = new uint16_t[columns * rows * 6];
    uint16_t* out = list;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const uint16_t a = uint16_t(j * (columns + 1) + i);
            const uint16_t b = uint16_t(a + 1);
            const uint16_t c = uint16_t(a + columns + 1);
            const uint16_t d = uint16_t(c + 1);
            for (uint16_t v : {a, b, d, a, d, c}) {
                *out++ = v;
            }
        }
    }
    return Named(new NiTriShape(uint16_t(vertices), p, n, nullptr, nullptr, uint16_t(columns * rows * 2), list),
                 name);
}

// Square RGB pixel data of one byte triple per texel, from a function of the texel.
template <class Colour>
NiPixelData* Pixels(uint32_t width, uint32_t height, Colour colour)
{
    NiPixelData* data = new NiPixelData(width, height, NiPixelLayout::RGB24, 1);
    uint8_t* out = data->Pixels();
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t rgb = colour(x, y);
            *out++ = uint8_t(rgb >> 16);
            *out++ = uint8_t(rgb >> 8);
            *out++ = uint8_t(rgb);
        }
    }
    return data;
}

// Base map: 16 x 16 texels in four 8 x 8 squares, white at the top left and
// bottom right, green elsewhere. Dark map: white on its left half, 128 grey
// on its right.
NiTexturingProperty* BoxTexturing()
{
    NiRefPtr<NiPixelData> checker = Pixels(16, 16, [](uint32_t x, uint32_t y) {
        return (x < 8) == (y < 8) ? 0xFFFFFFu : 0x00FF00u;
    });
    NiRefPtr<NiPixelData> dark = Pixels(16, 16, [](uint32_t x, uint32_t) { return x < 8 ? 0xFFFFFFu : 0x808080u; });
    NiTexturingProperty* texturing = new NiTexturingProperty;
    texturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
    texturing->SetSlot(NiTexturingProperty::BASE,
                       std::make_unique<NiTexturingSlot>(NiSourceTexture::MakeFromPixels(checker.Get()).Get(),
                                                         NiTexturingSlot::CLAMP_S_CLAMP_T,
                                                         NiTexturingSlot::FILTER_BILERP));
    texturing->SetSlot(NiTexturingProperty::DARK,
                       std::make_unique<NiTexturingSlot>(NiSourceTexture::MakeFromPixels(dark.Get()).Get(),
                                                         NiTexturingSlot::CLAMP_S_CLAMP_T,
                                                         NiTexturingSlot::FILTER_BILERP));
    return texturing;
}

void BuildLit(NiNode* scene, NiNode* lit)
{
    // The sun travels along (-1, 0, -1) / sqrt 2 (column 0 of a turn by 135
    // degrees): faces turned towards (1, 0, 1) take all of it, faces facing
    // the camera (0, 0, 1) take cos 45.
    NiDirectionalLight* sun = Named(Light<NiDirectionalLight>(NiFloatRgb(1, 1, 1)), "DemoSun");
    sun->SetLocalRotate(TurnAboutY(float(M_PI) * 0.75f));
    scene->AddChild(sun);
    sun->AttachAffectedNode(lit);

    // Textured box: front face at z = 0 over x -3.9 .. -2.1, y -0.4 .. 1.4.
    NiTriShape* textured = Box(0.9f, "TexturedBox");
    textured->SetLocalTranslate(NiVec3(-3.0f, 0.5f, -0.9f));
    textured->AddProperty(Material(NiFloatRgb(1, 1, 1)));
    textured->AddProperty(BoxTexturing());
    lit->AddChild(textured);

    // Material box turned by -45 degrees: its +x face looks along (1, 0, 1) /
    // sqrt 2 (into the sun), its +z face along (-1, 0, 1) / sqrt 2 (away).
    NiTriShape* plain = Box(0.8f, "MaterialBox");
    plain->SetLocalTranslate(NiVec3(3.0f, 0.5f, -1.5f));
    plain->SetLocalRotate(TurnAboutY(-float(M_PI) * 0.25f));
    plain->AddProperty(Material(NiFloatRgb(0.8f, 0.4f, 0.1f)));
    lit->AddChild(plain);

    // Strip: a ribbon facing the camera at z = 0, x -1 .. 2, y -1.6 .. -0.9,
    // lit with its red vertex colours as ambient and diffuse colour (the
    // default material adds no emittance).
    NiVec3* p = new NiVec3[8];
    NiVec3* n = new NiVec3[8];
    NiFloatRgba* c = new NiFloatRgba[8];
    for (int i = 0; i < 4; ++i) {
        p[2 * i] = NiVec3(-1.0f + float(i), -0.9f, 0.0f);
        p[2 * i + 1] = NiVec3(-1.0f + float(i), -1.6f, 0.0f);
    }
    for (int i = 0; i < 8; ++i) {
        n[i] = NiVec3(0, 0, 1);
        c[i] = NiFloatRgba{1.0f, 0.0f, 0.0f, 1.0f};
    }
    NiTriStrip* strip = Named(new NiTriStrip(new NiTriStripData(8, p, n, c, nullptr)), "ColourStrip");
    NiVertexColorProperty* vertexLit = new NiVertexColorProperty;
    vertexLit->SetSource(NiVertexColorProperty::SOURCE_AMB_DIFF);
    vertexLit->SetLighting(NiVertexColorProperty::LIGHTING_E_A_D);
    strip->AddProperty(vertexLit);
    lit->AddChild(strip);
}

void BuildWall(NiNode* scene, NiNode* wall)
{
    // A spot 8 in front of the wall's centre, shining along -z, its cone
    // (half angle 30 degrees) wide enough for every grid vertex.
    NiSpotLight* spot = Named(Light<NiSpotLight>(NiFloatRgb(1, 1, 1)), "DemoSpot");
    spot->SetLocalTranslate(NiVec3(-3.0f, -1.8f, 6.0f));
    spot->SetLocalRotate(kLookDownZ);
    spot->SetAttenuation(1.0f, 0.0f, 0.0f);
    spot->SetSpotAngle(30.0f);
    spot->SetSpotExponent(0.0f);
    scene->AddChild(spot);
    spot->AttachAffectedNode(wall);

    // The shadow: world x -4.5 .. -1.5 maps to u 0 .. 1, y -0.8 .. -2.8 to v
    // 0 .. 1, so the wall holds the rendered texture once across.
    NiTextureEffect* shadow = Named(new NiTextureEffect, kDemoShadowEffect);
    shadow->SetTextureMode(NiTextureEffect::PROJECTED_SHADOW);
    shadow->SetCoordMode(NiTextureEffect::WORLD_PARALLEL);
    shadow->SetClamp(NiTexturingSlot::CLAMP_S_CLAMP_T);
    shadow->SetFilter(NiTexturingSlot::FILTER_BILERP);
    shadow->SetModelProjection(NiMat33(1.0f / 3.0f, 0, 0, 0, -0.5f, 0, 0, 0, 0), NiVec3(1.5f, -0.4f, 0.0f));
    scene->AddChild(shadow);
    shadow->AttachAffectedNode(wall);

    NiTriShape* surface = Wall(-4.5f, -1.5f, -2.8f, -0.8f, -2.0f, 6, 4, "ShadowWall");
    surface->AddProperty(Material(NiFloatRgb(0.6f, 0.6f, 0.6f)));
    wall->AddChild(surface);
}

void BuildUnlit(NiNode* unlit)
{
    // Three sparks of half width 0.2 at y 2.5, x -0.5, 0 and 0.5.
    NiVec3* p = new NiVec3[3]{{-0.5f, 2.5f, 0.0f}, {0.0f, 2.5f, 0.0f}, {0.5f, 2.5f, 0.0f}};
    NiFloatRgba* c = new NiFloatRgba[3]{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    NiParticlesData* sparks = new NiParticlesData(3, p, nullptr, c);
    sparks->SetRadius(1.0f);
    sparks->ReplaceSizes(new float[3]{0.2f, 0.2f, 0.2f});
    unlit->AddChild(Named(new NiParticles(sparks), "Sparks"));

    // Yellow rails: (1, -3) to (4, -3), then up to (4, -2.2).
    NiVec3* q = new NiVec3[3]{{1.0f, -3.0f, 0.0f}, {4.0f, -3.0f, 0.0f}, {4.0f, -2.2f, 0.0f}};
    NiFloatRgba* y = new NiFloatRgba[3]{{1, 1, 0, 1}, {1, 1, 0, 1}, {1, 1, 0, 1}};
    unlit->AddChild(Named(new NiLines(new NiLinesData(3, q, nullptr, y, nullptr, new uint8_t[3]{1, 1, 0})), "Rails"));
}

void BuildGlass(NiNode* glass)
{
    NiAlphaProperty* blend = new NiAlphaProperty;
    blend->SetAlphaBlending(true);
    blend->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    blend->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
    glass->AddProperty(blend);
    // The near pane first: drawn in this order its depth would hide the far
    // pane where they overlap; the alpha accumulator draws the far one first.
    glass->AddChild(Pane(2.0f, 3.5f, 1.5f, 2.8f, 0.0f, NiFloatRgba{0, 0, 1, 0.5f}, "NearPane"));
    glass->AddChild(Pane(1.0f, 2.6f, 1.8f, 3.2f, -1.0f, NiFloatRgba{1, 0, 0, 0.5f}, "FarPane"));
}

NiCamera* MakeCamera(const NiFrustum& frustum, const NiVec3& at, const char* name)
{
    NiCamera* camera = Named(new NiCamera(frustum, NiPort{}), name);
    camera->SetLocalRotate(kLookDownZ);
    camera->SetLocalTranslate(at);
    return camera;
}

}  // namespace

NiFloatRgb RenderDemoClearColour() { return NiFloatRgb(32.0f / 255.0f, 64.0f / 255.0f, 96.0f / 255.0f); }

NiRefPtr<NiNode> RenderDemoBuild()
{
    NiRefPtr<NiNode> world = Named(new NiNode, "DemoWorld");
    NiNode* scene = Group(world.Get(), "DemoScene");
    scene->AddProperty(DepthTested());
    NiStencilProperty* both = new NiStencilProperty;
    both->SetDrawingMode(NiStencilProperty::DRAW_BOTH);
    scene->AddProperty(both);

    NiAmbientLight* ambient = Named(new NiAmbientLight, "DemoAmbient");
    ambient->SetAmbientColor(NiFloatRgb(0.2f, 0.2f, 0.2f));
    ambient->SetDiffuseColor(NiFloatRgb(0.0f, 0.0f, 0.0f));
    ambient->SetSpecularColor(NiFloatRgb(0.0f, 0.0f, 0.0f));
    scene->AddChild(ambient);
    ambient->AttachAffectedNode(scene);

    BuildLit(scene, Group(scene, "DemoLit"));
    BuildWall(scene, Group(scene, "DemoWall"));
    NiNode* unlit = Group(scene, "DemoUnlit");
    unlit->AddProperty(Unlit());
    BuildUnlit(unlit);
    NiNode* glass = Group(scene, "DemoGlass");
    glass->AddProperty(Unlit());
    BuildGlass(glass);

    // At (0, 0, 10) looking along -z: half a unit across per unit of depth
    // and 0.375 up, so 4:3 frames show x -5 .. 5 and y -3.75 .. 3.75 at z = 0.
    NiFrustum view;
    view.m_fLeft = -0.5f;
    view.m_fRight = 0.5f;
    view.m_fTop = 0.375f;
    view.m_fBottom = -0.375f;
    view.m_fNear = 1.0f;
    view.m_fFar = 50.0f;
    NiCamera* camera = MakeCamera(view, NiVec3(0, 0, 10), kDemoCamera);
    camera->SetScene(scene);
    // A white overlay over x 1/16 .. 3/16 and y 1/12 .. 2/12 of the frame.
    const NiVec3 corners[4] = {{1.0f / 16, 1.0f / 12, 0}, {3.0f / 16, 1.0f / 12, 0}, {1.0f / 16, 2.0f / 12, 0},
                               {3.0f / 16, 2.0f / 12, 0}};
    const NiFloatRgba white[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    NiScreenPolygon* overlay = new NiScreenPolygon(4, corners, nullptr, white);
    overlay->PropertyTable()->PutProperty(Unlit());
    camera->AddScreenPolygon(overlay);
    world->AddChild(camera);

    // The shadow camera at (0, 10, -20), square view of +-0.5 at unit depth;
    // its caster, a black quad one unit in front, fills the left half.
    NiFrustum square;
    square.m_fNear = 0.5f;
    square.m_fFar = 5.0f;
    NiCamera* shadowCamera = MakeCamera(square, NiVec3(0, 10, -20), kDemoShadowCamera);
    NiNode* caster = Group(world.Get(), "ShadowCaster");
    caster->AddProperty(Unlit());
    caster->AddProperty(DepthTested());
    caster->AddChild(Pane(-1.0f, 0.0f, 9.0f, 11.0f, -21.0f, NiFloatRgba{0, 0, 0, 1}, "CasterQuad"));
    shadowCamera->SetScene(caster);
    world->AddChild(shadowCamera);

    world->Tick(0.0f);
    world->RebuildPropertyTable();
    world->RebuildEffectLists();
    return world;
}

namespace {

bool SaveObject(NiObject* object, const std::string& path, std::string* error)
{
    NiStream stream;
    stream.AddRoot(object);
    bool written = false;
    {
        NiDiskStream file(path.c_str(), NiDiskStream::kWrite, NiDiskStream::kDefaultBufferSize);
        written = file.IsOk() && stream.WriteTo(&file) && file.Flush();
    }
    if (!written && error != nullptr) {
        *error = path + ": cannot write the file";
    }
    return written;
}

}  // namespace

bool RenderDemoSave(NiNode* world, const std::string& path, std::string* error)
{
    return SaveObject(world, path, error);
}

NiRefPtr<NiNode> RenderDemoLoad(const std::string& path, std::string* error)
{
    NiStream stream;
    std::string why;
    if (!ShotReadScene(path, stream, &why)) {
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    }
    NiRefPtr<NiNode> world =
        stream.TopLevelCount() > 0 ? NiKindCast<NiNode>(stream.TopLevelAt(0)) : static_cast<NiNode*>(nullptr);
    if (world == nullptr && error != nullptr) {
        *error = path + ": holds no node";
    }
    return world;
}

bool RenderDemoWriteBackdrop(const std::string& path, std::string* error)
{
    // Magenta-ish (200, 40, 160), unlike anything else in the frame.
    NiRefPtr<NiPixelData> backdrop =
        Pixels(kDemoBackdropWidth, kDemoBackdropHeight, [](uint32_t, uint32_t) { return 0xC828A0u; });
    return SaveObject(backdrop.Get(), path, error);
}

RenderDemoRunner::RenderDemoRunner(NiNode* world, NiRenderer* renderer, const std::string& backdropFile)
    : m_spWorld(world), m_spRenderer(renderer)
{
    if (world == nullptr || renderer == nullptr) {
        return;
    }
    m_spCamera = NiKindCast<NiCamera>(world->FindByName(kDemoCamera));
    m_spShadowCamera = NiKindCast<NiCamera>(world->FindByName(kDemoShadowCamera));
    m_spShadow = NiKindCast<NiTextureEffect>(world->FindByName(kDemoShadowEffect));
    if (m_spCamera == nullptr) {
        return;
    }
    m_spCamera->SetRenderer(renderer);
    m_spPreviousAccumulator = renderer->Accumulator();
    renderer->SetAccumulator(new NiAlphaAccumulator);
    // The shadow's texture is the renderer's: made here, never saved.
    if (m_spShadowCamera != nullptr && m_spShadow != nullptr) {
        m_spShadowTarget = NiRenderedTexture::MakeRenderTarget(kDemoShadowSize, kDemoShadowSize, renderer);
        if (m_spShadowTarget != nullptr) {
            m_spShadowCamera->SetRenderer(renderer);
            m_spShadow->SetTexture(m_spShadowTarget.Get());
        }
    }
    if (!backdropFile.empty()) {
        m_spBackdrop = NiBltSource::MakeFromFile(backdropFile.c_str());
    }
}

RenderDemoRunner::~RenderDemoRunner()
{
    if (m_spShadow != nullptr) {
        m_spShadow->SetTexture(nullptr);
    }
    if (m_spShadowCamera != nullptr) {
        m_spShadowCamera->SetRenderer(nullptr);
    }
    if (m_spCamera != nullptr) {
        m_spCamera->SetRenderer(nullptr);
        m_spRenderer->SetAccumulator(m_spPreviousAccumulator.Get());
    }
    m_spShadowTarget = nullptr;
    m_spBackdrop = nullptr;
}

void RenderDemoRunner::Turn(float radians)
{
    if (m_spCamera == nullptr) {
        return;
    }
    m_spCamera->SetLocalTranslate(NiVec3(10.0f * std::sin(radians), 0.0f, 10.0f * std::cos(radians)));
    // The built view is a turn of 90 degrees about y; the camera turns on with
    // its position.
    m_spCamera->SetLocalRotate(TurnAboutY(radians + float(M_PI) * 0.5f));
}

void RenderDemoRunner::Frame(float seconds)
{
    if (m_spCamera == nullptr) {
        return;
    }
    m_spWorld->Tick(seconds);
    NiRenderer* renderer = m_spRenderer.Get();
    if (m_spShadowTarget != nullptr && renderer->SetRenderTarget(m_spShadowTarget.Get())) {
        renderer->SetClearColour(NiFloatRgb(1.0f, 1.0f, 1.0f));
        m_spShadowCamera->ClearViewport(NiRenderer::kClearColour | NiRenderer::kClearDepth);
        m_spShadowCamera->RenderScene();
        renderer->SetRenderTarget(nullptr);
    }
    renderer->SetClearColour(RenderDemoClearColour());
    m_spCamera->ClearViewport(NiRenderer::kClearColour | NiRenderer::kClearDepth);
    if (m_spBackdrop != nullptr) {
        renderer->BlitImage(m_spBackdrop.Get(), nullptr, 0, 0);
    }
    m_spCamera->RenderScene();
    m_spCamera->PresentFrame();
}
