/*
 * Exercises a device manager that turns asset records into Windows-style paths and then finds,
 * opens or creates the files behind them. Given no device, a lookup tries the asset device and
 * moves to the fallback device when the file is absent; a named device is used alone. Paths on the
 * asset and fallback devices carry platform and language folders, those on the save device do not.
 * Each test starts with a new manager and puts files in place before the lookups that should find
 * them. Refusals show in returned codes and in the error reporter.
 */
#include "foundation/BUtlDeviceManager.h"

#include "foundation/BUtlAsset.h"
#include "foundation/BUtlDevice.h"
#include "foundation/BUtlFile.h"
#include "foundation/tests/BUtlLogTestSupport.h"
#include "platform/PlatPath.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The game's path as a file on this disk, every name in lower case.
fs::path LowerCase(const std::string& gamePath)
{
    std::string p = gamePath;
    for (char& c : p) {
        // Backslashes become slashes, so ".\Assets\PC" turns into "./assets/pc". The cast matters
        // because tolower is undefined for negative char values. The result differs from the
        // record's spelling, so on a case-sensitive disk the lookup has to match names regardless
        // of case.
        c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
    }
    return p;
}

void MakeFile(const fs::path& path, const std::string& bytes = "x")
{
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are on disk for the
    // next lookup; binary mode keeps them untranslated.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// The registry in a temporary working folder, which holds the run's "Assets".
class BUtlDeviceManagerRun : public LogRunTest {
protected:
    BUtlDeviceManager m_manager;
};

TEST_F(BUtlDeviceManagerRun, CataloguePathsOnTheAssetDevice)
{
    struct Case {
        const BUtlAsset& asset;
        const char* path;
    };
    // Array index and file number don't always agree: g_assetMINOPP_KF counts files from 01, so
    // index 9 is MINOPP10, while HIS, RUL and CRE number from their index, so index 3 is HIS03.
    const Case cases[] = {
        {g_assetVXConfig_INI, ".\\Assets\\PC\\ANY_LANG\\MISC\\VXConfig.INI"},
        {g_assetMINOMOOD_INI, ".\\Assets\\ANY_PLAT\\ANY_LANG\\MINO\\MINOMOOD.INI"},
        {g_assetCOLRGRID_NIF, ".\\Assets\\PC\\ANY_LANG\\MINO\\COLRGRID.NIF"},
        {g_assetLP_MINO2_NIF, ".\\Assets\\ANY_PLAT\\ANY_LANG\\MINO\\LP_MINO2.NIF"},
        {g_assetEYEALL_KF, ".\\Assets\\ANY_PLAT\\ANY_LANG\\MINO\\EYEALL.KF"},
        {g_assetMINOPP_KF[0], ".\\Assets\\ANY_PLAT\\ANY_LANG\\MINO\\MINOPP01.KF"},
        {g_assetMINOPP_KF[9], ".\\Assets\\ANY_PLAT\\ANY_LANG\\MINO\\MINOPP10.KF"},
        {g_assetANISCR_BAD, ".\\Assets\\ANY_PLAT\\ANY_LANG\\ANISCR\\ANISCR.BAD"},
        {g_assetIMENUBAK_NIF, ".\\Assets\\PC\\ENGLISH\\BAKDROPS\\IMENUBAK.NIF"},
        {g_assetHIS_NIF[3], ".\\Assets\\PC\\ENGLISH\\BAKDROPS\\HIS03.NIF"},
        {g_assetRUL_NIF[7], ".\\Assets\\PC\\ENGLISH\\BAKDROPS\\RUL07.NIF"},
        {g_assetCRE_NIF[0], ".\\Assets\\PC\\ENGLISH\\BAKDROPS\\CRE00.NIF"},
        {g_assetIMENUF_NIF, ".\\Assets\\PC\\ENGLISH\\MENUS\\IMENUF.NIF"},
        {g_assetPARCADEF_NIF, ".\\Assets\\PC\\ENGLISH\\MENUS\\PARCADEF.NIF"},
        {g_assetMFSCORE_NIF, ".\\Assets\\PC\\ANY_LANG\\MENUS\\MFSCORE.NIF"},
        {g_assetFORSTWLD_NIF, ".\\Assets\\PC\\ANY_LANG\\FORSTWLD\\FORSTWLD.NIF"},
        {g_assetFLATMULTI_NIF, ".\\Assets\\PC\\ANY_LANG\\FLATWLD\\FLATMULTI.NIF"},
        {g_assetORIGWLD_NIF, ".\\Assets\\PC\\ANY_LANG\\ORIGWLD\\ORIGWLD.NIF"},
        {g_assetDUST_TGA, ".\\Assets\\PC\\ANY_LANG\\MTNWLD\\DUST.TGA"},
        {g_assetFLOWER4_TGA, ".\\Assets\\PC\\ANY_LANG\\FORSTWLD\\FLOWER4.TGA"},
        {g_assetCASCADE_VXS, ".\\Assets\\ANY_PLAT\\ANY_LANG\\SCRIPTS\\CASCADE.VXS"},
        {g_assetRibbonMarathon_VXS, ".\\Assets\\ANY_PLAT\\ANY_LANG\\SCRIPTS\\RibbonMarathon.VXS"},
        {g_assetBLOKMESH_NIF, ".\\Assets\\PC\\ANY_LANG\\MISC\\BLOKMESH.NIF"},
        {g_assetREFCUBE_NIF, ".\\Assets\\ANY_PLAT\\ANY_LANG\\MISC\\REFCUBE.NIF"},
        {g_assetZMK_BIK, ".\\Assets\\PC\\ENGLISH\\MOVIES\\ZMK.BIK"},
        {g_assetFINAL_BIK, ".\\Assets\\PC\\ENGLISH\\MOVIES\\FINAL.BIK"},
        {g_assetNET_INI, ".\\Assets\\ANY_PLAT\\ANY_LANG\\NET\\NET.INI"},
    };
    // All files come first: a record whose file is absent would resolve to the fallback device,
    // and its path would no longer begin with .\Assets.
    for (const Case& c : cases) {
        MakeFile(LowerCase(c.path));
    }
    for (const Case& c : cases) {
        EXPECT_EQ(m_manager.GetFullPath(c.asset).Std(), c.path);
        EXPECT_TRUE(m_manager.FileExists(c.asset)) << c.path;
        EXPECT_EQ(m_manager.GetFullPath(c.asset, m_manager.GetAssetDevice()).Std(), c.path);
    }
}

TEST_F(BUtlDeviceManagerRun, SaveFileLivesUnderTheSaveRoot)
{
    // No such file exists, yet the save root is kept, since a named device has no fallback. The
    // empty folder adds no separator either.
    EXPECT_EQ(m_manager.GetFullPath(g_assetVXPLINFO_DAT, m_manager.GetSaveDevice()).Std(), ".\\Save\\VXPLINFO.DAT");
    // A writable device takes folders too, still without platform or language.
    EXPECT_EQ(m_manager.GetFullPath(g_assetNET_INI, m_manager.GetSaveDevice()).Std(), ".\\Save\\NET\\NET.INI");
}

TEST_F(BUtlDeviceManagerRun, CatalogueRecordFlags)
{
    struct Case {
        const BUtlAsset& asset;
        uint32_t mode;
    };
    const Case cases[] = {
        {g_assetVXConfig_INI, BUtlOpenMode::ReadWrite}, {g_assetVXPLINFO_DAT, BUtlOpenMode::ReadWrite},
        {g_assetMENUMOOD_INI, BUtlOpenMode::Read},      {g_assetMINOALL_NIF, BUtlOpenMode::Read},
        {g_assetMINOALL_KF, BUtlOpenMode::Read},        {g_assetGRD2001_VXS, BUtlOpenMode::Read},
        {g_assetLOGO_BIK, BUtlOpenMode::Read},          {g_assetCRE_NIF[7], BUtlOpenMode::Read},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.asset.GetDefaultOpenMode(), c.mode) << c.asset.GetFileName().CStr();
        EXPECT_TRUE(c.asset.IsBinary()) << c.asset.GetFileName().CStr();
        EXPECT_FALSE(c.asset.IsArchived()) << c.asset.GetFileName().CStr();
    }
    for (const BUtlSceneAsset* scene : {&g_assetCOLRGRID_NIF, &g_assetPMENU_NIF, &g_assetEYEALL_KF, &g_assetOSCORE_NIF}) {
        EXPECT_STREQ(scene->GetRootName().CStr(), "Scene Root");
    }
    EXPECT_STREQ(g_assetMINOALL_KF.GetExtension().CStr(), ".KF");
    EXPECT_STREQ(g_assetVXPLINFO_DAT.GetFolder().CStr(), "");
}

