/*
 * Turns a scene file into a picture: the command line is parsed, a window and renderer are made,
 * the scene is read and drawn once, and the screenshot is converted to RGB bytes and written as a
 * PNG. The reason for a failure travels back through the error string, which ShotMain prints. The
 * current image translator and the renderer's accumulator are replaced only while a file is drawn,
 * then put back. The window has to outlive the renderer made on it.
 */
#include "tools/vxshot/Shot.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/classes/NiEngineClasses.h"
#include "engine/core/NiAlphaAccumulator.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiFileImageTranslator.h"
#include "platform/PlatPng.h"
#include "platform/Win32Window.h"

namespace {

// One channel of a pixel as a byte: the masked bits scaled from their own
// range to 0 .. 255, rounded.
uint8_t Channel(uint32_t pixel, uint32_t mask)
{
    // An empty mask has no lowest set bit: the shifts below would be by 32 and the division by
    // zero.
    if (mask == 0) {
        return 0;
    }
    const uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    const uint32_t top = (mask >> std::countr_zero(mask));
    // Adding top / 2 rounds to nearest. For a 5-bit channel top is 31, so 16 gives (4080 + 15) /
    // 31 = 132 and 31 gives 255; an 8-bit channel comes out unchanged.
    return uint8_t((value * 255u + top / 2) / top);
}

bool ParseSize(const char* text, uint32_t* width, uint32_t* height)
{
    unsigned w = 0;
    unsigned h = 0;
    char tail = 0;
    // The trailing %c catches leftovers: "64x48x" converts three items, not two, and is refused.
    // "0x10" is read in decimal as width 0 and height 10, so the zero test refuses it. The outputs
    // are written only on success.
    if (std::sscanf(text, "%ux%u%c", &w, &h, &tail) != 2 || w == 0 || h == 0 || w > 8192 || h > 8192) {
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

}  // namespace

// The previous translator is referenced before the new one replaces it, so scopes can nest if they
// close in reverse order.
ShotImageTranslatorScope::ShotImageTranslatorScope() : m_spPrevious(NiImageTranslator::Current())
{
    NiImageTranslator::SetCurrent(new NiFileImageTranslator);
}

ShotImageTranslatorScope::~ShotImageTranslatorScope() { NiImageTranslator::SetCurrent(m_spPrevious.Get()); }

NiRefPtr<NiRenderer> ShotMakeRenderer(uint32_t width, uint32_t height, bool headless, HWND* window,
                                      std::string* error)
{
    PlatWindowDesc desc;
    desc.title = "VorlixWorlds";
    desc.width = int32_t(width);
    desc.height = int32_t(height);
    desc.headless = headless;
    *window = PlatCreateWindow(desc);
    if (*window == nullptr) {
        *error = "no window";
        return nullptr;
    }
    NiRefPtr<NiRenderer> renderer =
        NiDX7Renderer::MakeRenderer(0, 0, 0, NiDX7Renderer::OPTION_ZBUFFER, *window, nullptr, nullptr);
    if (renderer == nullptr) {
        *error = std::string("no renderer: ") + NiDX7Renderer::LastErrorText();
        DestroyWindow(*window);
        *window = nullptr;
    }
    return renderer;
}

// Tests the object itself before its children, in index order. The pointer carries no reference,
// so the graph must be kept alive by the caller.
NiCamera* ShotFirstCamera(NiObject* object)
{
    if (NiCamera* camera = NiKindCast<NiCamera>(object)) {
        return camera;
    }
    NiNode* node = NiKindCast<NiNode>(object);
    if (node == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i < node->ChildEndIndex(); ++i) {
        if (NiCamera* camera = ShotFirstCamera(node->ChildAt(i))) {
            return camera;
        }
    }
    return nullptr;
}

NiRefPtr<NiCamera> ShotFramingCamera(NiAVObject* scene, float aspect)
{
    const NiEnclosingSphere& bound = scene->WorldBound();
    // A point-sized or empty bound would put the camera on the centre with near and far both about
    // 0; radius 1 stands in for it.
    const float radius = bound.m_fRadius > 1e-3f ? bound.m_fRadius : 1.0f;
    // The view's half height at unit depth is 0.375: the bound's radius fits
    // that at distance radius / 0.375, with a tenth to spare.
    const float distance = radius / 0.375f * 1.1f;
    // The spare tenth is needed because the view's edges slant: the top plane passes 1.1 x radius
    // / sqrt(1 + 0.375 x 0.375) = 1.03 radii from the centre, where without it the sphere would be
    // cut slightly.
    NiFrustum frustum;
    frustum.m_fTop = 0.375f;
    frustum.m_fBottom = -0.375f;
    frustum.m_fRight = 0.375f * aspect;
    frustum.m_fLeft = -0.375f * aspect;
    // For radius 1 the distance is 2.933, near 0.933 and far 4.933; the sphere fills depths 1.933
    // to 3.933, one radius clear of each plane.
    frustum.m_fNear = std::max(distance - 2.0f * radius, distance * 0.01f);
    frustum.m_fFar = distance + 2.0f * radius;
    NiRefPtr<NiCamera> camera = new NiCamera(frustum, NiPort{});
    // Direction -z, up +y, right +x.
    camera->SetLocalRotate(NiMat33(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f));
    camera->SetLocalTranslate(bound.m_kCenter.Add(NiVec3(0.0f, 0.0f, distance)));
    camera->Tick(0.0f);
    camera->SetScene(scene);
    return camera;
}

bool ShotToRgb(const NiPixelData& shot, std::vector<uint8_t>* rgb)
{
    const NiPixelLayout& layout = shot.Layout();
    const uint32_t bytes = shot.BytesPerPixel();
    // More than 4 bytes would overrun the 32-bit value each pixel is copied into below.
    if (bytes < 2 || bytes > 4 || layout.RedMask() == 0 || layout.GreenMask() == 0 || layout.BlueMask() == 0) {
        return false;
    }
    const size_t pixels = size_t(shot.Width()) * shot.Height();
    rgb->resize(pixels * 3);
    const uint8_t* in = shot.Pixels();
    for (size_t i = 0; i < pixels; ++i) {
        // Cleared for each pixel, since a 2 or 3-byte copy leaves the upper bytes untouched.
        uint32_t value = 0;
        std::memcpy(&value, in + i * bytes, bytes);
        (*rgb)[i * 3] = Channel(value, layout.RedMask());
        (*rgb)[i * 3 + 1] = Channel(value, layout.GreenMask());
        (*rgb)[i * 3 + 2] = Channel(value, layout.BlueMask());
    }
    return true;
}

bool ShotWritePng(const NiPixelData& shot, const std::string& path, std::string* error)
{
    std::vector<uint8_t> rgb;
    if (!ShotToRgb(shot, &rgb)) {
        *error = path + ": the frame is not in an RGB layout";
        return false;
    }
    return PlatWritePng(path, rgb.data(), shot.Width(), shot.Height(), 3, 0, error);
}

bool ShotReadScene(const std::string& scenePath, NiStream& stream, std::string* error)
{
    if (!stream.ReadFile(scenePath.c_str())) {
        // The stream's texts name the file where they concern it.
        const std::string why = NiStream::LastErrorText();
        *error = why.find(scenePath) != std::string::npos ? why : scenePath + ": " + why;
        return false;
    }
    // Top-level objects of other kinds are passed over, so success does not mean that there is
    // anything to draw.
    for (uint32_t i = 0; i < stream.TopLevelCount(); ++i) {
        if (NiAVObject* scene = NiKindCast<NiAVObject>(stream.TopLevelAt(i))) {
            scene->Tick(0.0f);
            scene->RebuildPropertyTable();
            scene->RebuildEffectLists();
        }
    }
    return true;
}

NiRefPtr<NiPixelData> ShotRenderFile(const std::string& scenePath, NiRenderer* renderer, std::string* error)
{
    // Declared before the stream, so it covers both the reading and the drawing and ends after the
    // stream has gone.
    const ShotImageTranslatorScope translator;
    NiStream stream;
    if (!ShotReadScene(scenePath, stream, error)) {
        return nullptr;
    }
    NiRefPtr<NiNode> root;
    NiRefPtr<NiCamera> camera;
    for (uint32_t i = 0; i < stream.TopLevelCount(); ++i) {
        NiObject* object = stream.TopLevelAt(i);
        if (root == nullptr) {
            root = NiKindCast<NiNode>(object);
        }
        if (camera == nullptr) {
            camera = ShotFirstCamera(object);
        }
    }
    // A camera that has no scene is dropped in favour of a framing one. The root matters only
    // here: a camera with a scene draws that scene, whichever node came first.
    if (camera == nullptr || camera->Scene() == nullptr) {
        if (root == nullptr) {
            *error = scenePath + ": holds neither a camera nor a node";
            return nullptr;
        }
        camera = ShotFramingCamera(root.Get(), float(renderer->FramebufferWidth()) /
                                                   float(renderer->FramebufferHeight()));
    }
    // Held by reference so that it survives being replaced until it is set again below; a return
    // added in between would have to restore it too.
    NiRefPtr<NiAccumulator> previous = renderer->Accumulator();
    renderer->SetAccumulator(new NiAlphaAccumulator);
    camera->SetRenderer(renderer);
    renderer->SetClearColour(NiFloatRgb(0.0f, 0.0f, 0.0f));
    camera->ClearViewport(NiRenderer::kClearColour | NiRenderer::kClearDepth);
    camera->RenderScene();
    NiRefPtr<NiPixelData> shot = renderer->TakeScreenShot(nullptr);
    camera->SetRenderer(nullptr);
    renderer->SetAccumulator(previous.Get());
    if (shot == nullptr) {
        *error = "the frame could not be read";
    }
    return shot;
}

int ShotMain(int argc, const char* const* argv)
{
    std::string scene;
    std::string png;
    uint32_t width = 640;
    uint32_t height = 480;
    bool usage = false;
    for (int i = 1; i < argc && !usage; ++i) {
        const std::string arg = argv[i];
        // An option without its value fails this test, and its leading dash then sends it to the
        // usage branch, as does a second scene name.
        if (arg == "--png" && i + 1 < argc) {
            png = argv[++i];
        } else if (arg == "--size" && i + 1 < argc) {
            usage = !ParseSize(argv[++i], &width, &height);
        } else if (scene.empty() && !arg.empty() && arg[0] != '-') {
            scene = arg;
        } else {
            usage = true;
        }
    }
    if (usage || scene.empty() || png.empty()) {
        std::fprintf(stderr, "usage: vxshot SCENE.nif --png FILE [--size WxH]\n");
        return 2;
    }
    // Headless: no display is needed.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    NiRegisterEngineClasses();
    std::string error;
    HWND window = nullptr;
    int result = 1;
    {
        // The inner block releases the renderer and the screenshot before the window is destroyed
        // below.
        NiRefPtr<NiRenderer> renderer = ShotMakeRenderer(width, height, true, &window, &error);
        NiRefPtr<NiPixelData> shot = renderer != nullptr ? ShotRenderFile(scene, renderer.Get(), &error) : nullptr;
        if (shot != nullptr && ShotWritePng(*shot, png, &error)) {
            result = 0;
        }
    }
    // Null here when ShotMakeRenderer failed, as it has then already destroyed any window it made.
    if (window != nullptr) {
        DestroyWindow(window);
    }
    if (result != 0) {
        std::fprintf(stderr, "vxshot: %s\n", error.c_str());
    }
    return result;
}
