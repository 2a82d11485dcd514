// The base of every curved-surface leaf: one Bezier patch's control points (with
// optional texture coordinates and colours), either its own or, for a patch of a
// mesh, reached through an index list into the mesh's shared arrays. It turns
// the patch into a triangle mesh at a tessellation level (the subclass supplies
// the basis and the schemes), hands the mesh to the renderer as dynamic
// triangle-shape data built over its own output blocks, draws, picks, bounds,
// copies and streams itself.
//
// Abstract: the concrete patch kinds have the factories.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiAVObject.h"
#include "engine/core/NiColor.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiEnclosingSphere.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiVec2.h"
#include "engine/core/NiVec3.h"
#include "engine/geometry/NiTriShapeDynamicData.h"
#include "engine/surface/NiPatchArrays.h"

class NiBezierPatch;
class NiCamera;

// One attribute kernel: evaluates the weighted sums for one vertex and appends it;
// the index of the new vertex.
using NiPatchKernel = uint32_t (*)(NiBezierPatch& patch, float u, float v);

// The process-wide vertex cache of the adaptive schemes: 65,536 pairs of a vertex
// index and a stamp. An entry counts only while its stamp is the current one, so
// raising the stamp forgets every entry at once.
class NiPatchGridCache {
public:
    static constexpr uint32_t kEntries = 65536;
    static constexpr uint16_t kNoVertex = 0xFFFF;

    struct Entry {
        uint16_t vertex;
        uint16_t stamp;
    };

    // The process's one cache (made at start-up, zeroed, stamp 1).
    static NiPatchGridCache& Get();

    uint16_t Stamp() const { return m_usStamp; }
    // The next stamp; after 65535 comes 1, never 0 (the stamp of unused entries).
    void NewStamp() { m_usStamp = uint16_t(m_usStamp == 65535 ? 1 : m_usStamp + 1); }
    bool IsCurrent(uint32_t key) const { return m_pkEntries[key].stamp == m_usStamp; }
    uint16_t Vertex(uint32_t key) const { return m_pkEntries[key].vertex; }
    void Record(uint32_t key, uint16_t vertex) { m_pkEntries[key] = {vertex, m_usStamp}; }
    const Entry& At(uint32_t key) const { return m_pkEntries[key]; }
    // The patch being tessellated (not counted).
    NiBezierPatch* CurrentPatch() const { return m_pkPatch; }
    void SetCurrentPatch(NiBezierPatch* patch) { m_pkPatch = patch; }
    // A patch that goes is no longer the current one.
    void Forget(const NiBezierPatch* patch)
    {
        if (m_pkPatch == patch) {
            m_pkPatch = nullptr;
        }
    }

private:
    NiPatchGridCache() : m_pkEntries(new Entry[kEntries]()) {}

    std::unique_ptr<Entry[]> m_pkEntries;
    uint16_t m_usStamp = 1;
    NiBezierPatch* m_pkPatch = nullptr;
};

class NiBezierPatch : public NiAVObject {
    NI_DECLARE_TYPE_RECORD
public:
    // Flag bits of the patch in the spatial flags word.
    static constexpr uint16_t kNormalsWantedFlag = 1u << 3;
    static constexpr uint16_t kAdaptiveFlag = 1u << 4;
    // Attribute-mask bits (the kernel table's index).
    static constexpr uint16_t kMaskTextures = 1;
    static constexpr uint16_t kMaskColors = 2;
    static constexpr uint16_t kMaskNormals = 4;
    static constexpr uint16_t kMaskIndexed = 8;

    NiBezierPatch();
    // Detaches the output blocks from the model data before releasing it.
    ~NiBezierPatch() override;
    NiBezierPatch(const NiBezierPatch&) = delete;
    NiBezierPatch& operator=(const NiBezierPatch&) = delete;

    // ---- Members ------------------------------------------------------------------