TEST_F(BUtlDeviceManagerRun, ExtensionsAndEmptyFolders)
{
    // The dot is optional on input: "INI" and ".INI" both store ".INI", but an empty extension
    // stays empty, so "README" gets no trailing dot.
    const BUtlAsset bare("MISC", "A", "INI", 0, 0, 0, BUtlOpenMode::Read, 1);
    const BUtlAsset dotted("MISC", "B", ".INI", 0, 0, 0, BUtlOpenMode::Read, 1);
    // With an empty folder the sub-path has no leading backslash. The 1, 1 pair selects the PC and
    // ENGLISH folders.
    const BUtlAsset none("", "README", "", 1, 1, 0, BUtlOpenMode::Read, 0);
    EXPECT_STREQ(bare.GetExtension().CStr(), ".INI");
    EXPECT_STREQ(dotted.GetExtension().CStr(), ".INI");
    EXPECT_STREQ(none.GetExtension().CStr(), "");
    EXPECT_STREQ(m_manager.GetAssetSubPath(bare).CStr(), "MISC\\A.INI");
    EXPECT_STREQ(m_manager.GetAssetSubPath(none).CStr(), "README");
    MakeFile("assets/pc/english/readme");
    EXPECT_EQ(m_manager.GetFullPath(none).Std(), ".\\Assets\\PC\\ENGLISH\\README");

    // A scene record opens read-only and binary whatever else it is given.
    const BUtlSceneAsset scene("MENUS", "X", "NIF", "Top", 1, 0);
    EXPECT_EQ(scene.GetDefaultOpenMode(), BUtlOpenMode::Read);
    EXPECT_TRUE(scene.IsBinary());
    EXPECT_FALSE(scene.IsArchived());
    EXPECT_STREQ(scene.GetRootName().CStr(), "Top");
}

