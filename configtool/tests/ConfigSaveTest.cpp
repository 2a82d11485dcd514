// The configuration program's save of VXConfig.INI: its bytes, what it keeps
// of the present file, where it lies, and that a failure keeps the old file.
#include "configtool/ConfigToolSetup.h"
#include "configtool/QualityPreset.h"
#include "configtool/tests/ConfigFileTexts.h"

#include "foundation/BUtlAsset.h"
#include "foundation/BUtlDeviceManager.h"
#include "foundation/GameConfig.h"
#include "foundation/tests/BUtlLogTestSupport.h"
#include "foundation/tests/RecordFileTestSupport.h"
#include "platform/PlatFileSizeLimit.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The tests save a GameConfig through the configuration program's devices into the fixture's
// folder, then compare the file's bytes, the error code and the boxes shown. Save reduces one
// attempt to a SaveOutcome, and SaveUnprivileged gives the same result from a child process when
// the tests run as root. Failures are forced either by a file size limit or by permissions. Both
// outlive the save that needed them, so a test lifts them again before it reads files back or
// saves once more.
const char* const kPath = ".\\Assets\\PC\\ANY_LANG\\MISC\\VXConfig.INI";

// The code starts at 0xFFFFFFFF instead of zero, and that value stays when no outcome could be
// obtained, as when the pipe fails or the child's text does not parse.
struct SaveOutcome {
    uint32_t code = 0xFFFFFFFFu;
    size_t boxes = 0;
    // Caption and text of the newest box, joined by ": ", or empty when the save showed none.
    std::string box;
};

class ConfigSaveTest : public LogRunTest {
protected:
    void SetUp() override
    {
        LogRunTest::SetUp();
        InstallConfigToolHooks();
        // The manager is built on the next GetDeviceManager call, so one left from before would
        // still carry devices registered without the hooks just installed.
        DestroyDeviceManager();
    }

    void TearDown() override
    {
        // An ASSERT can leave a test before it clears the limit itself, and the limit would then
        // stop writes in later tests of the same process.
        PlatClearFileSizeLimitForTests();
        DestroyDeviceManager();
        // Null brings back the game's own set of devices, which
        // FreshFolderGetsItsFoldersAndBothProgramsUseOnePath relies on as well.
        SetDeviceRegistration(nullptr);
        LogRunTest::TearDown();
    }

    // The host's spelling of kPath below m_folder, for reading and writing the file directly
    // without the device manager.
    fs::path ConfigFile() const { return m_folder / "Assets" / "PC" / "ANY_LANG" / "MISC" / "VXConfig.INI"; }

    // Preset 1 is what the expected texts hold as PERFORMANCE=1 and MEDIUMWORLD=TRUE, so this
    // record must stay in step with kFreshMedium.
    static GameConfig Medium()
    {
        GameConfig c;
        ApplyQualityPreset(1, c);
        return c;
    }

    SaveOutcome Save(const GameConfig& config)
    {
        // m_boxes grows over the whole test, so boxes are counted as a difference: for the second
        // of two failed saves before is 1, the size afterwards 2 and the outcome 1.
        const size_t before = m_boxes.size();
        SaveOutcome out;
        BUtlErrorCode code;
        config.SaveConfiguration(code, g_assetVXConfig_INI, nullptr);
        out.code = code;
        out.boxes = m_boxes.size() - before;
        // back() is read only when this save added a box; otherwise it would repeat an older one
        // or touch an empty list.
        out.box = out.boxes > 0 ? m_boxes.back().caption + ": " + m_boxes.back().text : "";
        return out;
    }

