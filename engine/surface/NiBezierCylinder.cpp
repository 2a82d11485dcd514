/*
 * Evaluates, tessellates, streams and copies a surface ruled between two Bezier curves. Reading or
 * copying fills the control points and degree first, then BuildTables derives the binomials and
 * power arrays that evaluation depends on. Both schemes push their vertices through EmitVertex,
 * which calls ComputeBasis and appends to the output channels. The adaptive scheme also records
 * each vertex in the shared NiPatchGridCache under its grid key, so that later edge tests and the
 * leaf triangles can find it by column and row. The power arrays are working storage that each
 * evaluation overwrites.
 */
#include "engine/surface/NiBezierCylinder.h"

#include <algorithm>
#include <cmath>
#include <vector>

NI_IMPLEMENT_TYPE_RECORD(NiBezierCylinder, NiBezierPatch)
NI_IMPLEMENT_STREAM_FACTORY(NiBezierCylinder)

NiBezierCylinder::NiBezierCylinder() = default;

// ---- Tables ------------------------------------------------------------------------------

void NiBezierCylinder::BuildTables()
{
    // Depends on the degree alone, so it must run again whenever the degree is set and before
    // anything is evaluated.
    const uint32_t d = m_usDegree;
    m_usCoefficients = uint16_t(d + 1);
    m_usDerivativeCoefficients = uint16_t(d >= 1 ? d - 1 : 0);
    // Pascal's triangle row by row; row d and row d - 2 are kept.
    std::vector<float> row{1.0f};
    std::vector<float> twoBelow;
    for (uint32_t r = 1; r <= d; ++r) {
        // At this point row still holds row r - 1, which is row d - 2 when r is d - 1. For d = 3
        // it is caught at r = 2 as {1, 1}, while the loop goes on to end with {1, 3, 3, 1}. For d
        // = 1 the test never holds and twoBelow stays empty.
        if (r + 1 == d) {
            twoBelow = row;
        }
        std::vector<float> next(r + 1, 1.0f);
        for (uint32_t i = 1; i < r; ++i) {
            next[i] = row[i - 1] + row[i];
        }
        row = std::move(next);
    }
    m_pfBinomial.reset(new float[d + 1]);
    std::copy(row.begin(), row.end(), m_pfBinomial.get());
    // Degree 1 has no second-derivative terms; one zeroed entry is still allocated, so the pointer
    // is not null.
    m_pfDerivativeBinomial.reset(new float[m_usDerivativeCoefficients > 0 ? m_usDerivativeCoefficients : 1]());
    std::copy(twoBelow.begin(), twoBelow.begin() + std::min<size_t>(twoBelow.size(), m_usDerivativeCoefficients),
              m_pfDerivativeBinomial.get());
    m_pfPowerU.reset(new float[d + 1]());
    m_pfPowerOneMinusU.reset(new float[d + 1]());
}

uint8_t NiBezierCylinder::MaxTessellationLevel() const
{
    // With 2^L columns of cells and k + 1 bands, the triangle list takes 6 (k + 1) 2^L entries,
    // and this L keeps that at or below 65536. For k = 0 the value 13.4 is cut to 13, giving 6 *
    // 8192 = 49152 entries; for k = 255 it is 5.4, cut to 5, again 49152. Rounding up instead
    // would overflow the 16-bit range.
    return uint8_t(15.0 - std::log2(3.0 * (double(m_ucRows) + 1.0)));
}

uint16_t NiBezierCylinder::RowVertexCount() const
{
    return uint16_t((1u << MaxTessellationLevel()) + 1);
}

uint16_t NiBezierCylinder::RowCount() const
{
    return uint16_t(m_ucRows + 2);
}

// ---- Evaluation --------------------------------------------------------------------------

