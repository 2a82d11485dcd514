/*
 * Keeps a node's control arrays and the Bezier patches that borrow them in step. The arrays arrive
 * from code, a stream or a copy, and ShareControlArrays then lends raw pointers to the indexed
 * patch children, so it must run again whenever an array is replaced. When points change, the
 * order is derived points, patches, bounds, since each stage reads what the one before it wrote.
 * With a skin, the control points are output that Display rewrites from the bind copy, so saving
 * and comparing go by the bind copy instead.
 */
#include "engine/surface/NiBezierMesh.h"

#include <algorithm>

#include "engine/core/NiCollision.h"
#include "engine/core/NiTimeController.h"
#include "engine/geometry/NiGeometryArrays.h"
#include "engine/surface/NiBezierPatch.h"

NI_IMPLEMENT_TYPE_RECORD(NiBezierMesh, NiNode)
NI_IMPLEMENT_STREAM_FACTORY(NiBezierMesh)

namespace {

// The skin link came with this version.
constexpr uint32_t kSkinVersion = NiMakeVersion(3, 3, 0, 6);

// A null source stays null, so an absent attribute stays absent in the copy. A present but empty
// one still gets a block of one element, which keeps it non-null.
template <class T>
std::unique_ptr<T[]> CopyBlock(const T* from, uint32_t n)
{
    if (from == nullptr) {
        return nullptr;
    }
    std::unique_ptr<T[]> block(new T[n > 0 ? n : 1]);
    std::copy(from, from + n, block.get());
    return block;
}

NiVec3 Mix(const NiVec3& a, const NiVec3& b, float wa, float wb)
{
    return a.Scale(wa).Add(b.Scale(wb));
}

NiVec2 Mix(const NiVec2& a, const NiVec2& b, float wa, float wb)
{
    return NiVec2(wa * a.x + wb * b.x, wa * a.y + wb * b.y);
}

NiFloatRgba Mix(const NiFloatRgba& a, const NiFloatRgba& b, float wa, float wb)
{
    return NiFloatRgba(wa * a.r + wb * b.r, wa * a.g + wb * b.g, wa * a.b + wb * b.b, wa * a.a + wb * b.a);
}

// Record k's three points of one attribute array.
template <class T>
void Derive(T* values, uint32_t first, const uint16_t* e)
{
    for (uint32_t i = 0; i < 3; ++i) {
        // The weights add up to 1: i = 0 gives 0.25 P[e0] + 0.75 P[e1], i = 1 gives 0.5 P[e1] +
        // 0.5 P[e2], and i = 2 gives 0.75 P[e2] + 0.25 P[e3].
        values[first + i] = Mix(values[e[i]], values[e[i + 1]], 0.25f * float(i + 1), 0.25f * float(3 - i));
    }
}

}  // namespace

NiBezierMesh::NiBezierMesh() : m_pkDerived(std::make_unique<NiPatchArray<uint16_t>>(0))
{
    m_usFlags = uint16_t(m_usFlags & ~(kFlagBit5 | kAdaptiveFlag));
}

NiBezierMesh::~NiBezierMesh() = default;

// Visits the direct children in slot order and passes over those that are not patches. The
// reference held during the call keeps the patch alive while op runs.
template <class Op>
void NiBezierMesh::ForEachPatch(Op op)
{
    for (uint32_t i = 0; i < ChildEndIndex(); ++i) {
        NiRefPtr<NiBezierPatch> patch = NiKindCast<NiBezierPatch>(ChildAt(i));
        if (patch) {
            op(patch.Get());
        }
    }
}

// ---- Building --------------------------------------------------------------------------

