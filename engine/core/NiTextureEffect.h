// A dynamic effect that projects a texture onto the geometry it affects: a
// projected light or shadow, an environment map or a fog map. Its projection from
// world space to texture coordinates follows the effect's place in the scene.
#pragma once

#include <cstdint>

#include "engine/core/NiDynamicEffect.h"
#include "engine/core/NiMat33.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiSurfacePlane.h"
#include "engine/core/NiTexture.h"
#include "engine/core/NiVec3.h"

class NiTextureEffect : public NiDynamicEffect {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    enum TextureModeValue : uint32_t { PROJECTED_LIGHT = 0, PROJECTED_SHADOW = 1, ENVIRONMENT_MAP = 2, FOG_MAP = 3 };
    enum CoordMode : uint32_t {
        WORLD_PARALLEL = 0,
        WORLD_PERSPECTIVE = 1,
        SPHERE_MAP = 2,
        SPECULAR_CUBE_MAP = 3,
        DIFFUSE_CUBE_MAP = 4,
    };

    NiTextureEffect() = default;
    // Renderers drop what they cached for the effect.
    ~NiTextureEffect() override;

    int32_t EffectType() const override { return TEXTURE_EFFECT; }
    uint32_t TextureMode() const override { return m_eTextureMode; }
    void SetTextureMode(uint32_t mode) { m_eTextureMode = mode; }
    uint32_t CoordMode() const { return m_eCoordMode; }
    void SetCoordMode(uint32_t mode) { m_eCoordMode = mode; }
    uint32_t Filter() const { return m_eFilter; }
    void SetFilter(uint32_t filter) { m_eFilter = filter; }
    uint32_t Clamp() const { return m_eClamp; }
    void SetClamp(uint32_t clamp) { m_eClamp = clamp; }

    NiTexture* Texture() const { return m_spTexture.Get(); }
    void SetTexture(NiTexture* texture) { m_spTexture = texture; }

    const NiMat33& ModelProjection() const { return m_kModelProjMat; }
    const NiVec3& ModelTranslation() const { return m_kModelProjTrans; }
    void SetModelProjection(const NiMat33& matrix, const NiVec3& translation);
    const NiMat33& WorldProjection() const { return m_kWorldProjMat; }
    const NiVec3& WorldTranslation() const { return m_kWorldProjTrans; }

    bool PlaneEnabled() const { return m_bPlaneEnable; }
    void SetPlaneEnabled(bool on) { m_bPlaneEnable = on; }
    const NiSurfacePlane& ModelPlane() const { return m_kModelPlane; }
    void SetModelPlane(const NiSurfacePlane& plane) { m_kModelPlane = plane; }
    const NiSurfacePlane& WorldPlane() const { return m_kWorldPlane; }

    int16_t L() const { return m_sL; }
    int16_t K() const { return m_sK; }
    void SetMipmapParameters(int16_t l, int16_t k);

    // The world projection and plane from the world transform; the revision rises by one.
    void ComputeWorldProjection();
    // The world transform, then the projection.
    void ComputeWorldXform() override;

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    // The texture is not compared.
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    NiMat33 m_kModelProjMat = NiMat33::IDENTITY;
    NiVec3 m_kModelProjTrans = NiVec3::ZERO;
    NiMat33 m_kWorldProjMat = NiMat33::IDENTITY;
    NiVec3 m_kWorldProjTrans = NiVec3::ZERO;
    NiRefPtr<NiTexture> m_spTexture;
    uint32_t m_eFilter = 0;
    uint32_t m_eClamp = 3;
    uint32_t m_eTextureMode = PROJECTED_LIGHT;
    uint32_t m_eCoordMode = WORLD_PARALLEL;
    bool m_bPlaneEnable = false;
    NiSurfacePlane m_kModelPlane{NiVec3(1.0f, 0.0f, 0.0f), 0.0f};
    NiSurfacePlane m_kWorldPlane{NiVec3(1.0f, 0.0f, 0.0f), 0.0f};
    int16_t m_sL = 0;
    int16_t m_sK = -75;
    bool m_bFirstSwitch = false;
    bool m_bSecondSwitch = false;
};
NI_REGISTER_STREAM_CLASS(NiTextureEffect)
