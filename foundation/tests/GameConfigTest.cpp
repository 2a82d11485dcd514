#include "foundation/GameConfig.h"

#include "foundation/BUtlAsset.h"
#include "foundation/BUtlConfigFile.h"
#include "foundation/BUtlDevice.h"
#include "foundation/BUtlFile.h"
#include "foundation/tests/BUtlLogTestSupport.h"
#include "foundation/tests/RecordFileTestSupport.h"

#include <cstdint>
#include <string>

namespace {

const char* const kPlayerKeys[12] = {"UP",     "DOWN", "LEFT",  "RIGHT",       "CANCEL",     "SELECT",
                                     "HOLD",   "START", "ROTATERIGHT", "ROTATELEFT", "SOFTDROP", "HARDDROP"};

// The default control maps, words 12-15 the keyboard GUID
// {A4565428-396B-2537-1B5D-3818360BAADD} packed as the map keeps it.
const uint32_t kDefaultMaps[4][16] = {
    {38, 40, 37, 39, 10, 13, 16, 112, 38, 17, 40, 32, 0xA4565428, 0x2537396B, 0x18385D1B, 0xDDAA0B36},
    {104, 101, 100, 102, 123, 22, 97, 106, 104, 103, 101, 96, 0xA4565428, 0x2537396B, 0x18385D1B, 0xDDAA0B36},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA4565428, 0x2537396B, 0x18385D1B, 0xDDAA0B36},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA4565428, 0x2537396B, 0x18385D1B, 0xDDAA0B36},
};

void ExpectDefaults(const GameConfig& c)
{
    EXPECT_FALSE(c.softRender);
    EXPECT_TRUE(c.movies);
    EXPECT_FALSE(c.debugKeys);
    EXPECT_FALSE(c.superEasy);
    EXPECT_FALSE(c.ribbon);
    EXPECT_FALSE(c.endurance);
    EXPECT_FALSE(c.originalVorlix);
    EXPECT_FALSE(c.wireframe);
    EXPECT_FALSE(c.flatMenus);
    EXPECT_FLOAT_EQ(c.firstRepeatDelay, 1.5f);
    EXPECT_EQ(c.nextStyle, 0);
    EXPECT_FALSE(c.lineClears);
    EXPECT_TRUE(c.sound);
    EXPECT_TRUE(c.music);
    EXPECT_TRUE(c.preloadVxsSounds);
    EXPECT_FALSE(c.flatWorld);
    EXPECT_FALSE(c.mediumWorld);
    EXPECT_FALSE(c.flatBlocks);
    EXPECT_FALSE(c.hudScoreboard);
    EXPECT_TRUE(c.ripple);
    EXPECT_TRUE(c.personal);
    EXPECT_TRUE(c.shadow);
    EXPECT_EQ(c.shadowSize, 5);
    EXPECT_TRUE(c.backgroundMinos);
    EXPECT_FLOAT_EQ(c.lodBody1, 1000.0f);
    EXPECT_FLOAT_EQ(c.lodBody2, 1001.0f);
    EXPECT_FLOAT_EQ(c.lodBody3, 1002.0f);
    EXPECT_FLOAT_EQ(c.lodEye1, 1000.0f);
    EXPECT_FLOAT_EQ(c.lodEye2, 1002.0f);
    EXPECT_FLOAT_EQ(c.lodAcc1, 1000.0f);
    EXPECT_FALSE(c.moodDebug);
    for (int p = 0; p < 4; ++p) {
        for (int w = 0; w < 16; ++w) {
            EXPECT_EQ(c.controlMaps[p][w], kDefaultMaps[p][w]) << "player " << p << " word " << w;
        }
    }
    EXPECT_EQ(c.performance, 0);
}

