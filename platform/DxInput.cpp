// DirectInput stand-in over SDL2's game controllers and joysticks, or over
// injected fake pads.
#include "platform/DxInput.h"
#include "platform/PlatInputTest.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Answers DirectInput 8 calls from SDL pads or from a list of fake pads held in memory.
// DirectInput8Create hands out a DirectInput object; its EnumDevices lists the pads and its
// CreateDevice makes a Device for one instance GUID. That device needs SetDataFormat before
// Acquire, and Acquire before Poll and GetDeviceState. Whether it is fake or real is settled in
// CreateDevice and stays so for its life. The fake list, the fake switch and the table of injected
// failures are shared by all objects and guarded by one mutex.
const DIDATAFORMAT c_dfDIJoystick = {24, sizeof(DIJOYSTATE)};
const GUID DIPROP_RANGE = {0x00000004, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};

namespace {

// Not recursive: code holding it must not call InjectedFailure or Device::HasAxis, which lock it
// themselves.
std::mutex g_fakeGuard;
bool g_useFakes = false;
std::vector<PlatFakePad> g_fakes;

// A times of 0 means no failure is set, a positive one is used up call by call, and a negative one
// never runs out. With times 2, two calls fail and the third goes through.
struct Failure {
    HRESULT result = DI_OK;
    int times = 0;
};
// One slot per call, so a new failure for a call replaces the one set before.
Failure g_failures[int(PlatInputCall::kCount)];

// The failure a test has set for the call, counted down; DI_OK when none.
HRESULT InjectedFailure(PlatInputCall call)
{
    std::lock_guard<std::mutex> g(g_fakeGuard);
    Failure& f = g_failures[int(call)];
    if (f.times == 0) {
        return DI_OK;
    }
    // A negative count is left alone, so the failure repeats until it is cleared or replaced.
    if (f.times > 0) {
        --f.times;
    }
    return f.result;
}

// Whether a device of this type answers an enumeration of this class or type.
bool TypeMatches(DWORD wanted, DWORD devType)
{
    if (wanted == DI8DEVCLASS_ALL || wanted == DI8DEVCLASS_GAMECTRL) {
        return true;
    }
    // Only the low byte holds the type, so a devType of 0x0115 answers a search for 0x15.
    return (devType & 0xFF) == wanted;
}

// The caller must hold g_fakeGuard. The first match wins when several pads share a GUID, and the
// pointer leads into g_fakes, so it must not be kept across a change of that list.
PlatFakePad* FindFake(const GUID& g)
{
    for (PlatFakePad& p : g_fakes) {
        if (p.instance == g) {
            return &p;
        }
    }
    return nullptr;
}

// A pad's instance GUID stays the same for the same device across runs: SDL's
// GUID names the model (bus, vendor, product, version); the n-th pad of one
// model has n folded into the last byte.
GUID GuidOfJoystick(int index)
{
    const SDL_JoystickGUID model = SDL_JoystickGetDeviceGUID(index);
    int sameBefore = 0;
    // Counts the pads of the same model listed earlier: three equal pads get 0, 1 and 2.
    for (int i = 0; i < index; ++i) {
        const SDL_JoystickGUID other = SDL_JoystickGetDeviceGUID(i);
        if (std::memcmp(other.data, model.data, 16) == 0) {
            ++sameBefore;
        }
    }
    GUID g;
    // The 16 bytes are copied as they lie in memory, 4 + 2 + 2 + 8, with no byte swapping; the
    // result is only compared for equality with other GUIDs made here.
    std::memcpy(&g.Data1, model.data, 4);
    std::memcpy(&g.Data2, model.data + 4, 2);
    std::memcpy(&g.Data3, model.data + 6, 2);
    std::memcpy(g.Data4, model.data + 8, 8);
    // The first pad of a model keeps SDL's GUID unchanged, as XOR with 0 does nothing. If the last
    // byte is 0x68, the second pad gets 0x69.
    g.Data4[7] = uint8_t(g.Data4[7] ^ sameBefore);
    return g;
}

// Starts SDL's part on first use; later calls return at the check. A failed start is tried again
// on the next call.
bool JoysticksUp()
{
    // The game-controller part knows the button layout of most pads; it brings
    // the joystick part up with it.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) {
        return true;
    }
    return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

// Works out each pad's GUID afresh and returns its SDL device index, or -1. The index holds only
// until SDL's list changes, so callers open the pad at once.
int FindJoystick(const GUID& instance)
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (GuidOfJoystick(i) == instance) {
            return i;
        }
    }
    return -1;
}