    uint16_t Degree() const { return m_usDegree; }
    uint16_t ControlPointCount() const { return m_usControlPoints; }
    uint16_t TextureSetCount() const { return m_usTextureSets; }
    uint16_t TextureStride() const { return m_usTextureStride; }
    const NiVec3* ControlPoints() const { return m_pkControlPoint; }
    const NiVec2* ControlTextures() const { return m_pkControlTexture; }
    const NiFloatRgba* ControlColors() const { return m_pkControlColor; }
    const uint16_t* ControlIndices() const { return m_pusIndex.get(); }
    bool IsIndexed() const { return m_pusIndex != nullptr; }
    const float* BasisWeights() const { return m_pfBasis.get(); }
    const float* BasisWeightsU() const { return m_pfBasisU.get(); }
    const float* BasisWeightsV() const { return m_pfBasisV.get(); }
    uint8_t TessellationLevel() const { return m_ucLevel; }
    float CurvatureTolerance() const { return m_fCurvatureTolerance; }
    float ScreenSizeThreshold() const { return m_fScreenThreshold; }
    uint16_t OutputVertexCount() const { return m_usOutputVertices; }
    uint16_t OutputTriangleCount() const { return m_usOutputTriangles; }
    const NiVec3* OutputPositions() const { return m_pkPositions ? m_pkPositions->Block() : nullptr; }
    const NiVec3* OutputNormals() const { return m_pkNormals ? m_pkNormals->Block() : nullptr; }
    const NiVec2* OutputTextures() const { return m_pkTextures ? m_pkTextures->Block() : nullptr; }
    // Set s of the output coordinates starts at s x this.
    uint32_t OutputTextureCapacity() const { return m_pkTextures ? m_pkTextures->Capacity() : 0; }
    const NiFloatRgba* OutputColors() const { return m_pkColors ? m_pkColors->Block() : nullptr; }
    const uint16_t* OutputTriangles() const { return m_pkTriangles ? m_pkTriangles->Block() : nullptr; }
    uint16_t AttributeMask() const { return m_usAttributeMask; }
    NiTriShapeDynamicData* ModelData() const { return m_spModelData.Get(); }
    NiCamera* DisplayCamera() const { return m_pkDisplayCamera; }
    const NiEnclosingSphere& ModelBound() const { return m_kModelBound; }
    bool WorldCopiesStale() const { return m_ucWorldStale != 0; }
    const NiVec3* WorldPositions() const { return m_pkWorldPositions ? m_pkWorldPositions->Block() : nullptr; }
    const NiVec3* WorldNormals() const { return m_pkWorldNormals ? m_pkWorldNormals->Block() : nullptr; }
    bool NormalsWanted() const { return (m_usFlags & kNormalsWantedFlag) != 0; }
    bool IsAdaptive() const { return (m_usFlags & kAdaptiveFlag) != 0; }

    // ---- Operations -----------------------------------------------------------------

    // The mesh's arrays behind an indexed patch (not copied, not owned). Every index
    // must lie below pointCount, and with coordinates every set's entry below
    // textureEntries; otherwise the patch takes no arrays and draws nothing.
    void SetSharedControlArrays(const NiVec3* points, const NiVec2* textures, const NiFloatRgba* colours,
                                uint32_t pointCount, uint32_t textureEntries);
    // A mesh with coordinates makes its patches read one set.
    void SetTextureSetCount(uint16_t sets) { m_usTextureSets = sets; }
    // A changed flag rebuilds the mesh at the current level with the other scheme.
    void SetAdaptive(bool on);
    // Rebuilds the output at the level (kept to the class maximum) and hands it to
    // the model data, whose revision is raised when it existed already.
    void Retessellate(uint8_t level);
    // The schemes' first step after they set the expected counts: fresh output
    // arrays of those capacities, the attribute mask and its kernel.
    void PrepareOutputArrays();
    // World positions and normals from the output under the world transform.
    void RefreshWorldCopies();

    // ---- Virtual operations -----------------------------------------------------------

    // A level that is not the current one and not above the maximum rebuilds the
    // mesh; any other is ignored.
    virtual void SetTessellationLevel(uint8_t level);
    virtual uint8_t MaxTessellationLevel() const { return 0; }
    // ComputeBasis at (u, v), then the kernel: the index of the new vertex.
    virtual uint32_t EmitVertex(float u, float v);
    // A neighbour's question whether the shared edge's segment gets a midpoint vertex.
    virtual bool SplitsEdge(uint16_t a0, uint16_t a1, uint8_t askerLevel, uint8_t baseLevel, uint8_t askerParity,
                            int16_t edgeCode);
    // Basis weights at (u, v), and the derivative weights when normals are wanted.
    virtual void ComputeBasis(float u, float v);
    virtual void TessellateUniform(uint8_t level);
    virtual void TessellateAdaptive(uint8_t level);
    // The curvature test of a grid segment for the adaptive schemes.
    virtual bool EdgeNeedsSplit(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1);

    // ---- Scene-graph operations ---------------------------------------------------------

