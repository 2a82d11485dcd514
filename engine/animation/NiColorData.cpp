/*
 * Defines the type record and stream factory behind the colour keys.
 */
#include "engine/animation/NiColorData.h"

NI_IMPLEMENT_TYPE_RECORD(NiColorData, NiObject)
NI_IMPLEMENT_STREAM_FACTORY(NiColorData)
