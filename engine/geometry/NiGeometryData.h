// The model data that geometry draws: vertex positions, normals, colours and
// texture coordinates (any may be absent) with their bounding sphere, shared by
// every geometry object that points at it. Each data object has a serial id that
// never changes and a revision that whoever changes the arrays in place raises, so
// that renderers know when what they cached for it is out of date.
//
// The arrays are new[] blocks owned by the data object. Texture coordinates lie set
// after set: set s of vertex v is element s x vertices + v.
#pragma once

#include <cstdint>

#include "engine/core/NiColor.h"
#include "engine/core/NiEnclosingSphere.h"
#include "engine/core/NiObject.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiVec2.h"
#include "engine/core/NiVec3.h"

class NiGeometryData : public NiObject {
    NI_DECLARE_TYPE_RECORD
public:
    // Texture sets x vertices is streamed as a 16-bit count.
    static constexpr uint32_t kMaxTextureEntries = 65535;

    // No vertices, no arrays.
    NiGeometryData();
    // Takes over the arrays (any may be null); one texture set when coordinates are
    // given; the bound fitted to the positions.
    NiGeometryData(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours, NiVec2* textures);
    // Every renderer drops what it cached for the data, then the arrays are freed.
    ~NiGeometryData() override;
    NiGeometryData(const NiGeometryData&) = delete;
    NiGeometryData& operator=(const NiGeometryData&) = delete;

    uint16_t VertexCount() const { return m_usVertices; }
    uint16_t TextureSetCount() const { return m_usTextureSets; }
    // The caller keeps the coordinate block big enough for the sets.
    void SetTextureSetCount(uint16_t sets) { m_usTextureSets = sets; }
    const NiEnclosingSphere& Bound() const { return m_kBound; }
    void SetBound(const NiEnclosingSphere& bound) { m_kBound = bound; }
    NiVec3* Vertices() const { return m_pkVertex; }
    NiVec3* Normals() const { return m_pkNormal; }
    NiFloatRgba* Colors() const { return m_pkColor; }
    NiVec2* Textures() const { return m_pkTexture; }
    // The start of coordinate set n; null without coordinates or for n not below the set count.
    NiVec2* TextureSet(uint16_t n) const;

    uint32_t SerialId() const { return m_uiSerialId; }
    uint16_t Revision() const { return m_usRevision; }
    // After changing array contents in place: the next revision, skipping 0 (never changed).
    void BumpRevision();

    // Stores the arrays and count without freeing the old blocks; one texture set
    // when coordinates are given, else none; the bound refitted when there are vertices.
    void SetArrays(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours, NiVec2* textures);
    // The same, freeing first each old block that is not the block replacing it.
    void ReplaceArrays(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours,
                       NiVec2* textures);
    // Makes the normal array when absent; with zero every normal becomes (0, 0, 0).
    void PrepareNormals(bool zero);

    // ---- Virtual operations ---------------------------------------------------------

    // How many leading vertices are drawn; all of them here.
    virtual void SetActiveVertexCount(uint16_t vertices);
    virtual uint16_t ActiveVertexCount() const;
    // The triangle data's operations; data without triangles has none.
    virtual void CalculateNormals();
    virtual void SetActiveTriangleCount(uint16_t triangles);
    virtual uint16_t ActiveTriangleCount() const;
    // The vertices of a triangle in drawing order; (0, 0, 0) for an index past the triangles.
    virtual void TriangleIndices(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const;
    // Why the data has no valid file form (counts or indices the format cannot
    // hold), or null when it has one. A load fails with it, a save refuses it.
    virtual const char* FileFormFault() const;

    // ---- Engine object operations ------------------------------------------------------

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // The load's last step in every data class: fails the record when the data has no valid file form.
    bool CheckFileForm(NiStream& stream) const;
    // The coordinate entries of all sets.
    uint32_t TextureEntries() const { return uint32_t(m_usTextureSets) * m_usVertices; }
    // The number of positions the active count may reach.
    uint16_t ActiveVerticesWithin(uint32_t active) const { return uint16_t(active < m_usVertices ? active : m_usVertices); }

    uint16_t m_usVertices = 0;
    uint16_t m_usTextureSets = 0;
    NiEnclosingSphere m_kBound;
    NiVec3* m_pkVertex = nullptr;
    NiVec3* m_pkNormal = nullptr;
    NiFloatRgba* m_pkColor = nullptr;
    NiVec2* m_pkTexture = nullptr;

private:
    void FitBound();
    void FreeArrays();

    uint32_t m_uiSerialId;
    uint16_t m_usRevision = 0;
};

// The base of every triangle-data class: the number of triangles.
class NiTriBasedGeomData : public NiGeometryData {
    NI_DECLARE_TYPE_RECORD
public:
    NiTriBasedGeomData() = default;
    NiTriBasedGeomData(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours,
                       NiVec2* textures, uint16_t triangles);

    uint16_t TriangleCount() const { return m_usTriangles; }
    void SetTriangleCount(uint16_t triangles) { m_usTriangles = triangles; }

    uint16_t ActiveTriangleCount() const override { return m_usTriangles; }

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // The active triangle count that ends the record of the unindexed list and the
    // single strip: read, cut to the triangles there are, then the whole record checked.
    bool ReadActiveTriangles(NiStream& stream, uint16_t& active);
    // A triangle count cut to the triangles there are.
    uint16_t TrianglesWithin(uint16_t triangles) const { return triangles < m_usTriangles ? triangles : m_usTriangles; }

    uint16_t m_usTriangles = 0;
};
