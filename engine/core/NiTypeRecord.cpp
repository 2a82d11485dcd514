#include "engine/core/NiTypeRecord.h"

#include <cstring>

NiTypeRecord::NiTypeRecord(const char* className, const NiTypeRecord* base) : m_pkBase(base)
{
    const size_t length = std::strlen(className);
    m_pcName = new char[length + 1];
    std::memcpy(m_pcName, className, length + 1);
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
