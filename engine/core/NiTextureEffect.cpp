/*
 * Turns a projection and a clipping plane given in the effect's model space into world space
 * whenever the effect's world transform is recomputed. The setters change only the model-space
 * values; ComputeWorldProjection derives the world ones and raises the revision. Loading takes two
 * steps: ReadFromStream reads the values and a link id, and ResolveLinks later turns that id into
 * the texture pointer. ReadFromStream and WriteToStream must keep the same field order.
 */
#include "engine/core/NiTextureEffect.h"

#include "engine/core/NiProperty.h"
#include "engine/core/NiRenderer.h"
#include "engine/core/NiTexturingSlot.h"

NI_IMPLEMENT_TYPE_RECORD(NiTextureEffect, NiDynamicEffect)
NI_IMPLEMENT_STREAM_FACTORY(NiTextureEffect)

NiTextureEffect::~NiTextureEffect()
{
    NiRenderer::PurgeEffectAll(this);
}

void NiTextureEffect::SetModelProjection(const NiMat33& matrix, const NiVec3& translation)
{
    // Only stored here; the world projection changes at the next ComputeWorldProjection.
    m_kModelProjMat = matrix;
    m_kModelProjTrans = translation;
}

void NiTextureEffect::SetMipmapParameters(int16_t l, int16_t k)
{
    m_sL = l;
    m_sK = k;
}

void NiTextureEffect::ComputeWorldProjection()
{
    const NiMat33& r = WorldRotate();
    const NiVec3& t = WorldTranslate();
    const float s = WorldScale();
    if (m_eCoordMode != SPHERE_MAP) {
        // A world point p has the model position R^T (p - t) / s, so the world matrix is M R^T / s
        // and its translation T - W t, which needs the new matrix W first. With M and R identity,
        // T zero, s = 2 and t = (4,0,0), W is 0.5 times identity and the translation (-2,0,0); the
        // world point (6,0,0) maps to 3 - 2 = 1, the same as (6 - 4) / 2. The scale must not be
        // zero.
        m_kWorldProjMat = m_kModelProjMat.MulMat(r.Transposed()).MulScalar(1.0f / s);
        m_kWorldProjTrans = m_kModelProjTrans.Subtract(m_kWorldProjMat.MulVec(t));
    } else {
        // Camera-space normals map into the unit square around its centre.
        m_kWorldProjTrans = NiVec3(0.5f, 0.5f, 0.0f);
        // The model projection is ignored in this mode. For a unit normal n, u = 0.5 + 0.5 (c2 .
        // n) and v = 0.5 - 0.5 (c1 . n): a normal along c2 gives (1, 0.5), one along c1 gives
        // (0.5, 0).
        const NiVec3 c2 = r.Column(2);
        const NiVec3 c1 = r.Column(1);
        m_kWorldProjMat = NiMat33(0.5f * c2.x, 0.5f * c2.y, 0.5f * c2.z, -0.5f * c1.x, -0.5f * c1.y, -0.5f * c1.z,
                                  0.0f, 0.0f, 0.0f);
    }
    m_kWorldPlane.m_kNormal = r.MulVec(m_kModelPlane.m_kNormal);
    // Uses the normal just rotated. A model plane x = 3 under scale 2, no rotation and translation
    // (5,0,0) gets 3 * 2 + 5 = 11, which is where the model point (3,0,0) lands.
    m_kWorldPlane.m_fConstant = m_kModelPlane.m_fConstant * s + m_kWorldPlane.m_kNormal.Dot(t);
    RaiseRevision();
}

void NiTextureEffect::ComputeWorldXform()
{
    // Must run first, since the projection reads the world rotation, translation and scale it
    // sets.
    NiAVObject::ComputeWorldXform();
    ComputeWorldProjection();
}

NiObject* NiTextureEffect::MakeCopy()
{
    auto* copy = new NiTextureEffect;
    CopyInto(copy);
    // The texture is shared with the copy through the counted pointer. The world projection is not
    // copied here, as ComputeWorldProjection derives it.
    copy->m_spTexture = m_spTexture;
    copy->m_kModelProjMat = m_kModelProjMat;
    copy->m_kModelProjTrans = m_kModelProjTrans;
    copy->m_eFilter = m_eFilter;
    copy->m_eClamp = m_eClamp;
    copy->m_eTextureMode = m_eTextureMode;
    copy->m_eCoordMode = m_eCoordMode;
    copy->m_bPlaneEnable = m_bPlaneEnable;
    copy->m_kModelPlane = m_kModelPlane;
    copy->m_kWorldPlane = m_kWorldPlane;
    copy->m_sL = m_sL;
    copy->m_sK = m_sK;
    copy->m_bFirstSwitch = m_bFirstSwitch;
    copy->m_bSecondSwitch = m_bSecondSwitch;
    return copy;
}