void NiBezierCylinder::ComputeBasis(float u, float)
{
    const uint32_t d = m_usDegree;
    float* pu = m_pfPowerU.get();
    float* pw = m_pfPowerOneMinusU.get();
    const float w = 1.0f - u;
    pu[0] = 1.0f;
    pw[0] = 1.0f;
    // Running products give all powers of u and 1 - u without pow, and make the zeroth power 1
    // even at u = 0 or u = 1, so the end weights come out exactly 1 and 0.
    for (uint32_t i = 1; i <= d; ++i) {
        pu[i] = pu[i - 1] * u;
        pw[i] = pw[i - 1] * w;
    }
    for (uint32_t i = 0; i <= d; ++i) {
        m_pfBasis[i] = m_pfBinomial[i] * pu[i] * pw[d - i];
    }
    if (m_pkNormals == nullptr) {
        return;
    }
    const float fd = float(d);
    // The two end weights are single powers and are differentiated on their own, because the
    // general formula below would index power -1 for them. This needs a degree of at least 1.
    m_pfBasisU[0] = -fd * pw[d - 1];
    m_pfBasisU[d] = fd * pu[d - 1];
    for (uint32_t i = 1; i < d; ++i) {
        // The product rule on C(d,i) u^i w^(d-i), with the common powers taken out. For d = 2 at u
        // = 0.5 the three derivatives are -1, 0 and 1; they sum to zero, as the weights sum to
        // one.
        m_pfBasisU[i] =
            m_pfBinomial[i] * pu[i - 1] * pw[d - i - 1] * (float(i) * w - float(d - i) * u);
    }
}

uint32_t NiBezierCylinder::EmitVertex(float u, float v)
{
    // Must come first: every channel below reads the weights left in m_pfBasis, and the normal
    // reads m_pfBasisU.
    ComputeBasis(u, v);
    const uint32_t d = m_usDegree;
    const float* w = m_pfBasis.get();
    const float a = 1.0f - v;
    if (m_pkTextures) {
        const uint32_t stride = m_usTextureStride;
        for (uint32_t s = 0; s < m_pkTextures->Sets(); ++s) {
            // Each texture set is laid out like the control points, with the second curve's d + 1
            // entries right after the first's; the stride leads from one set to the next.
            const NiVec2* t = m_pkControlTexture + s * stride;
            NiVec2 first(0.0f, 0.0f);
            NiVec2 second(0.0f, 0.0f);
            for (uint32_t i = 0; i <= d; ++i) {
                first = NiVec2(first.x + w[i] * t[i].x, first.y + w[i] * t[i].y);
                second = NiVec2(second.x + w[i] * t[d + 1 + i].x, second.y + w[i] * t[d + 1 + i].y);
            }
            m_pkTextures->Append(s, NiVec2(a * first.x + v * second.x, a * first.y + v * second.y));
        }
    }
    if (m_pkColors) {
        const NiFloatRgba* c = m_pkControlColor;
        NiFloatRgba first(0.0f, 0.0f, 0.0f, 0.0f);
        NiFloatRgba second(0.0f, 0.0f, 0.0f, 0.0f);
        for (uint32_t i = 0; i <= d; ++i) {
            const NiFloatRgba& p = c[i];
            const NiFloatRgba& q = c[d + 1 + i];
            first = NiFloatRgba(first.r + w[i] * p.r, first.g + w[i] * p.g, first.b + w[i] * p.b, first.a + w[i] * p.a);
            second =
                NiFloatRgba(second.r + w[i] * q.r, second.g + w[i] * q.g, second.b + w[i] * q.b, second.a + w[i] * q.a);
        }
        m_pkColors->Append(NiFloatRgba(a * first.r + v * second.r, a * first.g + v * second.g,
                                       a * first.b + v * second.b, a * first.a + v * second.a));
    }
    const NiVec3* P = m_pkControlPoint;
    if (m_pkNormals) {
        NiVec3 tu(0.0f, 0.0f, 0.0f);
        NiVec3 tv(0.0f, 0.0f, 0.0f);
        for (uint32_t i = 0; i <= d; ++i) {
            tu.AddInPlace(P[i].Scale(m_pfBasisU[i]));
            // The weighted sum of these differences is the second curve's point minus the first's,
            // which is the v derivative at every v because the surface is straight across.
            tv.AddInPlace(P[d + 1 + i].Subtract(P[i]).Scale(w[i]));
        }
        NiVec3 normal = tu.Cross(tv);
        const float length = normal.Length();
        // A degenerate spot, such as coinciding curves or a zero derivative, gives a zero normal
        // instead of a division by almost nothing. A NaN length takes the same branch.
        normal = length > 1e-6f ? normal.Scale(1.0f / length) : NiVec3(0.0f, 0.0f, 0.0f);
        m_pkNormals->Append(normal);
    }
    NiVec3 first(0.0f, 0.0f, 0.0f);
    NiVec3 second(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i <= d; ++i) {
        first.AddInPlace(P[i].Scale(w[i]));
        second.AddInPlace(P[d + 1 + i].Scale(w[i]));
    }
    // The count before the append is the new vertex's index. Each channel present gets exactly one
    // entry per call, which keeps them all aligned with the positions.
    const uint32_t index = m_pkPositions->Count();
    m_pkPositions->Append(first.Scale(a).Add(second.Scale(v)));
    return index;
}

