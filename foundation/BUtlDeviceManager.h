// The device registry: owns the storage devices, turns asset records into full
// paths, and tests, creates and prepares asset files.
//
// Paths are built in the game's own form (".\Assets\PC\ANY_LANG\MISC\VXConfig.INI")
// and reach the disk through the platform layer, which turns '\' into '/' and
// matches every part of the path without regard to case.
//
// Scenes are loaded by their root node's name in a library above the engine
// (foundation/sceneload), which builds on LocateFile and GetFullPath here.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/BUtlAsset.h"
#include "foundation/BUtlDevice.h"
#include "foundation/BUtlErrorCode.h"
#include "foundation/BUtlString.h"

class BUtlDeviceManager;
class BUtlFile;

// The devices a program registers. The game's registration (HD Assets, CD
// Assets, SaveGame) serves until a program installs its own, before the
// registry is first made.
using BUtlDeviceRegistration = BUtlErrorCode (*)(BUtlDeviceManager& manager);
void SetDeviceRegistration(BUtlDeviceRegistration registration);

class BUtlDeviceManager {
public:
    enum Language : int32_t { English = 0, Pig = 1, Xxx = 2 };

    // Registers the devices (RegisterDevices).
    BUtlDeviceManager();
    // Unmounts (when mounted) and deletes every device in registration order.
    ~BUtlDeviceManager();
    BUtlDeviceManager(const BUtlDeviceManager&) = delete;
    BUtlDeviceManager& operator=(const BUtlDeviceManager&) = delete;

    // The installed registration, else the game's: creates, mounts and adds HD,
    // CD and SaveGame, in that order; 0.
    BUtlErrorCode RegisterDevices();
    // Takes ownership; 0.
    BUtlErrorCode AddDevice(BUtlDevice* device);

    uint32_t GetDeviceCount() const { return uint32_t(m_devices.size()); }
    BUtlDevice* GetDevice(uint32_t index) const;
    // The device used when a caller names none ("HD Assets").
    BUtlDevice* GetAssetDevice() const { return m_assetDevice; }
    // "SaveGame", through which the player profiles are saved.
    BUtlDevice* GetSaveDevice() const { return m_saveDevice; }
    // "CD Assets": its root stands in when a file is missing on the asset device.
    BUtlDevice* GetFallbackDevice() const { return m_fallbackDevice; }
    // For a registration: devices it has added (or none, for the fallback).
    void SetAssetDevice(BUtlDevice* device) { m_assetDevice = device; }
    void SetSaveDevice(BUtlDevice* device) { m_saveDevice = device; }
    void SetFallbackDevice(BUtlDevice* device) { m_fallbackDevice = device; }

    // 0 English, 1 Pig, 2 Xxx; any other value selects English.
    void SetLanguage(int32_t language) { m_language = language; }
    int32_t GetLanguage() const { return m_language; }

    // Root of the device, else of the asset device.
    BUtlString GetDeviceRoot(const BUtlDevice* device) const;
    // "PC\".
    BUtlString GetPlatformFolder() const;
    // "ENGLISH\", "PIG\" or "XXX\".
    BUtlString GetLanguageFolder() const;
    // [folder\]name.ext; an archived asset always has its folder in front.
    BUtlString GetAssetSubPath(const BUtlAsset& asset) const;
    // Writable device: root + sub-path. Archived asset: "". Otherwise
    // root + (PC|ANY_PLAT)\ + (language|ANY_LANG)\ + sub-path, where a file
    // missing on the asset device takes the fallback device's root.
    BUtlString GetFullPath(const BUtlAsset& asset, const BUtlDevice* device = nullptr) const;
    // True when the full path names an existing file or folder.
    bool FileExists(const BUtlAsset& asset, const BUtlDevice* device = nullptr) const;
    // The full path of an asset that can be read as a file of its own: soft
    // Unknown for an archived asset, soft FileNotFound (with the path) for a
    // missing one; 0 with outPath set otherwise.
    BUtlErrorCode LocateFile(const BUtlAsset& asset, const BUtlDevice* device, BUtlString& outPath) const;

    // Creates the asset's file empty on a writable device, with its folders when
    // createFolders is set. Soft BadReadOnly (archived), CannotWrite (read-only
    // asset or no file), DeviceReadOnly.
    BUtlErrorCode CreateFile(const BUtlAsset& asset, const BUtlDevice* device, bool createFolders);
    // Creates every folder of the asset's full path. Soft BadReadOnly,
    // DeviceReadOnly (device not writable) or CannotWrite (with the folder).
    BUtlErrorCode CreateFolders(const BUtlAsset& asset, const BUtlDevice* device);
    // Creates every folder on the way to a full path (the part before each
    // separator); soft CannotWrite with the first folder that cannot be made.
    BUtlErrorCode CreateFoldersOf(const BUtlString& fullPath);
    // Deletes the asset's file, all failures soft: Unknown (not allowed),
    // BadReadOnly (archived), CannotWrite (a read-only asset), DeviceReadOnly
    // (the device, else the asset device), DeleteFailed. A full path holding
    // "*" or "?" is never deleted, and that is a success.
    BUtlErrorCode DeleteFile(const BUtlAsset& asset, const BUtlDevice* device, bool allowed);
    // Prepares (does not open) a file for the asset: its full path, text mode
    // unless the asset is binary, the asset's default open mode. A write mode on
    // a read-only device is reported (soft DeviceReadOnly) and the file is still
    // prepared, with result 0.
    BUtlErrorCode OpenFile(BUtlFile& file, const BUtlAsset& asset, const BUtlDevice* device = nullptr);

private:
    int32_t m_language = English;
    std::vector<BUtlDevice*> m_devices;
    BUtlDevice* m_assetDevice = nullptr;
    BUtlDevice* m_saveDevice = nullptr;
    BUtlDevice* m_fallbackDevice = nullptr;
};

// The process-wide registry, created on first use (the start-up creates it right
// after the log and the error reporter); DestroyDeviceManager deletes it.
BUtlDeviceManager* GetDeviceManager();
void DestroyDeviceManager();

// Folder words of the paths.
extern const BUtlString g_strENGLISH;
extern const BUtlString g_strPIG;
extern const BUtlString g_strXXX;
extern const BUtlString g_strANY_PLAT;
extern const BUtlString g_strANY_LANG;
extern const BUtlString g_strPC;
