// The texture pipeline on the stand-in: the analysis's lines per device,
// the caps tables, the pass lists of map and effect combinations, the stage
// states a pass leaves, the support query's needs and the effect transforms.
#include <functional>

#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiFogProperty.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiTextureEffect.h"
#include "engine/core/testing/NiRecordingRenderer.h"
#include "engine/render/NiDX7RenderState.h"
#include "engine/render/NiRenderedTexture.h"
#include "engine/render/tests/NiDX7PipelineSupport.h"

namespace {

using Pipeline = NiDX7TexturePipeline;

// Both devices of the default machine with their caps changed.
void UseCaps(const std::function<void(D3DDEVICEDESC7&)>& change)
{
    // The change starts from a fresh default profile, so the caps of one round of a loop do not
    // carry into the next. It has to run before Build or Make, because the renderer and its
    // pipeline read the caps as they are created.
    PlatDrawProfile profile = PlatDrawDefaultProfile();
    for (PlatD3DDeviceProfile& device : profile.drivers[0].devices) {
        // Both device descriptions get the same change, so a test's result does not depend on
        // which of the two the renderer picks.
        change(device.desc);
    }
    PlatDrawUseProfile(profile);
}

// Holds the scene of one test (property table, texturing property, effect list) and reads back
// what the pipeline made of it. Passes() turns the pass list into a string, and the state getters
// ask the device itself, so the tests see what arrived there rather than what the pipeline
// believes it sent.
class NiDX7TexturePipelineTest : public NiDX7PipelineTest {
public:
    // The scene's references are let go before the base class tears down its part.
    void TearDown() override
    {
        m_effects = nullptr;
        m_table = nullptr;
        m_property = nullptr;
        m_effectObjects.clear();
        NiDX7PipelineTest::TearDown();
    }
    // Everything of one round of a test that builds several pipelines.
    void DropScene()
    {
        // Used between the rounds of a loop: scene first, then the pipeline, then what the base
        // class built. It leaves m_effectObjects alone, so a test that adds effects in several
        // rounds has to clear that list itself, or the numbers printed by Passes() go on from the
        // round before.
        m_table = nullptr;
        m_property = nullptr;
        m_effects = nullptr;
        DropPipeline();
        Drop();
    }
    // A fresh property table with a texturing property of apply mode MODULATE.
    NiTexturingProperty* Property()
    {
        // Property() has to come before Effect() and before the scene functions of the case
        // tables: it makes the effect list that Effect() adds to and the texturing property that
        // the maps are set on. The returned pointer stays valid while m_property holds the object,
        // which is until the next call, DropScene or TearDown.
        m_table = new NiPropertyTable;
        m_property = new NiTexturingProperty;
        m_table->PutProperty(m_property.Get());
        m_effects = new NiEffectListSet;
        return m_property.Get();
    }
    // Makes an effect with a texture of the given kind, adds it to the current list and keeps it
    // in m_effectObjects. Kind 10 is what the tests pass for a texture that the mode table cannot
    // use.
    NiTextureEffect* Effect(uint32_t mode, uint32_t kind = 1, bool clipped = false,
                            uint32_t coords = NiTextureEffect::WORLD_PARALLEL)
    {
        NiRefPtr<NiTextureEffect> effect = new NiTextureEffect;
        effect->SetTextureMode(mode);
        effect->SetCoordMode(coords);
        effect->SetTexture(Texture(kind));
        effect->SetPlaneEnabled(clipped);
        // This works on the projection and plane as they are now. A caller that changes either
        // afterwards has to compute again, as Projector does.
        effect->ComputeWorldProjection();
        m_effects->AddEffect(effect.Get());
        // The position in this list is the number that Name() prints, counted over all modes
        // together: a light added first and a shadow added second read as light0 and shadow1.
        m_effectObjects.push_back(effect);
        return effect.Get();
    }
    // The pass list as names: records of one pass joined by '+', passes by " | ".
    std::string Passes() const
    {
        // Two passes, the first with the dark map and the second with the base and detail maps,
        // give "dark | base+detail". The list can be read straight after BuildPasses, without
        // setting up a pass.
        std::string out;
        for (uint32_t p = 0; p < m_pipeline->PassCount(); ++p) {
            const Pipeline::Pass& pass = m_pipeline->PassAt(p);
            out += p == 0 ? "" : " | ";
            for (uint32_t r = 0; r < pass.m_uiCount; ++r) {
                out += (r == 0 ? "" : "+") + Name(pass.m_apkRecords[r]);
            }
        }
        return out;
    }
    // Finds a record's name by identity: the shared no-texture record by its address, clip records
    // by asking the pipeline, the rest by comparing the record's source with the slots and then
    // with the effects of the test.
    std::string Name(const Pipeline::Record* record) const
    {
        if (record == &m_pipeline->NoTextureRecord()) {
            return "none";
        }
        // Light clips and shadow clips print alike, so a pass string does not tell them apart.
        // ClipCoordinateFollowsThePlane does that through the sign of the clip coordinate.
        if (m_pipeline->IsLightClip(record) || m_pipeline->IsShadowClip(record)) {
            return "clip";
        }
        static const char* const kSlots[] = {"base", "dark", "detail", "gloss", "glow", "bump"};
        for (uint32_t i = 0; i < m_property->Slots().EndIndex(); ++i) {
            // The null test keeps a record without a source from matching a slot that yields null.
            if (record->m_pvSource != nullptr && record->m_pvSource == m_property->Slot(i)) {
                // Slots from 6 on are decals, counted from zero: slot 7 reads as decal1. The names
                // in kSlots depend on the order of the slots before that.
                return i < 6 ? kSlots[i] : "decal" + std::to_string(i - 6);
            }
        }
        for (size_t i = 0; i < m_effectObjects.size(); ++i) {
            if (record->m_pvSource == m_effectObjects[i].Get()) {
                static const char* const kModes[] = {"light", "shadow", "env", "fog"};
                // The texture mode indexes kModes directly, so the names have to stay in the order
                // of the mode values, and a mode beyond the fourth needs an entry here first.
                return kModes[m_effectObjects[i]->TextureMode()] + std::to_string(i);
            }
        }
        // No expected string contains a question mark, so a record that matches nothing fails the
        // comparison and shows up in the message.
        return "?";
    }
    DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state)
    {
        DWORD value = 0;
        m_renderer->Device()->GetTextureStageState(stage, state, &value);
        return value;
    }
    DWORD RenderState(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0;
        m_renderer->Device()->GetRenderState(state, &value);
        return value;
    }
    IDirectDrawSurface7* Bound(DWORD stage)
    {
        // GetTexture adds a reference to the surface it returns. It is given back at once, so the
        // pointer is good for comparing but must not be kept or released by the caller.
        IDirectDrawSurface7* surface = nullptr;
        m_renderer->Device()->GetTexture(stage, &surface);
        if (surface != nullptr) {
            surface->Release();
        }
        return surface;
    }
    // The row vector (p, 1) times the stage's texture transform.
    NiVec3 Transformed(DWORD stage, const NiVec3& p)
    {
        // The texture matrices have consecutive state numbers, so the stage is added to the first.
        // The fourth column is ignored and nothing is divided, which is why a projected coordinate
        // comes back with its undivided z.
        D3DMATRIX m{};
        m_renderer->Device()->GetTransform(D3DTRANSFORMSTATETYPE(D3DTRANSFORMSTATE_TEXTURE0 + stage), &m);
        return NiVec3(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
                      p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
    }

    NiRefPtr<NiPropertyTable> m_table;
    // A second reference beside the table's, because Name() needs the slots to match records
    // against.
    NiRefPtr<NiTexturingProperty> m_property;
    NiRefPtr<NiEffectListSet> m_effects;
    // Keeps the effects reachable in the order in which they were added, for the numbering in
    // Name().
    std::vector<NiRefPtr<NiTextureEffect>> m_effectObjects;
};

// ---- The analysis --------------------------------------------------------------

TEST_F(NiDX7TexturePipelineTest, CreationRunsTheQuickFormOnly)
{
    // With false, Build leaves the pipeline as creation made it. Tests that want the full analysis
    // after this call Reanalyse themselves, often with a validate predicate set in between.
    ASSERT_NE(Build(false), nullptr);
    EXPECT_EQ(PipelineLog(), "(Creation): Attempting to create texture pipeline manager\n"
                             "(Creation): Texture pipeline manager creation succeeded\n");
    // Every blend exists on the default device: multi-pass, but no pass blend for MODULATE2X.
    EXPECT_EQ(m_pipeline->ModeEntry(Pipeline::COMBINE_ADD, 1, 1), Pipeline::MODE_MULTI);
    // Kinds 0 and 9 have an entry too, because the quick form fills the table without drawing on
    // probes. After a full analysis a kind without a probe has 0 instead, as AnalysisTableEntries
    // shows.
    EXPECT_EQ(m_pipeline->ModeEntry(Pipeline::COMBINE_MODULATE, 0, 9), Pipeline::MODE_MULTI);
    EXPECT_EQ(m_pipeline->ModeEntry(Pipeline::COMBINE_MODULATE2X, 1, 1), 0);
    // The trilinear and independent addressing flags are set here before anything was validated.
    // The full analysis can take them away again, as in the case VertexLastWins.
    EXPECT_EQ(m_pipeline->Flags() & (Pipeline::FLAG_MULTI_TRILINEAR | Pipeline::FLAG_ANALYSED |
                                     Pipeline::FLAG_MULTI_INDEPENDENT_UV | Pipeline::FLAG_HARDWARE),
              Pipeline::FLAG_MULTI_TRILINEAR | Pipeline::FLAG_ANALYSED | Pipeline::FLAG_MULTI_INDEPENDENT_UV |
                  Pipeline::FLAG_HARDWARE);
}

// One device for the full analysis: its stage and texture limits, the set-ups it refuses, and the
// log and flags that must result.
struct AnalysisCase {
    const char* name;
    WORD blendStages;
    WORD textures;
    // Fails ValidateDevice for the stage set-ups it picks; empty: never.
    std::function<bool(const PlatStageStates&)> fails;
    // Compared as a whole with what Reanalyse logs, so the order, number and exact spacing of the
    // lines all count.
    const char* lines;
    // Each bit given here must be set, and each bit of flagsClear must be clear. A bit in neither
    // mask is not checked, such as FLAG_VERTEX_LAST in AddAndModulate2xFail.
    uint32_t flagsSet;
    uint32_t flagsClear;
};

// Runs the full analysis once per entry of the table below, on a pipeline that was created while
// nothing was refused.
class NiDX7AnalysisTest : public NiDX7TexturePipelineTest, public ::testing::WithParamInterface<AnalysisCase> {};

// Probes of kind 1 only on both stages: one pair per combining operation, so
// four pairs are counted; a failed one is multi-pass when its operation has a
// pass blend (0 to 2), invalid otherwise (3).
const AnalysisCase kAnalysisCases[] = {
    {"AllSinglePass", 4, 4, {},
     "(Creation): Device supports vertex-firstsingle pass multitexturing: 4 modes\n"
     "(Creation): Device supports more single-pass vertex-first than vertex-last modes\n"
     "(Creation): Number of available single-pass multitexture modes: 4\n"
     "(Creation): Number of available multi-pass multitexture modes: 0\n"
     "(Creation): Number of available invalid multitexture modes: 0\n",
     Pipeline::FLAG_MULTI_TRILINEAR | Pipeline::FLAG_MULTI_INDEPENDENT_UV, Pipeline::FLAG_VERTEX_LAST},
    {"AddAndModulate2xFail", 4, 4,
     [](const PlatStageStates& s) {
         // Stage 1 carries the combining operation, so this refuses two of the four pairs. ADD has
         // a pass blend and becomes multi-pass, MODULATE2X has none and becomes invalid: 2 single,
         // 1 multi-pass and 1 invalid make up the four.
         return s.states[1][D3DTSS_COLOROP] == D3DTOP_ADD || s.states[1][D3DTSS_COLOROP] == D3DTOP_MODULATE2X;
     },
     "(Creation): Device supports vertex-firstsingle pass multitexturing: 2 modes\n"
     "(Creation): Device supports more single-pass vertex-first than vertex-last modes\n"
     "(Creation): Number of available single-pass multitexture modes: 2\n"
     "(Creation): Number of available multi-pass multitexture modes: 1\n"
     "(Creation): Number of available invalid multitexture modes: 1\n",
     Pipeline::FLAG_MULTI_TRILINEAR | Pipeline::FLAG_MULTI_INDEPENDENT_UV, 0},
    {"NothingSinglePass", 4, 4, [](const PlatStageStates& s) { return s.activeStages >= 2; },
     "(Creation): Device supports no single-pass modes\n"
     "(Creation): Number of available single-pass multitexture modes: 0\n"
     "(Creation): Number of available multi-pass multitexture modes: 3\n"
     "(Creation): Number of available invalid multitexture modes: 1\n",
     // No single-pass pair is retested, so nothing fails.
     Pipeline::FLAG_MULTI_TRILINEAR | Pipeline::FLAG_MULTI_INDEPENDENT_UV, 0},
    // Fewer textures than stages: both layouts are tried, and they tie.
    {"VertexLastTies", 3, 2, {},
     "(Creation): Device supports vertex-firstsingle pass multitexturing: 4 modes\n"
     "(Creation): - trying single-pass vertex-last\n"
     "(Creation): Device supports vertex-lastsingle pass multitexturing: 4 modes\n"
     "(Creation): Device supports an equal number ofsingle-pass vertex-first and vertex-last modes\n"
     "(Creation): Number of available single-pass multitexture modes: 4\n"
     "(Creation): Number of available multi-pass multitexture modes: 0\n"
     "(Creation): Number of available invalid multitexture modes: 0\n",
     Pipeline::FLAG_MULTI_TRILINEAR, Pipeline::FLAG_VERTEX_LAST},
    // Only three active stages validate: vertex-last wins; the retests run with
    // stage 2 disabled and so fail both.
    {"VertexLastWins", 3, 2, [](const PlatStageStates& s) { return s.activeStages != 3; },
     "(Creation): - trying single-pass vertex-last\n"
     "(Creation): Device supports vertex-lastsingle pass multitexturing: 4 modes\n"
     "(Creation): Device supports more single-pass vertex-last than vertex-first modes\n"
     "(Creation): Number of available single-pass multitexture modes: 4\n"
     "(Creation): Number of available multi-pass multitexture modes: 0\n"
     "(Creation): Number of available invalid multitexture modes: 0\n"
     "(Creation): Device cannot do trilerp in multitexture mode\n"
     "(Creation): Device cannot do independent texture addressing inmultitexture mode\n"
     "(Creation): NI D3D Renderer will multipass these cases\n",
     Pipeline::FLAG_VERTEX_LAST, Pipeline::FLAG_MULTI_TRILINEAR | Pipeline::FLAG_MULTI_INDEPENDENT_UV},
    {"TrilinearFails", 4, 4, [](const PlatStageStates& s) { return s.states[0][D3DTSS_MIPFILTER] == D3DTFP_LINEAR; },
     "(Creation): Device supports vertex-firstsingle pass multitexturing: 4 modes\n"
     "(Creation): Device supports more single-pass vertex-first than vertex-last modes\n"
     "(Creation): Number of available single-pass multitexture modes: 4\n"
     "(Creation): Number of available multi-pass multitexture modes: 0\n"
     "(Creation): Number of available invalid multitexture modes: 0\n"
     "(Creation): Device cannot do trilerp in multitexture mode\n",
     Pipeline::FLAG_MULTI_INDEPENDENT_UV, Pipeline::FLAG_MULTI_TRILINEAR},
    {"IndependentAddressingFails", 4, 4,
     [](const PlatStageStates& s) { return s.states[0][D3DTSS_ADDRESSU] != s.states[1][D3DTSS_ADDRESSU]; },
     "(Creation): Device supports vertex-firstsingle pass multitexturing: 4 modes\n"
     "(Creation): Device supports more single-pass vertex-first than vertex-last modes\n"
     "(Creation): Number of available single-pass multitexture modes: 4\n"
     "(Creation): Number of available multi-pass multitexture modes: 0\n"
     "(Creation): Number of available invalid multitexture modes: 0\n"
     "(Creation): Device cannot do independent texture addressing inmultitexture mode\n"
     "(Creation): NI D3D Renderer will multipass these cases\n",
     Pipeline::FLAG_MULTI_TRILINEAR, Pipeline::FLAG_MULTI_INDEPENDENT_UV},
    // One stage: the full test is never run, so nothing is printed.
    {"OneStage", 1, 1, {}, "", Pipeline::FLAG_MULTI_TRILINEAR, Pipeline::FLAG_VERTEX_LAST},
};

TEST_P(NiDX7AnalysisTest, LinesAndFlags)
{
    const AnalysisCase& c = GetParam();
    // The limits go in before Build, whereas the predicate is set after it, so that it acts on
    // Reanalyse alone.
    UseCaps([&](D3DDEVICEDESC7& d) {
        d.wMaxTextureBlendStages = c.blendStages;
        d.wMaxSimultaneousTextures = c.textures;
    });
    ASSERT_NE(Build(false), nullptr);
    if (c.fails) {
        // The case says true for a set-up to refuse, and the device wants a result code, so the
        // answer is translated here.
        PlatSetValidatePredicate([&](const PlatStageStates& s) { return c.fails(s) ? D3DERR_TOOMANYOPERATIONS : D3D_OK; });
    }
    // Moves the start of PipelineLog to the current end of the log. Without it the lines of
    // creation would stand before the ones expected here.
    m_logBefore = LogText().size();
    ASSERT_TRUE(m_pipeline->Reanalyse());
    EXPECT_EQ(PipelineLog(), c.lines);
    // Comparing with the whole mask demands all of its bits; a test for non-zero would be content
    // with one.
    EXPECT_EQ(m_pipeline->Flags() & c.flagsSet, c.flagsSet);
    EXPECT_EQ(m_pipeline->Flags() & c.flagsClear, 0u);
    // The probes are gone and the stages unbound.
    EXPECT_EQ(Bound(0), nullptr);
    EXPECT_EQ(Bound(1), nullptr);
}

// The case's name becomes the end of the test's name, so names must be unique within a table and
// made of characters that the test library accepts, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(Devices, NiDX7AnalysisTest, ::testing::ValuesIn(kAnalysisCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads single entries of the mode table after a full analysis with probes of two kinds and ADD
// refused. In an entry, 0x80 marks a pair that validated in one pass and the low bits stand for a
// pass blend, so 0x82 has both ways open.
TEST_F(NiDX7TexturePipelineTest, AnalysisTableEntries)
{
    ASSERT_NE(Build(false), nullptr);
    // Probes exist for kinds 1 and 5, so a pair with kind 2 is never tried and its entry stays 0.
    m_source->m_probeKinds = {1, 5};
    PlatSetValidatePredicate([](const PlatStageStates& s) {
        return s.states[1][D3DTSS_COLOROP] == D3DTOP_ADD ? D3DERR_TOOMANYOPERATIONS : D3D_OK;
    });
    ASSERT_TRUE(m_pipeline->Reanalyse());
    // Single with its pass blend; failed but blendable; single without a blend;
    // a kind without a probe.
    EXPECT_EQ(m_pipeline->ModeEntry(Pipeline::COMBINE_MODULATE, 5, 1), 0x82);
    // ADD was refused by the predicate, so the 0x80 bit is missing and the pass blend alone
    // remains: the pair can still be drawn in two passes.
    EXPECT_EQ(m_pipeline->ModeEntry(Pipeline::COMBINE_ADD, 1, 5), 0x02);
    EXPECT_EQ(m_pipeline->ModeEntry(Pipeline::COMBINE_MODULATE2X, 1, 1), 0x80);
    EXPECT_EQ(m_pipeline->ModeEntry(Pipeline::COMBINE_MODULATE, 1, 2), 0);
    // Kind 10 gives 0 as well. Other tests rely on this when they use Texture(10) for a map that
    // cannot be drawn.
    EXPECT_EQ(m_pipeline->ModeEntry(Pipeline::COMBINE_MODULATE, 10, 1), 0);
}

TEST_F(NiDX7TexturePipelineTest, MissingSelectArg2FailsCreation)
{
    // The renderer makes its pipeline as it is created: without SELECTARG2 the
    // renderer itself is refused, after the pipeline's lines.
    UseCaps([](D3DDEVICEDESC7& d) { d.dwTextureOpCaps &= ~D3DTEXOPCAPS_SELECTARG2; });
    // Make is called directly because it is the renderer itself that must not come into being;
    // there is no pipeline to look at afterwards.
    EXPECT_EQ(Make(0), nullptr);
    // The whole log is needed here, with its prefixes and the renderer's own lines, which
    // PipelineLog does not give in this form.
    const std::string log = LogText();
    // The three lines are searched as one string, so they must follow one another without a line
    // between them.
    EXPECT_NE(log.find("NI D3D Renderer: (Creation): Attempting to create texture pipeline manager\n"
                       "NI D3D Renderer WARNING: (Creation): Device cannot support required SELECTARG2 mode\n"
                       "NI D3D Renderer ERROR: Creation failed: 3D Device cannot support required capabilities\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Renderer creation successful"), std::string::npos);
    // The error text is read through the class, since there is no renderer object to ask.
    EXPECT_STREQ(NiDX7Renderer::LastErrorText(), "Creation failed: 3D Device cannot support required capabilities");
}

// ---- Caps tables ---------------------------------------------------------------

TEST_F(NiDX7TexturePipelineTest, ClampTable)
{
    // Modes 0 to 3 work like two bits: value 2 wraps U and value 1 wraps V, so mode 1 clamps U and
    // wraps V. Mode 4 lies past them and wraps both ways like mode 3. The function is static and
    // needs no pipeline.
    const DWORD c = D3DTADDRESS_CLAMP;
    const DWORD w = D3DTADDRESS_WRAP;
    const DWORD expected[5][2] = {{c, c}, {c, w}, {w, c}, {w, w}, {w, w}};
    for (uint32_t mode = 0; mode < 5; ++mode) {
        DWORD u = 0, v = 0;
        Pipeline::ClampModes(mode, u, v);
        EXPECT_EQ(u, expected[mode][0]) << mode;
        EXPECT_EQ(v, expected[mode][1]) << mode;
    }
}

// One set of filter caps with the filter table that the pipeline must derive from it.
struct FilterCase {
    const char* name;
    DWORD caps;
    // (min, mag, mip) of modes 0 to 5
    DWORD table[6][3];
    // How often the filtering warning must appear in the log. A device with a mip cap alone gives
    // two, one without filter caps gives one.
    size_t warnings;
};

// Checks the six filter modes for each set of caps below.
class NiDX7FilterTableTest : public NiDX7TexturePipelineTest, public ::testing::WithParamInterface<FilterCase> {};

// The mip filter's numbers are shifted by one against those of min and mag, so the same letter
// reads differently by column: {L, L, P} is bilinear without mipmaps, {L, L, L} is bilinear with
// the nearest mipmap.
constexpr DWORD P = 1;  // POINT of min and mag, NONE of mip
constexpr DWORD L = 2;  // LINEAR of min and mag, POINT of mip
constexpr DWORD ML = 3;  // LINEAR of mip

// With full caps modes 2 and 4 are the ones that blend between mipmaps. Where that cap is missing
// they fall back to the nearest mipmap: in NewCapsMipPointOnly mode 2 becomes {L, L, L}, the same
// as mode 5, and mode 4 becomes {P, P, L}, the same as mode 3.
const FilterCase kFilterCases[] = {
    {"NewCapsWithMipLinear",
     D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR |
         D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR,
     {{P, P, P}, {L, L, P}, {L, L, ML}, {P, P, L}, {P, P, ML}, {L, L, L}},
     0},
    {"NewCapsMipPointOnly", D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFPOINT,
     {{P, P, P}, {L, L, P}, {L, L, L}, {P, P, L}, {P, P, L}, {L, L, L}},
     0},
    // Point only: the linear modes fall back to point; no mip filter at all.
    {"NewCapsPointNoMip", D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT,
     {{P, P, P}, {P, P, P}, {P, P, P}, {P, P, P}, {P, P, P}, {P, P, P}},
     0},
    // A mip cap alone: neither a point nor a linear min or mag filter.
    {"NewCapsNoMinMag", D3DPTFILTERCAPS_MIPFPOINT,
     {{P, P, P}, {P, P, P}, {P, P, L}, {P, P, L}, {P, P, L}, {P, P, L}},
     2},
    {"OldCapsAll",
     D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MIPNEAREST | D3DPTFILTERCAPS_MIPLINEAR |
         D3DPTFILTERCAPS_LINEARMIPNEAREST | D3DPTFILTERCAPS_LINEARMIPLINEAR,
     {{P, P, P}, {L, L, P}, {L, L, ML}, {P, P, L}, {P, P, ML}, {L, L, L}},
     0},
    // Without the linear mip caps modes 2 and 4 take mode 5's mip filter.
    {"OldCapsNoLinearMips", D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MIPLINEAR,
     {{P, P, P}, {L, L, P}, {L, L, L}, {P, P, P}, {P, P, L}, {L, L, L}},
     0},
    {"NoCaps", 0, {{P, P, P}, {P, P, P}, {P, P, P}, {P, P, P}, {P, P, P}, {P, P, P}}, 1},
};

TEST_P(NiDX7FilterTableTest, FromCaps)
{
    const FilterCase& c = GetParam();
    UseCaps([&](D3DDEVICEDESC7& d) { d.dpcTriCaps.dwTextureFilterCaps = c.caps; });
    ASSERT_NE(Build(false), nullptr);
    for (uint32_t mode = 0; mode < 6; ++mode) {
        // No table entry is 0, so an output that FilterModes leaves unwritten fails the
        // comparison.
        DWORD min = 0, mag = 0, mip = 0;
        m_pipeline->FilterModes(mode, min, mag, mip);
        EXPECT_EQ(min, c.table[mode][0]) << "mode " << mode;
        EXPECT_EQ(mag, c.table[mode][1]) << "mode " << mode;
        EXPECT_EQ(mip, c.table[mode][2]) << "mode " << mode;
    }
    // The warnings are looked for in the lines of creation, since no later analysis is asked for
    // here.
    const std::string log = PipelineLog();
    size_t warnings = 0;
    // Each search begins one character after the last hit; starting at the hit itself would find
    // it again without end.
    for (size_t at = log.find("Device does not support texture filtering"); at != std::string::npos;
         at = log.find("Device does not support texture filtering", at + 1)) {
        ++warnings;
    }
    EXPECT_EQ(warnings, c.warnings);
}

INSTANTIATE_TEST_SUITE_P(Caps, NiDX7FilterTableTest, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first entries of the operation table depend on the blend caps: without them decal and the
// alpha of modulate fall back to SELECTARG1, the plain texture. The entries from 5 on are the same
// for both devices.
TEST_F(NiDX7TexturePipelineTest, OperationTableFollowsBlendCaps)
{
    struct Case {
        DWORD blendCaps;
        DWORD decal;
        DWORD modulateAlpha;
    };
    const Case cases[] = {
        {D3DPTBLENDCAPS_DECALALPHA | D3DPTBLENDCAPS_MODULATEALPHA, D3DTOP_BLENDTEXTUREALPHA, D3DTOP_MODULATE},
        {0, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1},
    };
    for (const Case& c : cases) {
        UseCaps([&](D3DDEVICEDESC7& d) { d.dpcTriCaps.dwTextureBlendCaps = c.blendCaps; });
        ASSERT_NE(Build(false), nullptr);
        DWORD colour = 0, alpha = 0;
        m_pipeline->Operation(1, colour, alpha);
        EXPECT_EQ(colour, c.decal);
        m_pipeline->Operation(2, colour, alpha);
        EXPECT_EQ(colour, DWORD(D3DTOP_MODULATE));
        EXPECT_EQ(alpha, c.modulateAlpha);
        // The four combining operations sit at index 5 and up in the order of their numbers, so
        // operation 3, MODULATE2X, is read from index 8.
        const DWORD second[4] = {D3DTOP_ADD, D3DTOP_BLENDTEXTUREALPHA, D3DTOP_MODULATE, D3DTOP_MODULATE2X};
        for (uint32_t op = 0; op < 4; ++op) {
            m_pipeline->Operation(5 + op, colour, alpha);
            EXPECT_EQ(colour, second[op]);
        }
        // The two cases have both blend caps or neither, so a non-zero value is enough to say that
        // the decal cap is there.
        EXPECT_EQ((m_pipeline->Flags() & Pipeline::FLAG_DECAL_ALPHA) != 0, c.blendCaps != 0);
        // The next round changes the caps again and needs a renderer and pipeline built from them.
        DropScene();
    }
}

// ---- Pass lists ----------------------------------------------------------------

// The maps and effects of a scene, for the tables' cases.
class NiDX7SceneTest : public NiDX7TexturePipelineTest {
public:
    // The default clamp value 3 wraps in both directions. Maps made this way agree in their
    // addressing, so they do not need independent addressing to share a pass.
    void Map(uint32_t slot, uint32_t clamp = 3) { SetMap(m_property.Get(), slot, Texture(), clamp); }
    void Light(bool clipped) { Effect(NiTextureEffect::PROJECTED_LIGHT, 1, clipped); }
    void Shadow(bool clipped) { Effect(NiTextureEffect::PROJECTED_SHADOW, 1, clipped); }
    // Environment maps are the effects that depend on normals: EnvWithoutNormals builds the same
    // maps as EnvGlossGlow, and there both the environment and its gloss map drop out.
    void Environment() { Effect(NiTextureEffect::ENVIRONMENT_MAP, 1, false, NiTextureEffect::SPHERE_MAP); }
};
using T = NiDX7SceneTest;

// One scene with the pass list it must give. The scene function gets the running test and fills
// its property and effect list.
struct PassCase {
    const char* name;
    std::function<void(T&)> scene;
    // Passed to BuildPasses as the word on whether the object has normals.
    bool normals;
    const char* passes;
    // The expected result of BuildPasses. It is not the same as having more than one pass:
    // "light0+clip | base" has two and still gives false, because a clipped effect was paired.
    bool multi;
};

// Runs BuildPasses on each scene below with the full analysis of the default device.
class NiDX7PassListTest : public NiDX7SceneTest, public ::testing::WithParamInterface<PassCase> {};

constexpr uint32_t BASE = NiTexturingProperty::BASE;
constexpr uint32_t DARK = NiTexturingProperty::DARK;
constexpr uint32_t DETAIL = NiTexturingProperty::DETAIL;
constexpr uint32_t GLOSS = NiTexturingProperty::GLOSS;
constexpr uint32_t GLOW = NiTexturingProperty::GLOW;
constexpr uint32_t DECAL = NiTexturingProperty::FIRST_DECAL;

// Every pair of kind-1 textures runs in one pass on the default device.
const PassCase kPassCases[] = {
    {"Base", [](T& t) { t.Map(BASE); }, true, "base", false},
    {"Nothing", [](T&) {}, true, "none", false},
    {"BaseDark", [](T& t) { t.Map(BASE); t.Map(DARK); }, true, "base+dark", false},
    {"DarkDetailBase", [](T& t) { t.Map(BASE); t.Map(DARK); t.Map(DETAIL); }, true, "dark | base+detail", true},
    {"Decals", [](T& t) { t.Map(BASE); t.Map(DECAL); t.Map(DECAL + 1); }, true, "base | decal0 | decal1", true},
    {"EnvGlossGlow", [](T& t) { t.Map(BASE); t.Map(GLOSS); t.Map(GLOW); t.Environment(); }, true,
     "base | env0+gloss | glow", true},
    {"EnvGlowNoGloss", [](T& t) { t.Map(BASE); t.Map(GLOW); t.Environment(); }, true, "base | glow+env0", true},
    {"EnvWithoutNormals", [](T& t) { t.Map(BASE); t.Map(GLOSS); t.Map(GLOW); t.Environment(); }, false,
     "base | glow", true},
    {"UnclippedLights", [](T& t) { t.Map(BASE); t.Map(DARK); t.Light(false); t.Light(false); t.Light(false); }, true,
     "dark+light0 | light1+light2 | base", true},
    {"ClippedLight", [](T& t) { t.Map(BASE); t.Light(true); }, true, "light0+clip | base", false},
    {"ClippedAndUnclippedLights", [](T& t) { t.Map(BASE); t.Map(DARK); t.Light(true); t.Light(false); }, true,
     "dark+light1 | light0+clip | base", false},
    {"Shadows", [](T& t) { t.Map(BASE); t.Shadow(false); t.Shadow(false); t.Shadow(false); t.Shadow(true); }, true,
     "base | shadow0+shadow1 | shadow2 | shadow3+clip", false},
    {"FogMap", [](T& t) { t.Map(BASE); t.Effect(NiTextureEffect::FOG_MAP); }, true, "base | fog0", true},
    // Nine maps for eight record slots: the last decal is left out.
    {"ListFull",
     [](T& t) {
         // Nine maps against eight slots: the base takes the first and decals 0 to 6 the other
         // seven, which leaves decal7 without a record.
         t.Map(BASE);
         for (uint32_t i = 0; i < 8; ++i) {
             t.Map(DECAL + i);
         }
     },
     true, "base | decal0 | decal1 | decal2 | decal3 | decal4 | decal5 | decal6", true},
    // A lone unusable dark map gets no record: the fast path's list of one.
    {"UnusableDark",
     [](T& t) {
         // Kind 10 has no entry in the mode table, so the dark map can neither share the base's
         // pass nor have one of its own.
         t.Map(BASE);
         T::SetMap(t.m_property.Get(), DARK, t.Texture(10));
     },
     true, "base", false},
};

TEST_P(NiDX7PassListTest, Builds)
{
    const PassCase& c = GetParam();
    ASSERT_NE(Build(), nullptr);
    // Comes before the scene function, which writes into the objects made here.
    Property();
    c.scene(*this);
    // The last argument is the number of texture coordinate sets of the object.
    EXPECT_EQ(m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), c.normals, 2), c.multi);
    EXPECT_EQ(Passes(), c.passes);
}

