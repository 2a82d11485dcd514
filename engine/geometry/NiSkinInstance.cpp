/*
 * Binds a shared bind pose to the bones of a scene and uses their current world transforms to
 * bound and deform the mesh. BindBones is all or nothing, so HasBones also implies that data and
 * root are set, and the other methods test it before they touch either. RootToModel and
 * BoneDeformXform build the matrices that ComputeModelBound and SkinDeformVertices apply. Cloning
 * and loading both work in two passes, because the bones a copy or a loaded instance needs may not
 * exist until every object has been made.
 */
#include "engine/geometry/NiSkinInstance.h"

#include <cstring>
#include <vector>

#include "engine/core/NiAVObject.h"
#include "engine/core/NiNode.h"
#include "engine/geometry/NormalizeVectors.h"

NI_IMPLEMENT_TYPE_RECORD(NiSkinInstance, NiObject)
NI_IMPLEMENT_STREAM_FACTORY(NiSkinInstance)

NiXform ComposeXforms(const NiXform& y, const NiXform& x)
{
    NiXform r;
    r.m_kRotate = y.m_kRotate.MulMat(x.m_kRotate);
    // The inner translation is rotated and scaled by y before y's own is added. Without rotation,
    // y of scale 2 and shift 1 after x of scale 1 and shift 3 gives scale 2 and shift 3 * 2 + 1 =
    // 7: the point 1 goes to 4 and then 9, and 2 * 1 + 7 is 9 as well.
    r.m_kTranslate = y.m_kRotate.MulVec(x.m_kTranslate).Scale(y.m_fScale).Add(y.m_kTranslate);
    r.m_fScale = y.m_fScale * x.m_fScale;
    return r;
}

NiSkinInstance::NiSkinInstance(NiSkinData* data, NiAVObject* root, NiAVObject* const* bones)
    : m_spSkinData(data), m_pkRootParent(root)
{
    BindBones(bones);
}

void NiSkinInstance::BindBones(NiAVObject* const* bones)
{
    // The old bones go first, so each early return below leaves the instance unbound instead of
    // half bound.
    m_ppkBones.reset();
    if (!m_spSkinData || m_pkRootParent == nullptr || bones == nullptr) {
        return;
    }
    const uint32_t n = m_spSkinData->BoneCount();
    for (uint32_t b = 0; b < n; ++b) {
        if (bones[b] == nullptr) {
            return;
        }
    }
    // A non-null array is what marks the instance as bound, so data with no bone records still
    // gets an array of one slot.
    m_ppkBones = std::make_unique<NiAVObject*[]>(n > 0 ? n : 1);
    std::copy(bones, bones + n, m_ppkBones.get());
}

namespace {

const NiAVObject* TopOf(const NiAVObject* object)
{
    while (object->Parent() != nullptr) {
        object = object->Parent();
    }
    return object;
}

}  // namespace

void NiSkinInstance::BindWithinScene(const NiAVObject* geometry)
{
    if (!HasBones()) {
        return;
    }
    const NiAVObject* top = TopOf(geometry);
    // The root and the bones are compared by topmost ancestor. The walk follows their parent
    // pointers, so it needs them all to be alive, and it stops at the first one found in another
    // scene.
    bool same = TopOf(m_pkRootParent) == top;
    for (uint32_t b = 0; same && b < m_spSkinData->BoneCount(); ++b) {
        same = TopOf(m_ppkBones[b]) == top;
    }
    if (!same) {
        UnbindBones();
        return;
    }
    m_pkAnchor = top;
}

bool NiSkinInstance::AnchoredAbove(const NiAVObject* geometry) const
{
    if (!HasBones()) {
        return true;
    }
    // The anchor is compared and never dereferenced; the walk follows the geometry's own parents.
    // This gives an answer even when the anchor object has been destroyed.
    const NiAVObject* anchor = m_pkAnchor != nullptr ? m_pkAnchor : m_pkRootParent;
    for (const NiAVObject* object = geometry; object != nullptr; object = object->Parent()) {
        if (object == anchor) {
            return true;
        }
    }
    return false;
}

NiXform NiSkinInstance::RootToModel() const
{
    // World space is taken back into the root's space first and then through the skin transform
    // into model space.
    NiXform inverse;
    m_pkRootParent->WorldXform().Invert(inverse);
    return ComposeXforms(m_spSkinData->SkinXform(), inverse);
}

