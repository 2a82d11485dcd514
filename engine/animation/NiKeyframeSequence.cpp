/*
 * Builds a sequence entry by entry, widening its key range as data are added.
 */
#include "engine/animation/NiKeyframeSequence.h"

NiKeyframeSequence::NiKeyframeSequence(const char* name) : m_kName(name != nullptr ? name : "")
{
}

void NiKeyframeSequence::AddEntry(const char* target, NiKeyframeData* data)
{
    if (data == nullptr) {
        return;
    }
    m_kEntries.push_back({target != nullptr ? target : "", data});
    // The range is taken now; keys set on the data later do not change it.
    data->KeyRange(m_fLoKeyTime, m_fHiKeyTime);
}
