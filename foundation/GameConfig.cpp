/*
 * Holds the game's settings and moves them between memory and a configuration file of chapters and
 * keys. The constructor fills in defaults; Read opens and parses a file, then ReadFields replaces
 * values key by key, with the present value as the fallback. SaveConfiguration goes the other way:
 * it parses the file already there, StoreFields puts settings over it, and the text goes to a
 * temporary file that is renamed into place. Each player's control map carries twelve action words
 * and a GUID packed into the four words after them. One shared object is made by CreateGameConfig
 * and freed by DestroyGameConfig.
 */
#include "foundation/GameConfig.h"

#include "foundation/BUtlAsset.h"
#include "foundation/BUtlConfigFile.h"
#include "foundation/BUtlDeviceManager.h"
#include "foundation/BUtlFile.h"
#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlLog.h"
#include "foundation/BUtlStdioFile.h"
#include "platform/PlatPath.h"

#include <string>

// Chapter and key names, shared by ReadFields and StoreFields. Renaming one changes what is looked
// up as well as what is written, so a value saved under the old name is no longer found.
const BUtlString g_strSYSTEM("SYSTEM");
const BUtlString g_strGAME("GAME");
const BUtlString g_strWORLDS("WORLDS");
const BUtlString g_strMINOS("MINOS");
const BUtlString g_strPLAYER01("PLAYER01");
const BUtlString g_strPLAYER02("PLAYER02");
const BUtlString g_strPLAYER03("PLAYER03");
const BUtlString g_strPLAYER04("PLAYER04");
const BUtlString g_strSOFTRENDER("SOFTRENDER");
const BUtlString g_strMOVIES("MOVIES");
const BUtlString g_strDEBUGKEYS("DEBUGKEYS");
const BUtlString g_strSUPEREASY("SUPEREASY");
const BUtlString g_strRIBBON("RIBBON");
const BUtlString g_strENDURANCE("ENDURANCE");
const BUtlString g_strORIGINALVORLIX("ORIGINALVORLIX");
const BUtlString g_strWIREFRAME("WIREFRAME");
const BUtlString g_strFLATMENUS("FLATMENUS");
const BUtlString g_strFIRSTREPEATDELAY("FIRSTREPEATDELAY");
const BUtlString g_strNEXTSTYLE("NEXTSTYLE");
const BUtlString g_strLINECLEARS("LINECLEARS");
const BUtlString g_strSOUND("SOUND");
const BUtlString g_strMUSIC("MUSIC");
const BUtlString g_strPRELOADVXSSOUNDS("PRELOADVXSSOUNDS");
const BUtlString g_strFLATWORLD("FLATWORLD");
const BUtlString g_strMEDIUMWORLD("MEDIUMWORLD");
const BUtlString g_strFLATBLOCKS("FLATBLOCKS");
const BUtlString g_strHUDSCOREBOARD("HUDSCOREBOARD");
const BUtlString g_strRIPPLE("RIPPLE");
const BUtlString g_strPERSONAL("PERSONAL");
const BUtlString g_strSHADOW("SHADOW");
const BUtlString g_strSHADOWSIZE("SHADOWSIZE");
const BUtlString g_strBACKGROUNDMINOS("BACKGROUNDMINOS");
const BUtlString g_strLODBody1("LODBody1");
const BUtlString g_strLODBody2("LODBody2");
const BUtlString g_strLODBody3("LODBody3");
const BUtlString g_strLODEye1("LODEye1");
const BUtlString g_strLODEye2("LODEye2");
const BUtlString g_strLODAcc1("LODAcc1");
const BUtlString g_strMoodDebug("MoodDebug");
const BUtlString g_strUP("UP");
const BUtlString g_strDOWN("DOWN");
const BUtlString g_strLEFT("LEFT");
const BUtlString g_strRIGHT("RIGHT");
const BUtlString g_strCANCEL("CANCEL");
const BUtlString g_strSELECT("SELECT");
const BUtlString g_strHOLD("HOLD");
const BUtlString g_strSTART("START");
const BUtlString g_strROTATERIGHT("ROTATERIGHT");
const BUtlString g_strROTATELEFT("ROTATELEFT");
const BUtlString g_strSOFTDROP("SOFTDROP");
const BUtlString g_strHARDDROP("HARDDROP");
const BUtlString g_strGUID("GUID");
const BUtlString g_strPERFORMANCE("PERFORMANCE");

