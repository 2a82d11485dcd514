/*
 * Checks how a Bezier patch blends control data with its basis weights into output vertices. The
 * basis is replaced by a fixed table of numbers, so each expected value is a plain weighted sum
 * that the test can work out itself. A test fills the weights, hands over control data either as
 * the patch's own arrays or as mesh arrays read through indices, calls Retessellate, and then
 * reads the output arrays. The weights and flags must be in place before Retessellate. Two tests
 * differ: one runs a real triangle patch on degenerate points, and one grows the output array
 * templates with no patch at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/surface/NiBezierPatch.h"
#include "engine/surface/tests/NiSurfaceTestSupport.h"

namespace {

// A patch of one vertex whose basis is a fixed table of weights, so that a kernel
// can be checked against a plain sum of the same weights.
class WeightPatch : public NiBezierPatch {
public:
    // w blends positions, colours and texture coordinates; a and b blend the positions into the u
    // and v tangents behind the normal. With normals on, a and b need at least as many entries as
    // w, because ComputeBasis indexes all three by the size of w.
    std::vector<float> w, a, b;

    uint8_t MaxTessellationLevel() const override { return 0; }
    void ComputeBasis(float, float) override
    {
        for (size_t k = 0; k < w.size(); ++k) {
            m_pfBasis[k] = w[k];
            // Without a normal array the tangent weights are not read from a and b.
            if (m_pkNormals) {
                m_pfBasisU[k] = a[k];
                m_pfBasisV[k] = b[k];
            }
        }
    }
    void TessellateUniform(uint8_t) override
    {
        // One vertex is announced and one emitted. The parameters 0.25 and 0.5 have no effect on
        // the result, since ComputeBasis ignores its arguments.
        AnnounceOutput(1, 0);
        EmitVertex(0.25f, 0.5f);
        FinishTessellation();
    }
    void GiveOwn(uint16_t n, NiVec3* p, NiVec2* t, NiFloatRgba* c) { SetOwnControlData(n, p, t, c); }
    // Sets the index and basis fields directly. The patch has no points after this, so
    // SetSharedControlArrays has to follow before Retessellate can give a vertex. Both tangent
    // tables are allocated whether or not normals are wanted, so the flag can be set afterwards.
    void GiveIndexed(std::vector<uint16_t> indices, uint16_t sets, uint16_t stride)
    {
        const size_t n = indices.size();
        m_usControlPoints = uint16_t(n);
        m_pusIndex.reset(new uint16_t[n]);
        std::copy(indices.begin(), indices.end(), m_pusIndex.get());
        m_pfBasis.reset(new float[n]());
        m_pfBasisU.reset(new float[n]());
        m_pfBasisV.reset(new float[n]());
        m_usTextureSets = sets;
        m_usTextureStride = stride;
    }
};

}  // namespace

// Each bit of mask switches one feature: 1 textures, 2 colours, 4 normals, 8 indices. The same
// number is later compared with AttributeMask, so the bits here must stay in step with the patch's
// own.
TEST(NiPatchKernelTest, EverySixteenKernelsMatchAPlainSumOnRandomData)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    constexpr uint16_t n = 5;
    constexpr uint16_t meshPoints = 8;
    for (uint16_t mask = 0; mask < 16; ++mask) {
        const bool textures = (mask & 1) != 0, colours = (mask & 2) != 0, normals = (mask & 4) != 0,
                   indexed = (mask & 8) != 0;
        NiRefPtr<WeightPatch> patch = new WeightPatch;
        // An indexed patch gets two coordinate sets of stride 8, so its set 1 starts at T[8]. A
        // patch with its own data has one set of 5.
        const uint16_t sets = indexed ? 2 : 1;
        const uint16_t stride = indexed ? meshPoints : n;
        const uint16_t pointCount = indexed ? meshPoints : n;
        std::vector<NiVec3> P(pointCount);
        std::vector<NiVec2> T(size_t(sets) * stride);
        std::vector<NiFloatRgba> Q(pointCount);
        for (NiVec3& p : P) p = NiVec3(value(random), value(random), value(random));
        for (NiVec2& t : T) t = NiVec2(value(random), value(random));
        for (NiFloatRgba& q : Q) q = NiFloatRgba(value(random), value(random), value(random), value(random));
        std::vector<uint16_t> c(n);
        for (uint16_t k = 0; k < n; ++k) {
            // Gives 2, 5, 0, 3, 6: no repeats, and never equal to k, so a kernel that ignored the
            // indices would read other points.
            c[k] = indexed ? uint16_t((3 * k + 2) % meshPoints) : k;
        }
        for (uint16_t k = 0; k < n; ++k) {
            patch->w.push_back(value(random));
            patch->a.push_back(value(random));
            patch->b.push_back(value(random));
        }
        if (indexed) {
            patch->GiveIndexed(c, sets, stride);
            patch->SetSharedControlArrays(P.data(), textures ? T.data() : nullptr, colours ? Q.data() : nullptr,
                                          meshPoints, uint32_t(T.size()));
        } else {
            // The patch gets copies, because P, T and Q are still needed as the reference for the
            // sum below.
            patch->GiveOwn(n, new NiVec3[n]{P[0], P[1], P[2], P[3], P[4]},
                           textures ? new NiVec2[n]{T[0], T[1], T[2], T[3], T[4]} : nullptr,
                           colours ? new NiFloatRgba[n]{Q[0], Q[1], Q[2], Q[3], Q[4]} : nullptr);
        }
        // The flag is cleared as well as set, so the default flags of a new patch cannot decide
        // the mask.
        patch->SetFlags(uint16_t(normals ? patch->Flags() | NiBezierPatch::kNormalsWantedFlag
                                         : patch->Flags() & ~NiBezierPatch::kNormalsWantedFlag));
        patch->Retessellate(0);
        ASSERT_EQ(patch->AttributeMask(), mask);
        ASSERT_EQ(patch->OutputVertexCount(), 1);

        NiVec3 p, tu, tv;
        NiFloatRgba col;
        NiVec2 t[2];
        // The reference sum, which relies on default-constructed vectors and colours starting at
        // zero.
        for (uint16_t k = 0; k < n; ++k) {
            const float w = patch->w[k];
            p = p.Add(P[c[k]].Scale(w));
            tu = tu.Add(P[c[k]].Scale(patch->a[k]));
            tv = tv.Add(P[c[k]].Scale(patch->b[k]));
            col = NiFloatRgba(col.r + w * Q[c[k]].r, col.g + w * Q[c[k]].g, col.b + w * Q[c[k]].b, col.a + w * Q[c[k]].a);
            for (uint16_t s = 0; s < sets; ++s) {
                // For set 1 and k = 1 of an indexed patch this is T[1 * 8 + 5], element 13.
                const NiVec2& q = T[s * stride + c[k]];
                t[s] = NiVec2(t[s].x + w * q.x, t[s].y + w * q.y);
            }
        }
        EXPECT_TRUE(Near(patch->OutputPositions()[0], p)) << mask;
        if (textures) {
            for (uint16_t s = 0; s < sets; ++s) {
                // Output sets are spaced by capacity, not by vertex count.
                const NiVec2& got = patch->OutputTextures()[s * patch->OutputTextureCapacity()];
                EXPECT_NEAR(got.x, t[s].x, 1e-4f) << mask;
                EXPECT_NEAR(got.y, t[s].y, 1e-4f) << mask;
            }
        } else {
            EXPECT_EQ(patch->OutputTextures(), nullptr);
        }
        if (colours) {
            const NiFloatRgba& got = patch->OutputColors()[0];
            EXPECT_NEAR(got.r, col.r, 1e-4f);
            EXPECT_NEAR(got.g, col.g, 1e-4f);
            EXPECT_NEAR(got.b, col.b, 1e-4f);
            EXPECT_NEAR(got.a, col.a, 1e-4f);
        } else {
            EXPECT_EQ(patch->OutputColors(), nullptr);
        }
        if (normals) {
            // The order of the cross product matters: tv by tu would flip the normal.
            const NiVec3 m = tu.Cross(tv).Scale(1.0f / std::sqrt(tu.Cross(tv).SquaredLength()));
            EXPECT_TRUE(Near(patch->OutputNormals()[0], m)) << mask;
        } else {
            EXPECT_EQ(patch->OutputNormals(), nullptr);
        }
    }
}

// Halves of small whole numbers are exact in float, so the comparison needs no tolerance.
TEST(NiPatchKernelTest, OnePointGivesItsPositionScaledByItsWeight)
{
    NiRefPtr<WeightPatch> patch = new WeightPatch;
    patch->w = {0.5f};
    patch->a = patch->b = {0.0f};
    patch->GiveOwn(1, new NiVec3[1]{NiVec3(2, 4, -6)}, nullptr, nullptr);
    patch->Retessellate(0);
    EXPECT_EQ(patch->OutputPositions()[0], NiVec3(1, 2, -3));
}

TEST(NiPatchKernelTest, CollinearPointsGiveZeroNormalsNotNaN)
{
    // All on the x axis: both tangents are along x, their cross product is zero.
    NiRefPtr<Open<NiBezierTriangle2>> line = new Open<NiBezierTriangle2>;
    // Set before Give, which already tessellates.
    line->SetFlags(uint16_t(line->Flags() | NiBezierPatch::kNormalsWantedFlag));
    line->Give({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(2, 0, 0), NiVec3(3, 0, 0), NiVec3(4, 0, 0), NiVec3(5, 0, 0)},
               {}, {}, 2);
    ASSERT_NE(line->OutputNormals(), nullptr);
    for (uint16_t i = 0; i < line->OutputVertexCount(); ++i) {
        EXPECT_EQ(line->OutputNormals()[i], NiVec3::ZERO) << i;
    }
}

TEST(NiPatchKernelTest, AnIndexedPatchWeightsMeshPointsThroughItsIndices)
{
    NiRefPtr<WeightPatch> patch = new WeightPatch;
    // All the weight is on control point 0, whose index is 2. The outputs must therefore be mesh
    // point 2, coordinate 2 of set 0, and coordinate 3 + 2 = 5 of set 1.
    patch->w = {1.0f, 0.0f, 0.0f};
    patch->a = patch->b = {0.0f, 0.0f, 0.0f};
    // Two coordinate sets of stride 3: set 1 of control point k at 3 + index[k].
    const NiVec3 points[] = {NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(7, 8, 9)};
    const NiVec2 textures[] = {NiVec2(0, 0), NiVec2(0, 1), NiVec2(0, 2), NiVec2(1, 0), NiVec2(1, 1), NiVec2(1, 2)};
    patch->GiveIndexed({2, 0, 1}, 2, 3);
    patch->SetSharedControlArrays(points, textures, nullptr, 3, 6);
    patch->Retessellate(0);
    EXPECT_EQ(patch->OutputPositions()[0], NiVec3(7, 8, 9));
    EXPECT_EQ(patch->OutputTextures()[0], NiVec2(0, 2));
    EXPECT_EQ(patch->OutputTextures()[patch->OutputTextureCapacity()], NiVec2(1, 2));
}

TEST(NiPatchKernelTest, OutputArraysGrowFromAnyCapacityIncludingZero)
{
    // Doubling alone would never leave a capacity of zero, so the first Append has to make room
    // for one.
    NiPatchArray<uint16_t> empty(0);
    for (uint16_t i = 0; i < 5; ++i) {
        empty.Append(i);
    }
    // 0 -> 1 -> 2 -> 4 -> 8.
    EXPECT_EQ(empty.Capacity(), 8u);
    EXPECT_EQ(empty.Count(), 5u);
    EXPECT_EQ(empty[4], 4);
    // Sets move to their new places together: set 1 starts at the new capacity.
    NiPatchSetArray<NiVec2> sets(2, 1);
    sets.Append(0, NiVec2(1, 1));
    sets.Append(1, NiVec2(2, 2));
    // The second entry of set 0 exceeds the capacity of 1. Growing to 2 moves set 1 from
    // Block()[1] to Block()[2].
    sets.Append(0, NiVec2(3, 3));
    EXPECT_EQ(sets.Capacity(), 2u);
    EXPECT_EQ(sets.At(0, 1), NiVec2(3, 3));
    EXPECT_EQ(sets.Block()[2], NiVec2(2, 2));
}
