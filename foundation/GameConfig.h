// The game's settings: rendering and debug switches, game modes, world and mino
// options, level-of-detail distances, the control map of each of four players
// and the performance (quality) level. Read once at start-up from VXConfig.INI
// and only read afterwards.
//
// Each field comes from the key of its name in its chapter; a key the file lacks
// keeps the field's current value (and logs a warning). PERFORMANCE is -1 only
// when the file says so: that is what makes the start-up run the configuration
// program.
#pragma once

#include <cstdint>

#include "foundation/BUtlErrorCode.h"
#include "foundation/BUtlString.h"
#include "platform/DxInput.h"

class BUtlAsset;
class BUtlConfigFile;
class BUtlDevice;
class BUtlFile;

class GameConfig {
public:
    static constexpr int kPlayers = 4;
    static constexpr int kControlWords = 16;
    static constexpr int kActions = 12;
    // Words of a control map: the code of each action, then the input device's
    // GUID in words 12 to 15.
    enum ControlWord : int {
        kUp = 0,
        kDown = 1,
        kLeft = 2,
        kRight = 3,
        kCancel = 4,
        kSelect = 5,
        kHold = 6,
        kStart = 7,
        kRotateRight = 8,
        kRotateLeft = 9,
        kSoftDrop = 10,
        kHardDrop = 11,
        kGuid = 12,
    };

    GameConfig();
    virtual ~GameConfig();

    void SetDefaults();
    // Fills the record from a file named by its path (a tool's command line),
    // as Read below does from the asset's file.
    void Read(BUtlErrorCode& outCode, const BUtlString& path);
    // Fills the record from the asset's file on the device (none: the asset
    // device). When the file cannot be found or opened, that code is the result
    // and every field keeps its value.
    void Read(BUtlErrorCode& outCode, const BUtlAsset& asset, const BUtlDevice* device = nullptr);
    // Writes the record into the asset's file (no device: the asset device, as
    // the game reads it), keeping what the file holds besides the record's keys:
    // its "!" lines, the order of its chapters, and every other chapter and key.
    // Missing folders are made. The file is replaced whole or not at all: the
    // text goes to a temporary file beside it, which is synced and then renamed
    // over the old one. A present file that cannot be read, or any failure on
    // the way, keeps the old file and is the fatal CannotWrite (with the path),
    // which is also the result.
    void SaveConfiguration(BUtlErrorCode& outCode, const BUtlAsset& asset, const BUtlDevice* device = nullptr) const;
    // Every key the configuration program sets, from the record (GAME and
    // MoodDebug are not among them).
    void StoreFields(BUtlConfigFile& file) const;

    // The device GUID of a control map: word 12 the first field, word 13 the two
    // 16-bit fields (the first in the low half), words 14 and 15 the eight bytes
    // in order, the first byte lowest.
    static GUID GetMapGuid(const uint32_t (&map)[kControlWords]);
    static void SetMapGuid(uint32_t (&map)[kControlWords], const GUID& guid);

    bool softRender;
    bool movies;
    bool debugKeys;
    bool superEasy;
    bool ribbon;
    bool endurance;
    bool originalVorlix;
    bool wireframe;
    bool flatMenus;
    float firstRepeatDelay;
    int32_t nextStyle;
    bool lineClears;
    bool sound;
    bool music;
    bool preloadVxsSounds;
    bool flatWorld;
    bool mediumWorld;
    bool flatBlocks;
    bool hudScoreboard;
    bool ripple;
    bool personal;
    bool shadow;
    int32_t shadowSize;
    bool backgroundMinos;
    float lodBody1;
    float lodBody2;
    float lodBody3;
    float lodEye1;
    float lodEye2;
    float lodAcc1;
    bool moodDebug;
    uint32_t controlMaps[kPlayers][kControlWords];
    // 0 High, 1 Medium, 2 Low; -1: no quality level chosen yet.
    int32_t performance;

private:
    // Parses the prepared file and takes its fields.
    void ReadPrepared(BUtlErrorCode& outCode, BUtlFile& file);
    void ReadFields(const BUtlConfigFile& file);
};

