#include "engine/surface/NiBezierRectangle.h"

NI_IMPLEMENT_TYPE_RECORD(NiBezierRectangle, NiBezierPatch)

NiBezierRectangle::NiBezierRectangle() = default;

void NiBezierRectangle::TessellateUniform(uint8_t level)
{
    const uint32_t cells = 1u << level;
    const uint32_t n = cells + 1;
    AnnounceOutput(n * n, 2 * cells * cells);
    const float step = 1.0f / float(cells);
    for (uint32_t r = 0; r < n; ++r) {
        for (uint32_t c = 0; c < n; ++c) {
            EmitVertex(float(c) * step, float(r) * step);
        }
    }
    for (uint32_t r = 0; r < cells; ++r) {
        for (uint32_t c = 0; c < cells; ++c) {
            const uint16_t a = uint16_t(r * n + c);
            AppendTriangle(a, uint16_t(a + 1), uint16_t(a + n));
            AppendTriangle(uint16_t(a + 1), uint16_t(a + n + 1), uint16_t(a + n));
        }
    }
    FinishTessellation();
}

void NiBezierRectangle::TessellateAdaptive(uint8_t level)
{
    TessellateUniform(level);
}

bool NiBezierRectangle::ReadFromStream(NiStream& stream)
{
    return NiBezierPatch::ReadFromStream(stream) && m_kNeighbours.Read(stream);
}

void NiBezierRectangle::WriteToStream(NiStream& stream)
{
    NiBezierPatch::WriteToStream(stream);
    m_kNeighbours.Write(stream);
}

bool NiBezierRectangle::IsSameAs(const NiObject* other) const
{
    const NiBezierRectangle* o = NiKindCast<NiBezierRectangle>(other);
    return NiBezierPatch::IsSameAs(other) && o != nullptr && o->m_kNeighbours == m_kNeighbours;
}

void NiBezierRectangle::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiBezierPatch::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiBezierRectangle"));
    m_kNeighbours.AddDebugLines(lines);
}

void NiBezierRectangle::CopyInto(NiBezierRectangle* copy)
{
    NiBezierPatch::CopyInto(copy);
    copy->m_kNeighbours = m_kNeighbours;
}
