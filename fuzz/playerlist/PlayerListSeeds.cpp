// Writes the seeds of the player-list target: save files written by the game's
// own player list (none, one and several records, long names, best times).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/BUtlDeviceManager.h"
#include "foundation/BUtlString.h"
#include "foundation/PlayerList.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    // Made absolute before the current folder changes; a relative argument would afterwards
    // resolve inside the work folder.
    const std::filesystem::path seeds = std::filesystem::absolute(argv[1]);
    const std::filesystem::path work = seeds / "work";
    std::filesystem::create_directories(work / "Save");
    std::filesystem::current_path(work);
    for (int records : {0, 1, 5}) {
        PlayerList list;
        list.SetSaveDevice(GetDeviceManager()->GetSaveDevice());
        for (int i = 0; i < records; ++i) {
            // Each pass fills id -1 and then adds it as a permanent record. Name lengths grow by
            // seven: i = 0 gives one A, i = 4 gives 29 letters E.
            list.SetName(-1, BUtlString(std::string(size_t(1 + i * 7), char('A' + i))));
            list.SetStoryLevel(-1, i % 7, i + 2);
            list.UpdateStoryBestTime(-1, i % 7, i, 12.5f + float(i));
            list.SetMusicVolume(-1, i);
            list.AddPermanentRecord(-1);
        }
        list.SetExtraWorldFlag(records == 5);
        if (list.SaveToFile() != VxErr::NoError) {
            std::fprintf(stderr, "cannot save a list of %d records\n", records);
            return 1;
        }
        // Each list is saved under the same file name, so it is copied out under its record count
        // before the next pass overwrites it.
        std::filesystem::copy_file(work / "Save" / "VXPLINFO.DAT",
                                   seeds / ("players-" + std::to_string(records) + ".DAT"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Steps out of the work folder before deleting it. A failed removal is ignored, since the
    // seeds are already copied.
    std::filesystem::current_path(seeds);
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return 0;
}
