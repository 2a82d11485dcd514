/*
 * Owns its class-name text, and tests kinds by walking from the record itself up the base links; a
 * null argument matches none.
 */
#include "engine/core/NiTypeRecord.h"

#include "engine/core/NiText.h"

NiTypeRecord::NiTypeRecord(const char* className, const NiTypeRecord* base)
    : m_pcName(NiCopyText(className)), m_pkBase(base)
{
}

NiTypeRecord::~NiTypeRecord()
{
    delete[] m_pcName;
}

bool NiTypeRecord::IsKindOf(const NiTypeRecord* record) const
{
    for (const NiTypeRecord* r = this; r != nullptr; r = r->m_pkBase) {
        if (r == record) {
            return true;
        }
    }
    return false;
}
