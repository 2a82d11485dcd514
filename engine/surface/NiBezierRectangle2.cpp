/*
 * Makes the biquadratic rectangle copyable and streamable: a copy is filled by the inherited
 * CopyInto before FinishCopy runs, and reading succeeds only if the inherited data and then
 * FinishRead, given nine control points, both succeed.
 */
#include "engine/surface/NiBezierRectangle2.h"

NI_IMPLEMENT_TYPE_RECORD(NiBezierRectangle2, NiBezierRectangle)
NI_IMPLEMENT_STREAM_FACTORY(NiBezierRectangle2)

NiObject* NiBezierRectangle2::MakeCopy()
{
    auto* copy = new NiBezierRectangle2;
    CopyInto(copy);
    FinishCopy(copy);
    return copy;
}

bool NiBezierRectangle2::ReadFromStream(NiStream& stream)
{
    return NiBezierRectangle::ReadFromStream(stream) && FinishRead(stream, kControlPoints, "NiBezierRectangle2");
}

void NiBezierRectangle2::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiBezierRectangle::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiBezierRectangle2"));
}
