// The kind of controller that moves its target along a keyed path. Scenes do not use
// it yet, so only its type record exists, for the kind tests of the stages.
#pragma once

#include "engine/core/NiTimeController.h"

class NiPathController : public NiTimeController {
    NI_DECLARE_TYPE_RECORD
};
