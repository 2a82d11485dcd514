// The binding of a skinned mesh to the bones of one scene. Geometry holds it by
// reference, streams its link, compares, copies and fixes it up through the
// engine-object operations; the bones, the skin data and the bound from the bones
// are the skinning code's.
#pragma once

#include "engine/core/NiObject.h"

class NiSkinInstance : public NiObject {
    NI_DECLARE_TYPE_RECORD
public:
    NiSkinInstance() = default;
};
