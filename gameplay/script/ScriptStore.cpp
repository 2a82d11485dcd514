/*
 * Keeps the script sources in memory and feeds one of them at a time to the parser. LoadAll or
 * SetScript must fill a buffer before Parse can use it. Parse picks the buffer, points the read
 * window at its bytes and calls the parser, while the scanner draws those bytes through ReadInput.
 * The window only borrows from the buffer, so the buffer must stay in place for as long as the
 * parse lasts.
 */
#include "gameplay/script/ScriptStore.h"

#include <cstring>
#include <new>

#include "foundation/BUtlAsset.h"
#include "foundation/BUtlDeviceManager.h"
#include "foundation/BUtlErrorCode.h"
#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlLog.h"
#include "foundation/BUtlOpenMode.h"
#include "foundation/BUtlStdioFile.h"
#include "foundation/GameConfig.h"
#include "gameplay/script/ScriptParser.h"

namespace {

// Indexed by slot, not by game type. The multiplayer table keeps the same order up to slot 5, but
// its slot 6 holds LEARNING where this one holds ORIGINAL.
const BUtlAsset* const kOnePlayerScripts[ScriptStore::kSlots] = {
    &g_assetGRD2001_VXS, &g_assetCASCADE_VXS, &g_assetHOTLINE_VXS, &g_assetTNT_VXS,
    &g_assetSQUARE_VXS,  &g_assetCONNECT_VXS, &g_assetORIGINAL_VXS,
};
const BUtlAsset* const kMultiplayerScripts[ScriptStore::kSlots] = {
    &g_assetMGRD2001_VXS, &g_assetMCASCADE_VXS, &g_assetMHOTLINE_VXS, &g_assetMTNT_VXS,
    &g_assetMSQUARE_VXS,  &g_assetMCONNECT_VXS, &g_assetLEARNING_VXS,
};
// Maps a game type to its slot in both tables: type 1 gives slot 4, the SQUARE script, and type 4
// gives slot 2, HOTLINE.
const uint32_t kSlotOfGameType[ScriptStore::kGameTypes] = {0, 4, 1, 3, 2, 5, 6};
const uint32_t kRibbonGameType = 1;

const char* const kStars = "****************************************\n";

ScriptStore* g_scriptStore = nullptr;

}  // namespace

ScriptSwitches ScriptSwitches::FromGameConfig()
{
    // Without a game config the switches keep their default values.
    ScriptSwitches switches;
    if (const GameConfig* config = GetGameConfig()) {
        switches.superEasy = config->superEasy;
        switches.endurance = config->endurance;
        switches.ribbon = config->ribbon;
    }
    return switches;
}

ScriptStore::ScriptStore() : m_scanner(*this), m_parser(ScriptParse) {}

ScriptStore::~ScriptStore() = default;

void ScriptStore::Clear()
{
    // Assigning an empty Buffer frees the old bytes, so the window pointers below must go too;
    // ReadInput then reports the end of input instead of reading freed memory.
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        m_onePlayer[slot] = Buffer();
        m_multiplayer[slot] = Buffer();
    }
    m_ribbon = Buffer();
    m_currentStart = nullptr;
    m_readPosition = nullptr;
    m_currentEnd = nullptr;
}

bool ScriptStore::LoadAll()
{
    return LoadAll(ScriptSwitches::FromGameConfig());
}

bool ScriptStore::LoadAll(const ScriptSwitches& switches)
{
    Clear();
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        const BUtlAsset* onePlayer = kOnePlayerScripts[slot];
        const BUtlAsset* multiplayer = kMultiplayerScripts[slot];
        // superEasy wins when both switches are set. Either one puts a single asset into every
        // slot of both tables.
        if (switches.superEasy) {
            onePlayer = multiplayer = &g_assetTEST_VXS;
        } else if (switches.endurance) {
            onePlayer = multiplayer = &g_assetEndure_VXS;
        }
        // The first failure stops the loading: earlier slots stay filled, and the later ones stay
        // empty, which Parse refuses.
        if (!ReadScript(*onePlayer, m_onePlayer[slot]) || !ReadScript(*multiplayer, m_multiplayer[slot])) {
            return false;
        }
    }
    // Loaded whatever the switches say, because the ribbon switch is only consulted in Parse.
    return ReadScript(g_assetRIBBON_VXS, m_ribbon);
}

