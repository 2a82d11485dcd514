// Lays an object's maps and the texture effects that reach it onto the
// Direct3D 7 texture stages. At creation it measures the device: its texture
// caps go into tables, and on request test quads with every pair of texture
// kinds and combining operations ask ValidateDevice which pairs run in one
// pass. Per object it builds the ordered list of one- and two-texture passes
// and sets up each pass in turn, sending a stage state only when the stage
// does not already hold it.
#pragma once

#include <cstdint>

#include "engine/core/NiRefPtr.h"
#include "engine/core/NiTexture.h"
#include "engine/core/NiVec3.h"
#include "platform/DxD3D.h"

class NiAlphaProperty;
class NiDX7RenderState;
class NiDX7TextureSource;
class NiEffectListSet;
class NiPixelLayout;
class NiPropertyTable;
class NiTextureEffect;
class NiTexturingProperty;

class NiDX7TexturePipeline {
public:
    // Flags
    static constexpr uint32_t FLAG_INDEPENDENT_UV = 1;
    static constexpr uint32_t FLAG_MULTI_TRILINEAR = 2;
    static constexpr uint32_t FLAG_SEPARATE_MEMORIES = 4;
    static constexpr uint32_t FLAG_VERTEX_LAST = 8;
    static constexpr uint32_t FLAG_ANALYSED = 16;
    static constexpr uint32_t FLAG_MULTI_INDEPENDENT_UV = 32;
    static constexpr uint32_t FLAG_HARDWARE = 64;
    static constexpr uint32_t FLAG_DECAL_ALPHA = 128;
    static constexpr uint32_t FLAG_PROJECTED = 256;

    // Needs bits of QuerySupport
    static constexpr uint32_t NEEDS_MULTIPASS = 0x1;
    static constexpr uint32_t NEEDS_MULTIPASS_BLEND = 0x8;
    static constexpr uint32_t NEEDS_CLAMP = 0x10;
    static constexpr uint32_t NEEDS_INDEPENDENT_UV = 0x20;
    static constexpr uint32_t NEEDS_MULTIPASS_FOG = 0x40;
    static constexpr uint32_t NEEDS_SOURCELESS = 0x80;
    static constexpr uint32_t NEEDS_LIST_FULL = 0x100;
    static constexpr uint32_t NEEDS_PROJECTED_LIGHT = 0x200;
    static constexpr uint32_t NEEDS_PROJECTED_SHADOW = 0x400;
    static constexpr uint32_t NEEDS_ENVIRONMENT = 0x800;
    static constexpr uint32_t NEEDS_FOG_MAP = 0x1000;
    static constexpr uint32_t NEEDS_DARK = 0x2000;
    static constexpr uint32_t NEEDS_DETAIL = 0x4000;
    static constexpr uint32_t NEEDS_GLOSS = 0x8000;
    static constexpr uint32_t NEEDS_GLOW = 0x10000;
    static constexpr uint32_t NEEDS_PROJECTION = 0x80000;
    static constexpr uint32_t NEEDS_CLIP = 0x100000;

    // Mode-table entries
    static constexpr uint8_t MODE_SINGLE = 0x80;
    static constexpr uint8_t MODE_MULTI = 2;

    static constexpr uint32_t kKinds = 11;
    static constexpr uint32_t kUnusable = 10;
    static constexpr uint32_t kCombines = 4;
    static constexpr uint32_t kMaxRecords = 8;
    static constexpr uint32_t kMaxEffects = 8;
    static constexpr uint32_t kStages = 8;

    // Combining operations of records
    enum Combine : uint32_t { COMBINE_ADD = 0, COMBINE_BLEND = 1, COMBINE_MODULATE = 2, COMBINE_MODULATE2X = 3 };

    // One map or effect as it goes onto a stage.
    struct Record {
        NiRefPtr<NiTexture> m_spTexture;
        uint32_t m_uiKind = kUnusable;
        uint32_t m_uiFilter = 0;
        DWORD m_uiAddressU = D3DTADDRESS_WRAP;
        DWORD m_uiAddressV = D3DTADDRESS_WRAP;
        // A coordinate-set index, or a camera-space generation word.
        DWORD m_uiTexCoord = 0;
        D3DMATRIX m_kTransform{};
        bool m_bUseTransform = false;
        uint32_t m_uiCombine = COMBINE_MODULATE;
        bool m_bVertexColour = false;
        // The slot or effect the record stands for; null for the fixed records.
        const void* m_pvSource = nullptr;
    };
    struct Pass {
        Record* m_apkRecords[2] = {nullptr, nullptr};
        uint32_t m_uiCount = 0;
    };