TEST_F(BUtlDeviceManagerRun, LanguageFolders)
{
    struct Case {
        int32_t language;
        const char* folder;
    };
    // Indexes 0 to 2 have folders of their own; numbers outside that range, such as 7 or -1, fall
    // back to English instead of failing.
    const Case cases[] = {{0, "ENGLISH\\"}, {1, "PIG\\"}, {2, "XXX\\"}, {7, "ENGLISH\\"}, {-1, "ENGLISH\\"}};
    for (const Case& c : cases) {
        m_manager.SetLanguage(c.language);
        EXPECT_STREQ(m_manager.GetLanguageFolder().CStr(), c.folder) << c.language;
        // Needed for each language: without the file in that folder the lookup would answer with
        // the fallback device's path.
        MakeFile(LowerCase(std::string(".\\Assets\\PC\\") + c.folder + "BAKDROPS\\HIS03.NIF"));
        EXPECT_EQ(m_manager.GetFullPath(g_assetHIS_NIF[3]).Std(),
                  std::string(".\\Assets\\PC\\") + c.folder + "BAKDROPS\\HIS03.NIF");
    }
    EXPECT_STREQ(m_manager.GetPlatformFolder().CStr(), "PC\\");
}

TEST_F(BUtlDeviceManagerRun, MissingFileFallsBackToTheDiscRoot)
{
    // The disc root is empty by default; a distinct one makes it visible which device answered.
    m_manager.GetFallbackDevice()->SetRoot(".\\Disc\\");
    const std::string disc = ".\\Disc\\PC\\ANY_LANG\\MISC\\BLOKMESH.NIF";
    // A path comes back although the file is on neither device, so a returned path doesn't mean
    // the file exists; FileExists has to be asked.
    EXPECT_EQ(m_manager.GetFullPath(g_assetBLOKMESH_NIF).Std(), disc);
    EXPECT_FALSE(m_manager.FileExists(g_assetBLOKMESH_NIF));
    // Naming the disc device itself gives its own path; any other device no fallback.
    EXPECT_EQ(m_manager.GetFullPath(g_assetBLOKMESH_NIF, m_manager.GetFallbackDevice()).Std(), disc);

    BUtlFile file(4096);
    EXPECT_EQ(m_manager.OpenFile(file, g_assetBLOKMESH_NIF).Value(), VxErr::FileNotFound);
    EXPECT_NE(LogText().find("### SOFT ERR: File " + disc + " not found"), std::string::npos);
    EXPECT_TRUE(file.GetName().IsEmpty());

    MakeFile("disc/pc/any_lang/misc/blokmesh.nif");
    EXPECT_TRUE(m_manager.FileExists(g_assetBLOKMESH_NIF));
    EXPECT_EQ(m_manager.OpenFile(file, g_assetBLOKMESH_NIF).Value(), VxErr::NoError);
    EXPECT_EQ(file.GetName().Std(), disc);
}