bool ScriptStore::ReadScript(const BUtlAsset& asset, Buffer& out)
{
    const BUtlString path = GetDeviceManager()->GetFullPath(asset);
    BUtlStdioFile file;
    bool read = file.Open(path, BUtlOpenMode::Read) && file.Seek(0, BUtlStdioFile::FromEnd);
    const uint32_t size = read ? file.Tell() : 0;
    // A file whose length cannot be told, or whose bytes do not all arrive,
    // would hand the scanner bytes that are not the script's.
    read = read && size != UINT32_MAX && file.Seek(0, BUtlStdioFile::FromStart);
    // The nothrow form turns a failed allocation into null, which then takes the same error path
    // as a failed read.
    std::unique_ptr<uint8_t[]> bytes(read ? new (std::nothrow) uint8_t[size] : nullptr);
    read = read && bytes != nullptr && file.Read(bytes.get(), size) == size;
    file.Close();
    if (!read) {
        BUtlErrorCode code;
        GetErrorReporter()->ReportFatalErrorCode(&code, __FILE__, __LINE__, VxErr::CannotRead, path.CStr());
        return false;
    }
    // The output is touched only after a complete read, so a failure leaves it as it was.
    out.bytes = std::move(bytes);
    out.size = size;
    return true;
}

bool ScriptStore::SetScript(uint32_t gameType, uint8_t multiplayer, std::string_view bytes)
{
    if (gameType >= kGameTypes) {
        return false;
    }
    const uint32_t slot = kSlotOfGameType[gameType];
    Buffer& script = multiplayer != 0 ? m_multiplayer[slot] : m_onePlayer[slot];
    // The store keeps its own copy, so the caller's bytes need not outlive the call.
    script.bytes.reset(new uint8_t[bytes.size()]);
    std::memcpy(script.bytes.get(), bytes.data(), bytes.size());
    script.size = uint32_t(bytes.size());
    return true;
}

bool ScriptStore::Parse(uint32_t gameType, uint8_t multiplayer)
{
    return Parse(gameType, multiplayer, ScriptSwitches::FromGameConfig());
}

bool ScriptStore::Parse(uint32_t gameType, uint8_t multiplayer, const ScriptSwitches& switches)
{
    if (gameType >= kGameTypes) {
        return false;
    }
    const uint32_t slot = kSlotOfGameType[gameType];
    const Buffer* script = multiplayer != 0 ? &m_multiplayer[slot] : &m_onePlayer[slot];
    // The ribbon script replaces both the one-player and the multiplayer script of this game type.
    if (switches.ribbon && gameType == kRibbonGameType) {
        script = &m_ribbon;
    }
    if (script->bytes == nullptr || script->size == 0) {
        return false;
    }
    m_currentStart = script->bytes.get();
    m_currentEnd = m_currentStart + script->size;
    // The window, the line number and the scanner are reset together. Bytes still buffered from a
    // parse that stopped early would otherwise be read as the beginning of this script.
    m_readPosition = m_currentStart;
    m_line = 1;
    m_scanner.Restart();

    // The parser returns 0 for success; having no parser counts as a failure.
    const int32_t result = m_parser ? m_parser(*this) : 1;
    if (result == 0) {
        return true;
    }
    GetErrorReporter()->ReportSoftError(nullptr, 0, "Unable to parse VXS file!\n");
    return false;
}

int32_t ScriptStore::ReadInput(uint8_t* destination, int32_t maxCount)
{
    if (destination == nullptr || maxCount <= 0) {
        return 0;
    }
    // Clears the whole destination, even when fewer bytes follow, so it must have room for
    // maxCount bytes.
    std::memset(destination, 0, size_t(maxCount));
    if (m_readPosition == nullptr) {
        return 0;
    }
    // Compared in 64 bits before narrowing, so a large remainder cannot overflow the count. Asked
    // for 8192 each time, a script of 20000 bytes yields 8192, 8192, 3616 and then 0.
    const int64_t remaining = m_currentEnd - m_readPosition;
    const int32_t count = remaining < maxCount ? int32_t(remaining) : maxCount;
    std::memcpy(destination, m_readPosition, size_t(count));
    m_readPosition += count;
    return count;
}

void ScriptStore::ReportParseError(const char* message, const char* tokenText)
{
    BUtlLog* log = GetLog();
    log->Printf("%s", kStars);
    log->Printf("** VXS PARSING ERROR!\n");
    // A null argument is printed as empty text, since %s must not be given a null pointer.
    log->Printf("** The error type was \"%s\"\n", message != nullptr ? message : "");
    log->Printf("** It occurred at line %d of the script file\n", m_line);
    log->Printf("** The current token was %s\n", tokenText != nullptr ? tokenText : "");
    log->Printf("%s", kStars);
}

ScriptStore* GetScriptStore()
{
    return g_scriptStore;
}

ScriptStore* CreateScriptStore()
{
    if (g_scriptStore == nullptr) {
        g_scriptStore = new ScriptStore();
    }
    return g_scriptStore;
}

void DestroyScriptStore()
{
    delete g_scriptStore;
    // Resetting the pointer makes a second call harmless and lets CreateScriptStore build a new
    // store later.
    g_scriptStore = nullptr;
}
