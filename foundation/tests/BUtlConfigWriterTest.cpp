// The configuration writer's pieces in the foundation besides the text itself
// (with the reader's tests): the value forms, file deletion, the per-program
// registration and the carry-on error box.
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

// A run in its own folder with the game's devices unless a test installs others.
using ConfigWriterTest = LogRunTest;

// Values go in through the typed setters and come out through GetString as raw text, so the table
// pins exact characters, not just a round trip.
TEST_F(ConfigWriterTest, ValuesTakeTheFileForms)
{
    BUtlConfigFile config;
    const BUtlString chapter("S");
    SetConfigBool(config, BUtlString("T"), chapter, true);
    SetConfigBool(config, BUtlString("F"), chapter, false);
    SetConfigInt(config, BUtlString("I"), chapter, -42);
    // The lowest int32 has no positive counterpart in 32 bits: formatting that negates first and
    // then prints digits would overflow, so the full "-2147483648" is expected.
    SetConfigInt(config, BUtlString("M"), chapter, INT32_MIN);
    SetConfigFloat(config, BUtlString("Z"), chapter, 0.0f);
    SetConfigFloat(config, BUtlString("K"), chapter, 1000.0f);
    SetConfigFloat(config, BUtlString("H"), chapter, -0.5f);
    // The keyboard GUID {A4565428-396B-2537-1B5D-3818360BAADD}: 0xA4565428 is
    // 2757121064, 0x396B 14699, 0x2537 9527, then the bytes 0x1B ... 0xDD.
    FormatConfigGuid(config, BUtlString("G"), chapter, g_guidKeyboard);
    // Edge values for unsigned printing: the first field must come out as 4294967295, not -1, and
    // the bytes 255 and 128 must not turn negative through a signed char.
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
        // The default "missing" matches no expected text, so a key that was never stored fails
        // here instead of passing by accident.
        EXPECT_EQ(config.GetString(BUtlString(c.key), chapter, BUtlString("missing")).Std(), c.text) << c.key;
    }
    GUID back;
    // The keyboard GUID is the default and differs from the stored one in every field and byte, so
    // a parse that fell back to it would fail each comparison below.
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
    // Row order matters because the rows share one DOOMED.INI: five that must leave it in place,
    // then the real deletion, then the attempt that finds nothing. The wildcard would match the
    // file, yet the call returns NoError and deletes nothing.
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
        // Without the reset the soft code of the previous row would linger; the wildcard row
        // expects NoError right after one that reported DeviceReadOnly.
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
    // One device plays both roles. In the asset role its paths carry the platform and language
    // folders, which is why the test expects PC\ANY_LANG beneath the save root.
    manager.SetAssetDevice(save);
    manager.SetSaveDevice(save);
    manager.SetFallbackDevice(nullptr);
    return VxErr::NoError;
}

}  // namespace

TEST_F(ConfigWriterTest, InstalledRegistrationReplacesTheGamesDevices)
{
    g_registrations = 0;
    // Must be installed before the manager exists, since the constructor runs the registration:
    // the counter is already 1 right after it.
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
    // Null brings back the game's own registration. The setting outlives a single manager, so
    // leaving it installed would change the devices of later tests.
    SetDeviceRegistration(nullptr);
    BUtlDeviceManager game;
    EXPECT_EQ(g_registrations, 1);
    EXPECT_EQ(game.GetDeviceCount(), 3u);
}

TEST_F(ConfigWriterTest, CarryOnBoxTakesItsCaptionAndEndsTheReport)
{
    int closes = 0;
    static int* s_closes;
    // A lambda without captures can still reach a static, so the local counter is exposed through
    // this pointer, set anew on each run.
    s_closes = &closes;
    BUtlFatalSeams seams;
    seams.caption = "Error";
    seams.carryOn = true;
    // Runs once per fatal report even when carrying on: the two fatal reports below give closes ==
    // 2, while the soft one adds neither a close nor a box.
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