// An open SDL pad. A pad SDL knows as a game controller reads its buttons in
// the controller layout (A, B, X, Y, Back, Guide, Start, the stick buttons,
// the shoulders, then the four pad directions as buttons 11 to 14) and its
// left stick as X and Y, the same on every make; any other joystick reads its
// own buttons and its first two axes.
class SdlPad {
public:
    SdlPad() = default;
    // The object owns an SDL handle that its destructor closes; a copy would close it a second
    // time.
    SdlPad(const SdlPad&) = delete;
    SdlPad& operator=(const SdlPad&) = delete;
    ~SdlPad() { Close(); }

    bool Open(int index)
    {
        // Lets go of any earlier pad first, so Acquire can reopen a replugged pad in the same
        // object.
        Close();
        if (SDL_IsGameController(index)) {
            m_controller = SDL_GameControllerOpen(index);
            // This joystick belongs to the controller and is only borrowed here.
            m_joystick = m_controller != nullptr ? SDL_GameControllerGetJoystick(m_controller) : nullptr;
        } else {
            m_joystick = SDL_JoystickOpen(index);
        }
        return m_joystick != nullptr;
    }

    void Close()
    {
        // Closing the controller also ends its borrowed joystick, so only one of the two is
        // closed. Both pointers are then cleared, which makes a second Close do nothing.
        if (m_controller != nullptr) {
            SDL_GameControllerClose(m_controller);
        } else if (m_joystick != nullptr) {
            SDL_JoystickClose(m_joystick);
        }
        m_controller = nullptr;
        m_joystick = nullptr;
    }

    bool IsController() const { return m_controller != nullptr; }

    bool Attached() const { return m_joystick != nullptr && SDL_JoystickGetAttached(m_joystick); }

    // Axis 0 is X, 1 is Y.
    bool HasAxis(int axis) const
    {
        if (m_joystick == nullptr) {
            return false;
        }
        if (m_controller == nullptr) {
            return SDL_JoystickNumAxes(m_joystick) > axis;
        }
        // A controller's mapping may leave the stick out, or name a raw axis the device lacks. Raw
        // axis 1 counts on a pad with two axes, raw axis 2 does not.
        const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForAxis(m_controller, StickAxis(axis));
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_AXIS) {
            return bind.value.axis < SDL_JoystickNumAxes(m_joystick);
        }
        // A stick direction mapped from something other than an axis, such as buttons or a hat,
        // still counts.
        return bind.bindType != SDL_CONTROLLER_BINDTYPE_NONE;
    }

    int16_t Axis(int axis) const
    {
        // A missing axis reads 0, the centre, which Ranged turns into the middle of the range.
        if (!HasAxis(axis)) {
            return 0;
        }
        return m_controller != nullptr ? SDL_GameControllerGetAxis(m_controller, StickAxis(axis))
                                       : SDL_JoystickGetAxis(m_joystick, axis);
    }

    int ButtonCount() const
    {
        if (m_joystick == nullptr) {
            return 0;
        }
        // GetDeviceState writes this many entries into rgbButtons, which has 32; a joystick with
        // 40 buttons shows its first 32.
        return std::min(32, m_controller != nullptr ? int(SDL_CONTROLLER_BUTTON_MAX) : SDL_JoystickNumButtons(m_joystick));
    }

    bool Button(int b) const
    {
        return m_controller != nullptr ? SDL_GameControllerGetButton(m_controller, SDL_GameControllerButton(b)) != 0
                                       : SDL_JoystickGetButton(m_joystick, b) != 0;
    }

    std::string Name() const
    {
        const char* n = nullptr;
        if (m_controller != nullptr) {
            n = SDL_GameControllerName(m_controller);
        } else if (m_joystick != nullptr) {
            n = SDL_JoystickName(m_joystick);
        }
        // SDL may have no name for a pad, and a std::string must not be built from null.
        return n != nullptr ? n : "Gamepad";
    }

