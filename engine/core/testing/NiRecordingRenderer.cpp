/*
 * Turns renderer calls into text lines that a test can compare, and answers them without a device.
 * Operations pass through Record, which logs first and then tells whether the call is refused; the
 * geometry draws reach it through RecordDraw, which also counts them and can raise the mesh error.
 * The accumulator puts its own notes into the same log, holds the objects offered between start
 * and finish, and hands them to the camera's renderer at the end. Its notes and the draw lines
 * therefore interleave in true call order only when that renderer is also its recorder.
 */
#include "engine/core/testing/NiRecordingRenderer.h"

#include <cstdarg>
#include <cstdio>

#include "engine/core/NiAVObject.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiDynamicEffect.h"
#include "engine/core/NiXform.h"

NI_IMPLEMENT_TYPE_RECORD(NiRecordingRenderer, NiRenderer)
NI_IMPLEMENT_TYPE_RECORD(NiRecordingAccumulator, NiAccumulator)

namespace {

// Declared apart from the definition because GCC does not accept the attribute there. It lets the
// compiler check the arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    // vsnprintf cuts text beyond 255 characters and still terminates it, so a long line is
    // shortened, not overrun.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

std::string Vec(const NiVec3& v)
{
    // %g prints at most six significant digits, so 0.1f is logged as 0.1 and nearly equal values
    // can give the same text.
    return Format("(%g,%g,%g)", double(v.x), double(v.y), double(v.z));
}

}  // namespace

std::vector<std::string> NiRecordingRenderer::CallNames() const
{
    std::vector<std::string> names;
    names.reserve(m_kLog.size());
    for (const std::string& line : m_kLog) {
        // Without a parenthesis find returns npos, and substr then takes the whole line:
        // "EndFrame" stays as it is, and "Accumulator.Start(refused)" becomes "Accumulator.Start".
        names.push_back(line.substr(0, line.find('(')));
    }
    return names;
}

void NiRecordingRenderer::Note(const std::string& line)
{
    if (!m_bSilent) {
        m_kLog.push_back(line);
    }
}

bool NiRecordingRenderer::Record(const char* name)
{
    if (!m_bSilent) {
        m_kLog.emplace_back(name);
    }
    // The line is already logged, so a refused call still shows up. The empty check spares
    // building a std::string for the lookup when nothing is refused.
    return m_kRefused.empty() || m_kRefused.count(name) == 0;
}

void NiRecordingRenderer::RecordDraw(const char* name, const void* data, const NiXform& world)
{
    // Counted before anything else, so silent and refused draws count too. Refusing a draw has no
    // further effect, since draws return nothing.
    ++m_uiDraws;
    if (m_bRaiseMeshError) {
        RaiseMeshError();
    }
    // Of the world transform only the translation is logged: a draw at (1,2,3) ends in
    // ",(1,2,3))". Rotation and scale differences stay invisible to a test.
    Record(name, [&] { return Format("%p,", data) + Vec(world.m_kTranslate); });
}

// ---- The operation table ------------------------------------------------------------

const NiPixelLayout* NiRecordingRenderer::ChooseTextureFormat(const NiTextureFormatPrefs& prefs)
{
    Record("ChooseTextureFormat", [&] { return std::string(Format("%u,%u,%u", prefs.m_ePixelLayout, prefs.m_eMipMap, prefs.m_eAlpha)); });
    // Null whether or not the call is refused.
    return nullptr;
}

uint32_t NiRecordingRenderer::QueryStateSupport(NiPropertyTable* table, NiEffectListSet* effects)
{
    // Only a call that is not refused reaches the base implementation; a refused one answers 0
    // without asking it.
    return Record("QueryStateSupport", [&] { return std::string(Format("%p,%p", static_cast<void*>(table), static_cast<void*>(effects))); })
               ? NiRenderer::QueryStateSupport(table, effects)
               : 0;
}

bool NiRecordingRenderer::SetRenderTarget(NiRenderedTexture* texture)
{
    return Record("SetRenderTarget", [&] { return std::string(Format("%p", static_cast<void*>(texture))); });
}

bool NiRecordingRenderer::ShowFrame()
{
    return Record("ShowFrame");
}

bool NiRecordingRenderer::ClearPort(const NiPort* port, uint32_t flags)
{
    // A null port is logged as "-", so flags of 3 give "ClearPort(-,3)".
    if (port == nullptr) {
        return Record("ClearPort", [&] { return std::string(Format("-,%u", flags)); });
    }
    // The edges come in the order left, right, top, bottom, not as corner pairs.
    return Record("ClearPort", [&] { return std::string(Format("(%g,%g,%g,%g),%u", double(port->m_fLeft), double(port->m_fRight),
                                      double(port->m_fTop), double(port->m_fBottom), flags)); });
}

