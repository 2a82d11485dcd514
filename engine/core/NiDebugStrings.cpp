/*
 * Builds the text lines by which engine objects describe their members. The typed helpers only
 * choose a printf format; MakeDebugText does the formatting and the allocation for them. Each line
 * then belongs to the caller, usually in a list that FreeDebugStrings empties.
 */
#include "engine/core/NiDebugStrings.h"

#include <cstdarg>
#include <cstdio>

#include "engine/core/NiColor.h"
#include "engine/core/NiEnclosingSphere.h"
#include "engine/core/NiMat33.h"
#include "engine/core/NiSurfacePlane.h"
#include "engine/core/NiVec3.h"

// The lines must come from new[], as MakeDebugText's do, to match delete[] here. The list is
// emptied last so that no freed pointer stays in it.
void FreeDebugStrings(NiDebugStrings& lines)
{
    for (uint32_t i = 0; i < lines.EndIndex(); ++i) {
        delete[] lines.At(i);
    }
    lines.RemoveAll();
}

// Formats twice: the first pass only measures, the second writes. For "%s = %d" with "a" and 7 the
// measured length is 5, so 6 bytes are allocated, one of them for the terminator.
char* MakeDebugText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so the second pass needs its own copy, taken beforehand.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative length reports a formatting failure; one byte still gives the caller an empty
    // string to own.
    const size_t size = length > 0 ? static_cast<size_t>(length) + 1 : 1;
    char* text = new char[size];
    text[0] = '\0';
    std::vsnprintf(text, size, format, again);
    va_end(again);
    return text;
}

char* MakeDebugHeader(const char* section)
{
    return MakeDebugText("--- %s ---", section);
}

char* MakeDebugBool(const char* name, bool value)
{
    return MakeDebugText(value ? "%s = true" : "%s = false", name);
}

char* MakeDebugUChar(const char* name, uint8_t value)
{
    return MakeDebugText("%s = %u", name, static_cast<unsigned>(value));
}

char* MakeDebugShort(const char* name, int16_t value)
{
    return MakeDebugText("%s = %hd", name, value);
}

char* MakeDebugUShort(const char* name, uint16_t value)
{
    return MakeDebugText("%s = %hu", name, value);
}

char* MakeDebugInt(const char* name, int32_t value)
{
    return MakeDebugText("%s = %d", name, value);
}

char* MakeDebugUInt(const char* name, uint32_t value)
{
    return MakeDebugText("%s = %u", name, value);
}

// %g keeps six significant digits: 1234567 becomes 1.23457e+06, so two close values can show the
// same text.
char* MakeDebugFloat(const char* name, float value)
{
    return MakeDebugText("%s = %g", name, static_cast<double>(value));
}

char* MakeDebugPointer(const char* name, const void* value)
{
    return MakeDebugText("%s = %p", name, value);
}

char* MakeDebugString(const char* name, const char* value)
{
    // Null must not reach %s, where it is undefined behaviour.
    if (value == nullptr) {
        return MakeDebugText("%s = NULL", name);
    }
    return MakeDebugText("%s = %s", name, value);
}

char* MakeDebugVec3(const char* name, const NiVec3& v)
{
    return MakeDebugText("%s = (%g,%g,%g)", name, double(v.x), double(v.y), double(v.z));
}

char* MakeDebugMat33(const char* name, const NiMat33& m)
{
    return MakeDebugText("%s = ((%g,%g,%g),(%g,%g,%g),(%g,%g,%g))", name,
                         double(m.m[0][0]), double(m.m[0][1]), double(m.m[0][2]),
                         double(m.m[1][0]), double(m.m[1][1]), double(m.m[1][2]),
                         double(m.m[2][0]), double(m.m[2][1]), double(m.m[2][2]));
}

char* MakeDebugFloatRgb(const char* name, const NiFloatRgb& c)
{
    return MakeDebugText("%s = (%5.3f,%5.3f,%5.3f)", name, double(c.r), double(c.g), double(c.b));
}

char* MakeDebugSphere(const char* name, const NiEnclosingSphere& s)
{
    return MakeDebugText("%s = (%g, %g, %g) , %g", name, double(s.m_kCenter.x), double(s.m_kCenter.y),
                         double(s.m_kCenter.z), double(s.m_fRadius));
}

char* MakeDebugPlane(const char* /*name*/, const NiSurfacePlane& p)
{
    return MakeDebugText("(%g,%g,%g), %g", double(p.m_kNormal.x), double(p.m_kNormal.y), double(p.m_kNormal.z),
                         double(p.m_fConstant));
}