void NiBezierMesh::SetControlData(uint16_t n, const NiVec3* points, const NiVec2* textures, const NiFloatRgba* colours)
{
    m_usControlPoints = n;
    // Replacing the arrays frees the old ones, so pointers that indexed patches borrowed from them
    // are invalid until ShareControlArrays runs again.
    m_pkControlPoints = CopyBlock(points, n);
    m_pkTextures = CopyBlock(textures, n);
    m_pkColors = CopyBlock(colours, n);
    m_usTextureSets = m_pkTextures ? 1 : 0;
    m_pkDerived = std::make_unique<NiPatchArray<uint16_t>>(0);
    m_usDerivedRecords = 0;
    // Last, because the bind copy is taken from the points just stored. A skin set earlier stays
    // and deforms from the new points.
    MakeBindCopy();
}

bool NiBezierMesh::RecordsFit(uint32_t records, const uint16_t* indices, uint32_t indexCount) const
{
    // With n = 20, six records fit (18 points) and seven do not (21). The first test also keeps n
    // - 3r from wrapping below zero in UpdateDerivedPoints and holds r to 21845 at most, within
    // its 16 bits.
    return 3u * records <= m_usControlPoints && IndicesBelow(indices, indexCount, m_usControlPoints);
}

bool NiBezierMesh::AddDerivedRecord(uint16_t e0, uint16_t e1, uint16_t e2, uint16_t e3)
{
    const uint16_t record[4] = {e0, e1, e2, e3};
    // Tested with the new record counted in and before the first Append, so a refused record
    // leaves the list and the count as they were.
    if (!RecordsFit(m_usDerivedRecords + 1u, record, 4)) {
        return false;
    }
    for (uint16_t e : record) {
        m_pkDerived->Append(e);
    }
    ++m_usDerivedRecords;
    return true;
}

void NiBezierMesh::MakeBindCopy()
{
    m_pkBindCopy = m_spSkin ? CopyBlock(m_pkControlPoints.get(), m_usControlPoints) : nullptr;
}

// The current points become the bind pose, whatever state they are in, so a skin belongs on points
// that are not already deformed. A null skin drops the bind copy and leaves the control points as
// they last stood.
void NiBezierMesh::SetSkin(NiSkinInstance* skin)
{
    m_spSkin = skin;
    MakeBindCopy();
}

void NiBezierMesh::SetAdaptive(bool on)
{
    m_usFlags = uint16_t(on ? (m_usFlags | kAdaptiveFlag) : (m_usFlags & ~kAdaptiveFlag));
    ForEachPatch([on](NiBezierPatch* patch) { patch->SetAdaptive(on); });
}

bool NiBezierMesh::ShareControlArrays()
{
    bool fits = true;
    const uint32_t n = m_usControlPoints;
    ForEachPatch([&](NiBezierPatch* patch) {
        // The count has to be in place first: SetSharedControlArrays checks the texture block
        // against it, and a patch makes no texture output while it is 0.
        if (m_pkTextures) {
            patch->SetTextureSetCount(1);
        }
        if (patch->IsIndexed()) {
            patch->SetSharedControlArrays(m_pkControlPoints.get(), m_pkTextures.get(), m_pkColors.get(), n,
                                          m_pkTextures ? n : 0);
            // A refused patch is left with null pointers, which is how the failure shows. The loop
            // goes on, so the patches that do fit still get their arrays.
            fits = fits && patch->ControlPoints() != nullptr;
        }
        // This runs for a refused patch too: having no surface, it drops the output built from its
        // earlier arrays.
        patch->Retessellate(m_ucLevel);
    });
    return fits;
}

// ---- Operations ------------------------------------------------------------------------

void NiBezierMesh::UpdateDerivedPoints()
{
    const uint32_t n = m_usControlPoints;
    const uint32_t r = m_usDerivedRecords;
    // Records are checked when they are added or read; this keeps the writes inside.
    if (r == 0 || !m_pkControlPoints || !RecordsFit(r, m_pkDerived->Block(), 4 * r)) {
        return;
    }
    // With n = 20 and r = 2, the first record writes points 14 to 16 and the second 17 to 19.
    // Records run in order, so one may name points that an earlier record has just written; naming
    // a later record's points would read their previous values.
    for (uint32_t k = 0; k < r; ++k) {
        const uint16_t* e = m_pkDerived->Block() + 4 * k;
        const uint32_t first = n - 3 * r + 3 * k;
        Derive(m_pkControlPoints.get(), first, e);
        if (m_pkTextures) {
            Derive(m_pkTextures.get(), first, e);
        }
        if (m_pkColors) {
            Derive(m_pkColors.get(), first, e);
        }
    }
}

