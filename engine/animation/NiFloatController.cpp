/*
 * Defines the type record that places NiFloatController beneath NiTimeController in kind tests.
 */
#include "engine/animation/NiFloatController.h"

NI_IMPLEMENT_TYPE_RECORD(NiFloatController, NiTimeController)
