// Builders for the curved-surface tests: a concrete patch class opened so that a
// test can hand it control data and tessellate it, and the flat control nets
// whose worked points the tests check.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/NiNode.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/geometry/tests/NiGeometryLoad.h"
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/surface/NiBezierCylinder.h"
#include "engine/surface/NiBezierMesh.h"
#include "engine/surface/NiBezierRectangle2.h"
#include "engine/surface/NiBezierRectangle3.h"
#include "engine/surface/NiBezierTriangle2.h"
#include "engine/surface/NiBezierTriangle3.h"
#include "engine/surface/NiBezierTriangle4.h"

template <class T>
class Open : public T {
public:
    // Stand-alone control data (copied), tessellated at the level.
    void Give(const std::vector<NiVec3>& points, const std::vector<NiVec2>& textures = {},
              const std::vector<NiFloatRgba>& colours = {}, uint8_t level = 0)
    {
        this->SetOwnControlData(uint16_t(points.size()), Copy(points), Copy(textures), Copy(colours));
        this->m_ucLevel = level;
        this->Retessellate(level);
    }
    // An indexed patch over the indices; its arrays come from SetSharedControlArrays.
    void GiveIndices(const std::vector<uint16_t>& indices, uint16_t textureSets = 0, uint16_t stride = 0)
    {
        const uint32_t n = uint32_t(indices.size());
        this->m_usControlPoints = uint16_t(n);
        this->m_pusIndex.reset(Copy(indices));
        this->m_pfBasis.reset(new float[n]());
        this->m_pfBasisU.reset(new float[n]());
        this->m_pfBasisV.reset(new float[n]());
        this->m_usTextureSets = textureSets;
        this->m_usTextureStride = stride;
    }
    void SetNeighbour(uint32_t edge, uint32_t index, int16_t code)
    {
        this->m_kNeighbours.index[edge] = index;
        this->m_kNeighbours.code[edge] = code;
    }
    void SetDegreeField(uint16_t degree) { this->m_usDegree = degree; }
    // The camera the view test measures against (as the first display would set it).
    void UseCamera(NiCamera* camera) { this->m_pkDisplayCamera = camera; }
    void SetCurvatureTolerance(float tolerance) { this->m_fCurvatureTolerance = tolerance; }

    // The position (and normal, when kept) the patch evaluates at (u, v), appended
    // to its output after the tessellation's own vertices.
    NiVec3 PointAt(float u, float v)
    {
        // The append may move the block: read it afterwards.
        const uint32_t i = this->EmitVertex(u, v);
        return this->OutputPositions()[i];
    }
    NiVec3 NormalAt(float u, float v)
    {
        const uint32_t i = this->EmitVertex(u, v);
        return this->OutputNormals()[i];
    }

private:
    template <class E>
    static E* Copy(const std::vector<E>& values)
    {
        if (values.empty()) {
            return nullptr;
        }
        E* block = new E[values.size()];
        for (size_t i = 0; i < values.size(); ++i) {
            block[i] = values[i];
        }
        return block;
    }
};

// A cylinder given its two curves (the first d + 1 points, then the second's)
// and k interior rows, tessellated at the level by the chosen scheme.
template <class C = NiBezierCylinder>
class OpenCylinder : public Open<C> {
public:
    void Curves(const std::vector<NiVec3>& points, uint8_t rows, uint8_t level, bool adaptive,
                const std::vector<NiVec2>& textures = {}, const std::vector<NiFloatRgba>& colours = {})
    {
        this->SetDegreeField(uint16_t(points.size() / 2 - 1));
        this->SetInteriorRowCount(rows);
        this->BuildTables();
        const uint16_t flags = this->Flags();
        this->SetFlags(uint16_t(adaptive ? (flags | NiBezierPatch::kAdaptiveFlag) : (flags & ~NiBezierPatch::kAdaptiveFlag)));
        this->Give(points, textures, colours, level);
    }
};

// The two curves (0, 0, 0), (0.5, 0, h), (1, 0, 0) and the same moved by (0, 1, 0).
inline std::vector<NiVec3> ArchCurves(float h)
{
    return {NiVec3(0, 0, 0), NiVec3(0.5f, 0, h), NiVec3(1, 0, 0),
            NiVec3(0, 1, 0), NiVec3(0.5f, 1, h), NiVec3(1, 1, 0)};
}

