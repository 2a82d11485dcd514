// A named keyframe animation of several scene objects: entries of a target name
// and the keyframe data for the object of that name, one cycle type for all of
// them, and the key range over all their keys. Sequences are built in code or
// taken from a ".KF" scene (NiKeyframeManager) and played by a keyframe manager.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/NiKeyframeData.h"
#include "engine/core/NiRefObject.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiTimeController.h"

class NiKeyframeSequence : public NiRefObject {
public:
    struct Entry {
        std::string target;
        NiRefPtr<NiKeyframeData> data;
    };

    // Null is an empty name. Cycle type CLAMP, no entries, an empty key range.
    explicit NiKeyframeSequence(const char* name);

    const char* Name() const { return m_kName.c_str(); }

    // An entry for the object of the target name; its keys widen the range. Null
    // data add no entry.
    void AddEntry(const char* target, NiKeyframeData* data);
    uint32_t EntryCount() const { return static_cast<uint32_t>(m_kEntries.size()); }
    const Entry& EntryAt(uint32_t index) const { return m_kEntries[index]; }

    // 0 LOOP, 1 REVERSE, 2 CLAMP (NiTimeController::CycleType).
    uint16_t GetCycleType() const { return m_usCycleType; }
    void SetCycleType(uint16_t type) { m_usCycleType = type; }
    float LoKeyTime() const { return m_fLoKeyTime; }
    float HiKeyTime() const { return m_fHiKeyTime; }

private:
    std::string m_kName;
    std::vector<Entry> m_kEntries;
    uint16_t m_usCycleType = NiTimeController::CLAMP;
    float m_fLoKeyTime = FLT_MAX;
    float m_fHiKeyTime = -FLT_MAX;
};