// ---- Schemes -----------------------------------------------------------------------------

void NiBezierCylinder::TessellateUniform(uint8_t level)
{
    const uint32_t s = 1u << level;
    const uint32_t rows = m_ucRows + 2u;
    // For level 2 and k = 1 this is 5 * 3 = 15 vertices and 2 * 4 * 2 = 16 triangles. The level
    // must not exceed MaxTessellationLevel(), or the 16-bit indices below wrap.
    AnnounceOutput((s + 1) * rows, 2 * s * (rows - 1));
    for (uint32_t j = 0; j < rows; ++j) {
        const float v = float(j) / float(m_ucRows + 1u);
        for (uint32_t i = 0; i <= s; ++i) {
            EmitVertex(float(i) / float(s), v);
        }
    }
    for (uint32_t j = 0; j + 1 < rows; ++j) {
        for (uint32_t i = 0; i < s; ++i) {
            // The index is computed rather than looked up, so it relies on the row-by-row emission
            // above and on the first vertex being number 0. With s = 4, cell j = 1, i = 2 has a =
            // 7 and b = 12, giving (7, 8, 12) and (8, 13, 12).
            const uint16_t a = uint16_t(j * (s + 1) + i);
            const uint16_t b = uint16_t(a + s + 1);
            AppendTriangle(a, uint16_t(a + 1), b);
            AppendTriangle(uint16_t(a + 1), uint16_t(b + 1), b);
        }
    }
    FinishTessellation();
}

void NiBezierCylinder::TessellateAdaptive(uint8_t level)
{
    const uint32_t c = RowVertexCount();
    const uint32_t rows = RowCount();
    const uint32_t s = 1u << level;
    // These are the counts of the uniform grid at the base level; the edge test may refine
    // further, so the output can end up larger.
    AnnounceOutput(rows * (s + 1), 2 * (rows - 1) * s);
    NiPatchGridCache& cache = NiPatchGridCache::Get();
    // The cache is shared, so a new stamp has to separate this pass from earlier entries before
    // the first vertex is recorded.
    cache.NewStamp();
    for (uint32_t j = 0; j < rows; ++j) {
        const float v = float(j) / float(m_ucRows + 1u);
        // Sets up what SubdivideStrip relies on: both border columns of a strip have a vertex in
        // every row. Here they are columns 0 and c - 1.
        cache.Record(j * c, uint16_t(EmitVertex(0.0f, v)));
        cache.Record(j * c + c - 1, uint16_t(EmitVertex(1.0f, v)));
    }
    std::unique_ptr<uint16_t[]> scratch(new uint16_t[3 * rows]);
    // The requested level is passed as the base level, so it is a minimum depth. It must not
    // exceed the maximum level, since strips beyond that return without adding triangles.
    SubdivideStrip(0, level, 0, scratch.get());
    scratch.reset();
    FinishTessellation();
}