    // Root passes every permission, so a save that permissions must stop runs
    // in a child process as the unprivileged user "nobody".
    SaveOutcome SaveUnprivileged(const GameConfig& config)
    {
        // An ordinary user is already bound by the permissions, so the save can run in this
        // process.
        if (geteuid() != 0) {
            return Save(config);
        }
        // The child must be able to enter the folder once it is no longer root. Only m_folder
        // itself changes, so the permissions a test has set further down stay as they are.
        fs::permissions(m_folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
        // After the fork the child works on a copy of the memory, so its outcome and its m_boxes
        // never reach the parent except through this pipe.
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            ADD_FAILURE() << "no pipe";
            return {};
        }
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            // The group goes first, because a process that has given up root through setuid may no
            // longer change its group.
            if (setgid(65534) != 0 || setuid(65534) != 0) {
                _exit(3);
            }
            const SaveOutcome out = Save(config);
            char text[512];
            // The box text comes last because it contains spaces; the two numbers before it can
            // then be parsed without quoting.
            const int n = std::snprintf(text, sizeof text, "%u %zu %s", out.code, out.boxes, out.box.c_str());
            if (write(pipeEnds[1], text, size_t(n)) != n) {
                _exit(4);
            }
            // _exit ends the child here, so it neither runs the rest of the test and its teardown
            // nor flushes output buffers copied from the parent.
            _exit(0);
        }
        // The read loop ends only when no write end is open any more; if the parent kept its own,
        // it would wait forever.
        close(pipeEnds[1]);
        std::string text;
        char chunk[256];
        ssize_t got;
        while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0) {
            text.append(chunk, size_t(got));
        }
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // Status 3 means the user could not be changed, 4 that the outcome was not written in
        // full.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        SaveOutcome out;
        unsigned code = 0;
        size_t boxes = 0;
        int used = 0;
        // %n is not counted in sscanf's result, so 2 means both numbers were found. It stores
        // where the box text begins: for "5 1 Error: x" used is 4 and substr(4) gives "Error: x".
        if (std::sscanf(text.c_str(), "%u %zu %n", &code, &boxes, &used) >= 2) {
            out.code = code;
            out.boxes = boxes;
            out.box = text.substr(size_t(used));
        }
        return out;
    }

    // Has the form of SaveOutcome::box, with "Error" as the caption. The message names the device
    // path kPath, not the host's path.
    static std::string FailureBox() { return std::string("Error: Unable to write to file ") + kPath; }
};

}  // namespace

// Saves one record three times. The first save makes the file, the second reads it back and
// settles the spacing, and the third must reproduce the second byte for byte, so repeated saves do
// not let the file grow.
TEST_F(ConfigSaveTest, FreshSaveBytesAndLaterSaves)
{
    const GameConfig config = Medium();
    ASSERT_EQ(Save(config).code, VxErr::NoError);
    EXPECT_EQ(ReadFileBytes(ConfigFile()), kFreshMedium);
    // Read back, every chapter is listed: no leading empty line, one after each.
    const std::string second = kFreshMedium.substr(2) + "\r\n";
    ASSERT_EQ(Save(config).code, VxErr::NoError);
    EXPECT_EQ(ReadFileBytes(ConfigFile()), second);
    ASSERT_EQ(Save(config).code, VxErr::NoError);
    EXPECT_EQ(ReadFileBytes(ConfigFile()), second);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_FALSE(fs::exists(ConfigFile().string() + ".TMP"));
}

// Merges a record into a file holding comment lines, foreign chapters and keys, a chapter without
// keys, one with an empty name and one listed twice.
TEST_F(ConfigSaveTest, PresentFileKeepsWhatTheProgramDoesNotSet)
{
    WriteFileBytes(ConfigFile(),
                   "! Vorlix Worlds configuration\r\n"
                   "[SYSTEM]\r\n"
                   "PERFORMANCE=2\r\n"
                   "EXTRA=keep me\r\n"
                   "\r\n"
                   "[GAME]\r\n"
                   "RIBBON=TRUE\r\n"
                   "FIRSTREPEATDELAY=0.75\r\n"
                   "[UNKNOWN]\r\n"
                   "Zeta=1\r\n"
                   "alpha=2\r\n"
                   "! middle note\r\n"
                   "[EMPTY]\r\n"
                   "[MINOS]\r\n"
                   "MoodDebug=TRUE\r\n"
                   "SHADOW=TRUE\r\n"
                   "[SYSTEM]\r\n"
                   "MOVIES=FALSE\r\n"
                   "[]\r\n"
                   "LOOSE=3\r\n");
    ASSERT_EQ(Save(Medium()).code, VxErr::NoError);
    // The record's keys replace the file's (SHADOW, MOVIES, PERFORMANCE); the
    // rest stays; SYSTEM, listed twice, is written twice; the chapters new to
    // the file come last.
    const std::string system =
        "[SYSTEM]\r\nDEBUGKEYS=FALSE\r\nEXTRA=keep me\r\nMOVIES=TRUE\r\nPERFORMANCE=1\r\nSOFTRENDER=FALSE\r\n\r\n";
    // MoodDebug is the file's own key, sorted in among the record's by byte order: after LODEye2
    // and before PERSONAL.
    const std::string minos =
        "[MINOS]\r\nBACKGROUNDMINOS=TRUE\r\nLODAcc1=1000.000000\r\nLODBody1=0.000000\r\nLODBody2=1001.000000\r\n"
        "LODBody3=1002.000000\r\nLODEye1=1000.000000\r\nLODEye2=1002.000000\r\nMoodDebug=TRUE\r\nPERSONAL=TRUE\r\n"
        "SHADOW=FALSE\r\nSHADOWSIZE=2\r\n\r\n";
    // Keys are sorted in foreign chapters too, and upper case comes first: Zeta (Z is 90) stands
    // before alpha (a is 97). [EMPTY] gets no empty line after it, while [] ends with one and the
    // first new chapter brings its own, which makes two in a row.
    EXPECT_EQ(ReadFileBytes(ConfigFile()),
              "! Vorlix Worlds configuration\r\n" + system + "[GAME]\r\nFIRSTREPEATDELAY=0.75\r\nRIBBON=TRUE\r\n\r\n" +
                  "[UNKNOWN]\r\nZeta=1\r\nalpha=2\r\n\r\n" + "! middle note\r\n" + "[EMPTY]\r\n" + minos + system +
                  "[]\r\nLOOSE=3\r\n\r\n" + "\r\n" + kPlayer1 + "\r\n" + kPlayer2 + "\r\n" + kPlayer3 + "\r\n" +
                  kPlayer4 + "\r\n" + kWorlds);
}