    // Null when the device lacks what the analysis needs (after its error
    // line). Holds a reference to the device, the render state manager and
    // the texture source. pixelFormat is the 16- or 32-bit layout the clip
    // records' two-texel texture is made in.
    static NiDX7TexturePipeline* Create(IDirect3DDevice7* device, const D3DDEVICEDESC7& caps,
                                        NiDX7RenderState* renderState, NiDX7TextureSource* textures,
                                        const NiPixelLayout* pixelFormat, bool flag);
    ~NiDX7TexturePipeline();
    NiDX7TexturePipeline(const NiDX7TexturePipeline&) = delete;
    NiDX7TexturePipeline& operator=(const NiDX7TexturePipeline&) = delete;

    // The analysis with the full test; false when the device cannot support
    // the stage set-up at all.
    bool Reanalyse();
    // Forgets the previous object's effect records.
    void StartFrame();
    // Forgets which effect state the records were collected from, so the next
    // object collects again.
    void ForgetEffectState();
    // The camera's vectors and position in world space; the rotation keeps
    // right, up and direction as its columns.
    void SetCameraFrame(const NiVec3& direction, const NiVec3& up, const NiVec3& right, float x, float y, float z);
    void ResetStages();

    // True when the object needs more than one pass and no clipped effect
    // had to be paired with its clip record.
    bool BuildPasses(NiPropertyTable* table, NiEffectListSet* effects, bool normals, uint32_t textureSets);
    // Sets the stages and the blend of the next pass; false when none is left.
    bool SetupNextPass();
    uint32_t QuerySupport(NiPropertyTable* table, NiEffectListSet* effects);

    uint32_t Flags() const { return m_uiFlags; }
    uint8_t ModeEntry(uint32_t combine, uint32_t first, uint32_t second) const
    {
        return combine < kCombines && first < kKinds && second < kKinds ? m_aucModes[combine][first][second] : 0;
    }
    // The (U, V) address modes of an engine clamp mode; WRAP, WRAP outside 0-3.
    static void ClampModes(uint32_t clamp, DWORD& u, DWORD& v);
    // The (min, mag, mip) filters of an engine filter mode 0-5.
    void FilterModes(uint32_t filter, DWORD& min, DWORD& mag, DWORD& mip) const;
    // Colour and alpha operations of table entry 0-8.
    void Operation(uint32_t entry, DWORD& colour, DWORD& alpha) const;
    DWORD ProjectedTransformFlags() const { return m_uiProjectedFlags; }
    NiAlphaProperty* PassBlend(uint32_t index) const;

    uint32_t PassCount() const { return m_uiPasses; }
    const Pass& PassAt(uint32_t index) const { return m_akPasses[index]; }
    uint32_t RecordCount() const { return m_uiRecordCount; }
    // Fixed records, for tests to tell them in a pass list.
    const Record& NoTextureRecord() const { return m_kNoTexture; }
    bool IsLightClip(const Record* record) const;
    bool IsShadowClip(const Record* record) const;
    NiTexture* ClipTexture() const { return m_spClipTexture.Get(); }

private:
    struct Stage {
        DWORD m_auiStates[D3DTSS_COUNT];
        IDirectDrawSurface7* m_pkSurface;
        bool m_bSurfaceKnown;
        uint32_t m_uiFilter;
    };
    enum EffectGroup : uint32_t { LIGHTS = 0, CLIPPED_LIGHTS = 1, SHADOWS = 2, CLIPPED_SHADOWS = 3, kGroups = 4 };

