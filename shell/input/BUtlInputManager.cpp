/*
 * Turns the players' control maps into a list of owned controllers and drives that list.
 * CreateInputManager starts just the timer; InitDevices must follow, after the instance and main
 * window have been installed, because the DirectInput set-up reads both. CreatePlayerDevice picks
 * keyboard or gamepad by the GUID in the map and appends the controller to m_devices. Update then
 * walks the list twice, posting first and ending the tick second, and ReleaseDevices deletes the
 * controllers before it lets DirectInput go.
 */
#include "shell/input/BUtlInputManager.h"

#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlLog.h"
#include "foundation/InputTickCallback.h"
#include "shell/input/BJoyController.h"
#include "shell/input/BKbdController.h"
#include "shell/input/InputSeams.h"

const GUID g_guidKeyboard2 = {0xB48B6B85, 0xFADE, 0xBADE, {0xBE, 0xFE, 0xAE, 0xEA, 0x23, 0x04, 0x12, 0x05}};

namespace {

BUtlInputManager* g_inputManager = nullptr;
IDirectInput8A* g_directInput = nullptr;

// Function keys that drive the debug commands, and the bits they set.
struct DebugKey {
    uint32_t code;
    uint32_t mask;
};
// The masks use bits 12 to 19 (14 is left out), above the twelve action bits 0 to 11, so a debug
// key cannot look like a player's action.
const DebugKey kDebugKeys[] = {
    {116, 0x20000},  // F5
    {117, 0x8000},   // F6
    {118, 0x40000},  // F7
    {119, 0x80000},  // F8
    {120, 0x10000},  // F9
    {121, 0x1000},   // F10
    {122, 0x2000},   // F11
};

// Both stick axes are scaled to this range, so the controller can test a fixed dead zone whatever
// units the pad reports: 10 counts as rest, 11 as a push.
constexpr LONG kAxisMin = -100;
constexpr LONG kAxisMax = 100;
constexpr DWORD kPadCooperation = DISCL_EXCLUSIVE | DISCL_BACKGROUND;

void Soft(const char* format, int32_t player) { GetErrorReporter()->ReportSoftError(nullptr, 0, format, int(player)); }

// The axis is named by its byte offset in the data format, so SetDataFormat has to come first.
// dwSize covers the whole structure, dwHeaderSize just the header.
bool RangeAxis(IDirectInputDevice8A* device, DWORD axis)
{
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof range;
    range.diph.dwHeaderSize = sizeof range.diph;
    range.diph.dwObj = axis;
    range.diph.dwHow = DIPH_BYOFFSET;
    range.lMin = kAxisMin;
    range.lMax = kAxisMax;
    return SUCCEEDED(device->SetProperty(DIPROP_RANGE, &range.diph));
}

bool HasAxis(IDirectInputDevice8A* device, DWORD axis)
{
    DIDEVICEOBJECTINSTANCEA info{};
    info.dwSize = sizeof info;
    return SUCCEEDED(device->GetObjectInfo(&info, axis, DIPH_BYOFFSET));
}

}  // namespace

BUtlInputManager::BUtlInputManager()
{
    // The timer thread writes through this address, so the object must stay where it is and
    // outlive the timer. A failed start gives id 0; updates still work, as they take their time
    // from the stopwatch.
    m_timerId = timeSetEvent(kTickPeriodMs, kTickResolutionMs, &InputTickCallback,
                             reinterpret_cast<DWORD_PTR>(&m_tickFlag), TIME_PERIODIC);
}

BUtlInputManager::~BUtlInputManager()
{
    if (m_timerId != 0) {
        timeKillEvent(m_timerId);
        m_timerId = 0;
    }
    ReleaseDevices();
}

bool BUtlInputManager::IsTickFlagSet() const { return ReadTickFlag(&m_tickFlag); }

void BUtlInputManager::RaiseTickFlag() { InputTickCallback(m_timerId, 0, reinterpret_cast<DWORD_PTR>(&m_tickFlag), 0, 0); }

bool BUtlInputManager::InitDevices()
{
    void* created = nullptr;
    if (FAILED(DirectInput8Create(GetInputAppInstance(), DIRECTINPUT_VERSION, IID_IDirectInput8A, &created,
                                  nullptr)) ||
        created == nullptr) {
        return false;
    }
    g_directInput = static_cast<IDirectInput8A*>(created);
    // The start-up reads the configuration first; without one the defaults serve.
    const GameConfig defaults;
    const GameConfig* config = GetGameConfig() != nullptr ? GetGameConfig() : &defaults;
    // A pad that fails adds no entry, so a list index is not a player number: if player 0's pad
    // fails and player 1 has the keyboard, GetDevice(0) is player 1's.
    for (int32_t player = 0; player < GameConfig::kPlayers; ++player) {
        CreatePlayerDevice(config->controlMaps[player], player);
    }
    if (config->debugKeys) {
        AddDebugKeys();
    }
    return true;
}

