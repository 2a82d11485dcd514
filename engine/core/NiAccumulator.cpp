/*
 * The camera pointer doubles as the in-progress mark, so a second start fails until finishing
 * clears it.
 */
#include "engine/core/NiAccumulator.h"

NI_IMPLEMENT_TYPE_RECORD(NiAccumulator, NiObject)

bool NiAccumulator::StartAccumulating(NiCamera* camera)
{
    if (m_pkCamera != nullptr) {
        return false;
    }
    m_pkCamera = camera;
    return true;
}

void NiAccumulator::FinishAccumulating()
{
    m_pkCamera = nullptr;
}