// A triangle net of degree d at (i/d, j/d, 0), in control-point order, with the
// points of the listed indices raised to z = 1.
inline std::vector<NiVec3> TriangleNet(uint32_t d, std::vector<uint32_t> raised = {})
{
    std::vector<NiVec3> points;
    for (uint32_t j = 0; j <= d; ++j) {
        for (uint32_t i = 0; i + j <= d; ++i) {
            points.emplace_back(float(i) / float(d), float(j) / float(d), 0.0f);
        }
    }
    for (uint32_t k : raised) {
        points[k].z = 1.0f;
    }
    return points;
}

// A rectangle net of degree d at (i/d, j/d, 0), row by row, with points raised.
inline std::vector<NiVec3> RectangleNet(uint32_t d, std::vector<uint32_t> raised = {})
{
    std::vector<NiVec3> points;
    for (uint32_t j = 0; j <= d; ++j) {
        for (uint32_t i = 0; i <= d; ++i) {
            points.emplace_back(float(i) / float(d), float(j) / float(d), 0.0f);
        }
    }
    for (uint32_t k : raised) {
        points[k].z = 1.0f;
    }
    return points;
}

// Every output triangle wound counter-clockwise seen from +z (the nets are flat,
// so positions are the parameters).
inline bool AllCounterClockwise(const NiBezierPatch& patch)
{
    const NiVec3* p = patch.OutputPositions();
    const uint16_t* t = patch.OutputTriangles();
    for (uint32_t i = 0; i < patch.OutputTriangleCount(); ++i) {
        const NiVec3 e1 = p[t[3 * i + 1]].Subtract(p[t[3 * i]]);
        const NiVec3 e2 = p[t[3 * i + 2]].Subtract(p[t[3 * i]]);
        if (e1.Cross(e2).z <= 0.0f) {
            return false;
        }
    }
    return true;
}

inline bool Near(const NiVec3& a, const NiVec3& b, float tolerance = 1e-4f)
{
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

// One bone weighting each of n points fully, skin and bind transforms identity:
// with the root at the origin the skin carries a point p to p + the bone's
// translate.
inline NiRefPtr<NiSkinInstance> OneBoneSkin(NiNode* root, NiNode* bone, uint32_t n)
{
    NiSkinData::BoneData record;
    record.m_kBound = NiEnclosingSphere(NiVec3(0, 0, 0), 1.0f);
    for (uint32_t v = 0; v < n; ++v) {
        record.m_kWeights.push_back({uint16_t(v), 1.0f});
    }
    NiRefPtr<NiSkinData> data = new NiSkinData;
    data->SetBones({record});
    NiAVObject* bones[] = {bone};
    return new NiSkinInstance(data.Get(), root, bones);
}

// A mesh over the points (the first 9 the quadratic rectangle net) at the level,
// maximum 3: an indexed rectangle over points 0..8 and an indexed triangle over
// the net's lower-left half (0, 1, 2, 3, 4, 6), its arrays shared.
inline NiRefPtr<NiBezierMesh> NetMesh(const std::vector<NiVec3>& points, uint8_t level,
                                      const std::vector<NiVec2>& textures = {},
                                      const std::vector<NiFloatRgba>& colours = {})
{
    NiRefPtr<NiBezierMesh> mesh = new NiBezierMesh;
    mesh->SetControlData(uint16_t(points.size()), points.data(), textures.empty() ? nullptr : textures.data(),
                         colours.empty() ? nullptr : colours.data());
    mesh->SetMaxTessellationLevel(3);
    auto* rectangle = new Open<NiBezierRectangle2>;
    rectangle->GiveIndices({0, 1, 2, 3, 4, 5, 6, 7, 8});
    rectangle->SetDegreeField(2);
    auto* triangle = new Open<NiBezierTriangle2>;
    triangle->GiveIndices({0, 1, 2, 3, 4, 6});
    triangle->SetDegreeField(2);
    mesh->AddChild(rectangle);
    mesh->AddChild(triangle);
    mesh->SetTessellationLevel(level);
    mesh->ShareControlArrays();
    return mesh;
}

// Each record, alone in a file, matches its kept fixture and fails its load as a
// bad record whose error text holds the case's.
inline void ExpectEachRecordRefused(const std::vector<MalformedRecord>& cases)
{
    for (const MalformedRecord& m : cases) {
        const std::vector<uint8_t> bytes = OneRecord(m.record);
        EXPECT_TRUE(FixtureMatches(m.fixture, bytes)) << m.fixture;
        EXPECT_FALSE(Load(bytes)) << m.fixture;
        EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord) << m.fixture;
        EXPECT_NE(std::strstr(NiStream::LastErrorText(), m.error), nullptr) << NiStream::LastErrorText();
    }
}
