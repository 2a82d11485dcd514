/*
 * Adapts the foundation library to the configuration program by way of hooks.
 * InstallConfigToolHooks only stores the registration function and the error-box settings; the
 * devices are made when the library calls that function.
 */
#include "configtool/ConfigToolSetup.h"

#include "foundation/BUtlAsset.h"
#include "foundation/BUtlDeviceManager.h"
#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlLog.h"
#include "foundation/GameConfig.h"

BUtlToolDevice::BUtlToolDevice() : BUtlHDDevice("Tool Assets", ".\\Assets\\")
{
    // Set after the base constructor has run, so this value is the one that stays.
    m_writable = true;
}

BUtlErrorCode RegisterConfigToolDevices(BUtlDeviceManager& manager)
{
    GetLog()->Printf("Registering Devices\n");
    // Created with new and not deleted here; the manager is given the raw pointers.
    BUtlDevice* hd = new BUtlHDDevice();
    hd->Mount();
    manager.AddDevice(hd);
    BUtlDevice* save = new BUtlSaveDevice();
    save->Mount();
    manager.AddDevice(save);
    BUtlDevice* tool = new BUtlToolDevice();
    tool->Mount();
    manager.AddDevice(tool);
    manager.SetAssetDevice(tool);
    manager.SetSaveDevice(save);
    manager.SetFallbackDevice(nullptr);
    return VxErr::NoError;
}

void InstallConfigToolHooks()
{
    // Nothing of this program's log is written anywhere.
    for (int channel = 0; channel < BUtlLog::kChannels; ++channel) {
        GetLog()->SetChannel(channel, BUtlLog::kOff);
    }
    SetDeviceRegistration(RegisterConfigToolDevices);
    // Fields not set below keep their defaults.
    BUtlFatalSeams seams;
    seams.caption = "Error";
    seams.carryOn = true;
    SetFatalSeams(seams);
}

void ReadToolConfiguration(BUtlErrorCode& outCode, GameConfig& config)
{
    config.performance = -1;
    config.Read(outCode, g_assetVXConfig_INI, nullptr);
}