void NiBezierCylinder::EnsureMidpoint(uint32_t key, float u, float v)
{
    NiPatchGridCache& cache = NiPatchGridCache::Get();
    if (!cache.IsCurrent(key)) {
        cache.Record(key, uint16_t(EmitVertex(u, v)));
    }
}

void NiBezierCylinder::SubdivideStrip(uint8_t level, uint8_t baseLevel, uint16_t column, uint16_t* scratch)
{
    const uint32_t lmax = MaxTessellationLevel();
    const uint32_t c = RowVertexCount();
    const uint32_t m = RowCount();
    // A level past the maximum has no strip width; the frame's caller keeps to it.
    if (level > lmax) {
        return;
    }
    // Strip width in columns of the finest grid. For k = 0, level 0 has s = 8192 and h = 4096, so
    // with c = 8193 the middle keys of the two rows are 4096 and 12289.
    const uint32_t s = 1u << (lmax - level);
    const uint32_t h = s / 2;
    const uint32_t o = column;
    uint16_t* left = scratch;
    uint16_t* right = scratch + m;
    uint16_t* middle = scratch + 2 * m;
    for (uint32_t j = 0; j < m; ++j) {
        left[j] = uint16_t(o + j * c);
        right[j] = uint16_t(o + j * c + s);
        middle[j] = uint16_t(o + j * c + h);
    }
    const float fu = 1.0f / float(c - 1);
    const float fv = 1.0f / float(m_ucRows + 1u);
    const float um = float(o + h) * fu;
    const uint32_t top = m - 1;
    uint32_t r0 = 0;
    uint32_t r1 = top;
    bool subdivide = false;
    // Below the base level every row gets its midpoint untested, which gives both halves a
    // complete shared border.
    if (level < baseLevel) {
        for (uint32_t j = 0; j < m; ++j) {
            EnsureMidpoint(middle[j], um, float(j) * fv);
        }
        subdivide = true;
    } else if (level < lmax) {
        uint32_t j = 0;
        for (; j < m; ++j) {
            // Scans up from row 0 while rows ask for a split. A yes has already recorded the
            // midpoint, so EnsureMidpoint then finds it current and adds nothing.
            if (!EdgeNeedsSplit(uint16_t(o), uint16_t(j), uint16_t(o + s), uint16_t(j))) {
                break;
            }
            EnsureMidpoint(middle[j], um, float(j) * fv);
        }
        r0 = j;
        // Only a strip split in every row may be subdivided; otherwise its halves would share a
        // border column with vertices absent.
        if (r0 == m) {
            subdivide = true;
        } else {
            r1 = r0;
            // Scans down from the last row to find the upper end of the unsplit range. Rows
            // strictly between r0 and r1 are not tested and count as unsplit. If rows 0, 1 and 4
            // of five split, then r0 = 2 and r1 = 3.
            for (uint32_t t = top; t > r0; --t) {
                if (!EdgeNeedsSplit(uint16_t(o), uint16_t(t), uint16_t(o + s), uint16_t(t))) {
                    r1 = t;
                    break;
                }
                EnsureMidpoint(middle[t], um, float(t) * fv);
            }
        }
    }
    if (subdivide) {
        // The first recursive call overwrites scratch, so the second half must start from locals.
        // CloseLeaf, in contrast, reads the keys of this very strip and has to run before any
        // other call refills them.
        const uint16_t upper = uint16_t(o + h);
        SubdivideStrip(uint8_t(level + 1), baseLevel, uint16_t(o), scratch);
        SubdivideStrip(uint8_t(level + 1), baseLevel, upper, scratch);
        return;
    }
    CloseLeaf(r0, r1, scratch);
}