private:
    static SDL_GameControllerAxis StickAxis(int axis)
    {
        return axis == 0 ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY;
    }

    SDL_GameController* m_controller = nullptr;
    SDL_Joystick* m_joystick = nullptr;
};

// SetProperty keeps min below max.
struct AxisRange {
    LONG min = 0;
    LONG max = 65535;  // DirectInput's default range
};

// A fake pad (no SDL pad behind it) or a real one, found again by its GUID
// when it has been unplugged and plugged back in.
class Device final : public IDirectInputDevice8A {
public:
    // A new device counts as fake until OpenReal is called.
    explicit Device(const GUID& instance) : m_instance(instance) {}
    ~Device() override = default;

    bool OpenReal(int index)
    {
        m_real = true;
        return m_pad.Open(index);
    }

    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override
    {
        // The count is kept in a local because the member is gone after the delete.
        const uint32_t left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override
    {
        if (const HRESULT injected = InjectedFailure(PlatInputCall::SetDataFormat); FAILED(injected)) {
            return injected;
        }
        // Only the data size is checked, since GetDeviceState fills just the one layout,
        // DIJOYSTATE.
        if (format == nullptr || format->dwDataSize != sizeof(DIJOYSTATE)) {
            return DIERR_INVALIDPARAM;
        }
        m_formatSet = true;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND, DWORD flags) override
    {
        // Exactly one flag of each pair must be given; both or neither is refused. The level is
        // checked but not stored.
        const bool oneOf = ((flags & DISCL_EXCLUSIVE) != 0) != ((flags & DISCL_NONEXCLUSIVE) != 0);
        const bool whenOf = ((flags & DISCL_FOREGROUND) != 0) != ((flags & DISCL_BACKGROUND) != 0);
        return oneOf && whenOf ? DI_OK : DIERR_INVALIDPARAM;
    }

    HRESULT GetObjectInfo(DIDEVICEOBJECTINSTANCEA* info, DWORD object, DWORD how) override
    {
        if (info == nullptr || how != DIPH_BYOFFSET) {
            return DIERR_INVALIDPARAM;
        }
        // Also turns away offsets other than X and Y.
        if (!HasAxis(object)) {
            return DIERR_OBJECTNOTFOUND;
        }
        // Only the offset and the name are filled in; other fields keep what the caller had there.
        info->dwOfs = object;
        std::snprintf(info->tszName, sizeof info->tszName, "%s", object == DIJOFS_X ? "X Axis" : "Y Axis");
        return DI_OK;
    }

    HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) override
    {
        // The null test must come first, and the size test before the cast below, which reads past
        // the header.
        if (header == nullptr || property != DIPROP_RANGE || header->dwSize < sizeof(DIPROPRANGE) ||
            header->dwHow != DIPH_BYOFFSET || !HasAxis(header->dwObj)) {
            return DIERR_INVALIDPARAM;
        }
        const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
        // An empty or reversed range is refused and the old one stays in force.
        if (range->lMin >= range->lMax) {
            return DIERR_INVALIDPARAM;
        }
        // HasAxis let only X and Y through, so anything but X is Y here.
        AxisRange& r = header->dwObj == DIJOFS_X ? m_x : m_y;
        r.min = range->lMin;
        r.max = range->lMax;
        return DI_OK;
    }

    HRESULT Acquire() override
    {
        if (const HRESULT injected = InjectedFailure(PlatInputCall::Acquire); FAILED(injected)) {
            return injected;
        }
        // SetDataFormat must have succeeded once before the device can be acquired.
        if (!m_formatSet) {
            return DIERR_INVALIDPARAM;
        }
        if (!m_real) {
            std::lock_guard<std::mutex> g(g_fakeGuard);
            PlatFakePad* pad = FindFake(m_instance);
            if (pad == nullptr) {
                return DIERR_INPUTLOST;
            }
            // Each try uses up one loss: with 2 set, two calls fail and the third acquires.
            if (pad->inputLostAcquires > 0) {
                --pad->inputLostAcquires;
                return DIERR_INPUTLOST;
            }
        } else if (!m_pad.Attached()) {
            // Unplugged: SDL drops the pad, and a pad plugged back in is a new
            // SDL device with the same GUID.
            SDL_JoystickUpdate();
            const int index = FindJoystick(m_instance);
            // Looking up by GUID matters because a replugged pad may come back under another
            // index.
            if (index < 0 || !m_pad.Open(index)) {
                // With the pad closed, Attached stays false, so the next Acquire searches again.
                m_pad.Close();
                return DIERR_INPUTLOST;
            }
        }
        m_acquired = true;
        return DI_OK;
    }