bool NiTextureEffect::ReadFromStream(NiStream& stream)
{
    // The file keeps each bool as a byte; any non-zero value counts as true. The bools are set
    // only once the whole record has been read.
    uint8_t plane = 0;
    uint8_t first = 0;
    uint8_t second = 0;
    // The || chain reads in file order and stops at the first failure, leaving the fields read
    // before it changed. ReadLinkId only takes in the texture's id, at the place where
    // WriteToStream puts it.
    if (!NiDynamicEffect::ReadFromStream(stream) || !m_kModelProjMat.ReadFromStream(stream) ||
        !m_kModelProjTrans.ReadFromStream(stream) || !stream.ReadU32(m_eFilter) || !stream.ReadU32(m_eClamp) ||
        !stream.ReadU32(m_eTextureMode) || !stream.ReadU32(m_eCoordMode) || !stream.ReadLinkId() ||
        !stream.ReadU8(plane) || !m_kModelPlane.m_kNormal.ReadFromStream(stream) ||
        !stream.ReadFloat(m_kModelPlane.m_fConstant) || !stream.ReadS16(m_sL) ||
        !stream.ReadS16(m_sK) || !stream.ReadU8(first) || !stream.ReadU8(second)) {
        return false;
    }
    m_bPlaneEnable = plane != 0;
    m_bFirstSwitch = first != 0;
    m_bSecondSwitch = second != 0;
    return true;
}

void NiTextureEffect::ResolveLinks(NiStream& stream)
{
    // The base resolves its links first, because links are handed out in the order they were read.
    NiDynamicEffect::ResolveLinks(stream);
    m_spTexture = stream.ResolveNextLink<NiTexture>();
}

bool NiTextureEffect::RegisterForSave(NiStream& stream)
{
    if (!NiDynamicEffect::RegisterForSave(stream)) {
        return false;
    }
    // The texture has to be registered before writing, so that the link id written for it refers
    // to a saved object.
    if (m_spTexture) {
        m_spTexture->RegisterForSave(stream);
    }
    return true;
}

void NiTextureEffect::WriteToStream(NiStream& stream)
{
    NiDynamicEffect::WriteToStream(stream);
    m_kModelProjMat.WriteToStream(stream);
    m_kModelProjTrans.WriteToStream(stream);
    stream.WriteU32(m_eFilter);
    stream.WriteU32(m_eClamp);
    stream.WriteU32(m_eTextureMode);
    stream.WriteU32(m_eCoordMode);
    stream.WriteLinkId(m_spTexture.Get());
    stream.WriteU8(m_bPlaneEnable ? 1 : 0);
    m_kModelPlane.m_kNormal.WriteToStream(stream);
    stream.WriteFloat(m_kModelPlane.m_fConstant);
    stream.WriteS16(m_sL);
    stream.WriteS16(m_sK);
    stream.WriteU8(m_bFirstSwitch ? 1 : 0);
    stream.WriteU8(m_bSecondSwitch ? 1 : 0);
}

bool NiTextureEffect::IsSameAs(const NiObject* other) const
{
    if (!NiDynamicEffect::IsSameAs(other)) {
        return false;
    }
    // The world projection and plane are left out as well, being derived from the compared values
    // and the transform.
    const NiTextureEffect* o = NiKindCast<NiTextureEffect>(other);
    return o != nullptr && m_kModelProjMat.Equals(o->m_kModelProjMat) && m_kModelProjTrans == o->m_kModelProjTrans &&
           m_eFilter == o->m_eFilter && m_eClamp == o->m_eClamp && m_eTextureMode == o->m_eTextureMode &&
           m_eCoordMode == o->m_eCoordMode && m_bPlaneEnable == o->m_bPlaneEnable &&
           m_kModelPlane.m_kNormal == o->m_kModelPlane.m_kNormal &&
           m_kModelPlane.m_fConstant == o->m_kModelPlane.m_fConstant && m_bFirstSwitch == o->m_bFirstSwitch &&
           m_bSecondSwitch == o->m_bSecondSwitch && m_sL == o->m_sL && m_sK == o->m_sK;
}

void NiTextureEffect::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiDynamicEffect::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader(NiTextureEffect::TypeRecord().ClassName()));
    const NiMat33& m = m_kModelProjMat;
    lines.Append(MakeDebugText("%s = ((%g,%g,%g),(%g,%g,%g),(%g,%g,%g))", "m_kModelProjMat", m.m[0][0], m.m[0][1],
                               m.m[0][2], m.m[1][0], m.m[1][1], m.m[1][2], m.m[2][0], m.m[2][1], m.m[2][2]));
    lines.Append(MakeDebugVec3("m_kModelProjTrans", m_kModelProjTrans));
    lines.Append(MakeDebugString("m_eFilter", NiTexturingSlot::FilterName(m_eFilter)));
    lines.Append(MakeDebugString("m_eClamp", NiTexturingSlot::ClampName(m_eClamp)));
    // Indexed by the enum values, so the order must follow the enumerators.
    static const char* const kTextureModes[] = {"PROJECTED_LIGHT", "PROJECTED_SHADOW", "ENVIRONMENT_MAP", "FOG_MAP"};
    static const char* const kCoordModes[] = {"WORLD_PARALLEL", "WORLD_PERSPECTIVE", "SPHERE_MAP",
                                              "SPECULAR_CUBE_MAP", "DIFFUSE_CUBE_MAP"};
    AppendDebugEnum(lines, "m_eTextureMode", m_eTextureMode, kTextureModes);
    AppendDebugEnum(lines, "m_eCoordMode", m_eCoordMode, kCoordModes);
    lines.Append(MakeDebugBool("m_bPlaneEnable", m_bPlaneEnable));
    lines.Append(MakeDebugPlane("m_kModelPlane", m_kModelPlane));
    lines.Append(MakeDebugShort("m_sL", m_sL));
    lines.Append(MakeDebugShort("m_sK", m_sK));
}