const BUtlString* const g_strPlayerChapters[GameConfig::kPlayers] = {&g_strPLAYER01, &g_strPLAYER02, &g_strPLAYER03,
                                                                      &g_strPLAYER04};
// Indexed by ControlWord, so the order must follow that enum; kPlayerReadOrder only sets the order
// of visiting.
const BUtlString* const g_strActionKeys[GameConfig::kActions] = {
    &g_strUP,     &g_strDOWN,  &g_strLEFT,  &g_strRIGHT,       &g_strCANCEL,     &g_strSELECT,
    &g_strHOLD,   &g_strSTART, &g_strROTATERIGHT, &g_strROTATELEFT, &g_strSOFTDROP, &g_strHARDDROP,
};

// g_defaultControlMaps repeats this value by hand in the last four words of each row; change both
// together.
const GUID g_guidKeyboard = {0xA4565428, 0x396B, 0x2537, {0x1B, 0x5D, 0x38, 0x18, 0x36, 0x0B, 0xAA, 0xDD}};

// Words 12 to 15 hold g_guidKeyboard as SetMapGuid packs it.
const uint32_t g_defaultControlMaps[GameConfig::kPlayers][GameConfig::kControlWords] = {
    {38, 40, 37, 39, 10, 13, 16, 112, 38, 17, 40, 32, 0xA4565428, 0x2537396B, 0x18385D1B, 0xDDAA0B36},
    {104, 101, 100, 102, 123, 22, 97, 106, 104, 103, 101, 96, 0xA4565428, 0x2537396B, 0x18385D1B, 0xDDAA0B36},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA4565428, 0x2537396B, 0x18385D1B, 0xDDAA0B36},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA4565428, 0x2537396B, 0x18385D1B, 0xDDAA0B36},
};

namespace {

GameConfig* g_gameConfig = nullptr;

// The order in which the player keys are read (and their warnings logged).
const GameConfig::ControlWord kPlayerReadOrder[GameConfig::kActions] = {
    GameConfig::kUp,          GameConfig::kDown,       GameConfig::kRight,    GameConfig::kLeft,
    GameConfig::kCancel,      GameConfig::kSelect,     GameConfig::kHold,     GameConfig::kStart,
    GameConfig::kRotateRight, GameConfig::kRotateLeft, GameConfig::kSoftDrop, GameConfig::kHardDrop,
};

}  // namespace

GameConfig::GameConfig() { SetDefaults(); }

GameConfig::~GameConfig() = default;

// Sets every field that ReadFields may later replace. ReadFields falls back on the present values,
// so call this before a second Read if keys missing from that file should return to their
// defaults.
void GameConfig::SetDefaults()
{
    softRender = false;
    movies = true;
    debugKeys = false;
    superEasy = false;
    ribbon = false;
    endurance = false;
    originalVorlix = false;
    wireframe = false;
    flatMenus = false;
    firstRepeatDelay = 1.5f;
    nextStyle = 0;
    lineClears = false;
    sound = true;
    music = true;
    preloadVxsSounds = true;
    flatWorld = false;
    mediumWorld = false;
    flatBlocks = false;
    hudScoreboard = false;
    ripple = true;
    personal = true;
    shadow = true;
    shadowSize = 5;
    backgroundMinos = true;
    lodBody1 = 1000.0f;
    lodBody2 = 1001.0f;
    lodBody3 = 1002.0f;
    lodEye1 = 1000.0f;
    lodEye2 = 1002.0f;
    lodAcc1 = 1000.0f;
    moodDebug = false;
    for (int player = 0; player < kPlayers; ++player) {
        for (int word = 0; word < kControlWords; ++word) {
            controlMaps[player][word] = g_defaultControlMaps[player][word];
        }
    }
    performance = 0;
}

