/*
 * Checks how the script store reads its files and chooses the one to parse, using a temporary
 * asset folder full of small fixture scripts. A test calls LoadAll to read the files and then
 * Parse, which picks a script by game type, multiplayer flag and switches and hands it to the
 * installed parser. That parser is a recorder: it drains the store's scanner and keeps the strings
 * and line numbers it meets, so a test can tell which script was read and how far. Failures are
 * observed through the shared error reporter, the message boxes and the log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/BUtlErrorCode.h"
#include "foundation/BUtlErrorReporter.h"
#include "foundation/GameConfig.h"
#include "foundation/tests/BUtlLogTestSupport.h"
#include "gameplay/script/ScriptStore.h"
#include "gameplay/tests/ScriptScanTestSupport.h"

namespace {

// Base names of the .VXS files. The spelling counts where file names are case-sensitive, the mixed
// case of Endure included.
const char* const kScriptNames[] = {"GRD2001", "CASCADE", "HOTLINE", "TNT",     "SQUARE",   "CONNECT",
                                    "ORIGINAL", "LEARNING", "MGRD2001", "MCASCADE", "MHOTLINE", "MTNT",
                                    "MSQUARE",  "MCONNECT", "TEST",     "Endure",   "RIBBON"};

// Each fixture script names itself in its first string, on its second line.
std::string FixtureText(const std::string& name)
{
    return "// " + name + "\nTRACE \"" + name + "\"\nTRACE \"second\"\n";
}

// A run folder whose asset device holds every script the store reads.
class ScriptStoreTest : public LogRunTest {
protected:
    void SetUp() override
    {
        // The base comes first, since the paths below are built on its m_folder.
        LogRunTest::SetUp();
        m_scripts = m_folder / "Assets" / "ANY_PLAT" / "ANY_LANG" / "SCRIPTS";
        std::filesystem::create_directories(m_scripts);
        for (const char* name : kScriptNames) {
            WriteScript(name, FixtureText(name));
        }
        // The parser captures this fixture, which owns the store, so the pointer stays valid as
        // long as the store can call it.
        m_store.SetParser([this](ScriptStore& store) { return RecordingParser(store); });
    }

    void WriteScript(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps the bytes as given, so file sizes and line ends are the same on each
        // platform.
        std::ofstream out(m_scripts / (name + ".VXS"), std::ios::binary);
        out << text;
    }

    // Reads the whole script; fails when told to.
    int32_t RecordingParser(ScriptStore& store)
    {
        // Counts calls even when nothing is read, which is how tests prove that the parser was not
        // run at all.
        ++m_parses;
        // The strings start afresh with each parse, but m_stringLines is left to grow, so one test
        // can compare the lines of two parses.
        m_strings.clear();
        ScriptTokenValue value;
        for (ScriptTok t = store.GetScanner().Lex(value); t != ScriptTok::EndOfInput; t = store.GetScanner().Lex(value)) {
            if (t == ScriptTok::String) {
                m_strings.push_back(value.text);
                m_stringLines.push_back(store.GetLineNumber());
                // Stops in the middle of the script on purpose: the unread rest stays in the
                // scanner. The non-zero result is what makes the parse count as failed.
                if (m_failAfterFirstString) {
                    store.ReportParseError("syntax error", store.GetScanner().GetTokenText());
                    return 1;
                }
            }
        }
        return 0;
    }

    // The first string is the fixture script's own name, so this tells which file was chosen; it
    // is empty if no string was read.
    std::string Parsed() const { return m_strings.empty() ? "" : m_strings.front(); }

    std::filesystem::path m_scripts;
    ScriptStore m_store;
    int m_parses = 0;
    bool m_failAfterFirstString = false;
    std::vector<std::string> m_strings;
    std::vector<int32_t> m_stringLines;
};

// The inputs that choose a script, and the name of the script expected for them.
struct SelectionCase {
    uint32_t gameType;
    uint8_t multiplayer;
    bool superEasy;
    bool endurance;
    bool ribbon;
    const char* expected;
};

class ScriptStoreSelection : public ScriptStoreTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(ScriptStoreSelection, ParsesTheScriptOfTypeModeAndSwitches)
{
    const SelectionCase& c = GetParam();
    const ScriptSwitches switches{c.superEasy, c.endurance, c.ribbon};
    // LoadAll and Parse get the same switches, because the switches also decide which files are
    // read in the first place.
    ASSERT_TRUE(m_store.LoadAll(switches));
    EXPECT_TRUE(m_store.Parse(c.gameType, c.multiplayer, switches));
    EXPECT_EQ(Parsed(), c.expected);
    // Two strings mean that the script was read to the end, and once.
    EXPECT_EQ(m_strings.size(), 2u);
}

// The rows fix an order of precedence. Ribbon counts for game type 1 alone and there beats the
// other switches; next comes superEasy, then endurance, and last the pair of type and multiplayer
// flag. So type 2 with superEasy and ribbon gives TEST, since ribbon does not apply to it.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptStoreSelection,
    ::testing::Values(SelectionCase{0, 0, false, false, false, "GRD2001"},
                      SelectionCase{0, 1, false, false, false, "MGRD2001"},
                      SelectionCase{1, 0, false, false, false, "SQUARE"},
                      SelectionCase{1, 1, false, false, false, "MSQUARE"},
                      SelectionCase{2, 0, false, false, false, "CASCADE"},
                      SelectionCase{2, 1, false, false, false, "MCASCADE"},
                      SelectionCase{3, 0, false, false, false, "TNT"},
                      SelectionCase{3, 1, false, false, false, "MTNT"},
                      SelectionCase{4, 0, false, false, false, "HOTLINE"},
                      SelectionCase{4, 1, false, false, false, "MHOTLINE"},
                      SelectionCase{5, 0, false, false, false, "CONNECT"},
                      SelectionCase{5, 1, false, false, false, "MCONNECT"},
                      SelectionCase{6, 0, false, false, false, "ORIGINAL"},
                      SelectionCase{6, 1, false, false, false, "LEARNING"},
                      // Any non-zero flag is multiplayer.
                      SelectionCase{6, 7, false, false, false, "LEARNING"},
                      SelectionCase{0, 0, true, false, false, "TEST"},
                      SelectionCase{3, 1, true, false, false, "TEST"},
                      SelectionCase{6, 1, true, true, false, "TEST"},
                      SelectionCase{2, 0, false, true, false, "Endure"},
                      SelectionCase{5, 1, false, true, false, "Endure"},
                      SelectionCase{1, 0, false, false, true, "RIBBON"},
                      SelectionCase{1, 1, false, false, true, "RIBBON"},
                      SelectionCase{1, 0, true, false, true, "RIBBON"},
                      SelectionCase{1, 1, false, true, true, "RIBBON"},
                      SelectionCase{0, 0, false, false, true, "GRD2001"},
                      SelectionCase{2, 0, true, false, true, "TEST"}));

TEST_F(ScriptStoreTest, GameTypeAboveSixRunsNoParser)
{
    ASSERT_TRUE(m_store.LoadAll(ScriptSwitches{}));
    // 7 is the first value past the valid types and 0xFFFFFFFF the largest. The second call turns
    // the switches on, to show that they do not rescue an invalid type.
    for (uint32_t type : {7u, 8u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(m_store.Parse(type, 0, ScriptSwitches{}));
        EXPECT_FALSE(m_store.Parse(type, 1, ScriptSwitches{true, true, true}));
    }
    EXPECT_EQ(m_parses, 0);
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

TEST_F(ScriptStoreTest, NothingLoadedParsesNothing)
{
    // Parse without an earlier LoadAll returns false and does not reach the parser.
    EXPECT_FALSE(m_store.Parse(0, 0, ScriptSwitches{}));
    EXPECT_EQ(m_parses, 0);
}

TEST_F(ScriptStoreTest, EmptyScriptLoadsButDoesNotParse)
{
    // An empty file is no read error, so loading succeeds. Parsing it returns false without
    // calling the parser or raising a soft error, and the multiplayer script of the same type
    // still parses.
    WriteScript("GRD2001", "");
    ASSERT_TRUE(m_store.LoadAll(ScriptSwitches{}));
    EXPECT_FALSE(m_store.Parse(0, 0, ScriptSwitches{}));
    EXPECT_EQ(m_parses, 0);
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
    EXPECT_TRUE(m_store.Parse(0, 1, ScriptSwitches{}));
}

TEST_F(ScriptStoreTest, MissingScriptIsFatalWithItsPath)
{
    // LoadAll reads the scripts up front, so a missing one fails the load even if no game would
    // ever choose it.
    std::filesystem::remove(m_scripts / "MTNT.VXS");
    EXPECT_FALSE(m_store.LoadAll(ScriptSwitches{}));
    EXPECT_TRUE(GetErrorReporter()->FatalPending());
    EXPECT_EQ(GetErrorReporter()->FatalCode(), VxErr::CannotRead);
    ASSERT_EQ(m_boxes.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks how the text begins. The
    // path is looked for separately, as the folder varies.
    EXPECT_EQ(m_boxes[0].text.rfind("Unable to read from file ", 0), 0u) << m_boxes[0].text;
    EXPECT_NE(m_boxes[0].text.find("MTNT.VXS"), std::string::npos) << m_boxes[0].text;
}

TEST_F(ScriptStoreTest, SwitchesDecideWhichFilesMustExist)
{
    // SUPEREASY reads only TEST (and RIBBON) ...
    std::filesystem::remove(m_scripts / "MTNT.VXS");
    std::filesystem::remove(m_scripts / "Endure.VXS");
    // Endurance is on as well, yet the missing Endure file does no harm: superEasy comes first
    // here just as it does in Parse.
    EXPECT_TRUE(m_store.LoadAll(ScriptSwitches{true, true, false}));
    // ... but RIBBON is read whatever the switches.
    std::filesystem::remove(m_scripts / "RIBBON.VXS");
    EXPECT_FALSE(m_store.LoadAll(ScriptSwitches{true, false, false}));
    EXPECT_EQ(GetErrorReporter()->FatalCode(), VxErr::CannotRead);
}

TEST_F(ScriptStoreTest, FolderInPlaceOfAScriptFailsLikeAMissingFile)
{
    std::filesystem::remove(m_scripts / "CASCADE.VXS");
    // The name exists but cannot be read as a file, so a check for existence alone would let it
    // through.
    std::filesystem::create_directory(m_scripts / "CASCADE.VXS");
    EXPECT_FALSE(m_store.LoadAll(ScriptSwitches{}));
    EXPECT_EQ(GetErrorReporter()->FatalCode(), VxErr::CannotRead);
}

TEST_F(ScriptStoreTest, ShortReadFailsLikeAMissingFile)
{
    // A system file that reports 4096 bytes but gives only a few.
    const std::filesystem::path source = "/sys/devices/system/cpu/online";
    std::error_code error;
    // The test needs a file whose stated size is larger than its content. Where the system has
    // none, or the size cannot be read, it is skipped rather than failed.
    if (std::filesystem::file_size(source, error) != 4096 || error) {
        GTEST_SKIP() << "no file that reads shorter than its size";
    }
    std::filesystem::remove(m_scripts / "HOTLINE.VXS");
    // The link puts the system file under a script's name, so the store reads it by its usual
    // path.
    std::filesystem::create_symlink(source, m_scripts / "HOTLINE.VXS");
    EXPECT_FALSE(m_store.LoadAll(ScriptSwitches{}));
    EXPECT_EQ(GetErrorReporter()->FatalCode(), VxErr::CannotRead);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].text.find("HOTLINE.VXS"), std::string::npos);
}

TEST_F(ScriptStoreTest, FailedParseIsReportedAndTheNextStartsOnItsOwnScript)
{
    ASSERT_TRUE(m_store.LoadAll(ScriptSwitches{}));
    m_failAfterFirstString = true;
    EXPECT_FALSE(m_store.Parse(3, 0, ScriptSwitches{}));
    EXPECT_EQ(m_strings, std::vector<std::string>{"TNT"});
    // The scanner had buffered the rest of TNT; the next parse reads none of it.
    m_failAfterFirstString = false;
    EXPECT_TRUE(m_store.Parse(4, 0, ScriptSwitches{}));
    // If the rest of TNT had survived in the scanner, its "second" would come before HOTLINE.
    EXPECT_EQ(m_strings, (std::vector<std::string>{"HOTLINE", "second"}));
    // Both parses counted lines from 1: each first string is on line 2.
    EXPECT_EQ(m_stringLines, (std::vector<int32_t>{2, 2, 3}));

    const std::string stars(40, '*');
    const std::string block = stars + "\n** VXS PARSING ERROR!\n** The error type was \"syntax error\"\n" +
                              "** It occurred at line 2 of the script file\n" +
                              "** The current token was \"TNT\"\n" + stars + "\n";
    const std::string log = LogText();
    // The soft error has to follow the block directly, so the two are searched for as one piece of
    // text.
    EXPECT_NE(log.find(block + "### SOFT ERR: Unable to parse VXS file!\n"), std::string::npos) << log;
}

TEST_F(ScriptStoreTest, NoParserIsAFailedParse)
{
    ASSERT_TRUE(m_store.LoadAll(ScriptSwitches{}));
    // Takes away the parser set in SetUp. Unlike an empty script, this does raise a soft error.
    m_store.SetParser(nullptr);
    EXPECT_FALSE(m_store.Parse(0, 0, ScriptSwitches{}));
    EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen());
}

TEST_F(ScriptStoreTest, ReadInputHandsOutTheScriptInPieces)
{
    WriteScript("GRD2001", "abcdefghij");
    ASSERT_TRUE(m_store.LoadAll(ScriptSwitches{}));
    std::vector<std::string> pieces;
    m_store.SetParser([&pieces](ScriptStore& store) {
        uint8_t buffer[8];
        // The buffer has 8 bytes but only 4 are asked for. Ten characters arrive as 4, 4 and 2,
        // and the next call returns 0 and ends the loop; in the last piece bytes 2 and 3 must be
        // zero.
        for (int32_t count; (count = store.ReadInput(buffer, 4)) > 0;) {
            pieces.emplace_back(reinterpret_cast<const char*>(buffer), size_t(count));
            // Past the copied bytes, the asked-for room is zero-filled.
            for (int32_t i = count; i < 4; ++i) {
                EXPECT_EQ(buffer[i], 0);
            }
        }
        return 0;
    });
    EXPECT_TRUE(m_store.Parse(0, 0, ScriptSwitches{}));
    EXPECT_EQ(pieces, (std::vector<std::string>{"abcd", "efgh", "ij"}));
}

// A script larger than the scanner's buffer, with a 40 KB token in it, reaches
// the scanner whole through the store.
TEST_F(ScriptStoreTest, LongTokenThroughTheStore)
{
    const std::string name(40960, 'n');
    WriteScript("CONNECT", std::string(8190, ' ') + "TRACE \"x\"\n// " + name + "\nTRACE \"" + name + "\"\n");
    ASSERT_TRUE(m_store.LoadAll(ScriptSwitches{}));
    EXPECT_TRUE(m_store.Parse(5, 0, ScriptSwitches{}));
    ASSERT_EQ(m_strings.size(), 2u);
    // The token's text is cut to 127 characters, although the scanner had to take in the whole
    // string.
    EXPECT_EQ(m_strings[1], std::string(127, 'n'));
    // The 40960 characters do not fit in 32768 bytes, so the buffer has grown to 65536.
    EXPECT_EQ(m_store.GetScanner().GetBufferSize(), 65536);
    EXPECT_EQ(m_stringLines, (std::vector<int32_t>{1, 3}));
}

TEST_F(ScriptStoreTest, SwitchesFromTheGameConfiguration)
{
    // Makes sure that no configuration exists, in which case the switches must all read as off.
    DestroyGameConfig();
    const ScriptSwitches none = ScriptSwitches::FromGameConfig();
    EXPECT_FALSE(none.superEasy || none.endurance || none.ribbon);
    GameConfig* config = CreateGameConfig();
    config->superEasy = false;
    config->endurance = true;
    config->ribbon = true;
    const ScriptSwitches read = ScriptSwitches::FromGameConfig();
    EXPECT_FALSE(read.superEasy);
    EXPECT_TRUE(read.endurance);
    EXPECT_TRUE(read.ribbon);
    // These overloads take no switches and use the configuration instead. Type 0 therefore gets
    // Endure, and type 1 gets RIBBON because ribbon goes before endurance there.
    ASSERT_TRUE(m_store.LoadAll());
    EXPECT_TRUE(m_store.Parse(0, 0));
    EXPECT_EQ(Parsed(), "Endure");
    EXPECT_TRUE(m_store.Parse(1, 0));
    EXPECT_EQ(Parsed(), "RIBBON");
    // The configuration is global, so it is removed to keep its switches out of later tests.
    DestroyGameConfig();
}

TEST(ScriptStoreGlobal, CreatedOnceAndDestroyed)
{
    EXPECT_EQ(GetScriptStore(), nullptr);
    ScriptStore* store = CreateScriptStore();
    EXPECT_NE(store, nullptr);
    // A second create returns the existing store and does not replace it, so pointers already
    // handed out stay good until the store is destroyed.
    EXPECT_EQ(CreateScriptStore(), store);
    EXPECT_EQ(GetScriptStore(), store);
    DestroyScriptStore();
    // After the destroy the getter gives null again, the same state the test started from.
    EXPECT_EQ(GetScriptStore(), nullptr);
}

}  // namespace
