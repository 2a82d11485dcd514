/*
 * Defines the type record that names NiTimeController as the base kind.
 */
#include "engine/animation/NiAlphaController.h"

NI_IMPLEMENT_TYPE_RECORD(NiAlphaController, NiTimeController)