NiXform NiSkinInstance::BoneDeformXform(uint32_t bone) const
{
    // Applied from right to left: the vertex goes from model space into the bone's bind space,
    // then out to the world where the bone stands now. RootToModel then brings it back to model
    // space.
    const NiXform world = ComposeXforms(m_ppkBones[bone]->WorldXform(), m_spSkinData->Bone(bone).m_kSkinToBone);
    return ComposeXforms(RootToModel(), world);
}

void NiSkinInstance::ComputeModelBound(NiEnclosingSphere& bound) const
{
    if (!HasBones() || m_spSkinData->BoneCount() == 0) {
        return;
    }
    // Made once, as it is the same for every bone. The bone spheres are already in bone space, so
    // the bind transform m_kSkinToBone has no part here.
    const NiXform a = RootToModel();
    for (uint32_t b = 0; b < m_spSkinData->BoneCount(); ++b) {
        NiEnclosingSphere sphere;
        sphere.ApplyXform(m_spSkinData->Bone(b).m_kBound, ComposeXforms(a, m_ppkBones[b]->WorldXform()));
        // The first sphere replaces the caller's bound, so a stale bound does not enlarge the
        // result.
        if (b == 0) {
            bound = sphere;
        } else {
            bound.Merge(sphere);
        }
    }
}

// ---- Deformation -------------------------------------------------------------------

namespace {

NiVec3& At(NiVec3* base, uint32_t index, uint32_t byteStride)
{
    // The step is in bytes, so positions can sit inside larger vertices: with a stride of 32,
    // index 2 lies 64 bytes from base.
    return *reinterpret_cast<NiVec3*>(reinterpret_cast<unsigned char*>(base) + size_t(index) * byteStride);
}

void ClearOut(NiVec3* out, uint32_t count, uint32_t byteStride)
{
    // Tight arrays are cleared as one block. With a wider stride the bytes between vectors belong
    // to other vertex fields, so the loop below clears the vectors alone.
    if (byteStride == sizeof(NiVec3)) {
        std::memset(static_cast<void*>(out), 0, size_t(count) * sizeof(NiVec3));
        return;
    }
    for (uint32_t v = 0; v < count; ++v) {
        At(out, v, byteStride) = NiVec3::ZERO;
    }
}

void CopyOut(const NiVec3* in, NiVec3* out, uint32_t count, uint32_t byteStride)
{
    for (uint32_t v = 0; v < count; ++v) {
        At(out, v, byteStride) = in[v];
    }
}

}  // namespace

void SkinDeformVertices(const NiSkinInstance* skin, const NiVec3* positions, const NiVec3* normals, uint32_t count,
                        NiVec3* outPositions, NiVec3* outNormals, uint32_t byteStride)
{
    if (positions == nullptr || outPositions == nullptr) {
        return;
    }
    const bool doNormals = normals != nullptr && outNormals != nullptr;
    if (skin == nullptr || !skin->HasBones()) {
        CopyOut(positions, outPositions, count, byteStride);
        if (doNormals) {
            CopyOut(normals, outNormals, count, byteStride);
        }
        return;
    }
    // The outputs are sums over the bones and must start at zero. They must not overlap the model
    // arrays, which are still read after this point.
    ClearOut(outPositions, count, byteStride);
    if (doNormals) {
        ClearOut(outNormals, count, byteStride);
    }
    const NiSkinData& data = *skin->SkinData();
    for (uint32_t b = 0; b < data.BoneCount(); ++b) {
        const NiXform d = skin->BoneDeformXform(b);
        // Scale is folded into the matrix once per bone instead of once per vertex. Normals below
        // use the plain rotation, as scale and translation do not change a direction.
        const NiMat33 scaled = d.m_kRotate.MulScalar(d.m_fScale);
        for (const NiSkinData::VertexWeight& w : data.Bone(b).m_kWeights) {
            if (w.m_usVertex >= count) {
                continue;
            }
            NiVec3& p = At(outPositions, w.m_usVertex, byteStride);
            // Each bone adds its own placement of the vertex times its weight: placements at x = 0
            // and x = 4 with weights 0.25 and 0.75 add up to x = 3.
            p = p.Add(scaled.MulVec(positions[w.m_usVertex]).Add(d.m_kTranslate).Scale(w.m_fWeight));
            if (doNormals) {
                NiVec3& n = At(outNormals, w.m_usVertex, byteStride);
                n = n.Add(d.m_kRotate.MulVec(normals[w.m_usVertex]).Scale(w.m_fWeight));
            }
        }
    }
    // A weighted sum of unit vectors is shorter than one when they point different ways, so
    // lengths are restored after the last bone.
    if (doNormals) {
        NormalizeVectors(outNormals, count, byteStride);
    }
}

