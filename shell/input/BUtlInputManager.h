// The players' controllers. At start-up one controller is made per player from
// the device named in the player's control map; each update polls them all and
// posts a user-input message for every change of a player's buttons. A 20 ms
// multimedia timer raises the tick flag, which long operations elsewhere check
// to keep input flowing; updates for such a reason poll at most every 10 ms.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/GameConfig.h"
#include "platform/DxInput.h"

class BInputDevice;

// The device GUID of the second keyboard player,
// {B48B6B85-FADE-BADE-BEFE-AEEA23041205}; the first is g_guidKeyboard.
extern const GUID g_guidKeyboard2;

class BUtlInputManager {
public:
    static constexpr uint32_t kTickPeriodMs = 20;
    static constexpr uint32_t kTickResolutionMs = 5;
    static constexpr uint32_t kMinPollIntervalMs = 10;

    // Starts the tick timer.
    BUtlInputManager();
    // Stops the timer and releases the devices.
    virtual ~BUtlInputManager();
    BUtlInputManager(const BUtlInputManager&) = delete;
    BUtlInputManager& operator=(const BUtlInputManager&) = delete;

    // Opens DirectInput and a controller for each of the four players of the
    // configuration, plus the debug function keys when DEBUGKEYS is on. False
    // when DirectInput cannot be opened: then no controller exists.
    bool InitDevices();
    // A gamepad that fails to open is reported and leaves the player without
    // a controller.
    void CreatePlayerDevice(const uint32_t (&controlMap)[GameConfig::kControlWords], int32_t player);
    // Reason 0 always polls; any other reason polls only when 10 ms have
    // passed since the last poll.
    void Update(uint32_t reason);
    void ReleaseDevices();

    // Set by the timer, cleared by every update.
    bool IsTickFlagSet() const;
    // Raises the tick flag as the timer does (tests drive the flag with it).
    void RaiseTickFlag();
    // Updates so far, counted whether or not they polled.
    uint32_t UpdateCount() const { return m_updateCount; }

    int32_t GetKeyboardPlayer() const { return m_keyboardPlayer; }
    int32_t GetKeyboard2Player() const { return m_keyboard2Player; }
    // Controllers in creation order; the menus rebind the first (the keyboard).
    uint32_t GetDeviceCount() const { return static_cast<uint32_t>(m_devices.size()); }
    BInputDevice* GetDevice(uint32_t index) const { return index < m_devices.size() ? m_devices[index] : nullptr; }

private:
    void AddKeyboardPlayer(const uint32_t (&controlMap)[GameConfig::kControlWords], int32_t player);
    void AddGamepadPlayer(const uint32_t (&controlMap)[GameConfig::kControlWords], const GUID& instance,
                          int32_t player);
    void AddDebugKeys();

    std::vector<BInputDevice*> m_devices;
    int32_t m_keyboardPlayer = -1;
    int32_t m_keyboard2Player = -1;
    uint32_t m_timerId = 0;
    uint8_t m_tickFlag = 1;
    uint32_t m_lastPollMs = 0;
    uint32_t m_updateCount = 0;
};

// The process-wide manager, made by the game's start-up; null before and after.
BUtlInputManager* GetInputManager();
BUtlInputManager* CreateInputManager();
void DestroyInputManager();
