// The patch's ray pick: the bound, then every output triangle in model space.
#include "engine/surface/NiBezierPatch.h"


#include "engine/core/NiCollision.h"
#include "engine/geometry/NiTriBasedGeom.h"

namespace {

// Weighted sum of a triangle's corner values, used below for texture coordinates and normals.
// Weights 0.5, 0.25 and 0.25 on x values 0, 4 and 8 give 3.
template <class T>
T Blend(const T& a, const T& b, const T& c, float w0, float w1, float w2)
{
    return a.Scale(w0).Add(b.Scale(w1)).Add(c.Scale(w2));
}

NiFloatRgba BlendColor(const NiFloatRgba& a, const NiFloatRgba& b, const NiFloatRgba& c, float w0, float w1, float w2)
{
    return NiFloatRgba(a.r * w0 + b.r * w1 + c.r * w2, a.g * w0 + b.g * w1 + c.g * w2, a.b * w0 + b.b * w1 + c.b * w2,
                       a.a * w0 + b.a * w1 + c.a * w2);
}

}  // namespace

bool NiBezierPatch::PickWithRay(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query)
{
    // The ray is still in world space here, so the bound can reject the patch before any triangle
    // work.
    if ((query.skipAppCulled != 0 && CulledByApp()) || !RayMeetsWorldBound(origin, direction)) {
        return false;
    }
    // Kind 0 stops at the bound, so even a patch without output triangles can give a result.
    if (query.intersectionKind == 0) {
        query.AddResult(new NiPickResult(this));
        return true;
    }
    // A patch shrunk to a point has no triangles to meet (1 / scale has no value).
    if (m_kWorld.m_fScale == 0.0f || !m_pkPositions || !m_pkTriangles) {
        return false;
    }
    // The row vector times the rotation: the transposed rotation applied.
    const NiMat33 inverse = m_kWorld.m_kRotate.Transposed();
    const float shrink = 1.0f / m_kWorld.m_fScale;
    const NiVec3 modelOrigin = inverse.MulVec(origin.Subtract(m_kWorld.m_kTranslate)).Scale(shrink);
    // The direction shrinks with the origin, so a parameter t marks the same point on both rays.
    // Unrotated at scale 2, direction (2, 0, 0) becomes (1, 0, 0).
    const NiVec3 modelDirection = inverse.MulVec(direction).Scale(shrink);
    const bool world = query.coordinateKind == 1;
    const NiVec3* p = m_pkPositions->Block();
    const NiVec3* normals = m_pkNormals ? m_pkNormals->Block() : nullptr;
    const NiVec2* textures = m_pkTextures ? m_pkTextures->Block() : nullptr;
    const NiFloatRgba* colours = m_pkColors ? m_pkColors->Block() : nullptr;
    const uint16_t* list = m_pkTriangles->Block();
    bool hit = false;
    for (uint16_t t = 0; t < m_usOutputTriangles; ++t) {
        // The products are computed as int, so 3 * t does not wrap at 16 bits.
        const uint16_t i0 = list[3 * t], i1 = list[3 * t + 1], i2 = list[3 * t + 2];
        NiVec3 point;
        float distance = 0.0f, w1 = 0.0f, w2 = 0.0f;
        if (!NiTriBasedGeom::RayTriangleHit(modelOrigin, modelDirection, p[i0], p[i1], p[i2], query.backFaceCull != 0,
                                            point, distance, w1, w2)) {
            continue;
        }
        // The three weights sum to 1: w1 = 0.25 and w2 = 0.5 leave 0.25 for i0.
        const float w0 = 1.0f - w1 - w2;
        auto* entry = new NiPickResult(this);
        entry->distance = distance;
        entry->point = world ? m_kWorld.m_kTranslate.Add(m_kWorld.m_kRotate.MulVec(point).Scale(m_kWorld.m_fScale))
                             : point;
        entry->triangle = t;
        entry->vertex0 = i0;
        entry->vertex1 = i1;
        entry->vertex2 = i2;
        if (query.returnTexture != 0 && textures != nullptr) {
            // The indices carry no set offset, so the coordinates come from set 0.
            entry->textureCoordinate = Blend(textures[i0], textures[i1], textures[i2], w0, w1, w2);
        }
        if (query.returnNormal != 0) {
            // Without smooth normals the edge cross product gives the face normal, whose side
            // follows the vertex order.
            NiVec3 normal = query.smoothNormal != 0 && normals != nullptr
                                ? Blend(normals[i0], normals[i1], normals[i2], w0, w1, w2)
                                : p[i1].Subtract(p[i0]).Cross(p[i2].Subtract(p[i0]));
            // Neither source has unit length in general: a blend of differing unit normals is
            // shorter, and a cross product grows with the triangle's area.
            normal.NormalizeReturningLength();
            // A normal is a direction, so the translation is left out.
            entry->normal = world ? m_kWorld.m_kRotate.MulVec(normal) : normal;
        }
        if (query.returnColor != 0 && colours != nullptr) {
            entry->color = BlendColor(colours[i0], colours[i1], colours[i2], w0, w1, w2);
        }
        query.AddResult(entry);
        hit = true;
    }
    return hit;
}