    HRESULT Unacquire() override
    {
        if (!m_acquired) {
            return DI_NOEFFECT;
        }
        // The SDL pad stays open, so a later Acquire needs no reopening while it is plugged in.
        m_acquired = false;
        return DI_OK;
    }

    HRESULT Poll() override
    {
        if (!m_acquired) {
            return DIERR_NOTACQUIRED;
        }
        if (!m_real) {
            std::lock_guard<std::mutex> g(g_fakeGuard);
            PlatFakePad* pad = FindFake(m_instance);
            if (pad == nullptr) {
                m_acquired = false;
                return DIERR_INPUTLOST;
            }
            if (pad->inputLostPolls > 0) {
                --pad->inputLostPolls;
                // A lost pad drops the acquisition, so Poll and GetDeviceState answer
                // DIERR_NOTACQUIRED until Acquire succeeds again.
                m_acquired = false;
                return DIERR_INPUTLOST;
            }
            return DI_OK;
        }
        // Brings SDL's view of the pad up to date. GetDeviceState makes no update of its own, so
        // it relies on this one for fresh values.
        SDL_JoystickUpdate();
        if (!m_pad.Attached()) {
            m_acquired = false;
            return DIERR_INPUTLOST;
        }
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, void* data) override
    {
        if (data == nullptr || size != sizeof(DIJOYSTATE)) {
            return DIERR_INVALIDPARAM;
        }
        if (const HRESULT injected = InjectedFailure(PlatInputCall::GetDeviceState); FAILED(injected)) {
            return injected;
        }
        if (!m_acquired) {
            return DIERR_NOTACQUIRED;
        }
        // Starts at zero, so axes other than X and Y and buttons beyond the pad's count read 0.
        DIJOYSTATE state{};
        if (!m_real) {
            std::lock_guard<std::mutex> g(g_fakeGuard);
            PlatFakePad* pad = FindFake(m_instance);
            if (pad == nullptr) {
                return DIERR_INPUTLOST;
            }
            state = pad->state;  // fake pads hold their state already ranged
        } else {
            // Centred axes read the middle of their range, as DirectInput's do.
            state.lX = Ranged(m_x, m_pad.Axis(0));
            state.lY = Ranged(m_y, m_pad.Axis(1));
            // All bits set is DirectInput's value for a centred hat. A controller's pad directions
            // arrive as buttons instead.
            for (DWORD& pov : state.rgdwPOV) {
                pov = 0xFFFFFFFFu;
            }
            const int buttons = m_pad.ButtonCount();
            for (int b = 0; b < buttons; ++b) {
                // DirectInput marks a pressed button by the high bit of its byte.
                state.rgbButtons[b] = m_pad.Button(b) ? 0x80 : 0;
            }
        }
        std::memcpy(data, &state, sizeof state);
        return DI_OK;
    }

    HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* info) override
    {
        if (info == nullptr) {
            return DIERR_INVALIDPARAM;
        }
        info->guidInstance = m_instance;
        // Product and instance share one GUID, as they do in EnumDevices.
        info->guidProduct = m_instance;
        info->dwDevType = DI8DEVTYPE_GAMEPAD;
        std::string name;
        if (m_real) {
            name = m_pad.Name();
            info->dwDevType = m_pad.IsController() ? DI8DEVTYPE_GAMEPAD : DI8DEVTYPE_JOYSTICK;
        } else {
            std::lock_guard<std::mutex> g(g_fakeGuard);
            PlatFakePad* pad = FindFake(m_instance);
            // A fake pad removed since the device was made still gets an answer, with a stock name
            // and type.
            name = pad != nullptr ? pad->productName : "Gamepad";
            info->dwDevType = pad != nullptr ? pad->devType : DI8DEVTYPE_GAMEPAD;
        }
        std::snprintf(info->tszProductName, sizeof info->tszProductName, "%s", name.c_str());
        std::snprintf(info->tszInstanceName, sizeof info->tszInstanceName, "%s", name.c_str());
        return DI_OK;
    }

