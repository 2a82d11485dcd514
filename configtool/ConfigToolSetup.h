// How the configuration program uses the foundation library differently from
// the game: its devices (no disc, the tool's own writable asset folder as the
// default), an error box captioned "Error" after which the program carries
// on, and a missing quality level that means a first run.
#pragma once

#include "foundation/BUtlDevice.h"
#include "foundation/BUtlErrorCode.h"

class BUtlDeviceManager;
class GameConfig;

// "Tool Assets": root ".\Assets\" (the folder "Assets" below the current
// folder), readable and writable.
class BUtlToolDevice : public BUtlHDDevice {
public:
    BUtlToolDevice();
};

// Logs "Registering Devices", then creates, mounts and adds "HD Assets",
// "SaveGame" and "Tool Assets", in that order. The asset device is "Tool
// Assets", the save device "SaveGame"; there is no fallback device. 0.
BUtlErrorCode RegisterConfigToolDevices(BUtlDeviceManager& manager);

// Installs the registration above and the fatal box of this program (no
// owner, caption "Error", carry on). Called once at start, before the device
// registry and the error reporter are first used.
void InstallConfigToolHooks();

// Reads the configuration file (no device, as the game reads it) into the
// record, with PERFORMANCE -1 beforehand: a missing file or key leaves it -1,
// which is this program's sign of a first run. The read's code is the result.
void ReadToolConfiguration(BUtlErrorCode& outCode, GameConfig& config);
