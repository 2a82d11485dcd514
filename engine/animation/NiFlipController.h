// The kind of controller that flips its target's texture through a list of images. Scenes do not use
// it yet, so only its type record exists, for the kind tests of the stages.
#pragma once

#include "engine/core/NiTimeController.h"

class NiFlipController : public NiTimeController {
    NI_DECLARE_TYPE_RECORD
};
