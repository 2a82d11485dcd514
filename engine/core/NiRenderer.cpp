/*
 * Keeps the drawing state that renderers share and gives fixed answers for the operations a device
 * renderer may leave alone. Each renderer enters a process-wide list when constructed and leaves
 * it when destroyed, and the purge calls walk that list. Geometry is either offered to the
 * accumulator or displayed at once, in which case the shared state is swapped for the object's own
 * and put back afterwards.
 */
#include "engine/core/NiRenderer.h"

#include "engine/core/NiAVObject.h"
#include "engine/core/NiAccumulator.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiPropertyTable.h"

NI_IMPLEMENT_TYPE_RECORD(NiRenderer, NiObject)

bool NiRenderer::ms_bMeshError = false;

namespace {

// Function-local, so that it exists before any renderer made at start-up.
PooledList<NiRenderer>& RendererList()
{
    static PooledList<NiRenderer> s_kList(2);
    return s_kList;
}

}  // namespace

NiRenderer::NiRenderer()
{
    RendererList().AddTail(this);
}

NiRenderer::~NiRenderer()
{
    // Unlisted before the references go: releasing them may destroy other objects, and a purge set
    // off by that would otherwise still find this renderer.
    RendererList().Remove(this);
    m_spEffectLists = nullptr;
    m_spPropertyTable = nullptr;
    m_spAccumulator = nullptr;
}

void NiRenderer::SetAccumulator(NiAccumulator* accumulator)
{
    m_spAccumulator = accumulator;
}

void NiRenderer::SetCurrentPropertyTable(NiPropertyTable* table)
{
    m_spPropertyTable = table;
}

void NiRenderer::SetCurrentEffectLists(NiEffectListSet* set)
{
    m_spEffectLists = set;
}

bool NiRenderer::OfferToAccumulator(NiAVObject* geometry)
{
    // Held: registering may make the application swap the accumulator.
    NiRefPtr<NiAccumulator> accumulator = m_spAccumulator;
    return accumulator && accumulator->RegisterObject(geometry);
}

void NiRenderer::DisplayImmediately(NiCamera* camera, NiAVObject* geometry)
{
    if (geometry == nullptr) {
        return;
    }
    // Moving leaves the member null, so OfferToAccumulator answers false during Display and the
    // geometry draws at once instead of being queued.
    NiRefPtr<NiAccumulator> accumulator = std::move(m_spAccumulator);
    // These holders keep the previous table and lists alive while the members point at the
    // object's own.
    NiRefPtr<NiPropertyTable> table = m_spPropertyTable;
    NiRefPtr<NiEffectListSet> effects = m_spEffectLists;
    m_spPropertyTable = geometry->HeldPropertyTable();
    m_spEffectLists = geometry->HeldEffectLists();
    geometry->Display(camera);
    // A return added between the swap and these lines must restore all three as well, or later
    // geometry would draw without its accumulator. An accumulator set during Display is replaced
    // by the saved one.
    m_spPropertyTable = std::move(table);
    m_spEffectLists = std::move(effects);
    m_spAccumulator = std::move(accumulator);
}

void NiRenderer::PurgeEffectAll(NiDynamicEffect* effect)
{
    for (NiRenderer* renderer : RendererList()) {
        if (renderer == nullptr) {
            break;
        }
        // The base version does nothing, so a renderer without such a cache needs no override to
        // be in the list.
        renderer->DropEffectCache(effect);
    }
}

void NiRenderer::PurgeGeometryDataAll(NiGeometryData* data)
{
    for (NiRenderer* renderer : RendererList()) {
        if (renderer == nullptr) {
            break;
        }
        renderer->DropGeometryDataCache(data);
    }
}

const PooledList<NiRenderer>& NiRenderer::Renderers()
{
    return RendererList();
}

bool NiRenderer::TakeMeshError()
{
    // Several raises before one take merge into a single true, and the next take answers false.
    const bool raised = ms_bMeshError;
    ms_bMeshError = false;
    return raised;
}

// ---- Base answers ----------------------------------------------------------------

uint32_t NiRenderer::QueryStateSupport(NiPropertyTable*, NiEffectListSet*)
{
    return kBaseStateSupport;
}

bool NiRenderer::IsMirrored() const
{
    return false;
}

// Answers false for either wish, even for the unmirrored state the base is already in.
bool NiRenderer::SetMirrored(bool)
{
    return false;
}

bool NiRenderer::SetWBuffering(bool on)
{
    return !on;
}

void NiRenderer::SetStencilClearValue(uint32_t)
{
}

float NiRenderer::RenderStateScale() const
{
    return 1.0f;
}

void NiRenderer::SetRenderStateScale(float)
{
}

// The outputs are left unwritten, so callers must test the result before using them;
// TextureStatistics behaves the same way.
bool NiRenderer::QueryTextureMemory(uint32_t&, uint32_t&)
{
    return false;
}

bool NiRenderer::TextureStatistics(uint32_t&, uint32_t&, uint32_t&, uint32_t&, uint32_t&, uint32_t&)
{
    return false;
}

uint32_t NiRenderer::TextureManagerFlag() const
{
    return 0;
}

bool NiRenderer::ReservedQuery(uint32_t, uint32_t, uint32_t)
{
    return false;
}

void NiRenderer::StartFrame(NiCamera*)
{
}

void NiRenderer::EndFrame()
{
}

void NiRenderer::DropEffectCache(NiDynamicEffect*)
{
}

bool NiRenderer::ReservedAccept(uint32_t)
{
    return true;
}

void NiRenderer::DropGeometryDataCache(NiGeometryData*)
{
}

bool NiRenderer::ReservedRefuse(uint32_t)
{
    return false;
}

bool NiRenderer::ReservedRefuseToo(uint32_t)
{
    return false;
}

bool NiRenderer::PrepareBltSource(NiBltSource*)
{
    return true;
}

void NiRenderer::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiObject::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader(GetTypeRecord()->ClassName()));
}