NiPixelData* NiRecordingRenderer::TakeScreenShot(const NiPixelRect* rect)
{
    Record("TakeScreenShot", [&] { return std::string(rect == nullptr ? "-" : Format("%u,%u,%u,%u", rect->m_uiLeft, rect->m_uiRight,
                                                             rect->m_uiTop, rect->m_uiBottom)); });
    return nullptr;  // no pixels to give
}

bool NiRecordingRenderer::BlitImage(NiBltSource* source, const NiPixelRect* rect, uint32_t x, uint32_t y)
{
    // Only the presence of a rectangle is logged, not its edges.
    return Record("BlitImage", [&] { return std::string(Format("%p,%s,%u,%u", static_cast<void*>(source), rect == nullptr ? "-" : "rect", x, y)); });
}

bool NiRecordingRenderer::SetClearColour(const NiFloatRgb& colour)
{
    return Record("SetClearColour", [&] { return std::string(Format("%g,%g,%g", double(colour.r), double(colour.g), double(colour.b))); });
}

bool NiRecordingRenderer::PreloadTexture(NiTexture* texture, uint32_t unused, bool hold)
{
    return Record("PreloadTexture", [&] { return std::string(Format("%p,%u,%d", static_cast<void*>(texture), unused, hold ? 1 : 0)); });
}

bool NiRecordingRenderer::ReleaseAllTextureSurfaces(bool flushHeld)
{
    return Record("ReleaseAllTextureSurfaces", [&] { return std::string(flushHeld ? "1" : "0"); });
}

bool NiRecordingRenderer::ReleaseTextureSurfaces(NiTexture* texture)
{
    return Record("ReleaseTextureSurfaces", [&] { return std::string(Format("%p", static_cast<void*>(texture))); });
}

bool NiRecordingRenderer::SetTextureManagerSetting(uint32_t setting)
{
    // A refused setting is not stored, so TextureManagerSetting keeps reporting the previous
    // value.
    if (!Record("SetTextureManagerSetting", [&] { return std::string(Format("%u", setting)); })) {
        return false;
    }
    m_uiTextureSetting = setting;
    return true;
}

void NiRecordingRenderer::StartFrame(NiCamera*)
{
    // The camera is left out, so the line is the bare name without parentheses.
    Record("StartFrame");
}

void NiRecordingRenderer::EndFrame()
{
    Record("EndFrame");
}

void NiRecordingRenderer::DropEffectCache(NiDynamicEffect* effect)
{
    // Logs the effect's id instead of its address, and "-" for null.
    Record("DropEffectCache", [&] { return std::string(effect != nullptr ? Format("%u", effect->EffectId()) : "-"); });
}

bool NiRecordingRenderer::LoadCameraView(const NiVec3& position, const NiVec3& direction, const NiVec3& up,
                                         const NiVec3& right, const NiFrustum& f, const NiPort& p)
{
    // The vectors are formatted one by one and joined as strings, so they do not share the one
    // 256-byte buffer with the frustum and port numbers. The frustum's six values precede the
    // port's four.
    return Record("LoadCameraView", [&] { return std::string(Vec(position) + "," + Vec(direction) + "," + Vec(up) + "," + Vec(right) +
                      Format(",(%g,%g,%g,%g,%g,%g),(%g,%g,%g,%g)", double(f.m_fLeft), double(f.m_fRight),
                             double(f.m_fTop), double(f.m_fBottom), double(f.m_fNear), double(f.m_fFar),
                             double(p.m_fLeft), double(p.m_fRight), double(p.m_fTop), double(p.m_fBottom))); });
}

void NiRecordingRenderer::DrawTriShape(NiTriShapeData* data, NiSkinInstance*, const NiXform& world,
                                       const NiEnclosingSphere&)
{
    // The skin and the bound are ignored, so the log does not show whether a skin was passed.
    RecordDraw("DrawTriShape", data, world);
}

void NiRecordingRenderer::DrawTriangles(NiTrianglesData* data, const NiXform& world, const NiEnclosingSphere&)
{
    RecordDraw("DrawTriangles", data, world);
}

void NiRecordingRenderer::DrawTriStrip(NiTriStripData* data, const NiXform& world, const NiEnclosingSphere&)
{
    RecordDraw("DrawTriStrip", data, world);
}

void NiRecordingRenderer::DrawTriStrips(NiTriStripsData* data, NiSkinInstance*, const NiXform& world,
                                        const NiEnclosingSphere&)
{
    RecordDraw("DrawTriStrips", data, world);
}