// Calls Retessellate and not SetTessellationLevel, which returns at once for an unchanged level
// and would leave the moved points out of the output.
void NiBezierMesh::RetessellatePatches()
{
    ForEachPatch([](NiBezierPatch* patch) { patch->Retessellate(patch->TessellationLevel()); });
}

void NiBezierMesh::RefreshWorldBound()
{
    // A patch's world bound comes from the model bound fitted by its last tessellation, so this
    // belongs after RetessellatePatches.
    ForEachPatch([](NiBezierPatch* patch) { patch->ComputeWorldBound(); });
    NiNode::ComputeWorldBound();
}

void NiBezierMesh::SetTessellationLevel(uint8_t level)
{
    // A level above the maximum is ignored, not clamped. Patches have a maximum of their own and
    // may still refuse a level the mesh accepts.
    if (level == m_ucLevel || level > m_ucMaxLevel) {
        return;
    }
    ForEachPatch([level](NiBezierPatch* patch) { patch->SetTessellationLevel(level); });
    m_ucLevel = level;
}

// ---- Scene graph -----------------------------------------------------------------------

void NiBezierMesh::Display(NiCamera* camera)
{
    // Controllers go first because a pending morph may write the bind copy that the skin reads
    // below.
    for (NiRefPtr<NiTimeController> c = ControllerHead(); c; c = c->Next()) {
        c->PrepareForDisplay();
    }
    if (m_spSkin && m_pkBindCopy && m_pkControlPoints) {
        // Bones that left the mesh's scene are no longer trusted.
        if (!m_spSkin->AnchoredAbove(this)) {
            m_spSkin->UnbindBones();
        }
        SkinDeformVertices(m_spSkin.Get(), m_pkBindCopy.get(), nullptr, m_usControlPoints, m_pkControlPoints.get(),
                           nullptr, sizeof(NiVec3));
        // The skin has moved the derived points like ordinary ones; they are put back on their
        // rule before the patches read them.
        UpdateDerivedPoints();
        RetessellatePatches();
        RefreshWorldBound();
    }
    NiNode::Display(camera);
}

bool NiBezierMesh::PickWithRay(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query)
{
    if (query.skipAppCulled != 0 && CulledByApp()) {
        return false;
    }
    bool hit = false;
    ForEachPatch([&](NiBezierPatch* patch) {
        if (patch->PickWithRay(origin, direction, query)) {
            hit = true;
        }
    });
    return hit;
}

// ---- Stream ----------------------------------------------------------------------------