INSTANTIATE_TEST_SUITE_P(Maps, NiDX7PassListTest, ::testing::ValuesIn(kPassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two maps with unlike addressing share a pass on a device that validates this, and are split into
// two passes on one that does not.
TEST_F(NiDX7TexturePipelineTest, DifferentAddressesPairOnlyWithIndependentAddressing)
{
    for (const bool independent : {true, false}) {
        ASSERT_NE(Build(false), nullptr);
        if (!independent) {
            PlatSetValidatePredicate([](const PlatStageStates& s) {
                // Refuses just the set-ups whose two stages differ in U. The ordinary probes pass,
                // so the pair still gets its single-pass entry, and the retest for independent
                // addressing is what fails.
                return s.states[0][D3DTSS_ADDRESSU] != s.states[1][D3DTSS_ADDRESSU] ? D3DERR_TOOMANYOPERATIONS
                                                                                     : D3D_OK;
            });
        }
        ASSERT_TRUE(m_pipeline->Reanalyse());
        // The analysis keeps its results in the table and flags, so the predicate has done its
        // work and is removed before passes are built.
        PlatSetValidatePredicate({});
        ASSERT_EQ((m_pipeline->Flags() & Pipeline::FLAG_MULTI_INDEPENDENT_UV) != 0, independent);
        NiTexturingProperty* property = Property();
        SetMap(property, BASE, Texture(), NiTexturingSlot::WRAP_S_WRAP_T);
        SetMap(property, DARK, Texture(), NiTexturingSlot::CLAMP_S_CLAMP_T);
        m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 1);
        // The mode table allows the pair in one pass either way.
        EXPECT_EQ(Passes(), independent ? "base+dark" : "base | dark");
        DropScene();
    }
}

TEST_F(NiDX7TexturePipelineTest, RenderedTexturesPairOnlyWithOneTextureMemory)
{
    // A renderer of its own makes the render target, so the target outlives the renderers that the
    // two rounds build and drop.
    NiRefPtr<NiRecordingRenderer> recorder = new NiRecordingRenderer;
    NiRefPtr<NiRenderedTexture> target = NiRenderedTexture::MakeRenderTarget(16, 16, recorder.Get());
    ASSERT_NE(target, nullptr);
    for (const bool separate : {false, true}) {
        // Called in both rounds: with separate false the function changes nothing, and the device
        // is the plain default one.
        UseCaps([&](D3DDEVICEDESC7& d) {
            if (separate) {
                d.dwDevCaps |= D3DDEVCAPS_SEPARATETEXTUREMEMORIES;
            }
        });
        ASSERT_NE(Build(), nullptr);
        EXPECT_EQ((m_pipeline->Flags() & Pipeline::FLAG_SEPARATE_MEMORIES) != 0, separate);
        // Gives the target the same kind as the other map. The mode table then allows the pair,
        // and the memory flag alone decides. It is set after Build in each round.
        m_source->m_kinds[target.Get()] = 1;
        NiTexturingProperty* property = Property();
        SetMap(property, BASE, Texture());
        SetMap(property, DARK, target.Get());
        m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 1);
        EXPECT_EQ(Passes(), separate ? "base | dark" : "base+dark");
        DropScene();
    }
}