// Every key, each away from its default; player p's action codes are
// (p + 1) * 100 + the action's word, its GUID the numbers p+1 to p+11.
std::string FullFixture(const char* eol)
{
    std::string text;
    const auto line = [&](const std::string& s) { text += s + eol; };
    line("! every key");
    line("[SYSTEM]");
    line("SOFTRENDER=TRUE");
    line("MOVIES=FALSE");
    line("DEBUGKEYS=true");
    line("PERFORMANCE=2");
    line("[GAME]");
    line("SUPEREASY=TRUE");
    line("RIBBON=True");
    line("ENDURANCE=TRUE");
    line("ORIGINALVORLIX=TRUE");
    line("WIREFRAME=TRUE");
    line("NEXTSTYLE=3");
    line("FIRSTREPEATDELAY=0.25");
    line("[WORLDS]");
    line("FLATMENUS=TRUE");
    line("LINECLEARS=TRUE");
    line("SOUND=FALSE");
    line("MUSIC=FALSE");
    line("PRELOADVXSSOUNDS=FALSE");
    line("FLATWORLD=TRUE");
    line("MEDIUMWORLD=TRUE");
    line("FLATBLOCKS=TRUE");
    line("HUDSCOREBOARD=TRUE");
    line("RIPPLE=FALSE");
    line("[MINOS]");
    line("PERSONAL=FALSE");
    line("SHADOW=FALSE");
    line("SHADOWSIZE=2");
    line("BACKGROUNDMINOS=FALSE");
    line("LODBody1=10.5");
    line("LODBody2=20");
    line("LODBody3=30");
    line("LODEye1=40");
    line("LODEye2=50");
    line("LODAcc1=60");
    line("MoodDebug=TRUE");
    for (int p = 0; p < 4; ++p) {
        line("[PLAYER0" + std::to_string(p + 1) + "]");
        for (int a = 0; a < 12; ++a) {
            line(std::string(kPlayerKeys[a]) + "=" + std::to_string((p + 1) * 100 + a));
        }
        std::string guid;
        for (int n = 1; n <= 11; ++n) {
            guid += (n > 1 ? ":" : "") + std::to_string(p + n);
        }
        line("GUID=" + guid);
    }
    return text;
}

class GameConfigTest : public LogRunTest {
protected:
    // The configuration file where the asset device finds it.
    void WriteConfig(const std::string& text)
    {
        WriteFileBytes(m_folder / "Assets" / "PC" / "ANY_LANG" / "MISC" / "VXConfig.INI", text);
    }

    BUtlErrorCode ReadConfig(GameConfig& config)
    {
        BUtlErrorCode code(0xDEAD);
        config.Read(code, g_assetVXConfig_INI);
        return code;
    }
};

TEST_F(GameConfigTest, ConstructionGivesTheDefaults)
{
    GameConfig config;
    ExpectDefaults(config);
}

TEST_F(GameConfigTest, CrLfFileFillsEveryField)
{
    WriteConfig(FullFixture("\r\n"));
    GameConfig c;
    EXPECT_EQ(ReadConfig(c), VxErr::NoError);
    const std::string log = LogText();
    EXPECT_EQ(CountOf(log, "Using the following config:\n"), 1);
    EXPECT_EQ(CountOf(log, "\nChapter : *PLAYER03*\n"), 1);
    EXPECT_EQ(CountOf(log, "config warning"), 0) << log;

    EXPECT_TRUE(c.softRender);
    EXPECT_FALSE(c.movies);
    EXPECT_TRUE(c.debugKeys);
    EXPECT_TRUE(c.superEasy);
    EXPECT_TRUE(c.ribbon);
    EXPECT_TRUE(c.endurance);
    EXPECT_TRUE(c.originalVorlix);
    EXPECT_TRUE(c.wireframe);
    EXPECT_TRUE(c.flatMenus);
    EXPECT_FLOAT_EQ(c.firstRepeatDelay, 0.25f);
    EXPECT_EQ(c.nextStyle, 3);
    EXPECT_TRUE(c.lineClears);
    EXPECT_FALSE(c.sound);
    EXPECT_FALSE(c.music);
    EXPECT_FALSE(c.preloadVxsSounds);
    EXPECT_TRUE(c.flatWorld);
    EXPECT_TRUE(c.mediumWorld);
    EXPECT_TRUE(c.flatBlocks);
    EXPECT_TRUE(c.hudScoreboard);
    EXPECT_FALSE(c.ripple);
    EXPECT_FALSE(c.personal);
    EXPECT_FALSE(c.shadow);
    EXPECT_EQ(c.shadowSize, 2);
    EXPECT_FALSE(c.backgroundMinos);
    EXPECT_FLOAT_EQ(c.lodBody1, 10.5f);
    EXPECT_FLOAT_EQ(c.lodBody2, 20.0f);
    EXPECT_FLOAT_EQ(c.lodBody3, 30.0f);
    EXPECT_FLOAT_EQ(c.lodEye1, 40.0f);
    EXPECT_FLOAT_EQ(c.lodEye2, 50.0f);
    EXPECT_FLOAT_EQ(c.lodAcc1, 60.0f);
    EXPECT_TRUE(c.moodDebug);
    EXPECT_EQ(c.performance, 2);
    for (uint32_t p = 0; p < 4; ++p) {
        for (uint32_t w = 0; w < 12; ++w) {
            EXPECT_EQ(c.controlMaps[p][w], (p + 1) * 100 + w) << "player " << p << " word " << w;
        }
        // Numbers a..a+10: the first field, the two 16-bit fields in one word
        // (first low), then the bytes in order, first byte lowest.
        const uint32_t a = p + 1;
        EXPECT_EQ(c.controlMaps[p][12], a);
        EXPECT_EQ(c.controlMaps[p][13], (a + 1) | ((a + 2) << 16));
        EXPECT_EQ(c.controlMaps[p][14], (a + 3) | ((a + 4) << 8) | ((a + 5) << 16) | ((a + 6) << 24));
        EXPECT_EQ(c.controlMaps[p][15], (a + 7) | ((a + 8) << 8) | ((a + 9) << 16) | ((a + 10) << 24));
    }
}