TEST_F(ConfigSaveTest, ReadOfASaveGivesBackEveryField)
{
    GameConfig out;
    out.softRender = true;
    out.movies = false;
    out.debugKeys = true;
    out.flatMenus = true;
    out.lineClears = true;
    out.sound = false;
    out.music = false;
    out.preloadVxsSounds = false;
    out.flatWorld = true;
    out.mediumWorld = true;
    out.flatBlocks = true;
    out.hudScoreboard = true;
    out.ripple = false;
    out.personal = false;
    out.shadow = false;
    out.shadowSize = -3;
    out.backgroundMinos = false;
    // The floats chosen here are exact in binary and need at most three decimals, so the six
    // written lose nothing and the checks below can ask for equality.
    out.lodBody1 = 1.5f;
    out.lodBody2 = 2.25f;
    out.lodBody3 = -3.0f;
    out.lodEye1 = 4.125f;
    out.lodEye2 = 5000.5f;
    out.lodAcc1 = 0.0f;
    out.performance = 2;
    for (int p = 0; p < GameConfig::kPlayers; ++p) {
        for (int w = 0; w < GameConfig::kActions; ++w) {
            // The values are never zero and tell player and action apart: player index 1, action 0
            // gets 101.
            out.controlMaps[p][w] = uint32_t(p * 100 + w + 1);  // LEFT and RIGHT differ everywhere
        }
        // The numbers reach the ends of their fields, to show that the text keeps them unsigned
        // and at full width. For p = 0 it reads 2147483648:65535:0:0:1:2:3:4:5:6:255.
        const GUID guid = {0x80000000u + uint32_t(p), uint16_t(0xFFFF - p), uint16_t(p),
                           {uint8_t(p), 1, 2, 3, 4, 5, 6, 255}};
        GameConfig::SetMapGuid(out.controlMaps[p], guid);
    }
    ASSERT_EQ(Save(out).code, VxErr::NoError);

    GameConfig in;
    BUtlErrorCode code;
    in.Read(code, g_assetVXConfig_INI, nullptr);
    ASSERT_EQ(code, VxErr::NoError);
    EXPECT_EQ(in.softRender, out.softRender);
    EXPECT_EQ(in.movies, out.movies);
    EXPECT_EQ(in.debugKeys, out.debugKeys);
    EXPECT_EQ(in.flatMenus, out.flatMenus);
    EXPECT_EQ(in.lineClears, out.lineClears);
    EXPECT_EQ(in.sound, out.sound);
    EXPECT_EQ(in.music, out.music);
    EXPECT_EQ(in.preloadVxsSounds, out.preloadVxsSounds);
    EXPECT_EQ(in.flatWorld, out.flatWorld);
    EXPECT_EQ(in.mediumWorld, out.mediumWorld);
    EXPECT_EQ(in.flatBlocks, out.flatBlocks);
    EXPECT_EQ(in.hudScoreboard, out.hudScoreboard);
    EXPECT_EQ(in.ripple, out.ripple);
    EXPECT_EQ(in.personal, out.personal);
    EXPECT_EQ(in.shadow, out.shadow);
    EXPECT_EQ(in.shadowSize, out.shadowSize);
    EXPECT_EQ(in.backgroundMinos, out.backgroundMinos);
    EXPECT_EQ(in.lodBody1, out.lodBody1);
    EXPECT_EQ(in.lodBody2, out.lodBody2);
    EXPECT_EQ(in.lodBody3, out.lodBody3);
    EXPECT_EQ(in.lodEye1, out.lodEye1);
    EXPECT_EQ(in.lodEye2, out.lodEye2);
    EXPECT_EQ(in.lodAcc1, out.lodAcc1);
    EXPECT_EQ(in.performance, out.performance);
    for (int p = 0; p < GameConfig::kPlayers; ++p) {
        // Runs to kControlWords, not kActions, so the words that hold the device's GUID are
        // compared too.
        for (int w = 0; w < GameConfig::kControlWords; ++w) {
            EXPECT_EQ(in.controlMaps[p][w], out.controlMaps[p][w]) << "player " << p << " word " << w;
        }
    }
}

