// The input as the player save file: PlayerList::LoadFromFile, then every
// record's fields and mino description are read, and the list is saved again.
#include <cstddef>
#include <cstdint>

#include "foundation/BMioMinoDesc.h"
#include "foundation/BUtlDeviceManager.h"
#include "foundation/BUtlRefHandle.h"
#include "foundation/PlayerInfo.h"
#include "foundation/PlayerList.h"
#include "fuzz/support/FuzzSupport.h"

// Each input goes through the real save path: the bytes land in the file that LoadFromFile then
// reads. FuzzWriteFile also makes the work folder current on its first use, so it has to run
// before the list is loaded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBeginInput();
    if (!FuzzWriteFile("Save/VXPLINFO.DAT", data, size)) {
        return 0;
    }
    PlayerList list;
    list.SetSaveDevice(GetDeviceManager()->GetSaveDevice());
    list.LoadFromFile();
    const int32_t records = int32_t(list.GetRecordCount());
    // Ids start below zero, so the slots that are not permanent records are read too; with no
    // records the loop still covers -kSlots to -1. The cast of the count keeps this comparison
    // signed.
    for (int32_t id = -PlayerList::kSlots; id < records; ++id) {
        BUtlString name;
        list.GetName(name, id);
        BUtlRefHandle<BMioMinoDesc> desc;
        list.GetMinoDesc(desc, id);
        list.GetHighestStoryLevel(id);
        for (int32_t world = 0; world < PlayerInfo::kWorlds; ++world) {
            list.GetStoryLevel(id, world);
            list.GetArcadeLevel(id, world);
            list.GetStoryBestTime(id, world, 0);
            list.GetArcadeBestTime(id, world, PlayerInfo::kTimes - 1);
        }
        list.GetMusicTrack(id);
        list.GetMusicVolume(id);
    }
    list.SaveToFile();
    return 0;
}
