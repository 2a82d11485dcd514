#include "shell/sound/BSndSystem.h"

BSndSystem& GetSoundSystem()
{
    static BSndSystem system;
    return system;
}

BSndSegmentSoundTable& GetSegmentSoundTable()
{
    // Never destroyed: a sound destroyed late in the exit may still look itself up.
    static auto* table = new BSndSegmentSoundTable();
    return *table;
}