// Values as the configuration file writes them, stored with SetValue: "TRUE" or
// "FALSE"; "%d"; "%f" (six decimals); a GUID as eleven unsigned numbers joined
// by ":" (the 32-bit field, the two 16-bit fields, the eight bytes in order).
void SetConfigBool(BUtlConfigFile& file, const BUtlString& key, const BUtlString& chapter, bool value);
void SetConfigInt(BUtlConfigFile& file, const BUtlString& key, const BUtlString& chapter, int32_t value);
void SetConfigFloat(BUtlConfigFile& file, const BUtlString& key, const BUtlString& chapter, float value);
void FormatConfigGuid(BUtlConfigFile& file, const BUtlString& key, const BUtlString& chapter, const GUID& value);

// The keyboard's device GUID, {A4565428-396B-2537-1B5D-3818360BAADD}.
extern const GUID g_guidKeyboard;
// The default control maps of players 1 to 4.
extern const uint32_t g_defaultControlMaps[GameConfig::kPlayers][GameConfig::kControlWords];

// The configuration record of the game, created by the start-up
// (CreateGameConfig makes it when absent); null before and after.
GameConfig* GetGameConfig();
GameConfig* CreateGameConfig();
void DestroyGameConfig();

// Chapter and key names.
extern const BUtlString g_strSYSTEM;
extern const BUtlString g_strGAME;
extern const BUtlString g_strWORLDS;
extern const BUtlString g_strMINOS;
extern const BUtlString g_strPLAYER01;
extern const BUtlString g_strPLAYER02;
extern const BUtlString g_strPLAYER03;
extern const BUtlString g_strPLAYER04;
extern const BUtlString g_strSOFTRENDER;
extern const BUtlString g_strMOVIES;
extern const BUtlString g_strDEBUGKEYS;
extern const BUtlString g_strSUPEREASY;
extern const BUtlString g_strRIBBON;
extern const BUtlString g_strENDURANCE;
extern const BUtlString g_strORIGINALVORLIX;
extern const BUtlString g_strWIREFRAME;
extern const BUtlString g_strFLATMENUS;
extern const BUtlString g_strFIRSTREPEATDELAY;
extern const BUtlString g_strNEXTSTYLE;
extern const BUtlString g_strLINECLEARS;
extern const BUtlString g_strSOUND;
extern const BUtlString g_strMUSIC;
extern const BUtlString g_strPRELOADVXSSOUNDS;
extern const BUtlString g_strFLATWORLD;
extern const BUtlString g_strMEDIUMWORLD;
extern const BUtlString g_strFLATBLOCKS;
extern const BUtlString g_strHUDSCOREBOARD;
extern const BUtlString g_strRIPPLE;
extern const BUtlString g_strPERSONAL;
extern const BUtlString g_strSHADOW;
extern const BUtlString g_strSHADOWSIZE;
extern const BUtlString g_strBACKGROUNDMINOS;
extern const BUtlString g_strLODBody1;
extern const BUtlString g_strLODBody2;
extern const BUtlString g_strLODBody3;
extern const BUtlString g_strLODEye1;
extern const BUtlString g_strLODEye2;
extern const BUtlString g_strLODAcc1;
extern const BUtlString g_strMoodDebug;
extern const BUtlString g_strUP;
extern const BUtlString g_strDOWN;
extern const BUtlString g_strLEFT;
extern const BUtlString g_strRIGHT;
extern const BUtlString g_strCANCEL;
extern const BUtlString g_strSELECT;
extern const BUtlString g_strHOLD;
extern const BUtlString g_strSTART;
extern const BUtlString g_strROTATERIGHT;
extern const BUtlString g_strROTATELEFT;
extern const BUtlString g_strSOFTDROP;
extern const BUtlString g_strHARDDROP;
extern const BUtlString g_strGUID;
extern const BUtlString g_strPERFORMANCE;
// The chapter of each player, PLAYER01 to PLAYER04.
extern const BUtlString* const g_strPlayerChapters[GameConfig::kPlayers];
// The key of each action, by control word (UP to HARDDROP).
extern const BUtlString* const g_strActionKeys[GameConfig::kActions];
