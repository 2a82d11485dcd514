/*
 * Does the same for the concrete rectangle NiBezierRectangle3: the inherited CopyInto fills a new
 * object before FinishCopy runs, and FinishRead checks in with this class's kControlPoints only
 * after the inherited data has been read.
 */
#include "engine/surface/NiBezierRectangle3.h"

NI_IMPLEMENT_TYPE_RECORD(NiBezierRectangle3, NiBezierRectangle)
NI_IMPLEMENT_STREAM_FACTORY(NiBezierRectangle3)

NiObject* NiBezierRectangle3::MakeCopy()
{
    auto* copy = new NiBezierRectangle3;
    CopyInto(copy);
    FinishCopy(copy);
    return copy;
}

bool NiBezierRectangle3::ReadFromStream(NiStream& stream)
{
    return NiBezierRectangle::ReadFromStream(stream) && FinishRead(stream, kControlPoints, "NiBezierRectangle3");
}

void NiBezierRectangle3::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiBezierRectangle::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiBezierRectangle3"));
}