TEST_F(GameConfigTest, EmptyFileKeepsDefaultsWithOneWarningPerKey)
{
    WriteConfig("");
    GameConfig c;
    EXPECT_EQ(ReadConfig(c), VxErr::NoError);
    ExpectDefaults(c);
    const std::string log = LogText();
    EXPECT_EQ(CountOf(log, "Using the following config:\n"), 1);
    // 31 settings, 12 actions and a GUID for each of four players, PERFORMANCE.
    EXPECT_EQ(CountOf(log, "config warning: value "), 31 + 4 * 12 + 1);
    EXPECT_EQ(CountOf(log, "config warning: guid value "), 4);
    EXPECT_EQ(CountOf(log, "config warning: value SYSTEM:PERFORMANCE not found\n"), 1);
    EXPECT_EQ(CountOf(log, "config warning: guid value PLAYER04:GUID not found\n"), 1);
    EXPECT_EQ(CountOf(log, "config warning: value WORLDS:FLATMENUS not found\n"), 1);
    EXPECT_EQ(CountOf(log, "config warning: value WORLDS:LINECLEARS not found\n"), 1);
}

TEST_F(GameConfigTest, LfOnlyFileReadsAsOneLineAndKeepsDefaults)
{
    WriteConfig(FullFixture("\n"));
    GameConfig c;
    EXPECT_EQ(ReadConfig(c), VxErr::NoError);
    ExpectDefaults(c);
    EXPECT_EQ(CountOf(LogText(), "config warning: "), 84);
}

TEST_F(GameConfigTest, MissingKeysKeepTheCurrentValues)
{
    WriteConfig("[PLAYER02]\r\nGUID=1:2:3:4:5:6:7:8:9:10:11\r\n[GAME]\r\nFLATMENUS=TRUE\r\n"
                "[SYSTEM]\r\nMOVIES=FALSE\r\n");
    GameConfig c;
    c.shadowSize = 9;  // not in the file: stays as it is, not the default
    EXPECT_EQ(ReadConfig(c), VxErr::NoError);
    EXPECT_FALSE(c.movies);
    EXPECT_EQ(c.shadowSize, 9);
    // FLATMENUS is a WORLDS key: in GAME it is not found.
    EXPECT_FALSE(c.flatMenus);
    // PLAYER02 keeps its keypad codes and takes the GUID.
    const uint32_t keypad[12] = {104, 101, 100, 102, 123, 22, 97, 106, 104, 103, 101, 96};
    for (int w = 0; w < 12; ++w) {
        EXPECT_EQ(c.controlMaps[1][w], keypad[w]) << w;
    }
    EXPECT_EQ(c.controlMaps[1][12], 1u);
    EXPECT_EQ(c.controlMaps[1][13], 0x00030002u);
    EXPECT_EQ(c.controlMaps[1][14], 0x07060504u);
    EXPECT_EQ(c.controlMaps[1][15], 0x0B0A0908u);
    EXPECT_EQ(c.controlMaps[0][13], 0x2537396Bu);
    EXPECT_EQ(CountOf(LogText(), "config warning: "), 84 - 2);
}