// The detail map is combined with the base by MODULATE2X. When the pair is invalid there is no
// second pass to move it to, so it is left out. The dark map keeps the separate first pass it has
// in DarkDetailBase instead of pairing with the base.
TEST_F(NiDX7TexturePipelineTest, DetailThatCannotShareTheBasePassIsDropped)
{
    ASSERT_NE(Build(false), nullptr);
    PlatSetValidatePredicate([](const PlatStageStates& s) {
        return s.states[1][D3DTSS_COLOROP] == D3DTOP_MODULATE2X ? D3DERR_TOOMANYOPERATIONS : D3D_OK;
    });
    ASSERT_TRUE(m_pipeline->Reanalyse());
    // MODULATE2X has no pass blend: the failed pair is invalid, not multi-pass.
    EXPECT_EQ(m_pipeline->ModeEntry(Pipeline::COMBINE_MODULATE2X, 1, 1), 0);
    NiTexturingProperty* property = Property();
    SetMap(property, BASE, Texture());
    SetMap(property, DARK, Texture());
    SetMap(property, DETAIL, Texture());
    m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 1);
    EXPECT_EQ(Passes(), "dark | base");
    // The drop is not silent: the support query reports the detail map as something the device
    // cannot do. Other bits are masked out here.
    EXPECT_EQ(m_pipeline->QuerySupport(m_table.Get(), m_effects.Get()) & Pipeline::NEEDS_DETAIL,
              Pipeline::NEEDS_DETAIL);
}

