// The kind of controller that animates a material's alpha. Scenes do not use
// it yet, so only its type record exists, for the kind tests of the stages.
#pragma once

#include "engine/core/NiTimeController.h"

class NiAlphaController : public NiTimeController {
    NI_DECLARE_TYPE_RECORD
};
