/*
 * Keeps the list of storage devices and turns an asset's description into a path on one of them. A
 * single manager is built on first request and registers its devices in its constructor.
 * GetFullPath is the centre: it joins root, platform, language and asset folders and may switch to
 * the fallback device, and the file operations build on its result. They report a refusal softly
 * and return its code.
 */
#include "foundation/BUtlDeviceManager.h"

#include <algorithm>
#include <string>

#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlFile.h"
#include "foundation/BUtlLog.h"
#include "foundation/BUtlStdioFile.h"
#include "platform/PlatPath.h"

const BUtlString g_strENGLISH("ENGLISH");
const BUtlString g_strPIG("PIG");
const BUtlString g_strXXX("XXX");
const BUtlString g_strANY_PLAT("ANY_PLAT");
const BUtlString g_strANY_LANG("ANY_LANG");
const BUtlString g_strPC("PC");

namespace {

BUtlDeviceManager* g_deviceManager = nullptr;
BUtlDeviceRegistration g_registration = nullptr;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

}  // namespace

// Takes effect when a manager is built, so it must be set before the first GetDeviceManager call,
// or before the next one after DestroyDeviceManager.
void SetDeviceRegistration(BUtlDeviceRegistration registration)
{
    g_registration = registration;
}

// The pointer is set only after the constructor returns. A registration callback must therefore
// use the manager it is handed, because calling this function from inside it would start building
// another one.
BUtlDeviceManager* GetDeviceManager()
{
    if (g_deviceManager == nullptr) {
        g_deviceManager = new BUtlDeviceManager();
    }
    return g_deviceManager;
}

// Clearing the pointer lets the next GetDeviceManager build a fresh manager. Device pointers taken
// earlier are dead after this.
void DestroyDeviceManager()
{
    delete g_deviceManager;
    g_deviceManager = nullptr;
}

BUtlDeviceManager::BUtlDeviceManager()
{
    RegisterDevices();
}

// The manager owns its devices. They are unmounted here because the device's own destructor does
// not do it.
BUtlDeviceManager::~BUtlDeviceManager()
{
    for (BUtlDevice* device : m_devices) {
        if (device->IsMounted()) {
            device->Unmount();
        }
        delete device;
    }
}

BUtlErrorCode BUtlDeviceManager::RegisterDevices()
{
    // A callback replaces the whole default set: none of the three devices below is made, and the
    // asset, save and fallback roles are not assigned here.
    if (g_registration != nullptr) {
        return g_registration(*this);
    }
    GetLog()->Printf("Registering Devices\n");
    BUtlDevice* hd = new BUtlHDDevice();
    hd->Mount();
    AddDevice(hd);
    BUtlDevice* cd = new BUtlCDDevice();
    cd->Mount();
    AddDevice(cd);
    BUtlDevice* save = new BUtlSaveDevice();
    save->Mount();
    AddDevice(save);
    // New assets are looked up on the hard disk first and on the disc second; by index the devices
    // are 0, 1 and 2 in the order added.
    m_assetDevice = hd;
    m_saveDevice = save;
    m_fallbackDevice = cd;
    return VxErr::NoError;
}

// Takes over ownership: the destructor deletes the device, so it must come from new and be added
// once.
BUtlErrorCode BUtlDeviceManager::AddDevice(BUtlDevice* device)
{
    // Room doubles when the list is full: starting from no capacity, three devices ask for 1, 2
    // and then 4 places.
    if (m_devices.size() == m_devices.capacity()) {
        m_devices.reserve(m_devices.size() + std::max<size_t>(m_devices.size(), 1));
    }
    m_devices.push_back(device);
    return VxErr::NoError;
}

BUtlDevice* BUtlDeviceManager::GetDevice(uint32_t index) const
{
    return index < m_devices.size() ? m_devices[index] : nullptr;
}

// A null device means the asset device; the root is empty when there is none.
BUtlString BUtlDeviceManager::GetDeviceRoot(const BUtlDevice* device) const
{
    if (device != nullptr) {
        return device->GetRoot();
    }
    return m_assetDevice != nullptr ? m_assetDevice->GetRoot() : BUtlString();
}

BUtlString BUtlDeviceManager::GetPlatformFolder() const
{
    return ConcatStringChar(g_strPC, '\\');
}