// ---- Stage set-up --------------------------------------------------------------

TEST_F(NiDX7TexturePipelineTest, OneStageDeviceDrawsBaseAndDarkInTwoPasses)
{
    // With one stage no two textures fit in a pass, so a base and dark map that would otherwise
    // pair must be blended in the frame buffer.
    UseCaps([](D3DDEVICEDESC7& d) { d.wMaxTextureBlendStages = d.wMaxSimultaneousTextures = 1; });
    ASSERT_NE(Build(), nullptr);
    NiTexturingProperty* property = Property();
    NiTexture* base = Texture();
    NiTexture* dark = Texture();
    SetMap(property, BASE, base);
    SetMap(property, DARK, dark);
    // BuildPasses answers true for a real multi-pass list. SetupNextPass then answers true while
    // further passes are to come and false on the last.
    EXPECT_TRUE(m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 1));
    EXPECT_EQ(Passes(), "base | dark");

    // Pass 1: the base map lit by the vertex colour, stage 1 off.
    EXPECT_TRUE(m_pipeline->SetupNextPass());
    EXPECT_EQ(Bound(0), m_source->SurfaceOf(base));
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    // The first pass writes its colour straight to the frame; blending starts with the second.
    EXPECT_EQ(RenderState(D3DRENDERSTATE_ALPHABLENDENABLE), 0u);

    // Pass 2: the dark map alone, multiplied onto the frame (ZERO, SRCCOLOR).
    EXPECT_FALSE(m_pipeline->SetupNextPass());
    EXPECT_EQ(Bound(0), m_source->SurfaceOf(dark));
    // The texture is taken as it is. The base pass already applied the vertex colour, and
    // modulating here would apply the lighting twice.
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(RenderState(D3DRENDERSTATE_ALPHABLENDENABLE), 1u);
    // The source counts for nothing and the frame is scaled by the texel: a frame value of 0.8
    // under a dark texel of 0.5 becomes 0.4.
    EXPECT_EQ(RenderState(D3DRENDERSTATE_SRCBLEND), DWORD(D3DBLEND_ZERO));
    EXPECT_EQ(RenderState(D3DRENDERSTATE_DESTBLEND), DWORD(D3DBLEND_SRCCOLOR));
    // Asking again after the last pass still answers false.
    EXPECT_FALSE(m_pipeline->SetupNextPass());
}

