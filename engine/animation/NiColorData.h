// The keys of a colour animation: colours (r, g, b) blended linearly between keys.
#pragma once

#include "engine/animation/NiKeyChannelData.h"

class NiColorData : public NiKeyChannelData<NiColorKey> {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiColorData() : NiKeyChannelData("colour keys") {}
};
NI_REGISTER_STREAM_CLASS(NiColorData)