// Any language other than Pig and Xxx falls to ENGLISH.
BUtlString BUtlDeviceManager::GetLanguageFolder() const
{
    const BUtlString& word = m_language == Pig ? g_strPIG : m_language == Xxx ? g_strXXX : g_strENGLISH;
    return ConcatStringChar(word, '\\');
}

// Name and extension are joined with nothing between them, so the extension must bring its own
// dot. An archived asset gets the folder separator even when its folder is empty.
BUtlString BUtlDeviceManager::GetAssetSubPath(const BUtlAsset& asset) const
{
    const BUtlString file = ConcatStrings(asset.GetFileName(), asset.GetExtension());
    if (!asset.GetFolder().IsEmpty() || asset.IsArchived()) {
        return ConcatStrings(ConcatStringChar(asset.GetFolder(), '\\'), file);
    }
    return file;
}

// On the asset device, "a.dat" in folder "Maps", per platform but not per language, becomes
// ".\Assets\PC\ANY_LANG\Maps\a.dat". The writable test precedes the archive test, so an archived
// asset has an empty path only where the device is not writable.
BUtlString BUtlDeviceManager::GetFullPath(const BUtlAsset& asset, const BUtlDevice* device) const
{
    // A writable device holds the game's own files, without platform or language folders.
    if (device != nullptr && device->IsWritable()) {
        return ConcatStrings(device->GetRoot(), GetAssetSubPath(asset));
    }
    if (asset.IsArchived()) {
        return BUtlString();
    }
    BUtlString root = GetDeviceRoot(device);
    const BUtlString platform = asset.IsPerPlatform() ? GetPlatformFolder() : ConcatStringChar(g_strANY_PLAT, '\\');
    const BUtlString language = asset.IsPerLanguage() ? GetLanguageFolder() : ConcatStringChar(g_strANY_LANG, '\\');
    const BUtlString path = ConcatStrings(ConcatStrings(platform, language), GetAssetSubPath(asset));
    // Only a null device or the asset device falls back. The second place is not checked, so a
    // file found on neither comes back with the fallback's root, and LocateFile's report names
    // that path.
    if ((device == nullptr || device == m_assetDevice) && m_fallbackDevice != nullptr &&
        !PlatPathExists(ConcatStrings(root, path).Std())) {
        root = m_fallbackDevice->GetRoot();
    }
    return ConcatStrings(root, path);
}

bool BUtlDeviceManager::FileExists(const BUtlAsset& asset, const BUtlDevice* device) const
{
    return PlatPathExists(GetFullPath(asset, device).Std());
}

// outPath is written on success only.
BUtlErrorCode BUtlDeviceManager::LocateFile(const BUtlAsset& asset, const BUtlDevice* device,
                                            BUtlString& outPath) const
{
    BUtlErrorCode code;
    if (asset.IsArchived()) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::Unknown);
        return code;
    }
    const BUtlString path = GetFullPath(asset, device);
    if (!PlatPathExists(path.Std())) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::FileNotFound, path.CStr());
        return code;
    }
    outPath = path;
    return VxErr::NoError;
}

// The asset is judged before the device, and the folders are made only after every check has
// passed, so a refused call leaves nothing on disk.
BUtlErrorCode BUtlDeviceManager::CreateFile(const BUtlAsset& asset, const BUtlDevice* device, bool createFolders)
{
    const BUtlDevice* target = device != nullptr ? device : m_assetDevice;
    const BUtlString path = GetFullPath(asset, target);
    BUtlErrorCode code;
    if (asset.IsArchived()) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::BadReadOnly);
        return code;
    }
    if (asset.GetDefaultOpenMode() == BUtlOpenMode::Read) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::CannotWrite, path.CStr());
        return code;
    }
    if (target == nullptr || target->IsReadOnly()) {
        const BUtlString name = target != nullptr ? target->GetName() : BUtlString();
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::DeviceReadOnly, name.CStr());
        return code;
    }
    // Opening a file for writing does not create its folders, so they have to come first.
    if (createFolders) {
        code = CreateFolders(asset, target);
        if (code != VxErr::NoError) {
            return code;
        }
    }
    // Opened and closed at once, with nothing written; a caller that wants to fill the file opens
    // it again.
    BUtlStdioFile file;
    if (!file.Open(path, BUtlOpenMode::Write)) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::CannotWrite, path.CStr());
        return code;
    }
    file.Close();
    return VxErr::NoError;
}