private:
    // Takes g_fakeGuard for a fake pad, so it must be called without it.
    bool HasAxis(DWORD offset) const
    {
        if (offset != DIJOFS_X && offset != DIJOFS_Y) {
            return false;
        }
        if (m_real) {
            return m_pad.HasAxis(offset == DIJOFS_X ? 0 : 1);
        }
        std::lock_guard<std::mutex> g(g_fakeGuard);
        const PlatFakePad* pad = FindFake(m_instance);
        return pad != nullptr && (offset == DIJOFS_X ? pad->hasXAxis : pad->hasYAxis);
    }

    static LONG Ranged(const AxisRange& r, int16_t v)
    {
        // Worked in 64 bits, since the span of two LONGs and the product below can pass 32 bits.
        const int64_t span = int64_t(r.max) - r.min;
        // Maps -32768 to min and 32767 to max. For -1000 to 1000, a centred 0 gives 32768 * 2000 /
        // 65535 = 1000 after rounding down, and so -1000 + 1000 = 0.
        return LONG(r.min + (int64_t(v) + 32768) * span / 65535);
    }

    uint32_t m_refs = 1;
    GUID m_instance;
    bool m_real = false;
    SdlPad m_pad;
    bool m_formatSet = false;
    bool m_acquired = false;
    AxisRange m_x;
    AxisRange m_y;
};

class DirectInput final : public IDirectInput8A {
public:
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override
    {
        const uint32_t left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT CreateDevice(REFGUID instance, IDirectInputDevice8A** device, void*) override
    {
        if (device == nullptr) {
            return DIERR_INVALIDPARAM;
        }
        *device = nullptr;
        // Asked before the lock below is taken, because InjectedFailure locks the same mutex.
        if (const HRESULT injected = InjectedFailure(PlatInputCall::CreateDevice); FAILED(injected)) {
            return injected;
        }
        {
            std::lock_guard<std::mutex> g(g_fakeGuard);
            if (g_useFakes) {
                if (FindFake(instance) == nullptr) {
                    return DIERR_DEVICENOTREG;
                }
                *device = new Device(instance);
                return DI_OK;
            }
        }
        if (!JoysticksUp()) {
            return DIERR_DEVICENOTREG;
        }
        const int index = FindJoystick(instance);
        if (index < 0) {
            return DIERR_DEVICENOTREG;
        }
        auto* made = new Device(instance);
        if (!made->OpenReal(index)) {
            // The count is still 1, so this deletes the half-made device. On success that one
            // reference passes to the caller.
            made->Release();
            return DIERR_DEVICENOTREG;
        }
        *device = made;
        return DI_OK;
    }

    HRESULT EnumDevices(DWORD deviceType, LPDIENUMDEVICESCALLBACKA callback, void* ref, DWORD) override
    {
        if (callback == nullptr) {
            return DIERR_INVALIDPARAM;
        }
        // Pads are gathered first and reported after the lock is released. A callback may call
        // CreateDevice, which takes g_fakeGuard and would deadlock if it were still held.
        std::vector<DIDEVICEINSTANCEA> found;
        bool fakes = false;
        {
            std::lock_guard<std::mutex> g(g_fakeGuard);
            fakes = g_useFakes;
            if (fakes) {
                for (const PlatFakePad& p : g_fakes) {
                    if (TypeMatches(deviceType, p.devType)) {
                        found.push_back(Instance(p.instance, p.productName.c_str(), p.devType));
                    }
                }
            }
        }
        if (!fakes && JoysticksUp()) {
            SDL_JoystickUpdate();  // takes in pads plugged in since the last look
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                const bool controller = SDL_IsGameController(i) == SDL_TRUE;
                const DWORD type = controller ? DI8DEVTYPE_GAMEPAD : DI8DEVTYPE_JOYSTICK;
                if (!TypeMatches(deviceType, type)) {
                    continue;
                }
                // The name falls back from the controller's to the joystick's, and then to
                // "Gamepad" inside Instance.
                const char* name = controller ? SDL_GameControllerNameForIndex(i) : nullptr;
                found.push_back(
                    Instance(GuidOfJoystick(i), name != nullptr ? name : SDL_JoystickNameForIndex(i), type));
            }
        }
        for (const DIDEVICEINSTANCEA& d : found) {
            // Stopping early is no error; the result is DI_OK, as it is when no pad was found.
            if (callback(&d, ref) == DIENUM_STOP) {
                break;
            }
        }
        return DI_OK;
    }

private:
    static DIDEVICEINSTANCEA Instance(const GUID& guid, const char* name, DWORD type)
    {
        DIDEVICEINSTANCEA d{};
        d.dwSize = sizeof d;
        d.guidInstance = d.guidProduct = guid;
        d.dwDevType = type;
        std::snprintf(d.tszProductName, sizeof d.tszProductName, "%s", name != nullptr ? name : "Gamepad");
        // Copied from the product name already cut to fit.
        std::snprintf(d.tszInstanceName, sizeof d.tszInstanceName, "%s", d.tszProductName);
        return d;
    }