void NiRecordingRenderer::DrawParticles(NiParticlesData* data, const NiXform& world, const NiEnclosingSphere&)
{
    RecordDraw("DrawParticles", data, world);
}

void NiRecordingRenderer::DrawLines(NiLinesData* data, const NiXform& world, const NiEnclosingSphere&)
{
    RecordDraw("DrawLines", data, world);
}

void NiRecordingRenderer::DrawScreenPolygon(uint16_t vertices, const NiVec3*, const NiVec2* texture,
                                            const NiFloatRgba* colours)
{
    // Repeats the steps of RecordDraw because there is no data pointer or world transform to log.
    // Three vertices with colours but no texture give "DrawScreenPolygon(3,-,colours)".
    ++m_uiDraws;
    if (m_bRaiseMeshError) {
        RaiseMeshError();
    }
    Record("DrawScreenPolygon", [&] { return std::string(Format("%u,%s,%s", unsigned(vertices), texture != nullptr ? "tex" : "-",
                                       colours != nullptr ? "colours" : "-")); });
}

bool NiRecordingRenderer::SetVertexPackingFlag(const NiSurfacePlane* const* planes, uint32_t count,
                                               uint32_t frustumPlanes, uint32_t frustumMask)
{
    // Replaces the previous list even when the call is silent or refused. Only the pointers are
    // copied, so the planes must outlive a test's use of LastActivePlanes.
    m_kLastPlanes.assign(planes, planes + count);
    // Record stands first so that a call with no planes is still logged. The answer is true only
    // when the call is not refused and count is above 0.
    return Record("SetVertexPackingFlag", [&] { return std::string(Format("%u,%u,0x%02x", count, frustumPlanes, frustumMask)); }) && count != 0;
}

void NiRecordingRenderer::DropGeometryDataCache(NiGeometryData* data)
{
    Record("DropGeometryDataCache", [&] { return std::string(Format("%p", static_cast<void*>(data))); });
}

bool NiRecordingRenderer::PrecacheTexture(NiTexture* texture)
{
    return Record("PrecacheTexture", [&] { return std::string(Format("%p", static_cast<void*>(texture))); });
}

bool NiRecordingRenderer::PrepareRenderedTexture(NiRenderedTexture* texture)
{
    return Record("PrepareRenderedTexture", [&] { return std::string(Format("%p", static_cast<void*>(texture))); });
}

NiRendererData* NiRecordingRenderer::PreparePalette(NiPalette* palette)
{
    Record("PreparePalette", [&] { return std::string(Format("%p", static_cast<void*>(palette))); });
    return nullptr;  // it keeps no device data
}

bool NiRecordingRenderer::PrepareBltSource(NiBltSource* source)
{
    return Record("PrepareBltSource", [&] { return std::string(Format("%p", static_cast<void*>(source))); });
}

// ---- The accumulator ----------------------------------------------------------------------

void NiRecordingAccumulator::Note(const std::string& line)
{
    // Without a recorder the notes are dropped, while collecting and drawing go on as usual.
    if (m_pkRecorder != nullptr) {
        m_pkRecorder->Note(line);
    }
}

bool NiRecordingAccumulator::StartAccumulating(NiCamera* camera)
{
    Note(refuseStart ? "Accumulator.Start(refused)" : "Accumulator.Start");
    // When refusing, the base start is skipped as well, so the base does not begin a pass.
    return !refuseStart && NiAccumulator::StartAccumulating(camera);
}

bool NiRecordingAccumulator::RegisterObject(NiAVObject* geometry)
{
    // A null object and one without a name both appear as "-".
    const char* name = geometry != nullptr && geometry->Name() != nullptr ? geometry->Name() : "-";
    Note(std::string("Accumulator.Register(") + name + ")");
    // The pointer is stored raw, null included, so an object must stay alive until
    // FinishAccumulating has drawn it.
    m_kCollected.push_back(geometry);
    return true;
}

void NiRecordingAccumulator::FinishAccumulating()
{
    Note("Accumulator.Finish");
    NiCamera* camera = m_pkCamera;
    // Drawing goes through the camera's renderer, not the recorder. Without a camera or renderer
    // the collected objects are discarded undrawn.
    if (camera != nullptr && camera->Renderer() != nullptr) {
        for (NiAVObject* geometry : m_kCollected) {
            camera->Renderer()->DisplayImmediately(camera, geometry);
        }
    }
    // Emptied even when nothing was drawn, or the next pass would draw these objects again.
    // Collected is therefore useful only before the finish.
    m_kCollected.clear();
    // The base finishes last, after the loop has used the camera it holds.
    NiAccumulator::FinishAccumulating();
}
