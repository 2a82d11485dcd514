/*
 * Does the quartic triangle's copying, loading and debug listing by extending the steps of
 * NiBezierTriangle.
 */
#include "engine/surface/NiBezierTriangle4.h"

NI_IMPLEMENT_TYPE_RECORD(NiBezierTriangle4, NiBezierTriangle)
NI_IMPLEMENT_STREAM_FACTORY(NiBezierTriangle4)

NiObject* NiBezierTriangle4::MakeCopy()
{
    auto* copy = new NiBezierTriangle4;
    CopyInto(copy);
    FinishCopy(copy);
    return copy;
}

bool NiBezierTriangle4::ReadFromStream(NiStream& stream)
{
    // The base part comes first in the stream; if it fails, FinishRead is skipped and false
    // returned.
    return NiBezierTriangle::ReadFromStream(stream) && FinishRead(stream, kControlPoints, "NiBezierTriangle4");
}

void NiBezierTriangle4::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiBezierTriangle::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiBezierTriangle4"));
}
