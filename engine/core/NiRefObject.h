// The reference count under every engine object, and the process-wide count of
// live objects by which the application reports leaks at exit.
#pragma once

#include <cstdint>

class NiRefObject {
public:
    NiRefObject();
    // A copy is a new object: it starts unreferenced and counts as one more live object.
    NiRefObject(const NiRefObject& other);
    NiRefObject& operator=(const NiRefObject& other);
    virtual ~NiRefObject();

    void AddReference() { ++m_uiRefCount; }
    // The drop that brings the count from 1 to 0 deletes the object. Returns the
    // new count (0 once the object is gone).
    uint32_t DropReference();
    uint32_t RefCount() const { return m_uiRefCount; }

    // Objects constructed and not yet destroyed, over the whole process.
    static uint32_t LiveObjectCount() { return ms_uiLiveObjects; }

private:
    uint32_t m_uiRefCount = 0;
    static uint32_t ms_uiLiveObjects;
};