void BUtlInputManager::CreatePlayerDevice(const uint32_t (&controlMap)[GameConfig::kControlWords], int32_t player)
{
    const GUID device = GameConfig::GetMapGuid(controlMap);
    if (device == g_guidKeyboard) {
        AddKeyboardPlayer(controlMap, player);
        // When two maps name this keyboard, both players get a controller and the later player is
        // the one remembered.
        m_keyboardPlayer = player;
    } else if (device == g_guidKeyboard2) {
        AddKeyboardPlayer(controlMap, player);
        m_keyboard2Player = player;
    } else {
        AddGamepadPlayer(controlMap, device, player);
    }
}

void BUtlInputManager::AddKeyboardPlayer(const uint32_t (&controlMap)[GameConfig::kControlWords], int32_t player)
{
    auto* keyboard = new BKbdController(player);
    keyboard->SetBindingsFromControlMap(controlMap);
    m_devices.push_back(keyboard);
}

void BUtlInputManager::AddGamepadPlayer(const uint32_t (&controlMap)[GameConfig::kControlWords], const GUID& instance,
                                        int32_t player)
{
    IDirectInputDevice8A* device = nullptr;
    if (g_directInput == nullptr || FAILED(g_directInput->CreateDevice(instance, &device, nullptr)) ||
        device == nullptr) {
        Soft("Failed to create player %d input device from GUID", player);
        return;
    }
    // A pad whose set-up fails is closed again, so it is free for the next run.
    const auto fail = [&](const char* format) {
        Soft(format, player);
        device->Release();
    };
    if (FAILED(device->SetDataFormat(&c_dfDIJoystick))) {
        return fail("Failed to set Data format on joystick of player %d input device");
    }
    if (FAILED(device->SetCooperativeLevel(GetInputMainWindow(), kPadCooperation))) {
        return fail("Failed to set coop level on player %d input device from GUID");
    }
    if (!HasAxis(device, DIJOFS_X)) {
        return fail("Failed to get player %d x axis on input device");
    }
    if (!RangeAxis(device, DIJOFS_X)) {
        return fail("Failed to set proporty of player %d input device");
    }
    // Without a Y axis the pad still serves with its buttons and X axis.
    if (!HasAxis(device, DIJOFS_Y)) {
        Soft("Failed to get player %d y axis on input device", player);
    } else if (!RangeAxis(device, DIJOFS_Y)) {
        return fail("Failed to set proporty of player %d input device");
    }
    // Acquire comes last because the data format, cooperative level and axis range cannot be
    // changed on an acquired device.
    if (FAILED(device->Acquire())) {
        return fail("Failed to aquire player %d input device");
    }
    auto* pad = new BJoyController(device, player);
    // Action word n holds the gamepad code of bit n.
    for (uint32_t n = 0; n < GameConfig::kActions; ++n) {
        // Word 3 holding code 5, for example, makes button 5 give 0x8.
        pad->SetBinding(controlMap[n], 1u << n);
    }
    m_devices.push_back(pad);
    DIDEVICEINSTANCEA info{};
    info.dwSize = sizeof info;
    if (SUCCEEDED(device->GetDeviceInfo(&info))) {
        GetLog()->Printf("Added a new controller, type = %s for player %d\n", info.tszProductName, int(player));
    } else {
        GetLog()->Printf("Added a new controller, type UNKNOWN for player %d\n", int(player));
    }
}

void BUtlInputManager::AddDebugKeys()
{
    auto* keys = new BKbdController(0);
    for (const DebugKey& k : kDebugKeys) {
        keys->SetBinding(k.code, k.mask);
    }
    m_devices.push_back(keys);
}

void BUtlInputManager::Update(uint32_t reason)
{
    // Flag and count change before the interval test, so a skipped update also lowers the flag;
    // otherwise a loop that watches it would call again at once.
    ClearTickFlag(&m_tickFlag);
    ++m_updateCount;
    const uint32_t now = InputStopwatchMs();
    // Unsigned subtraction survives the stopwatch's wrap: last 0xFFFFFFFB and now 5 give 10, which
    // polls.
    if (now - m_lastPollMs < kMinPollIntervalMs && reason != 0) {
        return;
    }
    m_lastPollMs = now;
    for (BInputDevice* device : m_devices) {
        device->PollAndPost();
    }
    // Keyboard controllers share one event ring and EndTick empties it, so ending the tick inside
    // the first loop would hide the events from a second keyboard player and the debug keys.
    for (BInputDevice* device : m_devices) {
        device->EndTick();
    }
}

void BUtlInputManager::ReleaseDevices()
{
    for (BInputDevice* device : m_devices) {
        delete device;
    }
    m_devices.clear();
    if (g_directInput != nullptr) {
        g_directInput->Release();
        g_directInput = nullptr;
    }
}

BUtlInputManager* GetInputManager() { return g_inputManager; }

BUtlInputManager* CreateInputManager()
{
    if (g_inputManager == nullptr) {
        g_inputManager = new BUtlInputManager;
    }
    return g_inputManager;
}

void DestroyInputManager()
{
    delete g_inputManager;
    g_inputManager = nullptr;
}
