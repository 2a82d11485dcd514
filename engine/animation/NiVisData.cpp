/*
 * Defines the type record and stream factory of the visibility keys.
 */
#include "engine/animation/NiVisData.h"

NI_IMPLEMENT_TYPE_RECORD(NiVisData, NiObject)
NI_IMPLEMENT_STREAM_FACTORY(NiVisData)