    void ApplyPropertyTable(NiPropertyTable* table) override;
    // Equal sets are shared through the geometry's one-entry cache.
    void ApplyEffectLists(NiEffectListSet* set) override;
    NiPropertyTable* HeldPropertyTable() const override { return m_spPropertyTable.Get(); }
    NiEffectListSet* HeldEffectLists() const override { return m_spEffectLists.Get(); }
    void Display(NiCamera* camera) override;
    // Patches take part in no collision query.
    bool ProbeContact(float, NiCollisionSide&, NiCollisionSide&) override { return false; }
    int32_t ReportContacts(float, NiCollisionSide&, NiCollisionSide&) override { return 0; }
    // Bounds only: one result naming the patch. Otherwise every output triangle the
    // ray meets in model space gives a result (all of them, not only the nearest).
    bool PickWithRay(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query) override;
    void ComputeWorldXform() override;
    void ComputeWorldBound() override;

    // ---- Engine object operations -------------------------------------------------------

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    friend struct NiPatchKernels;

    // The spatial members and the control data into a fresh copy: an indexed copy
    // gets the index list only (its mesh supplies the arrays), a stand-alone one its
    // own arrays; both their own weight arrays. No output, camera or model data.
    void CopyInto(NiBezierPatch* copy);
    // The end of every concrete class's load: the control-point count must be the
    // class's, a level above the maximum is kept to it, and a stand-alone patch is
    // tessellated at it.
    bool FinishRead(NiStream& stream, uint16_t classCount, const char* className);
    // The end of every concrete class's copy: a stand-alone copy is tessellated.
    void FinishCopy(NiBezierPatch* copy);
    // Control data, counts and fresh weight arrays for a stand-alone patch (the
    // arrays are taken over; textures and colours may be null).
    void SetOwnControlData(uint16_t count, NiVec3* points, NiVec2* textures, NiFloatRgba* colours);
    // The output bound fitted around the output positions, the world copies stale.
    void FinishTessellation();
    // Sets the expected counts and prepares the output arrays.
    void AnnounceOutput(uint32_t vertices, uint32_t triangles);
    // ---- Shared by the adaptive schemes -------------------------------------------------

    // Control point k, through the index list when indexed.
    const NiVec3& ControlPoint(uint32_t k) const { return m_pkControlPoint[IsIndexed() ? m_pusIndex[k] : k]; }
    // The surface point at (u, v) evaluated directly (the output is not touched).
    NiVec3 SurfacePoint(float u, float v);
    // A patch without control points (an indexed one its mesh gave none) has no surface.
    bool HasSurface() const { return m_pkControlPoint != nullptr && m_usControlPoints > 0 && m_pfBasis; }
    bool IsCurrentPatch() const { return NiPatchGridCache::Get().CurrentPatch() == this; }
    // The view test of a parameter segment given by its ends' cache keys and
    // parameters: an end that carries a vertex of this tessellation uses its output
    // position. No without a display camera, and when both ends lie outside the
    // clip square.
    bool SegmentLargeOnScreen(uint32_t key0, float u0, float v0, uint32_t key1, float u1, float v1);
    // The edge decision at a segment's midpoint: a current decision of this patch
    // is read back; otherwise tests() answers and, for the current patch, the
    // answer is stored (a vertex at (u, v) or the no-vertex mark) unless the entry
    // became current during the tests.
    template <class Tests>
    bool DecideEdge(uint32_t key, float u, float v, Tests&& tests)
    {
        NiPatchGridCache& cache = NiPatchGridCache::Get();
        const bool current = IsCurrentPatch();
        if (current && cache.IsCurrent(key)) {
            return cache.Vertex(key) != NiPatchGridCache::kNoVertex;
        }
        const bool yes = tests();
        if (current && !cache.IsCurrent(key)) {
            cache.Record(key, yes ? uint16_t(EmitVertex(u, v)) : NiPatchGridCache::kNoVertex);
        }
        return yes;
    }
    // The sibling patch at the neighbour index, held; null when it cannot be used
    // (no parent, an index past the children, an empty slot, not a patch).
    NiRefPtr<NiBezierPatch> NeighbourPatch(uint32_t index) const;
    // Sets bit t of a mask for every position whose cache key carries a vertex of
    // this tessellation (never for the no-vertex mark: a neighbour reads a set bit
    // as a vertex there).
    template <class KeyAt>
    static void FillEdgeMask(uint8_t* mask, uint32_t bytes, uint32_t positions, KeyAt&& keyAt)
    {
        const NiPatchGridCache& cache = NiPatchGridCache::Get();
        for (uint32_t b = 0; b < bytes; ++b) {
            mask[b] = 0;
        }
        for (uint32_t t = 0; t < positions; ++t) {
            const uint32_t key = keyAt(t);
            if (cache.IsCurrent(key) && cache.Vertex(key) != NiPatchGridCache::kNoVertex) {
                mask[t / 8] = uint8_t(mask[t / 8] | (1u << (t % 8)));
            }
        }
    }
    static bool GridBit(uint32_t value, uint32_t b) { return ((value >> b) & 1u) != 0; }
    // The base-2 logarithm of a power of two.
    static uint32_t GridLog2(uint32_t s)
    {
        uint32_t g = 0;
        while ((s >> (g + 1)) != 0) {
            ++g;
        }
        return g;
    }
    // A neighbour's question read in this patch's terms: the segment mirrored for a
    // negative code, this patch's edge, and whether the segment is the second half
    // of its doubled segment. False for a question this patch cannot answer (no
    // surface, no such edge, an empty segment): the asker then takes its border as open.
    struct EdgeAsk {
        int32_t p0;
        int32_t p1;
        int32_t edge;
        bool secondHalf;
    };
    bool ReadAsk(uint16_t a0, uint16_t a1, uint8_t askerLevel, int16_t edgeCode, int32_t edges, EdgeAsk& ask) const
    {
        if (!HasSurface() || askerLevel > 15 || a1 <= a0) {
            return false;
        }
        ask.p0 = a0;
        ask.p1 = a1;
        int32_t code = edgeCode;
        if (code < 0) {
            const int32_t n = 1 << askerLevel;
            ask.p0 = n - a1;
            ask.p1 = n - a0;
            code = -code;
        }
        ask.edge = code - 1;
        if (ask.edge < 0 || ask.edge >= edges || ask.p0 < 0) {
            return false;
        }
        ask.secondHalf = GridBit(uint32_t(ask.p0), GridLog2(uint32_t(ask.p1 - ask.p0)));
        return true;
    }
    static bool MaskBit(const uint8_t* mask, uint32_t t) { return ((mask[t / 8] >> (t % 8)) & 1u) != 0; }