TEST_F(BUtlDeviceManagerRun, WrongCaseFileIsFoundAndRead)
{
    MakeFile("assets/pc/any_lang/forstwld/forstwld.nif", "forest");
    const std::string wanted = ".\\Assets\\PC\\ANY_LANG\\FORSTWLD\\FORSTWLD.NIF";
    EXPECT_EQ(m_manager.GetFullPath(g_assetFORSTWLD_NIF).Std(), wanted);
    EXPECT_TRUE(m_manager.FileExists(g_assetFORSTWLD_NIF));
    BUtlFile file(4096);
    // OpenFile sets up the name, mode and text form; reading the bytes takes the separate Open
    // call further down.
    ASSERT_EQ(m_manager.OpenFile(file, g_assetFORSTWLD_NIF).Value(), VxErr::NoError);
    EXPECT_EQ(file.GetName().Std(), wanted);
    EXPECT_FALSE(file.IsTextMode());
    EXPECT_EQ(file.GetMode(), BUtlOpenMode::Read);
    ASSERT_EQ(file.Open(file.GetMode(), 0, BUtlFile::kNoLimit).Value(), VxErr::NoError);
    char bytes[6];
    BUtlErrorCode code;
    file.Read(code, bytes, 6);
    EXPECT_EQ(std::string(bytes, 6), "forest");
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

TEST_F(BUtlDeviceManagerRun, OpenFilePreparesModeAndTextForm)
{
    MakeFile("assets/pc/any_lang/misc/vxconfig.ini");
    // The last argument is the binary flag: 0 here gives text mode, while the catalogue's own
    // record for the same file is binary.
    const BUtlAsset text("MISC", "VXConfig", ".INI", 1, 0, 0, BUtlOpenMode::Read, 0);
    BUtlFile file(4096);
    ASSERT_EQ(m_manager.OpenFile(file, text).Value(), VxErr::NoError);
    EXPECT_TRUE(file.IsTextMode());
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());

    // A read/write record on the read-only asset device: reported, and still prepared.
    BUtlFile config(4096);
    // The return value is NoError while the refusal shows in the soft code, and the file keeps its
    // ReadWrite mode rather than being lowered to Read.
    EXPECT_EQ(m_manager.OpenFile(config, g_assetVXConfig_INI).Value(), VxErr::NoError);
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::DeviceReadOnly);
    EXPECT_NE(LogText().find("### SOFT ERR: Device HD Assets is read only"), std::string::npos);
    EXPECT_EQ(config.GetMode(), BUtlOpenMode::ReadWrite);
    EXPECT_FALSE(config.IsTextMode());
    EXPECT_EQ(config.GetName().Std(), ".\\Assets\\PC\\ANY_LANG\\MISC\\VXConfig.INI");
}

