/*
 * Defines the type record that makes NiRollController a kind of NiTimeController.
 */
#include "engine/animation/NiRollController.h"

NI_IMPLEMENT_TYPE_RECORD(NiRollController, NiTimeController)
