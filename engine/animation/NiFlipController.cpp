/*
 * Defines the type record that places NiFlipController beneath NiTimeController in kind tests.
 */
#include "engine/animation/NiFlipController.h"

NI_IMPLEMENT_TYPE_RECORD(NiFlipController, NiTimeController)