void GameConfig::Read(BUtlErrorCode& outCode, const BUtlAsset& asset, const BUtlDevice* device)
{
    BUtlFile file(4096);
    outCode = GetDeviceManager()->OpenFile(file, asset, device);
    if (outCode != VxErr::NoError) {
        return;
    }
    ReadPrepared(outCode, file);
}

void GameConfig::Read(BUtlErrorCode& outCode, const BUtlString& path)
{
    BUtlFile file(4096);
    file.SetName(path);
    // No asset is passed here, so the text mode is taken from g_assetVXConfig_INI.
    file.SetTextMode(!g_assetVXConfig_INI.IsBinary());
    file.SetMode(BUtlOpenMode::Read);
    ReadPrepared(outCode, file);
}

// Opens, parses and only then applies the file, returning at the first error with its code in
// outCode. The fields change in ReadFields alone, the last step, so a file that fails to open or
// parse leaves the settings untouched.
void GameConfig::ReadPrepared(BUtlErrorCode& outCode, BUtlFile& file)
{
    outCode = file.Open(BUtlOpenMode::Read, 0, BUtlFile::kNoLimit);
    if (outCode != VxErr::NoError) {
        return;
    }
    BUtlConfigFile parsed;
    parsed.Read(outCode, file);
    if (outCode != VxErr::NoError) {
        return;
    }
    file.Close();

    GetLog()->Printf("Using the following config:\n");
    parsed.Dump();
    ReadFields(parsed);
}

// Looks up each key in its chapter and passes the field's current value as the fallback. The key
// comes first and the chapter second; both are BUtlStrings, so the compiler does not catch a swap.
void GameConfig::ReadFields(const BUtlConfigFile& file)
{
    softRender = file.GetBool(g_strSOFTRENDER, g_strSYSTEM, softRender);
    movies = file.GetBool(g_strMOVIES, g_strSYSTEM, movies);
    debugKeys = file.GetBool(g_strDEBUGKEYS, g_strSYSTEM, debugKeys);

    superEasy = file.GetBool(g_strSUPEREASY, g_strGAME, superEasy);
    ribbon = file.GetBool(g_strRIBBON, g_strGAME, ribbon);
    endurance = file.GetBool(g_strENDURANCE, g_strGAME, endurance);
    originalVorlix = file.GetBool(g_strORIGINALVORLIX, g_strGAME, originalVorlix);
    wireframe = file.GetBool(g_strWIREFRAME, g_strGAME, wireframe);
    nextStyle = file.GetInt(g_strNEXTSTYLE, g_strGAME, nextStyle);
    firstRepeatDelay = file.GetFloat(g_strFIRSTREPEATDELAY, g_strGAME, firstRepeatDelay);

    sound = file.GetBool(g_strSOUND, g_strWORLDS, sound);
    music = file.GetBool(g_strMUSIC, g_strWORLDS, music);
    preloadVxsSounds = file.GetBool(g_strPRELOADVXSSOUNDS, g_strWORLDS, preloadVxsSounds);
    flatWorld = file.GetBool(g_strFLATWORLD, g_strWORLDS, flatWorld);
    mediumWorld = file.GetBool(g_strMEDIUMWORLD, g_strWORLDS, mediumWorld);
    flatBlocks = file.GetBool(g_strFLATBLOCKS, g_strWORLDS, flatBlocks);
    flatMenus = file.GetBool(g_strFLATMENUS, g_strWORLDS, flatMenus);
    hudScoreboard = file.GetBool(g_strHUDSCOREBOARD, g_strWORLDS, hudScoreboard);
    ripple = file.GetBool(g_strRIPPLE, g_strWORLDS, ripple);
    lineClears = file.GetBool(g_strLINECLEARS, g_strWORLDS, lineClears);

    personal = file.GetBool(g_strPERSONAL, g_strMINOS, personal);
    shadow = file.GetBool(g_strSHADOW, g_strMINOS, shadow);
    shadowSize = file.GetInt(g_strSHADOWSIZE, g_strMINOS, shadowSize);
    backgroundMinos = file.GetBool(g_strBACKGROUNDMINOS, g_strMINOS, backgroundMinos);
    lodBody1 = file.GetFloat(g_strLODBody1, g_strMINOS, lodBody1);
    lodBody2 = file.GetFloat(g_strLODBody2, g_strMINOS, lodBody2);
    lodBody3 = file.GetFloat(g_strLODBody3, g_strMINOS, lodBody3);
    lodEye1 = file.GetFloat(g_strLODEye1, g_strMINOS, lodEye1);
    lodEye2 = file.GetFloat(g_strLODEye2, g_strMINOS, lodEye2);
    lodAcc1 = file.GetFloat(g_strLODAcc1, g_strMINOS, lodAcc1);
    moodDebug = file.GetBool(g_strMoodDebug, g_strMINOS, moodDebug);

    for (int player = 0; player < kPlayers; ++player) {
        const BUtlString& chapter = *g_strPlayerChapters[player];
        uint32_t(&map)[kControlWords] = controlMaps[player];
        for (const ControlWord word : kPlayerReadOrder) {
            // The words are unsigned but pass through the file as int32_t. The casts keep the
            // bits: -1 becomes 0xFFFFFFFF, and StoreFields writes that as -1 again.
            map[word] = uint32_t(file.GetInt(*g_strActionKeys[word], chapter, int32_t(map[word])));
        }
        GUID guid;
        file.ReadConfigGuid(guid, g_strGUID, chapter, GetMapGuid(map));
        SetMapGuid(map, guid);
    }

    performance = file.GetInt(g_strPERFORMANCE, g_strSYSTEM, performance);
}

