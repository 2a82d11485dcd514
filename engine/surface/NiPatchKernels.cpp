// The sixteen vertex kernels: one body, its attribute tests made at compile time,
// so that the inner loops test nothing per vertex.
#include "engine/surface/NiBezierPatch.h"

struct NiPatchKernels {
    // Appends one vertex, blended from the weights already in m_pfBasis, and returns its index.
    // The two float parameters are unused, so the basis must have been computed for the wanted
    // point beforehand.
    template <bool kTextures, bool kColors, bool kNormals, bool kIndexed>
    static uint32_t Emit(NiBezierPatch& patch, float, float)
    {
        const uint32_t n = patch.m_usControlPoints;
        const float* w = patch.m_pfBasis.get();
        const NiVec3* P = patch.m_pkControlPoint;
        const uint16_t* I = patch.m_pusIndex.get();
        // Weights keep their order 0 to n - 1; only control data goes through the index. If I[2]
        // is 7, weight 2 scales control point 7.
        auto c = [=](uint32_t k) -> uint32_t {
            if constexpr (kIndexed) {
                return I[k];
            } else {
                return k;
            }
        };

        if constexpr (kTextures) {
            // All sets in one pass over the control points.
            const uint32_t sets = patch.m_usTextureSets;
            const uint32_t stride = patch.m_usTextureStride;
            const NiVec2* T = patch.m_pkControlTexture;
            // Up to four sets are summed on the stack; more need a heap block per vertex, which
            // spill frees on return.
            NiVec2 local[4];
            std::unique_ptr<NiVec2[]> spill;
            NiVec2* t = local;
            if (sets > 4) {
                spill.reset(new NiVec2[sets]);
                t = spill.get();
            }
            // Control point 0 starts the sums, so the loop below begins at 1 and n must be at
            // least 1.
            for (uint32_t s = 0; s < sets; ++s) {
                // Set s begins at s * stride: with stride 6, control point 2 of set 1 is T[8].
                const NiVec2& first = T[s * stride + c(0)];
                t[s] = NiVec2(w[0] * first.x, w[0] * first.y);
            }
            for (uint32_t k = 1; k < n; ++k) {
                const uint32_t ck = c(k);
                for (uint32_t s = 0; s < sets; ++s) {
                    const NiVec2& q = T[s * stride + ck];
                    t[s].x += w[k] * q.x;
                    t[s].y += w[k] * q.y;
                }
            }
            for (uint32_t s = 0; s < sets; ++s) {
                patch.m_pkTextures->Append(s, t[s]);
            }
        }
        if constexpr (kColors) {
            const NiFloatRgba* Q = patch.m_pkControlColor;
            const NiFloatRgba& first = Q[c(0)];
            NiFloatRgba col(w[0] * first.r, w[0] * first.g, w[0] * first.b, w[0] * first.a);
            for (uint32_t k = 1; k < n; ++k) {
                const NiFloatRgba& q = Q[c(k)];
                col.r += w[k] * q.r;
                col.g += w[k] * q.g;
                col.b += w[k] * q.b;
                col.a += w[k] * q.a;
            }
            patch.m_pkColors->Append(col);
        }
        if constexpr (kNormals) {
            // The derivative weights must be filled as well; TriangleBasis does so only while
            // m_pkNormals is set.
            const float* a = patch.m_pfBasisU.get();
            const float* b = patch.m_pfBasisV.get();
            // tu and tv are the tangents along u and v. Their order in the cross product fixes the
            // normal's side: (1, 0, 0) and (0, 1, 0) give (0, 0, 1).
            NiVec3 tu = P[c(0)].Scale(a[0]);
            NiVec3 tv = P[c(0)].Scale(b[0]);
            for (uint32_t k = 1; k < n; ++k) {
                const NiVec3& p = P[c(k)];
                tu.AddInPlace(p.Scale(a[k]));
                tv.AddInPlace(p.Scale(b[k]));
            }
            // A zero-length cross product (a fold, a collinear patch) stays zero.
            NiVec3 m = tu.Cross(tv);
            m.NormalizeReturningLength();
            patch.m_pkNormals->Append(m);
        }
        NiVec3 p = P[c(0)].Scale(w[0]);
        for (uint32_t k = 1; k < n; ++k) {
            p.AddInPlace(P[c(k)].Scale(w[k]));
        }
        // Taken before the append, the count is the new vertex's slot: with 5 positions stored, 5
        // is returned.
        const uint32_t index = patch.m_pkPositions->Count();
        patch.m_pkPositions->Append(p);
        return index;
    }

    template <uint32_t kMask>
    static constexpr NiPatchKernel Entry()
    {
        // Bit 1 selects textures, 2 colours, 4 normals and 8 indexed control points; mask 5 is
        // textures with normals, read directly.
        return &Emit<(kMask & 1) != 0, (kMask & 2) != 0, (kMask & 4) != 0, (kMask & 8) != 0>;
    }
};

const NiPatchKernel* NiPatchKernelTable()
{
    // An entry's place must equal its mask, since the mask is the lookup index. Static storage
    // keeps the returned pointer valid.
    static constexpr NiPatchKernel kTable[16] = {
        NiPatchKernels::Entry<0>(),  NiPatchKernels::Entry<1>(),  NiPatchKernels::Entry<2>(),
        NiPatchKernels::Entry<3>(),  NiPatchKernels::Entry<4>(),  NiPatchKernels::Entry<5>(),
        NiPatchKernels::Entry<6>(),  NiPatchKernels::Entry<7>(),  NiPatchKernels::Entry<8>(),
        NiPatchKernels::Entry<9>(),  NiPatchKernels::Entry<10>(), NiPatchKernels::Entry<11>(),
        NiPatchKernels::Entry<12>(), NiPatchKernels::Entry<13>(), NiPatchKernels::Entry<14>(),
        NiPatchKernels::Entry<15>(),
    };
    return kTable;
}
