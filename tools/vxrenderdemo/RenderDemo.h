// The render demo's scene, built in code through the engine's public
// interfaces, and what drives it on a renderer: a lit, textured box with a
// dark map, a lit box of plain material, a vertex-coloured strip, unlit
// particles and lines, two alpha-blended panes sorted by the alpha
// accumulator, a spot-lit wall with a projected shadow drawn through a
// rendered texture, a blit backdrop and a screen-polygon overlay.
//
// Camera and light placement are chosen so every colour on screen follows by
// hand (see the demo's tests): the camera stands at (0, 0, 10) looking along
// -z with +x to the right; at z = 0 one world unit spans 32 pixels of the
// 320 x 240 frame (at 640 x 480, 64).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/NiCamera.h"
#include "engine/core/NiColor.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiRenderer.h"
#include "engine/core/NiTextureEffect.h"
#include "engine/render/NiBltSource.h"
#include "engine/render/NiRenderedTexture.h"

// The frame the scene is laid out for; any 4:3 size shows the same picture.
constexpr uint32_t kDemoWidth = 320;
constexpr uint32_t kDemoHeight = 240;
// Names the runner finds the scene's parts by, in a built or a loaded world.
constexpr const char* kDemoCamera = "DemoCamera";
constexpr const char* kDemoShadowCamera = "ShadowCamera";
constexpr const char* kDemoShadowEffect = "DemoShadow";
// The rendered texture the shadow camera draws into: 64 x 64.
constexpr uint32_t kDemoShadowSize = 64;
// The backdrop: 64 x 48 pixels blitted at the frame's top-left corner.
constexpr uint32_t kDemoBackdropWidth = 64;
constexpr uint32_t kDemoBackdropHeight = 48;

// The clear colour of the frame: (32, 64, 96) in bytes.
NiFloatRgb RenderDemoClearColour();

// The whole world: the demo camera, the scene it draws, the shadow camera
// and the shadow caster it draws.
NiRefPtr<NiNode> RenderDemoBuild();
// Saves the world as a scene file; false with the reason.
bool RenderDemoSave(NiNode* world, const std::string& path, std::string* error);
// The first node of a scene file; null with the reason.
NiRefPtr<NiNode> RenderDemoLoad(const std::string& path, std::string* error);
// Writes the backdrop image (a scene file of pixel data, one colour).
bool RenderDemoWriteBackdrop(const std::string& path, std::string* error);

// Drives one world on one renderer: gives the cameras the renderer, the
// renderer an alpha accumulator, the shadow effect a rendered texture and the
// frame its backdrop; each Frame updates the world and draws it. The
// destructor takes all of it back, so the renderer can go. As in an
// application, the file image translator must be current (a
// ShotImageTranslatorScope) before the world's textures and the renderer
// meet: a texture's device copy is made then, and one made through the
// plain translator stays the white stand-in.
class RenderDemoRunner {
public:
    // backdropFile empty: no backdrop.
    RenderDemoRunner(NiNode* world, NiRenderer* renderer, const std::string& backdropFile);
    ~RenderDemoRunner();
    RenderDemoRunner(const RenderDemoRunner&) = delete;
    RenderDemoRunner& operator=(const RenderDemoRunner&) = delete;

    // False when the world holds no demo camera.
    bool Ok() const { return m_spCamera != nullptr; }
    NiCamera* Camera() const { return m_spCamera.Get(); }
    // The parts that need a renderer's help; null where it gave none.
    NiRenderedTexture* ShadowTarget() const { return m_spShadowTarget.Get(); }
    NiBltSource* Backdrop() const { return m_spBackdrop.Get(); }

    // Moves the camera round the vertical axis through the origin, at its
    // distance of 10, still looking at the origin; 0 is the built view.
    void Turn(float radians);
    // Update at the time, the shadow pass, clear, backdrop, scene, overlay, show.
    void Frame(float seconds);

private:
    NiRefPtr<NiNode> m_spWorld;
    NiRefPtr<NiRenderer> m_spRenderer;
    NiRefPtr<NiCamera> m_spCamera;
    NiRefPtr<NiCamera> m_spShadowCamera;
    NiRefPtr<NiTextureEffect> m_spShadow;
    NiRefPtr<NiRenderedTexture> m_spShadowTarget;
    NiRefPtr<NiBltSource> m_spBackdrop;
    NiRefPtr<NiAccumulator> m_spPreviousAccumulator;
};