void SetConfigBool(BUtlConfigFile& file, const BUtlString& key, const BUtlString& chapter, bool value)
{
    file.SetValue(key, chapter, value ? g_strTrue : g_strFalse);
}

void SetConfigInt(BUtlConfigFile& file, const BUtlString& key, const BUtlString& chapter, int32_t value)
{
    BUtlString text;
    text.Format("%d", int(value));
    file.SetValue(key, chapter, text);
}

void SetConfigFloat(BUtlConfigFile& file, const BUtlString& key, const BUtlString& chapter, float value)
{
    BUtlString text;
    // %f writes six decimals, so 1.5 becomes 1.500000 and 0.1234567 is rounded to 0.123457.
    text.Format("%f", double(value));
    file.SetValue(key, chapter, text);
}

// Writes the GUID as eleven decimal numbers joined by colons: Data1, Data2, Data3 and the eight
// bytes of Data4, so a byte 0x1B appears as 27. The %u matters for Data1, which with %d would come
// out negative from 0x80000000 up. ReadFields gets the value back through ReadConfigGuid, so the
// two forms must agree.
void FormatConfigGuid(BUtlConfigFile& file, const BUtlString& key, const BUtlString& chapter, const GUID& value)
{
    BUtlString text;
    text.Format("%u:%u:%u:%u:%u:%u:%u:%u:%u:%u:%u", unsigned(value.Data1), unsigned(value.Data2),
                unsigned(value.Data3), unsigned(value.Data4[0]), unsigned(value.Data4[1]), unsigned(value.Data4[2]),
                unsigned(value.Data4[3]), unsigned(value.Data4[4]), unsigned(value.Data4[5]),
                unsigned(value.Data4[6]), unsigned(value.Data4[7]));
    file.SetValue(key, chapter, text);
}

