// The input as the configuration file: GameConfig::Read reads every field of
// it through the devices, then BUtlConfigFile::Read parses it again and every
// key it holds is read as a number list, a GUID, a number and a switch.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/BUtlAsset.h"
#include "foundation/BUtlConfigFile.h"
#include "foundation/BUtlFile.h"
#include "foundation/GameConfig.h"
#include "fuzz/support/FuzzSupport.h"

namespace {
const char kConfigPath[] = "Assets/PC/ANY_LANG/MISC/VXConfig.INI";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBeginInput();
    if (!FuzzWriteFile(kConfigPath, data, size)) {
        return 0;
    }
    GameConfig config;
    BUtlErrorCode code;
    config.Read(code, g_assetVXConfig_INI);

    BUtlFile file(4096);
    if (file.Open(BUtlString("Assets\\PC\\ANY_LANG\\MISC\\VXConfig.INI"), BUtlOpenMode::Read) != VxErr::NoError) {
        return 0;
    }
    BUtlConfigFile parsed;
    parsed.Read(code, file);
    file.Close();
    BUtlConfigFile::ChapterIterator chapter;
    BUtlString chapterName;
    for (bool more = parsed.GetFirstChapter(chapter, chapterName); more;
         more = parsed.GetNextChapter(chapter, chapterName)) {
        BUtlConfigFile::KeyIterator key;
        BUtlString keyName;
        BUtlString value;
        for (bool keys = parsed.GetFirstKey(chapter, key, keyName, value); keys;
             keys = parsed.GetNextKey(chapter, key, keyName, value)) {
            std::vector<int32_t> list;
            parsed.GetIntList(keyName, chapterName, list);
            GUID guid = g_guidKeyboard;
            parsed.ReadConfigGuid(guid, keyName, chapterName, g_guidKeyboard);
            parsed.GetFloat(keyName, chapterName, 0.0f);
            parsed.GetInt(keyName, chapterName, 0);
            parsed.GetBool(keyName, chapterName, false);
        }
    }
    return 0;
}