    uint32_t m_refs = 1;
};

}  // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFGUID iid, void** out, void*)
{
    if (out == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    *out = nullptr;
    // Only this one version and interface are served; *out is already null by then.
    if (version != DIRECTINPUT_VERSION || iid != IID_IDirectInput8A) {
        return DIERR_INVALIDPARAM;
    }
    if (const HRESULT injected = InjectedFailure(PlatInputCall::Create); FAILED(injected)) {
        return injected;
    }
    *out = static_cast<IDirectInput8A*>(new DirectInput);
    return DI_OK;
}

// Affects later EnumDevices and CreateDevice calls; devices already made keep their kind, and the
// list of fakes is untouched.
void PlatInputUseFakePads(bool on)
{
    std::lock_guard<std::mutex> g(g_fakeGuard);
    g_useFakes = on;
}

// Replaces the whole pad with the same GUID, its loss counters included, or adds a new one. Open
// devices look their pad up on each call, so they see the change at once.
void PlatInputSetFakePad(const PlatFakePad& pad)
{
    std::lock_guard<std::mutex> g(g_fakeGuard);
    if (PlatFakePad* p = FindFake(pad.instance)) {
        *p = pad;
    } else {
        g_fakes.push_back(pad);
    }
}

// Adds without looking for the GUID, so two entries can share one. EnumDevices reports both, while
// FindFake finds the earlier.
void PlatInputAddFakePadAgain(const PlatFakePad& pad)
{
    std::lock_guard<std::mutex> g(g_fakeGuard);
    g_fakes.push_back(pad);
}

// Devices open on these pads then get DIERR_INPUTLOST from Acquire, and from Poll while acquired.
// The fake switch stays as it was.
void PlatInputRemoveFakePads()
{
    std::lock_guard<std::mutex> g(g_fakeGuard);
    g_fakes.clear();
}

// Null when no pad has the GUID. The pointer must be fetched again after pads are added or
// removed, as the list may move or drop its entries.
PlatFakePad* PlatInputFakePad(const GUID& instance)
{
    std::lock_guard<std::mutex> g(g_fakeGuard);
    return FindFake(instance);
}

// A times of 1 fails the next call only, 0 sets no failure, and a negative value fails until
// cleared. The result must be a failing code: callers test it with FAILED and ignore a success
// value, though it is still counted down.
void PlatInputFailCall(PlatInputCall call, HRESULT result, int times)
{
    std::lock_guard<std::mutex> g(g_fakeGuard);
    g_failures[int(call)] = {result, times};
}

void PlatInputClearFailures()
{
    std::lock_guard<std::mutex> g(g_fakeGuard);
    for (Failure& f : g_failures) {
        f = Failure{};
    }
}