// Puts settings into an already parsed file. The GAME chapter's keys and MoodDebug are read by
// ReadFields but not stored here, so changes to those fields in memory do not reach the file this
// way. A new setting that should survive a save needs a line both here and in ReadFields.
void GameConfig::StoreFields(BUtlConfigFile& file) const
{
    SetConfigBool(file, g_strSOFTRENDER, g_strSYSTEM, softRender);
    SetConfigBool(file, g_strMOVIES, g_strSYSTEM, movies);
    SetConfigBool(file, g_strDEBUGKEYS, g_strSYSTEM, debugKeys);

    SetConfigBool(file, g_strSOUND, g_strWORLDS, sound);
    SetConfigBool(file, g_strMUSIC, g_strWORLDS, music);
    SetConfigBool(file, g_strPRELOADVXSSOUNDS, g_strWORLDS, preloadVxsSounds);
    SetConfigBool(file, g_strFLATWORLD, g_strWORLDS, flatWorld);
    SetConfigBool(file, g_strMEDIUMWORLD, g_strWORLDS, mediumWorld);
    SetConfigBool(file, g_strFLATBLOCKS, g_strWORLDS, flatBlocks);
    SetConfigBool(file, g_strFLATMENUS, g_strWORLDS, flatMenus);
    SetConfigBool(file, g_strHUDSCOREBOARD, g_strWORLDS, hudScoreboard);
    SetConfigBool(file, g_strRIPPLE, g_strWORLDS, ripple);
    SetConfigBool(file, g_strLINECLEARS, g_strWORLDS, lineClears);

    SetConfigBool(file, g_strPERSONAL, g_strMINOS, personal);
    SetConfigBool(file, g_strSHADOW, g_strMINOS, shadow);
    SetConfigInt(file, g_strSHADOWSIZE, g_strMINOS, shadowSize);
    SetConfigBool(file, g_strBACKGROUNDMINOS, g_strMINOS, backgroundMinos);
    SetConfigFloat(file, g_strLODBody1, g_strMINOS, lodBody1);
    SetConfigFloat(file, g_strLODBody2, g_strMINOS, lodBody2);
    SetConfigFloat(file, g_strLODBody3, g_strMINOS, lodBody3);
    SetConfigFloat(file, g_strLODEye1, g_strMINOS, lodEye1);
    SetConfigFloat(file, g_strLODEye2, g_strMINOS, lodEye2);
    SetConfigFloat(file, g_strLODAcc1, g_strMINOS, lodAcc1);

    for (int player = 0; player < kPlayers; ++player) {
        const BUtlString& chapter = *g_strPlayerChapters[player];
        const uint32_t(&map)[kControlWords] = controlMaps[player];
        for (const ControlWord word : kPlayerReadOrder) {
            SetConfigInt(file, *g_strActionKeys[word], chapter, int32_t(map[word]));
        }
        FormatConfigGuid(file, g_strGUID, chapter, GetMapGuid(map));
    }

    SetConfigInt(file, g_strPERFORMANCE, g_strSYSTEM, performance);
}

namespace {

// The fatal report of a save that did not happen; the old file is as it was.
BUtlErrorCode SaveFailed(const BUtlString& path, const std::string& temporary)
{
    // An empty name means that there is no temporary file to remove.
    if (!temporary.empty()) {
        PlatRemoveFile(temporary);
    }
    GetLog()->Printf("Configuration not written; %s unchanged\n", path.CStr());
    BUtlErrorCode code;
    GetErrorReporter()->ReportFatalErrorCode(&code, __FILE__, __LINE__, VxErr::CannotWrite, path.CStr());
    return code;
}

// What the file holds now, into file; false when a present file cannot be read
// (writing over it would lose what it holds).
bool ReadPresentFile(BUtlConfigFile& parsed, const BUtlAsset& asset, const BUtlDevice* device,
                     const BUtlString& path)
{
    // No file yet is not an error: parsed stays as it was passed in, and the save creates the file
    // from the settings alone.
    if (!PlatPathExists(path.Std())) {
        return true;
    }
    BUtlFile file(4096);
    BUtlErrorCode code = GetDeviceManager()->OpenFile(file, asset, device);
    if (code == VxErr::NoError) {
        code = file.Open(BUtlOpenMode::Read, 0, BUtlFile::kNoLimit);
    }
    if (code != VxErr::NoError) {
        return false;
    }
    parsed.Read(code, file);
    // The verdict needs both the parser's code and the file's own state, and is taken before Close
    // so that it concerns the reading.
    const bool whole = code == VxErr::NoError && !file.IsInvalid();
    file.Close();
    return whole;
}

}  // namespace