TEST_F(GameConfigTest, PerformanceIsMinusOneOnlyWhenTheFileSaysSo)
{
    struct Case {
        const char* text;
        int32_t performance;
    };
    const Case cases[] = {
        {"[SYSTEM]\r\nPERFORMANCE=-1\r\n", -1},
        {"[SYSTEM]\r\nPERFORMANCE=0\r\n", 0},
        {"[SYSTEM]\r\nPERFORMANCE=1\r\n", 1},
        {"[SYSTEM]\r\nPERFORMANCE=2\r\n", 2},
        {"[SYSTEM]\r\nMOVIES=TRUE\r\n", 0},
        {"[GAME]\r\nPERFORMANCE=-1\r\n", 0},
    };
    for (const Case& k : cases) {
        WriteConfig(k.text);
        GameConfig c;
        EXPECT_EQ(ReadConfig(c), VxErr::NoError);
        EXPECT_EQ(c.performance, k.performance) << k.text;
    }
}

TEST_F(GameConfigTest, MissingFileReturnsTheDeviceCodeAndChangesNothing)
{
    GameConfig c;
    c.music = false;
    c.performance = 1;
    EXPECT_EQ(ReadConfig(c), VxErr::FileNotFound);
    EXPECT_FALSE(c.music);
    EXPECT_EQ(c.performance, 1);
    const std::string log = LogText();
    EXPECT_EQ(CountOf(log, "Using the following config:"), 0);
    EXPECT_EQ(CountOf(log, "config warning"), 0);

    GameConfig fresh;
    EXPECT_EQ(ReadConfig(fresh), VxErr::FileNotFound);
    EXPECT_EQ(fresh.performance, 0);
}

TEST_F(GameConfigTest, ReadsFromTheDeviceItIsGiven)
{
    WriteFileBytes(m_folder / "Other" / "PC" / "ANY_LANG" / "MISC" / "VXConfig.INI", "[MINOS]\r\nSHADOWSIZE=4\r\n");
    BUtlHDDevice device;
    device.SetRoot(".\\Other\\");
    GameConfig c;
    BUtlErrorCode code;
    c.Read(code, g_assetVXConfig_INI, &device);
    EXPECT_EQ(code, VxErr::NoError);
    EXPECT_EQ(c.shadowSize, 4);
}

TEST_F(GameConfigTest, GlobalRecordIsMadeOnce)
{
    DestroyGameConfig();
    EXPECT_EQ(GetGameConfig(), nullptr);
    GameConfig* config = CreateGameConfig();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(CreateGameConfig(), config);
    EXPECT_EQ(GetGameConfig(), config);
    DestroyGameConfig();
    EXPECT_EQ(GetGameConfig(), nullptr);
}

TEST_F(GameConfigTest, ShippedFileHasCrLfLinesAndEveryKey)
{
    const std::string shipped = ReadFileBytes(std::filesystem::path(VX_SOURCE_DIR) / "assets" / "VXConfig.INI");
    ASSERT_FALSE(shipped.empty());
    for (size_t i = 0; i < shipped.size(); ++i) {
        if (shipped[i] == '\n') {
            ASSERT_TRUE(i > 0 && shipped[i - 1] == '\r') << "bare LF at byte " << i;
        }
    }
    WriteConfig(shipped);
    GameConfig c;
    c.performance = -5;  // the file must set it
    EXPECT_EQ(ReadConfig(c), VxErr::NoError);
    EXPECT_EQ(CountOf(LogText(), "config warning"), 0) << LogText();
    EXPECT_GE(c.performance, 0);
    EXPECT_LE(c.performance, 2);

    // Every key once, and nothing else.
    BUtlFile file(4096);
    ASSERT_EQ(file.Open(BUtlString("Assets\\PC\\ANY_LANG\\MISC\\VXConfig.INI"), BUtlOpenMode::Read), VxErr::NoError);
    BUtlConfigFile parsed;
    BUtlErrorCode code;
    parsed.Read(code, file);
    file.Close();
    int keys = 0;
    BUtlConfigFile::ChapterIterator chapter;
    BUtlString name;
    for (bool more = parsed.GetFirstChapter(chapter, name); more; more = parsed.GetNextChapter(chapter, name)) {
        BUtlConfigFile::KeyIterator key;
        BUtlString k;
        BUtlString v;
        for (bool m = parsed.GetFirstKey(chapter, key, k, v); m; m = parsed.GetNextKey(chapter, key, k, v)) {
            ++keys;
        }
    }
    EXPECT_EQ(keys, 84);
}

}  // namespace