    NiDX7TexturePipeline(IDirect3DDevice7* device, const D3DDEVICEDESC7& caps, NiDX7RenderState* renderState,
                         NiDX7TextureSource* textures);
    void ReadCaps();
    void MakeClipTexture(const NiPixelLayout* pixelFormat);
    bool Analyse(bool full);
    bool PassBlendUsable(uint32_t combine) const;
    void SetLayoutStages(bool vertexLast, uint32_t combine);
    bool DrawAndValidate();
    // The full test of one layout into the table; counts single, multi and invalid.
    void TestLayout(bool vertexLast, IDirectDrawSurface7* const probes[2][10], uint8_t table[kCombines][kKinds][kKinds],
                    uint32_t counts[3]);
    // Draws and validates the pair of kind-1 probes for every single-pass combining
    // operation; false at the first failure.
    bool RetestSinglePass(IDirectDrawSurface7* const probes[2][10]);

    void SetState(uint32_t stage, D3DTEXTURESTAGESTATETYPE state, DWORD value);
    void ForceState(uint32_t stage, D3DTEXTURESTAGESTATETYPE state, DWORD value);
    void SetSurface(uint32_t stage, IDirectDrawSurface7* surface, bool changed = false);
    void SetFilters(uint32_t stage, uint32_t filter);
    // Operation and arguments of colour and alpha alike; kUnknown leaves the
    // arguments, or the coordinates, addressing and filters, as they are.
    void ResetStage(uint32_t stage, DWORD op, DWORD arg1, DWORD arg2, DWORD texCoord);

    // Records
    bool MakeMapRecord(Record& record, const void* slot, uint32_t combine, uint32_t textureSets);
    void CollectEffects(NiEffectListSet* effects);
    bool MakeEffectRecord(Record& record, NiTextureEffect* effect, uint32_t combine);
    void MakeClipRecord(Record& clip, const NiTextureEffect* effect, bool shadow);
    void Place(Record* record);
    void Pair(Record* first, Record* second, bool keepBack);
    bool Placed(const void* source) const;
    // True when the effect is switched on and textured but not placed.
    bool EffectNotPlaced(NiTextureEffect* effect, bool& projectedWanted, bool& clipMissing) const;

    void SetupStage(uint32_t stage, Record* record, bool trilinear, bool& textured);
    void SetApplyOps(uint32_t stage, bool vertexColour);

    IDirect3DDevice7* m_pkDevice;
    D3DDEVICEDESC7 m_kCaps;
    uint32_t m_uiFlags = 0;
    NiDX7RenderState* m_pkRenderState;
    NiDX7TextureSource* m_pkTextures;
    DWORD m_auiFilters[6][3]{};
    DWORD m_auiOperations[9][2]{};
    uint8_t m_aucModes[kCombines][kKinds][kKinds]{};
    NiRefPtr<NiAlphaProperty> m_aspPassBlends[5];
    Stage m_akStages[kStages]{};
    DWORD m_uiProjectedFlags = D3DTTFF_COUNT2;
    NiVec3 m_kRight{1.0f, 0.0f, 0.0f};
    NiVec3 m_kUp{0.0f, 1.0f, 0.0f};
    NiVec3 m_kDirection{0.0f, 0.0f, 1.0f};
    NiVec3 m_kPosition{0.0f, 0.0f, 0.0f};

    // Per object
    uint32_t m_uiApplyMode = 2;
    Record m_kBase, m_kDark, m_kDetail, m_kGloss, m_kGlow;
    Record m_akDecals[kMaxRecords];
    uint32_t m_uiDecals = 0;
    bool m_bHasBase = false, m_bHasDark = false, m_bHasDetail = false, m_bHasGloss = false, m_bHasGlow = false;
    Record m_kNoTexture;
    NiRefPtr<NiTexture> m_spClipTexture;

    NiRefPtr<NiEffectListSet> m_spEffectState;
    Record m_akEffects[kMaxEffects];
    uint32_t m_uiEffects = 0;
    Record* m_apkGroups[kGroups][kMaxEffects]{};
    uint32_t m_auiGroupCounts[kGroups]{};
    Record* m_pkEnvironment = nullptr;
    Record* m_pkFog = nullptr;
    Record m_akLightClips[kMaxEffects];
    Record m_akShadowClips[kMaxEffects];

    Pass m_akPasses[kMaxRecords];
    uint32_t m_uiPasses = 0;
    uint32_t m_uiRecordCount = 0;
    uint32_t m_uiRecordLimit = kMaxRecords;
    uint32_t m_uiNextPass = 0;
    bool m_bClipPaired = false;
    NiRefPtr<NiTexture> m_aspHeld[2];
};
