// The viewer strings by which engine objects describe their members: one heap
// text per line ("m_uiRefCount = 1"), appended by the object, owned and freed by
// the caller (delete[], or FreeDebugStrings for a whole list).
#pragma once

#include <cstdint>

#include "engine/core/NiPtrArray.h"

class NiVec3;
class NiMat33;
class NiFloatRgb;
class NiEnclosingSphere;
class NiSurfacePlane;

using NiDebugStrings = NiPlainPtrArray<char>;

// Deletes every line and empties the list.
void FreeDebugStrings(NiDebugStrings& lines);

// Each returns a new heap text, sized for the whole text.
char* MakeDebugHeader(const char* section);                // "--- %s ---"
char* MakeDebugBool(const char* name, bool value);         // "%s = true" / "%s = false"
char* MakeDebugUChar(const char* name, uint8_t value);     // "%s = %u"
char* MakeDebugShort(const char* name, int16_t value);     // "%s = %hd"
char* MakeDebugUShort(const char* name, uint16_t value);   // "%s = %hu"
char* MakeDebugInt(const char* name, int32_t value);       // "%s = %d"
char* MakeDebugUInt(const char* name, uint32_t value);     // "%s = %u"
char* MakeDebugFloat(const char* name, float value);       // "%s = %g"
char* MakeDebugPointer(const char* name, const void* value);  // "%s = %p"
char* MakeDebugString(const char* name, const char* value);   // "%s = %s", "%s = NULL" for null

// The math types' lines.
char* MakeDebugVec3(const char* name, const NiVec3& v);         // "%s = (%g,%g,%g)"
char* MakeDebugMat33(const char* name, const NiMat33& m);       // row by row
char* MakeDebugFloatRgb(const char* name, const NiFloatRgb& c);  // "%s = (%5.3f,%5.3f,%5.3f)"
char* MakeDebugSphere(const char* name, const NiEnclosingSphere& s);  // "%s = (%g, %g, %g) , %g"
// "(%g,%g,%g), %g": the plane's line carries no name.
char* MakeDebugPlane(const char* name, const NiSurfacePlane& p);

// printf into a new heap text of exactly the text's size.
char* MakeDebugText(const char* format, ...) __attribute__((format(printf, 1, 2)));