TEST_F(NiDX7TexturePipelineTest, TwoTexturePassStages)
{
    ASSERT_NE(Build(), nullptr);
    NiTexturingProperty* property = Property();
    // The base has no mipmaps and the dark map has them, which lets the filter checks below see
    // both outcomes in one pass.
    NiTexture* base = Texture(1, false);
    NiTexture* dark = Texture(1, true);
    // Base: clamp in U only, bilinear, set 0. Dark: wrap, trilinear, mipmapped, set 3 of 2.
    SetMap(property, BASE, base, NiTexturingSlot::CLAMP_S_WRAP_T, NiTexturingSlot::FILTER_BILERP, 0);
    // Coordinate set 3 is more than the object has. BuildPasses is told of 2 sets, so the index is
    // held at the last one, 1.
    SetMap(property, DARK, dark, NiTexturingSlot::WRAP_S_WRAP_T, NiTexturingSlot::FILTER_TRILERP, 3);
    EXPECT_FALSE(m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 2));
    EXPECT_FALSE(m_pipeline->SetupNextPass());

    EXPECT_EQ(Bound(0), m_source->SurfaceOf(base));
    EXPECT_EQ(Bound(1), m_source->SurfaceOf(dark));
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG1), D3DTA_TEXTURE);
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    // The second stage passes on its second alpha argument, so the dark map darkens the colour
    // without its own alpha taking part.
    EXPECT_EQ(StageState(1, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG2));
    EXPECT_EQ(StageState(1, D3DTSS_COLORARG2), D3DTA_CURRENT);
    // A disabled colour operation ends the texture cascade, so states left in later stages have no
    // effect.
    EXPECT_EQ(StageState(2, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(StageState(0, D3DTSS_TEXCOORDINDEX), 0u);
    EXPECT_EQ(StageState(1, D3DTSS_TEXCOORDINDEX), 1u);
    EXPECT_EQ(StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_DISABLE));
    // Without mipmaps bilinear stays; with them and trilinear permission, trilinear.
    EXPECT_EQ(StageState(0, D3DTSS_MINFILTER), DWORD(D3DTFN_LINEAR));
    EXPECT_EQ(StageState(0, D3DTSS_MIPFILTER), DWORD(D3DTFP_NONE));
    EXPECT_EQ(StageState(1, D3DTSS_MIPFILTER), DWORD(D3DTFP_LINEAR));
    // Independent addressing on the default device.
    EXPECT_EQ(StageState(0, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(StageState(0, D3DTSS_ADDRESSV), DWORD(D3DTADDRESS_WRAP));

    // The same object again sends no stage state and binds nothing.
    PlatRecorderStart();
    // The build is repeated as well, because the pass list was used up by the set-up above.
    // Binding and stage states must then be recognised as already in place.
    m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 2);
    m_pipeline->SetupNextPass();
    // The recorder counts calls that begin with the given text. With the bare name any arguments
    // match.
    EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::SetTextureStageState"), 0u);
    EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::SetTexture"), 0u);
    PlatRecorderStop();
}

// In a vertex-last layout both textures are combined first and the vertex colour is multiplied in
// by a stage of its own, which is why it takes one stage more than there are textures.
TEST_F(NiDX7TexturePipelineTest, VertexLastPassTakesTheVertexColourInStageTwo)
{
    // Three stages, two textures, and only three active stages validate.
    UseCaps([](D3DDEVICEDESC7& d) {
        d.wMaxTextureBlendStages = 3;
        d.wMaxSimultaneousTextures = 2;
    });
    ASSERT_NE(Build(false), nullptr);
    PlatSetValidatePredicate(
        [](const PlatStageStates& s) { return s.activeStages != 3 ? D3DERR_TOOMANYOPERATIONS : D3D_OK; });
    ASSERT_TRUE(m_pipeline->Reanalyse());
    // Removed once the layout is chosen; FLAG_VERTEX_LAST stays and steers the set-up below.
    PlatSetValidatePredicate({});
    ASSERT_NE(m_pipeline->Flags() & Pipeline::FLAG_VERTEX_LAST, 0u);
    NiTexturingProperty* property = Property();
    SetMap(property, BASE, Texture());
    SetMap(property, DARK, Texture());
    m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 1);
    ASSERT_EQ(Passes(), "base+dark");
    m_pipeline->SetupNextPass();
    // Stage 0 hands on the base texel, stage 1 multiplies the dark texel in, stage 2 the vertex
    // colour: 0.5, then 0.5 * 0.5 = 0.25, then 0.25 * 0.8 = 0.2. In the vertex-first layout stage
    // 0 would modulate already.
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(StageState(2, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(StageState(2, D3DTSS_COLORARG1), D3DTA_CURRENT);
    EXPECT_EQ(StageState(2, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
    // With apply mode REPLACE the vertex colour is not taken: stage 2 is off.
    property->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
    // A new build is needed, since the set-up walks through a list once and the old one is
    // finished.
    m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 1);
    m_pipeline->SetupNextPass();
    EXPECT_EQ(StageState(2, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
}

// Checks the filter that reaches the device when the texture has no mipmaps or the device cannot
// filter trilinearly with two textures.
TEST_F(NiDX7TexturePipelineTest, FilterDowngrades)
{
    struct Case {
        uint32_t filter;
        bool mipmapped;
        // False makes the analysis clear the trilinear flag, through the predicate set below.
        bool trilinearAllowed;
        DWORD min, mip;
    };
    // No mipmaps: 3, 4 -> 0 and 2, 5 -> 1. No trilinear: 2 -> 5 and 4 -> 3.
    const Case cases[] = {
        {NiTexturingSlot::FILTER_TRILERP, false, true, D3DTFN_LINEAR, D3DTFP_NONE},
        {NiTexturingSlot::FILTER_NEAREST_MIPLERP, false, true, D3DTFN_POINT, D3DTFP_NONE},
        {NiTexturingSlot::FILTER_TRILERP, true, true, D3DTFN_LINEAR, D3DTFP_LINEAR},
        {NiTexturingSlot::FILTER_TRILERP, true, false, D3DTFN_LINEAR, D3DTFP_POINT},
        {NiTexturingSlot::FILTER_NEAREST_MIPLERP, true, false, D3DTFN_POINT, D3DTFP_POINT},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Build(false), nullptr);
        if (!c.trilinearAllowed) {
            // Refuses a linear mip filter on stage 0. The ordinary probes still pair, and only the
            // retest for trilinear filtering fails, so base and dark stay in one pass.
            PlatSetValidatePredicate([](const PlatStageStates& s) {
                return s.states[0][D3DTSS_MIPFILTER] == D3DTFP_LINEAR ? D3DERR_TOOMANYOPERATIONS : D3D_OK;
            });
        }
        ASSERT_TRUE(m_pipeline->Reanalyse());
        PlatSetValidatePredicate({});
        NiTexturingProperty* property = Property();
        SetMap(property, BASE, Texture());
        // The filter under test is on the dark map, which lands in stage 1. The base is there to
        // make it a two-texture pass, the situation that the trilinear flag speaks of.
        SetMap(property, DARK, Texture(1, c.mipmapped), 3, c.filter);
        m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 1);
        ASSERT_EQ(Passes(), "base+dark");
        m_pipeline->SetupNextPass();
        EXPECT_EQ(StageState(1, D3DTSS_MINFILTER), c.min) << c.filter;
        // With mipmaps but no trilinear permission, mode 2 becomes 5: min stays linear and the mip
        // filter drops from linear to point. Without mipmaps mode 2 becomes 1, whose mip filter is
        // NONE.
        EXPECT_EQ(StageState(1, D3DTSS_MIPFILTER), c.mip) << c.filter;
        DropScene();
    }
}

TEST_F(NiDX7TexturePipelineTest, UntexturedObjectSelectsTheVertexColour)
{
    ASSERT_NE(Build(), nullptr);
    Property();
    // An object without textures may also have no coordinate sets, hence the 0. The list then
    // holds the no-texture record.
    m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 0);
    EXPECT_FALSE(m_pipeline->SetupNextPass());
    EXPECT_EQ(Bound(0), nullptr);
    // Choosing the second argument, the diffuse colour, leaves the unbound texture out of the
    // result. Creation refuses a device without SELECTARG2, so the operation can be relied on
    // here.
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG2));
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG2));
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
}