TEST_F(BUtlDeviceManagerRun, CreateFileOnTheSaveDevice)
{
    BUtlDevice* save = m_manager.GetSaveDevice();
    EXPECT_FALSE(m_manager.FileExists(g_assetVXPLINFO_DAT, save));
    // True asks for missing folders to be made, which the first file under Save needs; the same
    // call with false ends in CannotWrite below, once the root points at folders that don't exist.
    EXPECT_EQ(m_manager.CreateFile(g_assetVXPLINFO_DAT, save, true).Value(), VxErr::NoError);
    EXPECT_TRUE(fs::is_regular_file(m_folder / "Save" / "VXPLINFO.DAT"));
    EXPECT_EQ(fs::file_size(m_folder / "Save" / "VXPLINFO.DAT"), 0u);
    EXPECT_TRUE(m_manager.FileExists(g_assetVXPLINFO_DAT, save));

    BUtlFile file(4096);
    ASSERT_EQ(m_manager.OpenFile(file, g_assetVXPLINFO_DAT, save).Value(), VxErr::NoError);
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
    ASSERT_EQ(file.Open(BUtlOpenMode::Write, 0, BUtlFile::kNoLimit).Value(), VxErr::NoError);
    file.WriteInt(10092001);
    EXPECT_EQ(file.Close().Value(), VxErr::NoError);
    // Four bytes for one int, measured after Close because written data need not reach the disk
    // before then.
    EXPECT_EQ(fs::file_size(m_folder / "Save" / "VXPLINFO.DAT"), 4u);

    // Folders of a record with one, several levels down.
    save->SetRoot(".\\Save\\Deep\\Er\\");
    EXPECT_EQ(m_manager.CreateFile(g_assetVXPLINFO_DAT, save, false).Value(), VxErr::CannotWrite);
    EXPECT_EQ(m_manager.CreateFolders(g_assetVXPLINFO_DAT, save).Value(), VxErr::NoError);
    EXPECT_TRUE(fs::is_directory(m_folder / "Save" / "Deep" / "Er"));
}

TEST_F(BUtlDeviceManagerRun, CreateFileRefusals)
{
    const BUtlAsset archived("ANISCR", "ONE", ".TXT", 0, 0, 1, BUtlOpenMode::ReadWrite, 0);
    struct Case {
        const BUtlAsset& asset;
        const BUtlDevice* device;
        uint32_t code;
        const char* text;
    };
    // Each row breaks one rule: an archived record on a writable device, a read-only record on the
    // same device, then a writable record on read-only devices. Null means the asset device, as
    // its name in the message shows.
    const Case cases[] = {
        {archived, m_manager.GetSaveDevice(), VxErr::BadReadOnly, "BAD file is read-only"},
        {g_assetREFCUBE_NIF, m_manager.GetSaveDevice(), VxErr::CannotWrite, "Unable to write to file .\\Save\\MISC\\REFCUBE.NIF"},
        {g_assetVXConfig_INI, nullptr, VxErr::DeviceReadOnly, "Device HD Assets is read only"},
        {g_assetVXConfig_INI, m_manager.GetFallbackDevice(), VxErr::DeviceReadOnly, "Device CD Assets is read only"},
    };
    for (const Case& c : cases) {
        GetErrorReporter()->ResetForTests();
        EXPECT_EQ(m_manager.CreateFile(c.asset, c.device, true).Value(), c.code) << c.text;
        EXPECT_STREQ(GetErrorReporter()->MessageText(), (std::string("### SOFT ERR: ") + c.text).c_str());
    }
    EXPECT_EQ(m_manager.CreateFolders(g_assetVXConfig_INI, m_manager.GetAssetDevice()).Value(), VxErr::DeviceReadOnly);
    // Folders were requested in each call, yet none appear: the refusal has to come before
    // anything is created on disk.
    EXPECT_FALSE(fs::exists(m_folder / "Save"));
    EXPECT_FALSE(fs::exists(m_folder / "Assets"));
}

TEST_F(BUtlDeviceManagerRun, ArchivedAssetHasNoFile)
{
    const BUtlAsset archived("ANISCR", "ONE", "TXT", 0, 0, 1, BUtlOpenMode::Read, 0);
    EXPECT_STREQ(m_manager.GetAssetSubPath(archived).CStr(), "ANISCR\\ONE.TXT");
    // An archived record still has a sub-path, but no file of its own, so its full path is empty
    // and opening or locating it returns Unknown.
    EXPECT_STREQ(m_manager.GetFullPath(archived).CStr(), "");
    EXPECT_FALSE(m_manager.FileExists(archived));
    BUtlFile file(4096);
    EXPECT_EQ(m_manager.OpenFile(file, archived).Value(), VxErr::Unknown);
    // A preset value shows that a failing LocateFile leaves the output string alone.
    BUtlString path = "kept";
    EXPECT_EQ(m_manager.LocateFile(archived, nullptr, path).Value(), VxErr::Unknown);
    EXPECT_STREQ(path.CStr(), "kept");
}

