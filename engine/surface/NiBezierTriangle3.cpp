/*
 * Supplies the cubic triangle's copy, stream-read and debug-text overrides, which lean on
 * NiBezierTriangle for the shared state.
 */
#include "engine/surface/NiBezierTriangle3.h"

NI_IMPLEMENT_TYPE_RECORD(NiBezierTriangle3, NiBezierTriangle)
NI_IMPLEMENT_STREAM_FACTORY(NiBezierTriangle3)

NiObject* NiBezierTriangle3::MakeCopy()
{
    auto* copy = new NiBezierTriangle3;
    CopyInto(copy);
    FinishCopy(copy);
    return copy;
}

bool NiBezierTriangle3::ReadFromStream(NiStream& stream)
{
    // FinishRead needs the base part already read from the stream, so the operand order matters.
    return NiBezierTriangle::ReadFromStream(stream) && FinishRead(stream, kControlPoints, "NiBezierTriangle3");
}

void NiBezierTriangle3::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiBezierTriangle::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiBezierTriangle3"));
}