// ---- Copying -----------------------------------------------------------------------

NiObject* NiSkinInstance::MakeCopy()
{
    auto* copy = new NiSkinInstance;
    copy->m_spSkinData = m_spSkinData;
    // The pair is how FixUpCopy, called on the original, finds this copy again.
    RecordCopyPair(this, copy);
    return copy;
}

void NiSkinInstance::FixUpCopy()
{
    // No pair means there is no copy waiting for its bones, as when another geometry sharing the
    // instance has already had it fixed.
    auto* copy = NiKindCast<NiSkinInstance>(FindCopy(this));
    if (copy == nullptr) {
        return;
    }
    // An object outside the cloned branch has no clone, so the copy keeps pointing at the
    // original: a cloned mesh can still follow a skeleton that was not cloned with it.
    auto cloneOf = [](NiAVObject* object) {
        NiAVObject* made = NiKindCast<NiAVObject>(FindCopy(object));
        return made != nullptr ? made : object;
    };
    copy->m_pkRootParent = m_pkRootParent != nullptr ? cloneOf(m_pkRootParent) : nullptr;
    copy->m_ppkBones.reset();
    if (HasBones()) {
        const uint32_t n = m_spSkinData->BoneCount();
        copy->m_ppkBones = std::make_unique<NiAVObject*[]>(n > 0 ? n : 1);
        for (uint32_t b = 0; b < n; ++b) {
            copy->m_ppkBones[b] = cloneOf(m_ppkBones[b]);
        }
    }
    // Several geometries may share the instance: the copy is fixed once.
    ForgetCopyPair(this);
}

// ---- Stream ------------------------------------------------------------------------

bool NiSkinInstance::ReadFromStream(NiStream& stream)
{
    uint32_t bones = 0;
    // Data link, root link, count, then the bone links. ResolveLinks must take them back in this
    // order.
    return NiObject::ReadFromStream(stream) && stream.ReadLinkId() && stream.ReadLinkId() && stream.ReadU32(bones) &&
           stream.ReadLinkIdList(bones, "bones");
}

void NiSkinInstance::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    m_spSkinData = stream.ResolveNextLink<NiSkinData>();
    m_pkRootParent = stream.ResolveNextLink<NiAVObject>();
    const std::vector<uint32_t> ids = stream.NextLinkIdList();
    m_ppkBones.reset();
    // A list of another length than the data's bone records binds nothing (rigid).
    if (!m_spSkinData || ids.size() != m_spSkinData->BoneCount()) {
        return;
    }
    std::vector<NiAVObject*> bones(ids.size());
    for (size_t b = 0; b < ids.size(); ++b) {
        // An id that yields no object leaves a null here, and BindBones then holds no bones at
        // all.
        bones[b] = stream.LinkedObject<NiAVObject>(ids[b]);
    }
    BindBones(bones.data());
}

bool NiSkinInstance::RegisterForSave(NiStream& stream)
{
    if (!NiObject::RegisterForSave(stream)) {
        return false;
    }
    if (m_spSkinData) {
        m_spSkinData->RegisterForSave(stream);
    }
    if (m_pkRootParent != nullptr) {
        m_pkRootParent->RegisterForSave(stream);
    }
    // HasBones is tested in the loop condition, before the data pointer is read, because an
    // unbound instance may have no data.
    for (uint32_t b = 0; HasBones() && b < m_spSkinData->BoneCount(); ++b) {
        m_ppkBones[b]->RegisterForSave(stream);
    }
    return true;
}

void NiSkinInstance::WriteToStream(NiStream& stream)
{
    NiObject::WriteToStream(stream);
    stream.WriteLinkId(m_spSkinData.Get());
    stream.WriteLinkId(m_pkRootParent);
    // Unbound bones are saved as an empty list, which loads unbound again.
    const uint32_t bones = HasBones() ? m_spSkinData->BoneCount() : 0;
    stream.WriteU32(bones);
    for (uint32_t b = 0; b < bones; ++b) {
        stream.WriteLinkId(m_ppkBones[b]);
    }
}

bool NiSkinInstance::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other)) {
        return false;
    }
    const NiSkinInstance* o = NiKindCast<NiSkinInstance>(other);
    if (o == nullptr || (m_spSkinData == nullptr) != (o->m_spSkinData == nullptr)) {
        return false;
    }
    // Root and bones take no part: two instances of equal bind poses are the same even when they
    // follow different skeletons.
    return !m_spSkinData || m_spSkinData->IsSameAs(o->m_spSkinData.Get());
}
