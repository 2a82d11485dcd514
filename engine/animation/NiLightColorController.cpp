/*
 * Defines the type record that places NiLightColorController beneath NiTimeController in kind
 * tests.
 */
#include "engine/animation/NiLightColorController.h"

NI_IMPLEMENT_TYPE_RECORD(NiLightColorController, NiTimeController)
