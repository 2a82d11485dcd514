// Frames of scene files for people to look at: a headless (or shown) window
// with a DirectX 7 renderer on it, a scene file drawn from its first camera
// (or from one that frames the scene's bound), and the frame written as a PNG.
// The render demo and the frame benchmark make their renderers the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/NiCamera.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiRenderer.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiImageTranslator.h"
#include "engine/render/NiPixelData.h"
#include "platform/Win32.h"

// Makes the file image translator current for its lifetime, as an
// application does at start-up: without it image files other than pixel-data
// scenes cannot be read, nothing but identical layouts converts and every
// texture falls back to the white default image. The translator current
// before (the plain one, unless another scope is open) comes back at the end.
class ShotImageTranslatorScope {
public:
    ShotImageTranslatorScope();
    ~ShotImageTranslatorScope();
    ShotImageTranslatorScope(const ShotImageTranslatorScope&) = delete;
    ShotImageTranslatorScope& operator=(const ShotImageTranslatorScope&) = delete;

private:
    NiRefPtr<NiImageTranslator> m_spPrevious;
};

// A window of the size (hidden under SDL's offscreen driver when headless)
// and a renderer with a z-buffer on it. Null with the reason; the window is
// then gone. DestroyWindow the window after the renderer has gone.
NiRefPtr<NiRenderer> ShotMakeRenderer(uint32_t width, uint32_t height, bool headless, HWND* window,
                                      std::string* error);

// The first camera of the graph, depth first through node children; null
// when there is none.
NiCamera* ShotFirstCamera(NiObject* object);
// A camera at the bound's centre + (0, 0, distance) looking along -z, with a
// frustum of the aspect whose height takes in the whole bound, drawing scene.
NiRefPtr<NiCamera> ShotFramingCamera(NiAVObject* scene, float aspect);

// R, G, B bytes of every pixel, rows top first; false for a layout that is not
// 16, 24 or 32-bit RGB.
bool ShotToRgb(const NiPixelData& shot, std::vector<uint8_t>* rgb);
// The frame as a PNG; false with the reason.
bool ShotWritePng(const NiPixelData& shot, const std::string& path, std::string* error);

// Reads a scene file into the stream and readies each top-level scene object
// (ticked at time 0, its property tables and effect lists built); false with
// the reason.
bool ShotReadScene(const std::string& scenePath, NiStream& stream, std::string* error);

// One frame of the file's first node on the renderer (read and drawn with the
// file image translator current, cleared black, alpha objects through an
// alpha accumulator) from the file's first camera, else from a framing one; the screenshot of the whole frame, or null with the reason.
NiRefPtr<NiPixelData> ShotRenderFile(const std::string& scenePath, NiRenderer* renderer, std::string* error);

// The program: vxshot SCENE.nif --png FILE [--size WxH]. 0 on success, 1 when
// the frame could not be made or written, 2 for bad arguments; messages go to
// stderr.
int ShotMain(int argc, const char* const* argv);