// A device without the independent addressing cap gets a single address state for both directions,
// taken from U. A map that clamps U and wraps V is therefore clamped in V as well, and the support
// query says so.
TEST_F(NiDX7TexturePipelineTest, WithoutIndependentAddressingOneAddressStatePerStage)
{
    UseCaps([](D3DDEVICEDESC7& d) { d.dpcTriCaps.dwTextureAddressCaps &= ~D3DPTADDRESSCAPS_INDEPENDENTUV; });
    ASSERT_NE(Build(), nullptr);
    NiTexturingProperty* property = Property();
    SetMap(property, BASE, Texture(), NiTexturingSlot::CLAMP_S_WRAP_T);
    m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 1);
    // Started after BuildPasses, so that the counts cover the set-up of the pass alone.
    PlatRecorderStart();
    m_pipeline->SetupNextPass();
    // ADDRESS (12) with the U mode; ADDRESSU (13) and ADDRESSV (14) are never sent.
    EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::SetTextureStageState(0, 12, 0x3)"), 1u);
    EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::SetTextureStageState(0, 13,"), 0u);
    EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::SetTextureStageState(0, 14,"), 0u);
    PlatRecorderStop();
    // Compared for equality, so the addressing must be the one thing reported.
    EXPECT_EQ(m_pipeline->QuerySupport(m_table.Get(), m_effects.Get()), Pipeline::NEEDS_INDEPENDENT_UV);
}

// ---- Effect transforms ---------------------------------------------------------

class NiDX7EffectTransformTest : public NiDX7TexturePipelineTest {
protected:
    // The camera at (0, 0, -5) looking along +x; right is -z. A world point P
    // has the camera-space position ((P - t) . right, (P - t) . up, (P - t) . dir).
    void SetUp() override
    {
        // A skip in the base class ends the base's SetUp but not this one, so it has to be asked
        // for here before anything is built.
        NiDX7TexturePipelineTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_NE(Build(), nullptr);
        m_pipeline->SetCameraFrame(NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, -1), 0, 0, -5);
        // The effect list made here is what Projector adds to in the tests.
        Property();
        SetMap(m_property.Get(), BASE, Texture());
    }
    // M = diag(0.5, 0.5, 1), b = (0.5, 0.5, 0) at an identity world transform.
    NiTextureEffect* Projector(uint32_t mode, uint32_t coords, bool clipped)
    {
        // Effect() already computed a world projection from the effect's defaults. The model
        // projection and plane are set after that, so the computation below has to be repeated.
        NiTextureEffect* effect = Effect(mode, 1, clipped, coords);
        effect->SetModelProjection(NiMat33(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 1), NiVec3(0.5f, 0.5f, 0));
        // The clip plane z = 2.
        effect->SetModelPlane(NiSurfacePlane(NiVec3(0, 0, 1), 2.0f));
        effect->ComputeWorldProjection();
        return effect;
    }

    const NiVec3 kWorld{1.0f, -1.0f, 3.0f};
    // P - t = (1, -1, 8): right -8, up -1, direction 1.
    const NiVec3 kCamera{-8.0f, -1.0f, 1.0f};
};

