// The configuration writer's pieces in the foundation: the text of an
// in-memory configuration file, writing it into a file object, the value
// forms, file deletion, the per-program registration and the carry-on error box.
#include "foundation/BUtlAsset.h"
#include "foundation/BUtlConfigFile.h"
#include "foundation/BUtlDeviceManager.h"
#include "foundation/BUtlFile.h"
#include "foundation/GameConfig.h"
#include "foundation/tests/BUtlLogTestSupport.h"
#include "foundation/tests/RecordFileTestSupport.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class ConfigWriterTest : public LogRunTest {
protected:
    void Parse(const std::string& text, BUtlConfigFile& config)
    {
        WriteFileBytes(m_folder / "IN", text);
        BUtlFile file(4096);
        ASSERT_EQ(file.Open(BUtlString("IN"), BUtlOpenMode::Read), VxErr::NoError);
        BUtlErrorCode code(0xDEAD);
        config.Read(code, file);
        EXPECT_EQ(code, VxErr::NoError);
        file.Close();
    }
};

}  // namespace

TEST_F(ConfigWriterTest, FileReadBackKeepsBangLinesChapterOrderAndKeys)
{
    BUtlConfigFile config;
    Parse("  ! top  \r\n"
          "LOOSE=0\r\n"
          "[b]\r\n"
          "z=1\r\n"
          "k = 2\r\n"
          "\r\n"
          "! between\r\n"
          "[Lonely]\r\n"
          "[A]\r\n"
          "x=3\r\n"
          "[b]\r\n"
          "a=4\r\n"
          "[]\r\n"
          "e=5\r\n",
          config);
    config.SetValue(BUtlString("NEW"), BUtlString("C"), BUtlString("6"));
    config.SetValue(BUtlString("NEW"), BUtlString("A"), BUtlString("7"));
    // The list: "! top", b, "! between", Lonely, A, b, "" (the "[]" line). Each
    // listed chapter comes with all its keys and an empty line, "Lonely" (no
    // keys) as its bracket line alone; "[]" holds LOOSE and e. C is new: after
    // all others, behind an empty line.
    EXPECT_EQ(config.FormatText(),
              "! top\r\n"
              "[b]\r\na=4\r\nk=2\r\nz=1\r\n\r\n"
              "! between\r\n"
              "[Lonely]\r\n"
              "[A]\r\nNEW=7\r\nx=3\r\n\r\n"
              "[b]\r\na=4\r\nk=2\r\nz=1\r\n\r\n"
              "[]\r\nLOOSE=0\r\ne=5\r\n\r\n"
              "\r\n[C]\r\nNEW=6\r\n");

    // Read back, the same text lists C now: its block loses the empty line in
    // front and gains one after. From then on the text repeats.
    const std::string first = config.FormatText();
    BUtlConfigFile again;
    Parse(first, again);
    const std::string second = again.FormatText();
    EXPECT_EQ(second, first.substr(0, first.size() - 14) + "[C]\r\nNEW=6\r\n\r\n");
    EXPECT_EQ(again.GetLines().size(), config.GetLines().size() + 1);
    BUtlConfigFile third;
    Parse(second, third);
    EXPECT_EQ(third.FormatText(), second);
}

TEST_F(ConfigWriterTest, KeysBeforeAnyChapterLineComeBackUnderEmptyBrackets)
{
    BUtlConfigFile config;
    Parse("A=1\r\n[S]\r\nB=2\r\n", config);
    // Nothing lists the empty chapter: it goes after the others like a new one.
    EXPECT_EQ(config.FormatText(), "[S]\r\nB=2\r\n\r\n\r\n[]\r\nA=1\r\n");
    BUtlConfigFile again;
    Parse(config.FormatText(), again);
    EXPECT_EQ(again.GetString(BUtlString("A"), BUtlString(""), BUtlString("lost")).Std(), "1");
}

