// The kind of controller that rolls its target about its view axis. Scenes do not use
// it yet, so only its type record exists, for the kind tests of the stages.
#pragma once

#include "engine/core/NiTimeController.h"

class NiRollController : public NiTimeController {
    NI_DECLARE_TYPE_RECORD
};