TEST_F(NiDX7EffectTransformTest, ParallelProjectionOfAWorldPoint)
{
    // The device feeds the camera-space position into the texture matrix, so the matrix must lead
    // back to the world before projecting. For (-8, -1, 1): -8 * right - 1 * up + 1 * direction =
    // (1, -1, 8), and adding the camera position gives the world point (1, -1, 3).
    Projector(NiTextureEffect::PROJECTED_LIGHT, NiTextureEffect::WORLD_PARALLEL, false);
    m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 1);
    ASSERT_EQ(Passes(), "light0 | base");
    m_pipeline->SetupNextPass();
    // M P + b = (0.5 + 0.5, -0.5 + 0.5, 3).
    const NiVec3 uv = Transformed(0, kCamera);
    EXPECT_NEAR(uv.x, 1.0f, 1e-5f);
    EXPECT_NEAR(uv.y, 0.0f, 1e-5f);
    EXPECT_NEAR(uv.z, 3.0f, 1e-5f);
    EXPECT_EQ(StageState(0, D3DTSS_TEXCOORDINDEX), D3DTSS_TCI_CAMERASPACEPOSITION);
    // Two coordinates are used for the lookup; the third is computed but plays no part in a
    // parallel projection.
    EXPECT_EQ(StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT2));
}

TEST_F(NiDX7EffectTransformTest, PerspectiveProjectionUsesTheProjectedFlags)
{
    Projector(NiTextureEffect::PROJECTED_LIGHT, NiTextureEffect::WORLD_PERSPECTIVE, false);
    m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 1);
    m_pipeline->SetupNextPass();
    // With the projected flag the device divides the first coordinates by the last of the three.
    EXPECT_EQ(StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT3 | D3DTTFF_PROJECTED));
    // Transformed does not carry out that division, so the depth along the projector is still the
    // full 3.
    EXPECT_NEAR(Transformed(0, kCamera).z, 3.0f, 1e-5f);
}

TEST_F(NiDX7EffectTransformTest, ReflectionVectorSkipsTheCameraPosition)
{
    // A reflection vector is a direction, so the matrix turns it into world space without adding
    // the camera position. The third coordinate is therefore 8, not the 3 that the same numbers
    // give as a point.
    Projector(NiTextureEffect::ENVIRONMENT_MAP, NiTextureEffect::SPECULAR_CUBE_MAP, false);
    m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 1);
    ASSERT_EQ(Passes(), "base | env0");
    m_pipeline->SetupNextPass();
    // The environment map is in the second pass, so its states are on the device after the second
    // call.
    m_pipeline->SetupNextPass();
    // A camera-space vector r maps to M R r + b: R r = (1, -1, 8) for r = (-8, -1, 1).
    const NiVec3 uv = Transformed(0, kCamera);
    EXPECT_NEAR(uv.x, 1.0f, 1e-5f);
    EXPECT_NEAR(uv.y, 0.0f, 1e-5f);
    EXPECT_NEAR(uv.z, 8.0f, 1e-5f);
    EXPECT_EQ(StageState(0, D3DTSS_TEXCOORDINDEX), D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
}