TEST_F(ConfigWriterTest, WriteConfigFileNeedsWriteAccessAndWritesTheText)
{
    BUtlConfigFile config;
    config.SetValue(BUtlString("K"), BUtlString("S"), BUtlString("V"));

    BUtlFile closed(4096);
    closed.SetName(BUtlString("OUT"));
    BUtlErrorCode code;
    config.WriteConfigFile(code, closed);
    EXPECT_EQ(code, VxErr::CannotWrite);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Unable to write to file OUT");
    EXPECT_NE(LogText().find("Trying to write a config file without write access\n"), std::string::npos);

    GetErrorReporter()->ResetForTests();
    WriteFileBytes(m_folder / "RO", "old");
    BUtlFile readOnly(4096);
    ASSERT_EQ(readOnly.Open(BUtlString("RO"), BUtlOpenMode::Read), VxErr::NoError);
    config.WriteConfigFile(code, readOnly);
    EXPECT_EQ(code, VxErr::CannotWrite);
    readOnly.Close();
    EXPECT_EQ(ReadFileBytes(m_folder / "RO"), "old");

    GetErrorReporter()->ResetForTests();
    BUtlFile out(16);  // smaller than the text: it goes out in pieces
    ASSERT_EQ(out.Open(BUtlString("OUT"), BUtlOpenMode::Write), VxErr::NoError);
    config.WriteConfigFile(code, out);
    EXPECT_EQ(code, VxErr::NoError);
    // Flushed by the write itself, before any close.
    EXPECT_EQ(ReadFileBytes(m_folder / "OUT"), "\r\n[S]\r\nK=V\r\n");
    out.Close();
    EXPECT_EQ(m_boxes.size(), 2u);
}

TEST_F(ConfigWriterTest, ValuesTakeTheFileForms)
{
    BUtlConfigFile config;
    const BUtlString chapter("S");
    SetConfigBool(config, BUtlString("T"), chapter, true);
    SetConfigBool(config, BUtlString("F"), chapter, false);
    SetConfigInt(config, BUtlString("I"), chapter, -42);
    SetConfigInt(config, BUtlString("M"), chapter, INT32_MIN);
    SetConfigFloat(config, BUtlString("Z"), chapter, 0.0f);
    SetConfigFloat(config, BUtlString("K"), chapter, 1000.0f);
    SetConfigFloat(config, BUtlString("H"), chapter, -0.5f);
    // The keyboard GUID {A4565428-396B-2537-1B5D-3818360BAADD}: 0xA4565428 is
    // 2757121064, 0x396B 14699, 0x2537 9527, then the bytes 0x1B ... 0xDD.
    FormatConfigGuid(config, BUtlString("G"), chapter, g_guidKeyboard);
    const GUID high = {0xFFFFFFFFu, 0xFFFF, 0, {255, 0, 1, 2, 3, 4, 5, 128}};
    FormatConfigGuid(config, BUtlString("X"), chapter, high);
    SetConfigInt(config, BUtlString("I"), chapter, 7);  // replaces

    struct Case {
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"T", "TRUE"},          {"F", "FALSE"},     {"I", "7"},        {"M", "-2147483648"},
        {"Z", "0.000000"},      {"K", "1000.000000"}, {"H", "-0.500000"},
        {"G", "2757121064:14699:9527:27:93:56:24:54:11:170:221"},
        {"X", "4294967295:65535:0:255:0:1:2:3:4:5:128"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(config.GetString(BUtlString(c.key), chapter, BUtlString("missing")).Std(), c.text) << c.key;
    }
    GUID back;
    config.ReadConfigGuid(back, BUtlString("X"), chapter, g_guidKeyboard);
    EXPECT_EQ(back.Data1, high.Data1);
    EXPECT_EQ(back.Data2, high.Data2);
    EXPECT_EQ(back.Data3, high.Data3);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(back.Data4[i], high.Data4[i]);
    }
}

