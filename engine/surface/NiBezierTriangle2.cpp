/*
 * Adds copying, stream reading and debug output for the quadratic triangle around the shared
 * NiBezierTriangle code.
 */
#include "engine/surface/NiBezierTriangle2.h"

NI_IMPLEMENT_TYPE_RECORD(NiBezierTriangle2, NiBezierTriangle)
NI_IMPLEMENT_STREAM_FACTORY(NiBezierTriangle2)

NiObject* NiBezierTriangle2::MakeCopy()
{
    auto* copy = new NiBezierTriangle2;
    CopyInto(copy);
    FinishCopy(copy);
    return copy;
}

bool NiBezierTriangle2::ReadFromStream(NiStream& stream)
{
    // A failed base read ends here through &&, so FinishRead runs only after a complete one.
    return NiBezierTriangle::ReadFromStream(stream) && FinishRead(stream, kControlPoints, "NiBezierTriangle2");
}

void NiBezierTriangle2::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiBezierTriangle::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiBezierTriangle2"));
}
