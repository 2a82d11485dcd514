#include "engine/geometry/NiSkinInstance.h"

NI_IMPLEMENT_TYPE_RECORD(NiSkinInstance, NiObject)