TEST_F(ConfigWriterTest, DeleteFileCodes)
{
    BUtlDeviceManager manager;
    BUtlDevice* save = manager.GetSaveDevice();
    const BUtlAsset plain(BUtlString(""), BUtlString("DOOMED"), BUtlString(".INI"), 0, 0, 0, BUtlOpenMode::ReadWrite, 0);
    const BUtlAsset archived(BUtlString("MISC"), BUtlString("DOOMED"), BUtlString(".INI"), 0, 0, 1,
                             BUtlOpenMode::ReadWrite, 0);
    const BUtlAsset readOnly(BUtlString(""), BUtlString("DOOMED"), BUtlString(".INI"), 0, 0, 0, BUtlOpenMode::Read, 0);
    const BUtlAsset wildcard(BUtlString(""), BUtlString("DOOM*"), BUtlString(".IN?"), 0, 0, 0,
                             BUtlOpenMode::ReadWrite, 0);
    const fs::path doomed = m_folder / "Save" / "DOOMED.INI";
    WriteFileBytes(doomed, "x");

    struct Case {
        const char* what;
        const BUtlAsset& asset;
        const BUtlDevice* device;
        bool allowed;
        uint32_t code;
        bool fileStays;
    };
    const Case cases[] = {
        {"not allowed", plain, save, false, VxErr::Unknown, true},
        {"archived", archived, save, true, VxErr::BadReadOnly, true},
        {"read-only asset", readOnly, save, true, VxErr::CannotWrite, true},
        {"read-only device (the asset device)", plain, nullptr, true, VxErr::DeviceReadOnly, true},
        {"wildcard", wildcard, save, true, VxErr::NoError, true},
        {"deleted", plain, save, true, VxErr::NoError, false},
        {"already gone", plain, save, true, VxErr::DeleteFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GetErrorReporter()->ResetForTests();
        EXPECT_EQ(manager.DeleteFile(c.asset, c.device, c.allowed), c.code);
        EXPECT_EQ(fs::exists(doomed), c.fileStays);
        // Soft reports only: no box, nothing pending.
        EXPECT_EQ(GetErrorReporter()->SoftCode(), c.code);
        EXPECT_FALSE(GetErrorReporter()->FatalPending());
    }
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_NE(LogText().find("Device HD Assets is read only"), std::string::npos);
    EXPECT_NE(LogText().find("Unable to write to file .\\Save\\DOOMED.INI"), std::string::npos);
}

namespace {

int g_registrations = 0;

BUtlErrorCode OneDevice(BUtlDeviceManager& manager)
{
    ++g_registrations;
    BUtlDevice* save = new BUtlSaveDevice();
    manager.AddDevice(save);
    manager.SetAssetDevice(save);
    manager.SetSaveDevice(save);
    manager.SetFallbackDevice(nullptr);
    return VxErr::NoError;
}

}  // namespace

TEST_F(ConfigWriterTest, InstalledRegistrationReplacesTheGamesDevices)
{
    g_registrations = 0;
    SetDeviceRegistration(OneDevice);
    {
        BUtlDeviceManager manager;
        EXPECT_EQ(g_registrations, 1);
        ASSERT_EQ(manager.GetDeviceCount(), 1u);
        EXPECT_STREQ(manager.GetAssetDevice()->GetName().CStr(), "SaveGame");
        EXPECT_EQ(manager.GetFallbackDevice(), nullptr);
        // No fallback: a missing file stays on the asset device's root.
        EXPECT_STREQ(manager.GetFullPath(g_assetVXConfig_INI, nullptr).CStr(),
                     ".\\Save\\PC\\ANY_LANG\\MISC\\VXConfig.INI");
    }
    SetDeviceRegistration(nullptr);
    BUtlDeviceManager game;
    EXPECT_EQ(g_registrations, 1);
    EXPECT_EQ(game.GetDeviceCount(), 3u);
}

TEST_F(ConfigWriterTest, CarryOnBoxTakesItsCaptionAndEndsTheReport)
{
    int closes = 0;
    static int* s_closes;
    s_closes = &closes;
    BUtlFatalSeams seams;
    seams.caption = "Error";
    seams.carryOn = true;
    seams.closeApplication = [] { ++*s_closes; };
    SetFatalSeams(seams);

    BUtlErrorCode out;
    GetErrorReporter()->ReportFatalErrorCode(&out, "a.cpp", 1, VxErr::CannotWrite, "F1");
    EXPECT_EQ(out, VxErr::CannotWrite);
    EXPECT_FALSE(GetErrorReporter()->FatalPending());
    // A second failure is shown and returned again, and soft reports go on.
    GetErrorReporter()->ReportFatalErrorCode(&out, "a.cpp", 2, VxErr::CannotWrite, "F2");
    GetErrorReporter()->ReportSoftErrorCode(&out, "a.cpp", 3, VxErr::PastEof);
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::PastEof);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].text, "Unable to write to file F1");
    EXPECT_EQ(m_boxes[0].caption, "Error");
    EXPECT_EQ(m_boxes[1].text, "Unable to write to file F2");
    EXPECT_EQ(closes, 2);
}