bool NiBezierMesh::ReadFromStream(NiStream& stream)
{
    uint16_t n = 0;
    if (!NiNode::ReadFromStream(stream) || !stream.ReadU16(n) || !stream.ReadU8(m_ucLevel) ||
        !stream.ReadU8(m_ucMaxLevel)) {
        return false;
    }
    // Patches clamp their stored level the same way.
    m_ucLevel = std::min(m_ucLevel, m_ucMaxLevel);
    NiVec3* points = nullptr;
    // The result is tested further down, so that whatever block came back already has an owner
    // when the function returns early.
    const bool read = ReadFloatBlock(stream, n, points, "control points");
    m_pkControlPoints.reset(points);
    m_usControlPoints = n;
    NiVec2* textures = nullptr;
    if (!read || !ReadOptionalBlock(stream, n, textures, "control texture coordinates")) {
        return false;
    }
    m_pkTextures.reset(textures);
    m_usTextureSets = textures != nullptr ? 1 : 0;
    NiFloatRgba* colours = nullptr;
    if (!ReadOptionalBlock(stream, n, colours, "control colours")) {
        return false;
    }
    m_pkColors.reset(colours);
    uint16_t r = 0;
    std::unique_ptr<uint16_t[]> indices;
    if (!stream.ReadU16(r) || !stream.ReadArray(4u * r, indices, "derived-point records")) {
        return false;
    }
    // Tested apart from the indices, so that the message tells a bad record count from a bad
    // index.
    if (3u * r > n) {
        return stream.FailRecord("NiBezierMesh has %u derived-point records for %u control points", unsigned(r),
                                 unsigned(n));
    }
    if (!RecordsFit(r, indices.get(), 4u * r)) {
        return stream.FailRecord("NiBezierMesh has a derived-point index not below %u", unsigned(n));
    }
    m_pkDerived = std::make_unique<NiPatchArray<uint16_t>>(4u * r);
    for (uint32_t i = 0; i < 4u * r; ++i) {
        m_pkDerived->Append(indices[i]);
    }
    m_usDerivedRecords = r;
    // The skin's link is queued behind those the base class added, and ResolveLinks takes it back
    // in the same place. Both must test the same version, or a link would be taken that was not
    // queued.
    if (stream.FileVersion() >= kSkinVersion) {
        uint32_t skin = NiStream::kNoLink;
        if (!stream.ReadU32(skin)) {
            return false;
        }
        if (NiLinkRecord* links = stream.CurrentLinkRecord()) {
            links->Add(skin);
        }
    }
    return true;
}

void NiBezierMesh::ResolveLinks(NiStream& stream)
{
    // The base comes first: it takes the links read before the skin's, and the children must be
    // attached before ShareControlArrays walks them.
    NiNode::ResolveLinks(stream);
    // The patches read their points through the mesh's arrays: without them an
    // indexed patch would evaluate nothing.
    if (!ShareControlArrays()) {
        stream.FailRecord("NiBezierMesh has a patch index not below %u", unsigned(m_usControlPoints));
    }
    // The saved points are the bound ones, so SetSkin can take the bind copy straight from the
    // loaded control points.
    if (stream.FileVersion() >= kSkinVersion) {
        SetSkin(stream.ResolveNextLink<NiSkinInstance>());
    }
}

void NiBezierMesh::AfterLinks()
{
    NiNode::AfterLinks();
    if (m_spSkin) {
        m_spSkin->BindWithinScene(this);
    }
}

bool NiBezierMesh::RegisterForSave(NiStream& stream)
{
    if (!NiNode::RegisterForSave(stream)) {
        return false;
    }
    if (m_spSkin) {
        m_spSkin->RegisterForSave(stream);
    }
    return true;
}

void NiBezierMesh::WriteToStream(NiStream& stream)
{
    NiNode::WriteToStream(stream);
    const uint32_t n = m_usControlPoints;
    stream.WriteU16(m_usControlPoints);
    stream.WriteU8(m_ucLevel);
    stream.WriteU8(m_ucMaxLevel);
    // A skinned mesh's points are the skin's output: the points as bound are saved.
    const NiVec3* points = ModelPoints();
    // The points go out as 3n plain floats, which relies on NiVec3 being three packed floats.
    stream.WriteArray(reinterpret_cast<const float*>(points), points != nullptr ? 3 * n : 0);
    WriteOptionalBlock(stream, n, m_pkTextures.get());
    WriteOptionalBlock(stream, n, m_pkColors.get());
    stream.WriteU16(m_usDerivedRecords);
    stream.WriteArray(m_pkDerived->Block(), 4u * m_usDerivedRecords);
    stream.WriteLinkId(m_spSkin.Get());
}