void NiBezierCylinder::CloseLeaf(uint32_t r0, uint32_t r1, const uint16_t* scratch)
{
    const uint32_t m = RowCount();
    const uint16_t* left = scratch;
    const uint16_t* right = scratch + m;
    const uint16_t* middle = scratch + 2 * m;
    // Rows r0 to r1 inclusive have no midpoint in use. At the maximum level the range covers all
    // rows, so the middle keys, which equal the left ones there, are not read.
    auto split = [&](uint32_t j) { return j < r0 || j > r1; };
    for (uint32_t j = 0; j + 1 < m; ++j) {
        const uint16_t Lb = GridVertex(left[j]), Lt = GridVertex(left[j + 1]);
        const uint16_t Rb = GridVertex(right[j]), Rt = GridVertex(right[j + 1]);
        const bool even = (j % 2) == 0;
        const bool below = split(j);
        const bool above = split(j + 1);
        // Two bands meeting at a row ask the same split question, so both use its midpoint or
        // neither does, and no crack opens. With r0 = 2, r1 = 3 and five rows, the bands take 4,
        // 3, 2 and 3 triangles. Every case keeps one winding, the same as the uniform scheme's;
        // the parity only turns the diagonals in the bands with equal edges.
        if (below && above) {
            const uint16_t Mb = GridVertex(middle[j]), Mt = GridVertex(middle[j + 1]);
            if (even) {
                AppendTriangle(Lt, Lb, Mt), AppendTriangle(Mb, Mt, Lb), AppendTriangle(Mb, Rb, Mt),
                    AppendTriangle(Rt, Mt, Rb);
            } else {
                AppendTriangle(Lb, Mb, Lt), AppendTriangle(Mt, Lt, Mb), AppendTriangle(Mt, Mb, Rt),
                    AppendTriangle(Rb, Rt, Mb);
            }
        } else if (below) {
            const uint16_t Mb = GridVertex(middle[j]);
            AppendTriangle(Lb, Mb, Lt), AppendTriangle(Rt, Lt, Mb), AppendTriangle(Rb, Rt, Mb);
        } else if (above) {
            const uint16_t Mt = GridVertex(middle[j + 1]);
            AppendTriangle(Lt, Lb, Mt), AppendTriangle(Rb, Mt, Lb), AppendTriangle(Rt, Mt, Rb);
        } else if (even) {
            AppendTriangle(Lt, Lb, Rt), AppendTriangle(Rb, Rt, Lb);
        } else {
            AppendTriangle(Lb, Rb, Lt), AppendTriangle(Rt, Lt, Rb);
        }
    }
}

bool NiBezierCylinder::EdgeNeedsSplit(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1)
{
    NiPatchGridCache& cache = NiPatchGridCache::Get();
    const uint32_t c = RowVertexCount();
    // The columns must be at least 2 apart: for neighbours the midpoint rounds down to col0, whose
    // own vertex would then answer yes.
    const uint32_t mc = (uint32_t(col0) + col1) / 2;
    const uint32_t key = row0 * c + mc;
    if (cache.IsCurrent(key)) {
        return true;
    }
    const uint32_t d = m_usDegree;
    const uint32_t key0 = row0 * c + col0;
    const uint32_t key1 = row1 * c + col1;
    // A straight curve has no second derivative; a chord end without a vertex
    // of this pass has no chord.
    if (d < 2 || !cache.IsCurrent(key0) || !cache.IsCurrent(key1)) {
        return false;
    }
    const float fu = 1.0f / float(c - 1);
    const float u = float(mc) * fu;
    const float v = float(row0) * (1.0f / float(m_ucRows + 1u));
    float* pu = m_pfPowerU.get();
    float* pw = m_pfPowerOneMinusU.get();
    pu[0] = 1.0f;
    pw[0] = 1.0f;
    for (uint32_t i = 1; i <= d; ++i) {
        pu[i] = pu[i - 1] * u;
        pw[i] = pw[i - 1] * (1.0f - u);
    }
    const uint32_t terms = d - 1;
    std::unique_ptr<float[]> t(new float[terms]);
    for (uint32_t i = 0; i < terms; ++i) {
        // Weights of degree d - 2 for the second derivative. They are copied out of the power
        // arrays, which EmitVertex overwrites through ComputeBasis.
        t[i] = m_pfDerivativeBinomial[i] * pu[i] * pw[d - 2 - i];
    }
    const NiVec3* P = m_pkControlPoint;
    const NiVec3* Q = m_pkControlPoint + d + 1;
    NiVec3 a(0.0f, 0.0f, 0.0f);
    NiVec3 b(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < terms; ++i) {
        // The second difference of three neighbouring control points; weighted, blended by v and
        // multiplied by d (d - 1) it becomes the surface's second u-derivative at the midpoint.
        a.AddInPlace(P[i].Subtract(P[i + 1].Scale(2.0f)).Add(P[i + 2]).Scale(t[i]));
        b.AddInPlace(Q[i].Subtract(Q[i + 1].Scale(2.0f)).Add(Q[i + 2]).Scale(t[i]));
    }
    t.reset();
    const NiVec3 suu = a.Scale(1.0f - v).Add(b.Scale(v)).Scale(float(d) * float(d - 1));
    const NiVec3* positions = m_pkPositions->Block();
    const NiVec3 chord = positions[cache.Vertex(key1)].Subtract(positions[cache.Vertex(key0)]);
    const float span = float(col1 - col0);
    const float d2 = span * span * fu * fu;
    // NaN on either side answers no.
    if (!(chord.SquaredLength() * m_fCurvatureTolerance < d2 * d2 * suu.SquaredLength())) {
        return false;
    }
    cache.Record(key, uint16_t(EmitVertex(u, v)));
    return true;
}

