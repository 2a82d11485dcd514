/*
 * Defines the type record that makes NiPathController a kind of NiTimeController.
 */
#include "engine/animation/NiPathController.h"

NI_IMPLEMENT_TYPE_RECORD(NiPathController, NiTimeController)