// Writes the settings so that the old file stays in place until the new one is complete. It
// refuses targets that cannot be written, merges the settings into the present file's contents,
// writes the text under a .TMP name beside it and renames that to the target path. Each failure
// goes through SaveFailed, which reports it and supplies outCode.
void GameConfig::SaveConfiguration(BUtlErrorCode& outCode, const BUtlAsset& asset, const BUtlDevice* device) const
{
    BUtlDeviceManager* devices = GetDeviceManager();
    // A null device stands for the asset device in this check, while the path lookup gets the
    // caller's device as passed.
    const BUtlDevice* target = device != nullptr ? device : devices->GetAssetDevice();
    const BUtlString path = devices->GetFullPath(asset, device);
    if (asset.IsArchived() || asset.GetDefaultOpenMode() == BUtlOpenMode::Read || target == nullptr ||
        !target->IsWritable()) {
        outCode = SaveFailed(path, std::string());
        return;
    }
    BUtlConfigFile parsed;
    if (!ReadPresentFile(parsed, asset, device, path)) {
        outCode = SaveFailed(path, std::string());
        return;
    }
    // The present file is loaded before the settings go over it, so keys that StoreFields does not
    // set are carried into the new text.
    StoreFields(parsed);
    const std::string text = parsed.FormatText();

    if (devices->CreateFoldersOf(path) != VxErr::NoError) {
        outCode = SaveFailed(path, std::string());
        return;
    }
    // Straight through the stdio wrapper: a buffered file would report a short
    // write as a failure of its own, and a failed save is one report, this one's.
    const std::string temporary = path.Std() + ".TMP";
    BUtlStdioFile out;
    if (!out.Open(BUtlString(temporary), BUtlOpenMode::Write)) {
        outCode = SaveFailed(path, std::string());
        return;
    }
    // A short write, say 900 of 1000 bytes, makes this false and skips Sync. Sync comes before the
    // rename, so the old file is not replaced until the new text has been synced.
    const bool written = out.Write(text.data(), uint32_t(text.size())) == text.size() && out.Sync();
    // Close stands first so that it runs whatever happened above: the file is closed before it is
    // renamed or removed, and a failed close counts as a failed save. The rename is tried only
    // when the close and the write both succeeded.
    if (!out.Close() || !written || !PlatRenameFile(temporary, path.Std())) {
        outCode = SaveFailed(path, temporary);
        return;
    }
    outCode = VxErr::NoError;
}

// Rebuilds the GUID from the four words at kGuid by shifting, so the result does not depend on the
// machine's byte order. The second word holds Data2 in its low half and Data3 in its high half:
// 0x2537396B gives 0x396B and 0x2537. Data4 fills the last two words from the low byte up, so byte
// 5 comes from the fourth word shifted by 8: 0xDDAA0B36 gives 0x0B.
GUID GameConfig::GetMapGuid(const uint32_t (&map)[kControlWords])
{
    GUID guid;
    guid.Data1 = map[kGuid];
    guid.Data2 = uint16_t(map[kGuid + 1] & 0xFFFF);
    guid.Data3 = uint16_t(map[kGuid + 1] >> 16);
    for (int i = 0; i < 8; ++i) {
        guid.Data4[i] = uint8_t(map[kGuid + 2 + i / 4] >> (8 * (i % 4)));
    }
    return guid;
}

// The inverse of GetMapGuid with the same layout; the two must change together.
void GameConfig::SetMapGuid(uint32_t (&map)[kControlWords], const GUID& guid)
{
    map[kGuid] = guid.Data1;
    map[kGuid + 1] = uint32_t(guid.Data2) | (uint32_t(guid.Data3) << 16);
    // Cleared first because the loop only ORs bytes in; old bits would otherwise mix with the new
    // GUID.
    map[kGuid + 2] = 0;
    map[kGuid + 3] = 0;
    for (int i = 0; i < 8; ++i) {
        map[kGuid + 2 + i / 4] |= uint32_t(guid.Data4[i]) << (8 * (i % 4));
    }
}

GameConfig* GetGameConfig() { return g_gameConfig; }

// Returns the existing object if there is one, with its settings kept, so a repeated call resets
// nothing. DestroyGameConfig does the deleting, not the caller.
GameConfig* CreateGameConfig()
{
    if (g_gameConfig == nullptr) {
        g_gameConfig = new GameConfig();
    }
    return g_gameConfig;
}

// Deleting null does nothing, so a second call is harmless. Clearing the pointer lets
// CreateGameConfig start again from the defaults; pointers fetched earlier are no longer valid.
void DestroyGameConfig()
{
    delete g_gameConfig;
    g_gameConfig = nullptr;
}