TEST_F(BUtlDeviceManagerRun, DevicesAsRegistered)
{
    struct Case {
        const char* name;
        const char* root;
        bool writable;
    };
    // Rows follow registration order, which is also the index order of GetDevice; the role checks
    // below rely on 0, 1 and 2 being asset, fallback and save.
    const Case cases[] = {
        {"HD Assets", ".\\Assets\\", false}, {"CD Assets", "", false}, {"SaveGame", ".\\Save\\", true}};
    ASSERT_EQ(m_manager.GetDeviceCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const BUtlDevice* d = m_manager.GetDevice(i);
        EXPECT_STREQ(d->GetName().CStr(), cases[i].name);
        EXPECT_STREQ(d->GetRoot().CStr(), cases[i].root);
        EXPECT_EQ(d->IsWritable(), cases[i].writable) << cases[i].name;
        EXPECT_EQ(d->IsReadOnly(), !cases[i].writable) << cases[i].name;
        EXPECT_TRUE(d->IsReadable());
        EXPECT_TRUE(d->IsAvailable());
        EXPECT_TRUE(d->IsMounted());
        EXPECT_STREQ(d->GetLabel().CStr(), "");
    }
    EXPECT_EQ(m_manager.GetDevice(3), nullptr);
    EXPECT_EQ(m_manager.GetAssetDevice(), m_manager.GetDevice(0));
    EXPECT_EQ(m_manager.GetFallbackDevice(), m_manager.GetDevice(1));
    EXPECT_EQ(m_manager.GetSaveDevice(), m_manager.GetDevice(2));
    EXPECT_STREQ(m_manager.GetDeviceRoot(nullptr).CStr(), ".\\Assets\\");
    EXPECT_STREQ(m_manager.GetDeviceRoot(m_manager.GetSaveDevice()).CStr(), ".\\Save\\");
}

TEST_F(BUtlDeviceManagerRun, RegistrationAndShutdownAreLogged)
{
    {
        BUtlDeviceManager manager;
        EXPECT_EQ(LogText(),
                  "Registering Devices\nMounting device HD Assets\nMounting device CD Assets\n"
                  "Mounting device SaveGame\n");
        // Unmounted by hand so the destructor has to skip it: only the other two names appear in
        // the log afterwards, in registration order.
        manager.GetDevice(1)->Unmount();
        // Empties the log so that the final comparison sees only what the destructor writes.
        WriteLogFile("");
    }
    EXPECT_EQ(LogText(), "UnMounting device HD Assets\nUnMounting device SaveGame\n");
}

namespace {

// The hook is a plain function that receives just a path, so the number to report travels through
// this global.
uint64_t g_fakeFreeBytes = 0;
uint64_t FakeFreeBytes(const std::string&)
{
    return g_fakeFreeBytes;
}

}  // namespace

TEST_F(BUtlDeviceManagerRun, FreeSpaceSaturates)
{
    struct Case {
        uint64_t bytes;
        uint32_t reported;
    };
    // The 64-bit count is clipped, not truncated: 5 << 30 is 5368709120, which becomes 4294967295,
    // where keeping the low 32 bits would give 1073741824.
    const Case cases[] = {{0, 0}, {1234, 1234}, {0xFFFFFFFFull, 0xFFFFFFFFu}, {5ull << 30, 0xFFFFFFFFu}};
    PlatSetFreeDiskBytesHook(FakeFreeBytes);
    for (const Case& c : cases) {
        g_fakeFreeBytes = c.bytes;
        EXPECT_EQ(m_manager.GetAssetDevice()->GetFreeSpace(), c.reported) << c.bytes;
        EXPECT_EQ(m_manager.GetSaveDevice()->GetFreeSpace(), c.reported) << c.bytes;
        EXPECT_EQ(m_manager.GetFallbackDevice()->GetFreeSpace(), 0u) << c.bytes;
    }
    // The hook outlives the fixture, so it is removed to keep the fake sizes out of later tests.
    PlatSetFreeDiskBytesHook(nullptr);
}
