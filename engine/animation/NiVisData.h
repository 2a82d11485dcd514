// The keys of a visibility animation: from each key's time on, the object is
// shown (1) or hidden (0) until the next key.
#pragma once

#include "engine/animation/NiKeyChannelData.h"

class NiVisData : public NiKeyChannelData<NiVisKey> {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiVisData() : NiKeyChannelData("visibility keys") {}
};
NI_REGISTER_STREAM_CLASS(NiVisData)