TEST_F(ConfigSaveTest, WriteFailingHalfwayKeepsTheOldFile)
{
    const std::string old = "! old\r\n[SYSTEM]\r\nPERFORMANCE=2\r\n";
    WriteFileBytes(ConfigFile(), old);
    const uint64_t full = kFreshMedium.size() + 40;  // about the new text's length
    // The largest limit, full - 60, is 20 bytes less than kFreshMedium alone, so even the last
    // round fails close to the end of the text and not after it.
    for (const uint64_t limit : {uint64_t(0), uint64_t(1), uint64_t(200), full / 2, full - 60}) {
        SCOPED_TRACE(limit);
        ASSERT_TRUE(PlatSetFileSizeLimitForTests(limit));
        const SaveOutcome out = Save(Medium());
        // Lifted before the checks, so that only the save itself runs under the limit.
        PlatClearFileSizeLimitForTests();
        EXPECT_EQ(out.code, VxErr::CannotWrite);
        EXPECT_EQ(out.boxes, 1u);
        EXPECT_EQ(out.box, FailureBox());
        EXPECT_EQ(ReadFileBytes(ConfigFile()), old);
        EXPECT_FALSE(fs::exists(ConfigFile().string() + ".TMP"));
    }
    // Nothing is left pending: the next save goes through.
    EXPECT_EQ(Save(Medium()).code, VxErr::NoError);
}

TEST_F(ConfigSaveTest, ReadOnlyFolderKeepsTheOldFile)
{
    const std::string old = "[SYSTEM]\r\nPERFORMANCE=0\r\n";
    WriteFileBytes(ConfigFile(), old);
    // The owner loses write permission as well, which makes the save fail for an ordinary user who
    // owns the folder.
    fs::permissions(ConfigFile().parent_path(), fs::perms::owner_read | fs::perms::owner_exec |
                                                    fs::perms::group_read | fs::perms::group_exec |
                                                    fs::perms::others_read | fs::perms::others_exec);
    // Twice: the second failure is not passed off as a success.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const SaveOutcome out = SaveUnprivileged(Medium());
        EXPECT_EQ(out.code, VxErr::CannotWrite);
        EXPECT_EQ(out.boxes, 1u);
        EXPECT_EQ(out.box, FailureBox());
        EXPECT_EQ(ReadFileBytes(ConfigFile()), old);
    }
    // Adds the owner's rights back without touching the others, so that the folder's contents can
    // be removed again.
    fs::permissions(ConfigFile().parent_path(), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_FALSE(fs::exists(ConfigFile().string() + ".TMP"));
}

// The size limit needs no change of user, so both saves run in this process even as root, and
// whatever the first failure leaves behind is present for the second.
TEST_F(ConfigSaveTest, TwoFailedSavesInOneRunShowTwoBoxes)
{
    const std::string old = "[SYSTEM]\r\nPERFORMANCE=0\r\n";
    WriteFileBytes(ConfigFile(), old);
    ASSERT_TRUE(PlatSetFileSizeLimitForTests(0));
    const SaveOutcome first = Save(Medium());
    const SaveOutcome second = Save(Medium());
    PlatClearFileSizeLimitForTests();
    EXPECT_EQ(first.code, VxErr::CannotWrite);
    EXPECT_EQ(second.code, VxErr::CannotWrite);
    EXPECT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(ReadFileBytes(ConfigFile()), old);
}

