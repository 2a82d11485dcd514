/*
 * Defines the type record that makes NiUVController a kind of NiTimeController.
 */
#include "engine/animation/NiUVController.h"

NI_IMPLEMENT_TYPE_RECORD(NiUVController, NiTimeController)