BUtlErrorCode BUtlDeviceManager::CreateFolders(const BUtlAsset& asset, const BUtlDevice* device)
{
    const BUtlDevice* target = device != nullptr ? device : m_assetDevice;
    BUtlErrorCode code;
    if (asset.IsArchived()) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::BadReadOnly);
        return code;
    }
    // Stricter than the read-only test in CreateFile: a device that is neither readable nor
    // writable is refused here too. Past this point GetFullPath takes its writable branch, so no
    // fallback can redirect the folders.
    if (target == nullptr || !target->IsWritable()) {
        const BUtlString name = target != nullptr ? target->GetName() : BUtlString();
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::DeviceReadOnly, name.CStr());
        return code;
    }
    return CreateFoldersOf(GetFullPath(asset, target));
}

// For ".\Save\A\b.txt" it creates ".", ".\Save" and ".\Save\A". The last part has no separator
// after it and is taken for the file name.
BUtlErrorCode BUtlDeviceManager::CreateFoldersOf(const BUtlString& fullPath)
{
    BUtlErrorCode code;
    // Every folder on the way to the file, shortest first; one that exists already is fine.
    const std::string& path = fullPath.Std();
    // Starting at 1 passes over a leading separator, which would give an empty folder name. The
    // second of two adjacent separators is skipped, as its folder was handled at the first.
    for (size_t i = 1; i < path.size(); ++i) {
        if (!IsSeparator(path[i]) || IsSeparator(path[i - 1])) {
            continue;
        }
        const std::string folder = path.substr(0, i);
        if (!PlatCreateDirectory(folder)) {
            GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::CannotWrite, folder.c_str());
            return code;
        }
    }
    return VxErr::NoError;
}

// Prepares the file object with path, text mode and open mode, but makes no Open call itself. The
// file must exist already, as LocateFile refuses a missing one, and on that failure the object is
// left untouched.
BUtlErrorCode BUtlDeviceManager::OpenFile(BUtlFile& file, const BUtlAsset& asset, const BUtlDevice* device)
{
    BUtlString path;
    BUtlErrorCode code = LocateFile(asset, device, path);
    if (code != VxErr::NoError) {
        return code;
    }
    const BUtlDevice* target = device != nullptr ? device : m_assetDevice;
    if (target != nullptr && target->IsReadOnly() && asset.GetDefaultOpenMode() != BUtlOpenMode::Read) {
        // Reported, but the file is still prepared: reading it works.
        const BUtlString name = target->GetName();
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::DeviceReadOnly, name.CStr());
    }
    file.SetName(path);
    file.SetTextMode(!asset.IsBinary());
    file.SetMode(asset.GetDefaultOpenMode());
    return VxErr::NoError;
}

// The caller must pass allowed as true to confirm the deletion. The remaining checks follow
// CreateFile's order, archive, open mode and then device, and nothing is removed until all have
// passed.
BUtlErrorCode BUtlDeviceManager::DeleteFile(const BUtlAsset& asset, const BUtlDevice* device, bool allowed)
{
    BUtlErrorCode code;
    if (!allowed) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::Unknown);
        return code;
    }
    if (asset.IsArchived()) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::BadReadOnly);
        return code;
    }
    const BUtlString path = GetFullPath(asset, device);
    if (asset.GetDefaultOpenMode() == BUtlOpenMode::Read) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::CannotWrite, path.CStr());
        return code;
    }
    const BUtlDevice* target = device != nullptr ? device : m_assetDevice;
    if (target == nullptr || target->IsReadOnly()) {
        const BUtlString name = target != nullptr ? target->GetName() : BUtlString();
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::DeviceReadOnly, name.CStr());
        return code;
    }
    // Asset paths are the program's own; a wildcard in one is a mistake, never a pattern.
    if (path.Std().find_first_of("*?") != std::string::npos) {
        return VxErr::NoError;
    }
    if (!PlatRemoveFile(path.Std())) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::DeleteFailed);
        return code;
    }
    return VxErr::NoError;
}