// A save that took an unreadable file for a missing one would write only the record's keys and
// lose the SECRET line. It must fail and leave the file alone.
TEST_F(ConfigSaveTest, PresentFileThatCannotBeReadIsNotReplaced)
{
    const std::string old = "[SYSTEM]\r\nSECRET=only the owner may read this\r\n";
    WriteFileBytes(ConfigFile(), old);
    fs::permissions(ConfigFile(), fs::perms::owner_write);
    const SaveOutcome out = SaveUnprivileged(Medium());
    // Reading is allowed again before ReadFileBytes, which an ordinary user's test process could
    // not do otherwise.
    fs::permissions(ConfigFile(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(out.code, VxErr::CannotWrite);
    EXPECT_EQ(out.boxes, 1u);
    EXPECT_EQ(ReadFileBytes(ConfigFile()), old);
}

TEST_F(ConfigSaveTest, FreshFolderGetsItsFoldersAndBothProgramsUseOnePath)
{
    ASSERT_FALSE(fs::exists(m_folder / "Assets"));
    ASSERT_EQ(Save(Medium()).code, VxErr::NoError);
    EXPECT_EQ(ReadFileBytes(ConfigFile()), kFreshMedium);
    EXPECT_STREQ(GetDeviceManager()->GetFullPath(g_assetVXConfig_INI, nullptr).CStr(), kPath);

    // The game, with its own devices, finds the same file and reads the record.
    SetDeviceRegistration(nullptr);
    {
        // Built while no registration is set, so it holds the game's devices. Its asset device is
        // HD Assets where the tool uses Tool Assets, but the resulting path is the same.
        BUtlDeviceManager game;
        EXPECT_STREQ(game.GetFullPath(g_assetVXConfig_INI, nullptr).CStr(), kPath);
        EXPECT_STREQ(game.GetAssetDevice()->GetName().CStr(), "HD Assets");
    }
    // The shared manager still has the tool's devices from the save; without this the read below
    // would go through them.
    DestroyDeviceManager();
    GameConfig read;
    BUtlErrorCode code;
    read.Read(code, g_assetVXConfig_INI, nullptr);
    EXPECT_EQ(code, VxErr::NoError);
    EXPECT_EQ(read.performance, 1);
    EXPECT_TRUE(read.mediumWorld);
}

// A performance of -1 means that no preset was stored. The code tells the two cases apart:
// FileNotFound without a file, NoError when only the key is absent.
TEST_F(ConfigSaveTest, ReadingMarksAFirstRun)
{
    GameConfig config;
    BUtlErrorCode code;
    ReadToolConfiguration(code, config);
    EXPECT_EQ(code, VxErr::FileNotFound);
    EXPECT_EQ(config.performance, -1);  // no file
    WriteFileBytes(ConfigFile(), "[SYSTEM]\r\nMOVIES=FALSE\r\n");
    ReadToolConfiguration(code, config);
    EXPECT_EQ(code, VxErr::NoError);
    EXPECT_EQ(config.performance, -1);  // no key
    EXPECT_FALSE(config.movies);
    WriteFileBytes(ConfigFile(), "[SYSTEM]\r\nPERFORMANCE=2\r\n");
    ReadToolConfiguration(code, config);
    EXPECT_EQ(config.performance, 2);
    EXPECT_TRUE(m_boxes.empty());  // the missing file was a soft report
}

TEST_F(ConfigSaveTest, ToolDevicesAsRegistered)
{
    GetLog()->SetChannel(BUtlLog::kFileChannel, 0);
    // This first call after SetUp builds the manager and so writes the log lines checked next; the
    // log channel has to be set before it.
    BUtlDeviceManager* manager = GetDeviceManager();
    EXPECT_EQ(LogText(),
              "Registering Devices\nMounting device HD Assets\nMounting device SaveGame\nMounting device Tool Assets\n");
    struct Case {
        const char* name;
        const char* root;
        bool writable;
    };
    // HD Assets and Tool Assets share one root and differ in being writable, which is why the save
    // needs the third device.
    const Case cases[] = {
        {"HD Assets", ".\\Assets\\", false}, {"SaveGame", ".\\Save\\", true}, {"Tool Assets", ".\\Assets\\", true}};
    ASSERT_EQ(manager->GetDeviceCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const BUtlDevice* d = manager->GetDevice(i);
        EXPECT_STREQ(d->GetName().CStr(), cases[i].name);
        EXPECT_STREQ(d->GetRoot().CStr(), cases[i].root);
        EXPECT_EQ(d->IsWritable(), cases[i].writable);
        EXPECT_TRUE(d->IsReadable());
        EXPECT_TRUE(d->IsMounted());
    }
    EXPECT_EQ(manager->GetAssetDevice(), manager->GetDevice(2));
    EXPECT_EQ(manager->GetSaveDevice(), manager->GetDevice(1));
    EXPECT_EQ(manager->GetFallbackDevice(), nullptr);
}