// The signed distance to the clip plane becomes the u of a lookup in the black and white clip
// texture. A point on the plane gives 0.5, the border between the two texels, and shadows use the
// opposite sign to lights.
TEST_F(NiDX7EffectTransformTest, ClipCoordinateFollowsThePlane)
{
    struct Case {
        uint32_t mode;
        const char* passes;
        // Index of the pass that holds the clip record: lights come before the base and shadows
        // after it.
        uint32_t clipPass;
        float u;
    };
    // Plane n = (0, 0, 1), d = 2, P.z = 3: a light's u = 3 - 2 + 0.5, a shadow's 2 - 3 + 0.5.
    const Case cases[] = {{NiTextureEffect::PROJECTED_LIGHT, "light0+clip | base", 0, 1.5f},
                          {NiTextureEffect::PROJECTED_SHADOW, "base | shadow0+clip", 1, -0.5f}};
    for (const Case& c : cases) {
        // Both rounds share one pipeline, so the effect list is replaced and the objects are
        // cleared, which makes the effect of the second round number 0 again.
        m_effects = new NiEffectListSet;
        m_effectObjects.clear();
        Projector(c.mode, NiTextureEffect::WORLD_PARALLEL, true);
        m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 1);
        ASSERT_EQ(Passes(), c.passes);
        // Sets up passes up to and including the one with the clip record: one call for the light,
        // two for the shadow.
        for (uint32_t pass = 0; pass <= c.clipPass; ++pass) {
            m_pipeline->SetupNextPass();
        }
        // The clip record sits in the pass's second stage.
        EXPECT_EQ(Bound(1), m_source->SurfaceOf(m_pipeline->ClipTexture()));
        EXPECT_NEAR(Transformed(1, kCamera).x, c.u, 1e-5f);
        // Clamping makes 1.5 read the white texel and -0.5 the black one. With wrapping both would
        // land on 0.5, right at the border.
        EXPECT_EQ(StageState(1, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
        EXPECT_EQ(StageState(1, D3DTSS_ADDRESSV), DWORD(D3DTADDRESS_CLAMP));
        EXPECT_EQ(StageState(1, D3DTSS_TEXCOORDINDEX), D3DTSS_TCI_CAMERASPACEPOSITION);
        // The next round brings another effect list, so what the pipeline holds for this round's
        // effect is dropped first.
        m_pipeline->StartFrame();
        m_pipeline->ForgetEffectState();
    }
}

TEST_F(NiDX7TexturePipelineTest, ClipTextureIsBlackThenWhite)
{
    ASSERT_NE(Build(false), nullptr);
    // The cast gives null for another texture class, which the next line catches before the pixels
    // are read.
    NiSourceTexture* clip = NiKindCast<NiSourceTexture>(m_pipeline->ClipTexture());
    ASSERT_NE(clip, nullptr);
    NiPixelData* pixels = clip->Pixels();
    ASSERT_NE(pixels, nullptr);
    // The default texture layout of the default device: 5-6-5.
    ASSERT_EQ(pixels->BytesPerPixel(), 2u);
    // Two texels in width put the change from black to white at u = 0.5, where the clip coordinate
    // places the plane.
    EXPECT_EQ(pixels->Width(), 2u);
    const uint8_t* p = pixels->Pixels();
    // A pixel is two bytes with the low byte first, so bytes 0 and 1 are the left texel and bytes
    // 2 and 3 the right one.
    EXPECT_EQ(p[0] | (p[1] << 8), 0x0000);
    EXPECT_EQ(p[2] | (p[3] << 8), 0xFFFF);
}

// ---- The support query ---------------------------------------------------------

struct SupportCase {
    // One device and scene with the exact set of needs that the query must report. An empty caps
    // function leaves the default device.
    const char* name;
    std::function<void(D3DDEVICEDESC7&)> caps;
    std::function<void(T&)> scene;
    uint32_t needs;
};

// Asks for the support of each scene below. The scene functions run after Build, so they can reach
// the pipeline as well as the property and effects.
class NiDX7SupportTableTest : public NiDX7SceneTest, public ::testing::WithParamInterface<SupportCase> {};

// Leaves no room for a second texture in a pass, which forces the pairs of the cases using it into
// two passes.
void OneStage(D3DDEVICEDESC7& d) { d.wMaxTextureBlendStages = d.wMaxSimultaneousTextures = 1; }

const SupportCase kSupportCases[] = {
    {"BaseOnly", {}, [](T& t) { t.Map(BASE); }, 0},
    {"SinglePassPair", {}, [](T& t) { t.Map(BASE); t.Map(DARK); }, 0},
    {"TwoPasses", OneStage, [](T& t) { t.Map(BASE); t.Map(DARK); }, Pipeline::NEEDS_MULTIPASS},
    {"TwoPassesBlended", OneStage,
     [](T& t) {
         // The same two-pass scene as in TwoPasses. Alpha blending and fog on the object add one
         // bit each to the multi-pass one.
         t.Map(BASE);
         t.Map(DARK);
         NiAlphaProperty* alpha = new NiAlphaProperty;
         alpha->SetAlphaBlending(true);
         t.m_table->PutProperty(alpha);
         NiFogProperty* fog = new NiFogProperty;
         fog->SetFog(true);
         t.m_table->PutProperty(fog);
     },
     Pipeline::NEEDS_MULTIPASS | Pipeline::NEEDS_MULTIPASS_BLEND | Pipeline::NEEDS_MULTIPASS_FOG},
    {"UnusableMaps", {},
     [](T& t) {
         t.Map(BASE);
         // Each of the four maps has its own bit. None of them gets a record, so the multi-pass
         // bit stays clear.
         for (uint32_t slot : {DARK, DETAIL, GLOSS, GLOW}) {
             T::SetMap(t.m_property.Get(), slot, t.Texture(10));
         }
     },
     Pipeline::NEEDS_DARK | Pipeline::NEEDS_DETAIL | Pipeline::NEEDS_GLOSS | Pipeline::NEEDS_GLOW},
    {"UnusableDecal", {}, [](T& t) { t.Map(BASE); T::SetMap(t.m_property.Get(), DECAL, t.Texture(10)); },
     Pipeline::NEEDS_GLOW},
    {"GlossWithoutEnvironment", {}, [](T& t) { t.Map(BASE); t.Map(GLOSS); }, Pipeline::NEEDS_GLOSS},
    {"UnusableEffects", {},
     [](T& t) {
         // One unusable effect of each mode, each reported by its own bit. As none enters the pass
         // list, the base remains a single pass.
         t.Map(BASE);
         t.Effect(NiTextureEffect::PROJECTED_LIGHT, 10);
         t.Effect(NiTextureEffect::PROJECTED_SHADOW, 10);
         t.Effect(NiTextureEffect::ENVIRONMENT_MAP, 10);
         t.Effect(NiTextureEffect::FOG_MAP, 10);
     },
     Pipeline::NEEDS_PROJECTED_LIGHT | Pipeline::NEEDS_PROJECTED_SHADOW | Pipeline::NEEDS_ENVIRONMENT |
         Pipeline::NEEDS_FOG_MAP},
    {"SwitchedOffEffect", {},
     [](T& t) {
         t.Map(BASE);
         // The texture is of the unusable kind on purpose: switched on, this light would be
         // reported, so a result of 0 shows that the query passes over it.
         t.Effect(NiTextureEffect::PROJECTED_LIGHT, 10)->SetOn(false);
     },
     0},
    {"PerspectiveWithoutProjectedTextures",
     [](D3DDEVICEDESC7& d) { d.dpcTriCaps.dwTextureCaps &= ~D3DPTEXTURECAPS_PROJECTED; },
     [](T& t) {
         // The light still gets its pass beside the base, so the multi-pass bit is reported
         // together with the projection bit.
         t.Map(BASE);
         t.Effect(NiTextureEffect::PROJECTED_LIGHT, 1, false, NiTextureEffect::WORLD_PERSPECTIVE);
     },
     Pipeline::NEEDS_MULTIPASS | Pipeline::NEEDS_PROJECTION},
    // A clip record the mode table cannot pair is kept back: the light goes alone.
    {"ClipMissing", {},
     [](T& t) {
         t.Map(BASE);
         t.Light(true);
         // The clip texture belongs to the pipeline, so its kind can be changed once the pipeline
         // exists. Kind 10 leaves the clip record without a partner in the mode table.
         t.m_source->m_kinds[t.m_pipeline->ClipTexture()] = 10;
     },
     // Two passes, but a clipped effect was paired: not counted as multi-pass.
     Pipeline::NEEDS_CLIP},
    {"ClampWithoutDecalAlpha", [](D3DDEVICEDESC7& d) { d.dpcTriCaps.dwTextureBlendCaps &= ~D3DPTBLENDCAPS_DECALALPHA; },
     [](T& t) { t.Map(BASE, NiTexturingSlot::CLAMP_S_CLAMP_T); }, Pipeline::NEEDS_CLAMP},
    // Base and seven decals fill the list; the eighth decal finds no slot.
    {"ListFull", {},
     [](T& t) {
         // The decal left over sets the glow bit, as in UnusableDecal, beside the bit for the full
         // list.
         t.Map(BASE);
         for (uint32_t i = 0; i < 8; ++i) {
             t.Map(DECAL + i);
         }
     },
     Pipeline::NEEDS_MULTIPASS | Pipeline::NEEDS_GLOW | Pipeline::NEEDS_LIST_FULL},
};

TEST_P(NiDX7SupportTableTest, Needs)
{
    const SupportCase& c = GetParam();
    if (c.caps) {
        UseCaps(c.caps);
    }
    ASSERT_NE(Build(), nullptr);
    Property();
    c.scene(*this);
    // Compared for equality, so an extra bit fails the case just as a missing one does.
    EXPECT_EQ(m_pipeline->QuerySupport(m_table.Get(), m_effects.Get()), c.needs);
    // The effect records are forgotten: an object without effects builds the fast path.
    NiRefPtr<NiPropertyTable> plain = new NiPropertyTable;
    // The effect list may be null for an object without effects. If records of the scene above
    // were still held, they would appear in this pass list.
    m_pipeline->BuildPasses(plain.Get(), nullptr, true, 1);
    EXPECT_EQ(Passes(), "none");
}

INSTANTIATE_TEST_SUITE_P(Needs, NiDX7SupportTableTest, ::testing::ValuesIn(kSupportCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts the references to the render state and the source before and after the pipeline's life.
// AddRef returns the new count, so the number of holders is one less than the value, and each call
// is paired with a Release to restore it.
TEST_F(NiDX7TexturePipelineTest, HoldsOneReferenceEachAndLetsGo)
{
    ASSERT_NE(Build(), nullptr);
    NiDX7RenderState* state = m_renderer->RenderState();
    // The renderer's, its own pipeline's and this pipeline's.
    EXPECT_EQ(state->AddRef(), 4u);
    state->Release();
    // Three means two holders beside the extra reference: the test and the pipeline.
    EXPECT_EQ(m_source->AddRef(), 3u);
    m_source->Release();
    NiTexturingProperty* property = Property();
    NiTexture* base = Texture();
    SetMap(property, BASE, base);
    m_pipeline->BuildPasses(m_table.Get(), m_effects.Get(), true, 1);
    // Setting up the pass binds the base texture to stage 0, which gives the destructor something
    // to unbind.
    m_pipeline->SetupNextPass();
    delete m_pipeline;
    // The pipeline was deleted by hand, so the pointer is cleared to keep teardown from using it
    // again.
    m_pipeline = nullptr;
    // One less than before on both objects: the pipeline gave back exactly the one reference it
    // held on each.
    EXPECT_EQ(state->AddRef(), 3u);
    state->Release();
    EXPECT_EQ(m_source->AddRef(), 2u);
    m_source->Release();
    EXPECT_EQ(Bound(0), nullptr);
}

}  // namespace