bool NiBezierMesh::IsSameAs(const NiObject* other) const
{
    if (!NiNode::IsSameAs(other)) {
        return false;
    }
    const NiBezierMesh* o = NiKindCast<NiBezierMesh>(other);
    constexpr uint16_t kBits = kFlagBit5 | kAdaptiveFlag;
    if (o == nullptr || (o->m_usFlags & kBits) != (m_usFlags & kBits) || o->m_usControlPoints != m_usControlPoints ||
        o->m_ucLevel != m_ucLevel || o->m_ucMaxLevel != m_ucMaxLevel ||
        o->m_usDerivedRecords != m_usDerivedRecords) {
        return false;
    }
    const uint32_t n = m_usControlPoints;
    const uint32_t r = 4u * m_usDerivedRecords;
    // The record counts were compared above, so both blocks hold r values.
    if (r > 0 && !std::equal(m_pkDerived->Block(), m_pkDerived->Block() + r, o->m_pkDerived->Block())) {
        return false;
    }
    if ((m_spSkin == nullptr) != (o->m_spSkin == nullptr) || (m_spSkin && !m_spSkin->IsSameAs(o->m_spSkin.Get()))) {
        return false;
    }
    // The points are compared as bound, so a deformation that Display has done on one of the
    // meshes makes no difference.
    return SameBlocks(n, ModelPoints(), o->ModelPoints()) &&
           SameBlocks(n, m_pkTextures.get(), o->m_pkTextures.get()) &&
           SameBlocks(n, m_pkColors.get(), o->m_pkColors.get());
}

void NiBezierMesh::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiNode::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiBezierMesh"));
    lines.Append(MakeDebugUShort("m_usControlPoints", m_usControlPoints));
    lines.Append(MakeDebugUShort("m_usTextureSets", m_usTextureSets));
    lines.Append(MakeDebugUShort("m_usDerivedRecords", m_usDerivedRecords));
    lines.Append(MakeDebugUChar("m_ucLevel", m_ucLevel));
    lines.Append(MakeDebugUChar("m_ucMaxLevel", m_ucMaxLevel));
    lines.Append(MakeDebugPointer("m_spSkin", m_spSkin.Get()));
}

// ---- Copying ---------------------------------------------------------------------------

NiObject* NiBezierMesh::MakeCopy()
{
    auto* copy = new NiBezierMesh;
    CopyInto(copy);
    const uint32_t n = m_usControlPoints;
    copy->m_usControlPoints = m_usControlPoints;
    copy->m_usTextureSets = m_usTextureSets;
    copy->m_pkControlPoints = CopyBlock(m_pkControlPoints.get(), n);
    copy->m_pkTextures = CopyBlock(m_pkTextures.get(), n);
    copy->m_pkColors = CopyBlock(m_pkColors.get(), n);
    for (uint32_t i = 0; i < 4u * m_usDerivedRecords; ++i) {
        copy->m_pkDerived->Append((*m_pkDerived)[i]);
    }
    copy->m_usDerivedRecords = m_usDerivedRecords;
    // The maximum must be copied first: a new mesh starts with 0, and SetTessellationLevel refuses
    // a level above the maximum.
    copy->m_ucMaxLevel = m_ucMaxLevel;
    copy->SetTessellationLevel(m_ucLevel);
    // The skin goes along as the geometry's does, so a copy deforms too.
    if (m_spSkin) {
        NiObject* made = FindCopy(m_spSkin.Get());
        if (made == nullptr) {
            made = m_spSkin->MakeCopy();
        }
        // The skin and bind copy are set directly. SetSkin would take the control points as the
        // bind pose, and on a mesh that has been drawn they are already deformed.
        copy->m_spSkin = NiKindCast<NiSkinInstance>(made);
        copy->m_pkBindCopy = CopyBlock(m_pkBindCopy.get(), n);
    }
    return copy;
}

void NiBezierMesh::FixUpCopy()
{
    NiNode::FixUpCopy();
    if (m_spSkin) {
        m_spSkin->FixUpCopy();
    }
    // Copied indexed patches hold indices but no arrays, and FinishCopy leaves them untessellated.
    // Sharing the copy's own arrays gives them their surface.
    if (NiBezierMesh* copy = NiKindCast<NiBezierMesh>(FindCopy(this))) {
        copy->ShareControlArrays();
    }
}
