#include "engine/surface/NiBezierTriangle.h"

NI_IMPLEMENT_TYPE_RECORD(NiBezierTriangle, NiBezierPatch)

NiBezierTriangle::NiBezierTriangle() = default;

void NiBezierTriangle::TessellateUniform(uint8_t level)
{
    const uint32_t n = 1u << level;
    AnnounceOutput((n + 1) * (n + 2) / 2, n * n);
    const float step = 1.0f / float(n);
    for (uint32_t r = 0; r <= n; ++r) {
        for (uint32_t c = 0; c <= n - r; ++c) {
            EmitVertex(float(c) * step, float(r) * step);
        }
    }
    auto rowStart = [n](uint32_t r) { return r * (n + 1) - r * (r - 1) / 2; };
    for (uint32_t r = 0; r < n; ++r) {
        const uint32_t a0 = rowStart(r);
        const uint32_t b0 = rowStart(r + 1);
        for (uint32_t c = 0; c < n - r; ++c) {
            const uint16_t a = uint16_t(a0 + c);
            const uint16_t b = uint16_t(b0 + c);
            AppendTriangle(a, uint16_t(a + 1), b);
            if (c + 1 < n - r) {
                AppendTriangle(uint16_t(a + 1), uint16_t(b + 1), b);
            }
        }
    }
    FinishTessellation();
}

void NiBezierTriangle::TessellateAdaptive(uint8_t level)
{
    TessellateUniform(level);
}

bool NiBezierTriangle::ReadFromStream(NiStream& stream)
{
    return NiBezierPatch::ReadFromStream(stream) && m_kNeighbours.Read(stream);
}

void NiBezierTriangle::WriteToStream(NiStream& stream)
{
    NiBezierPatch::WriteToStream(stream);
    m_kNeighbours.Write(stream);
}

bool NiBezierTriangle::IsSameAs(const NiObject* other) const
{
    const NiBezierTriangle* o = NiKindCast<NiBezierTriangle>(other);
    return NiBezierPatch::IsSameAs(other) && o != nullptr && o->m_kNeighbours == m_kNeighbours;
}

void NiBezierTriangle::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiBezierPatch::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiBezierTriangle"));
    m_kNeighbours.AddDebugLines(lines);
}

void NiBezierTriangle::CopyInto(NiBezierTriangle* copy)
{
    NiBezierPatch::CopyInto(copy);
    copy->m_kNeighbours = m_kNeighbours;
}