    void AppendTriangle(uint16_t a, uint16_t b, uint16_t c)
    {
        m_pkTriangles->Append(a);
        m_pkTriangles->Append(b);
        m_pkTriangles->Append(c);
    }

    NiRefPtr<NiPropertyTable> m_spPropertyTable;
    NiRefPtr<NiEffectListSet> m_spEffectLists;
    uint16_t m_usDegree = 0;
    uint16_t m_usControlPoints = 0;
    uint16_t m_usTextureSets = 0;
    uint16_t m_usTextureStride = 0;
    // The arrays the kernels read: the patch's own, or the mesh's when indexed.
    const NiVec3* m_pkControlPoint = nullptr;
    const NiVec2* m_pkControlTexture = nullptr;
    const NiFloatRgba* m_pkControlColor = nullptr;
    std::unique_ptr<uint16_t[]> m_pusIndex;
    std::unique_ptr<float[]> m_pfBasis;
    std::unique_ptr<float[]> m_pfBasisU;
    std::unique_ptr<float[]> m_pfBasisV;
    uint8_t m_ucLevel = 0;
    float m_fCurvatureTolerance = 0.1f;
    float m_fScreenThreshold = 4.0f;
    uint16_t m_usOutputVertices = 0;
    std::unique_ptr<NiPatchArray<NiVec3>> m_pkPositions;
    std::unique_ptr<NiPatchArray<NiVec3>> m_pkNormals;
    std::unique_ptr<NiPatchSetArray<NiVec2>> m_pkTextures;
    std::unique_ptr<NiPatchArray<NiFloatRgba>> m_pkColors;
    uint16_t m_usOutputTriangles = 0;
    std::unique_ptr<NiPatchArray<uint16_t>> m_pkTriangles;
    uint16_t m_usAttributeMask = 0;
    NiPatchKernel m_pfnKernel = nullptr;
    NiRefPtr<NiTriShapeDynamicData> m_spModelData;
    NiCamera* m_pkDisplayCamera = nullptr;  // raw: the first camera that displayed the patch
    NiEnclosingSphere m_kModelBound;
    uint8_t m_ucWorldStale = 0;
    std::unique_ptr<NiPatchArray<NiVec3>> m_pkWorldPositions;
    std::unique_ptr<NiPatchArray<NiVec3>> m_pkWorldNormals;

    // What a stand-alone patch owns behind the control pointers.
    std::unique_ptr<NiVec3[]> m_pkOwnPoints;
    std::unique_ptr<NiVec2[]> m_pkOwnTextures;
    std::unique_ptr<NiFloatRgba[]> m_pkOwnColors;

private:
    // Expected counts announced by the scheme for PrepareOutputArrays.
    uint32_t m_uiExpectedVertices = 0;
    uint32_t m_uiExpectedTriangles = 0;

    void ReleaseOutput();
    void HandOutputToModelData();
    // The model data let go of the patch's blocks (they are the patch's to free).
    void DetachModelData();
};

// The kernel table, indexed by the attribute mask.
const NiPatchKernel* NiPatchKernelTable();