// ---- Stream and copies ---------------------------------------------------------------------

bool NiBezierCylinder::ReadFromStream(NiStream& stream)
{
    if (!NiBezierPatch::ReadFromStream(stream) || !stream.ReadU8(m_ucRows)) {
        return false;
    }
    // The evaluation reads the cylinder's own two curves.
    if (IsIndexed()) {
        return stream.FailRecord("NiBezierCylinder may not be indexed");
    }
    if (m_usDegree < 1) {
        return stream.FailRecord("NiBezierCylinder has degree %u", unsigned(m_usDegree));
    }
    const uint32_t count = 2u * (uint32_t(m_usDegree) + 1u);
    // Keeps the later narrowing to 16 bits exact: degree 32766 needs 65534 points and passes,
    // 32767 would need 65536.
    if (count > 65535u) {
        return stream.FailRecord("NiBezierCylinder has degree %u", unsigned(m_usDegree));
    }
    // The tables grow with the degree: a record whose points do not match it
    // is refused before they are built.
    if (m_usControlPoints != count) {
        return stream.FailRecord("NiBezierCylinder has %u control points, not %u", unsigned(m_usControlPoints),
                                 unsigned(count));
    }
    // Tables come before FinishRead, because tessellating the patch evaluates through them.
    BuildTables();
    return FinishRead(stream, uint16_t(count), "NiBezierCylinder");
}

void NiBezierCylinder::WriteToStream(NiStream& stream)
{
    NiBezierPatch::WriteToStream(stream);
    // Same order as ReadFromStream. The tables are not written, since reading rebuilds them from
    // the degree.
    stream.WriteU8(m_ucRows);
}

bool NiBezierCylinder::IsSameAs(const NiObject* other) const
{
    const NiBezierCylinder* o = NiKindCast<NiBezierCylinder>(other);
    // The null test has to precede the field reads. The binomials need no comparison because they
    // follow from the degree.
    return NiBezierPatch::IsSameAs(other) && o != nullptr && o->m_ucRows == m_ucRows &&
           o->m_usCoefficients == m_usCoefficients && o->m_usDerivativeCoefficients == m_usDerivativeCoefficients;
}

void NiBezierCylinder::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiBezierPatch::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiBezierCylinder"));
    lines.Append(MakeDebugUChar("m_ucRows", m_ucRows));
}

NiObject* NiBezierCylinder::MakeCopy()
{
    auto* copy = new NiBezierCylinder;
    CopyInto(copy);
    copy->m_ucRows = m_ucRows;
    // Must follow CopyInto, which supplies the degree the tables are sized by. The copy builds its
    // own arrays because each object solely owns its tables.
    copy->BuildTables();
    FinishCopy(copy);
    return copy;
}
