// A scene object that looks along its world direction through a view frustum and
// draws a scene root into a port of the render target. Its axes are the columns
// of its world rotate: direction, up, right. From them, each time its world
// transform is recomputed, it derives six culling planes (the inside of each is
// its positive side) and a world-to-clip matrix (x, y in -1..1 across the frustum,
// z / w in 0..1 from near to far).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/NiAVObject.h"
#include "engine/core/NiFrustum.h"
#include "engine/core/NiPtrArray.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiScreenPolygon.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiSurfacePlane.h"

class NiRenderer;

class NiCamera : public NiAVObject {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // The six planes, in the order the plane array holds them.
    enum Plane : uint32_t { NEAR_PLANE = 0, FAR_PLANE, LEFT_PLANE, RIGHT_PLANE, TOP_PLANE, BOTTOM_PLANE, kFrustumPlanes };

    // The default frustum (+-0.5 at unit distance, near 1, far 2) and the whole
    // target as port; no scene, polygons or renderer; world data computed once.
    NiCamera();
    // A camera of the given frustum and port.
    NiCamera(const NiFrustum& frustum, const NiPort& port);
    ~NiCamera() override;

    // ---- Members --------------------------------------------------------------------

    const NiFrustum& Frustum() const { return m_kFrustum; }
    // Takes effect at the next world update.
    void SetFrustum(const NiFrustum& frustum) { m_kFrustum = frustum; }
    const NiPort& Port() const { return m_kPort; }
    void SetPort(const NiPort& port) { m_kPort = port; }
    float LODAdjust() const { return m_fLODAdjust; }
    void SetLODAdjust(float adjust) { m_fLODAdjust = adjust; }
    const NiVec3& WorldDirection() const { return m_kWorldDir; }
    const NiVec3& WorldUp() const { return m_kWorldUp; }
    const NiVec3& WorldRight() const { return m_kWorldRight; }
    // Rows x, y, z, w; columns the coefficients on a world point's x, y, z and a constant.
    const float (&WorldToClip() const)[4][4] { return m_afWorldToClip; }

    NiAVObject* Scene() const { return m_spScene.Get(); }
    void SetScene(NiAVObject* scene) { m_spScene = scene; }
    NiRenderer* Renderer() const { return m_spRenderer.Get(); }
    void SetRenderer(NiRenderer* renderer);
    // Drawn after the scene, in array order; one polygon may serve several cameras.
    const NiRefPtrArray<NiScreenPolygon>& ScreenPolygons() const { return m_kScreenPolygons; }
    void AddScreenPolygon(NiScreenPolygon* polygon);
    // Empties the first slot that holds the polygon; nothing when it is absent.
    void RemoveScreenPolygon(NiScreenPolygon* polygon);

    // The planes culling tests (the six frustum planes first) and their mask.
    virtual NiCullingPlanes* CullingPlanes() { return &m_kCulling; }
    const NiSurfacePlane& FrustumPlane(Plane which) const { return m_akPlanes[which]; }
    // A further plane tested after the six (not owned: it must outlive the camera's use).
    void AddCullingPlane(const NiSurfacePlane* plane) { m_kCulling.AddPlane(plane); }

    // ---- Drawing -------------------------------------------------------------------

    // One frame: the view into the renderer, the frame started, the scene culled and
    // displayed (through the renderer's accumulator when it takes the pass), the
    // screen polygons, the frame ended. Nothing without a renderer.
    void RenderScene();
    // Clears the port (flags as NiRenderer::ClearPort); nothing without a renderer.
    void ClearViewport(uint32_t flags);
    // Shows the finished frame; nothing without a renderer.
    void PresentFrame();
    // Hands the renderer the culling planes still in force for the object being displayed.
    void PassActivePlanes();

    // ---- Geometry of the view ------------------------------------------------------

    // The point in port coordinates; false when it is not more than 1e-5 in front
    // of the camera or outside the frustum's x and y range.
    bool ProjectToPort(const NiVec3& point, float& x, float& y) const;
    // A port point in frustum coordinates; answers whether it lies in the port.
    bool PortToFrustum(float px, float py, float& fx, float& fy) const;
    // The world ray through a frustum point (a direction too short becomes zero).
    bool RayThroughFrustumPoint(float fx, float fy, NiVec3& origin, NiVec3& direction) const;
    // Turns the camera to look at the point, its up the given up made perpendicular
    // to the view. False (the camera unchanged) when the point is the camera's own
    // position or the up lies along the view.
    bool AimAt(const NiVec3& target, const NiVec3& up);
    // The clip-space box (x, y in -1..1, z in 0..1) a sphere covers; the whole
    // screen when part of it is not in front of the camera.
    void SphereClipBox(const NiEnclosingSphere& sphere, NiVec3& minimum, NiVec3& maximum) const;

    // ---- Overrides -------------------------------------------------------------------

    // The world transform, then the axes, the six planes and the world-to-clip matrix.
    void ComputeWorldXform() override;
    // The bound's centre follows the camera; its radius is kept.
    void ComputeWorldBound() override;

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    // Drops a scene that is the camera itself or one of its ancestors.
    void AfterLinks() override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    void RegisterFrustumPlanes();
    void DisplayScene(NiRenderer* renderer);
    // x and w of the matrix applied to a point.
    float ClipRow(uint32_t row, const NiVec3& point) const;

    float m_afWorldToClip[4][4] = {};
    float m_fXFactor = 1.0f;  // 2 / (right - left)
    float m_fYFactor = 1.0f;  // 2 / (top - bottom)
    NiVec3 m_kWorldDir{1.0f, 0.0f, 0.0f};
    NiVec3 m_kWorldUp{0.0f, 1.0f, 0.0f};
    NiVec3 m_kWorldRight{0.0f, 0.0f, 1.0f};
    NiFrustum m_kFrustum;
    NiPort m_kPort;
    NiRefPtr<NiAVObject> m_spScene;
    NiRefPtrArray<NiScreenPolygon> m_kScreenPolygons{5, 5};
    NiRefPtr<NiRenderer> m_spRenderer;
    NiCullingPlanes m_kCulling;
    NiSurfacePlane m_akPlanes[kFrustumPlanes];
    std::vector<const NiSurfacePlane*> m_kActivePlanes = std::vector<const NiSurfacePlane*>(6);
    float m_fLODAdjust = 1.0f;
};
NI_REGISTER_STREAM_CLASS(NiCamera)
