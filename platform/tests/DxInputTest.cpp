/*
 * Exercises the DirectInput 8 interface over two sources of pads, scripted fake ones and SDL's
 * virtual joysticks, and checks how SDL scancodes turn into virtual key codes. The usual path is
 * to put a pad in place, create a device by its instance GUID, set the data format, acquire, then
 * poll and read the state. The choice between fake and SDL pads, the fake pads themselves and the
 * injected failures live outside the fixtures, so each test has to leave them as it found them.
 * The fixtures do this in TearDown, while the failure test uses up or clears what it injects.
 */
#include "platform/DxInput.h"
#include "platform/PlatInputTest.h"
#include "platform/PlatKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Instance GUID shared by the fake pads; Open() asks for this one, so a test must register a pad
// under it before calling Open().
const GUID kPad = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// Runs a test on fake pads only. A failed ASSERT in SetUp skips the test body but still runs
// TearDown, which is why di starts null and is checked before its release.
struct DxInputTest : ::testing::Test {
    void SetUp() override
    {
        // Switched before DirectInput8Create, so the interface under test is made with the fake
        // source already chosen.
        PlatInputUseFakePads(true);
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<void**>(&di), nullptr), DI_OK);
    }
    void TearDown() override
    {
        if (di != nullptr) {
            di->Release();
        }
        // Fake pads outlive the DirectInput object, so they are removed here; otherwise the next
        // test would enumerate them as well.
        PlatInputRemoveFakePads();
        PlatInputUseFakePads(false);
    }
    // Returns a device the caller must release, or null if creation failed. EXPECT cannot stop the
    // calling test, so callers check for null before using the result.
    IDirectInputDevice8A* Open()
    {
        IDirectInputDevice8A* dev = nullptr;
        EXPECT_EQ(di->CreateDevice(kPad, &dev, nullptr), DI_OK);
        return dev;
    }
    IDirectInput8A* di = nullptr;
};

}  // namespace

TEST_F(DxInputTest, FakePadEnumeratesOpensAndReadsItsState)
{
    PlatFakePad pad;
    pad.instance = kPad;
    pad.productName = "Test Pad";
    pad.state.lX = 11;
    pad.state.rgbButtons[3] = 0x80;
    // The pad is registered only once its fields are filled in, and before it is enumerated or
    // opened.
    PlatInputSetFakePad(pad);

    int seen = 0;
    di->EnumDevices(DI8DEVCLASS_GAMECTRL, [](const DIDEVICEINSTANCEA* d, void* ref) -> BOOL {
        ++*static_cast<int*>(ref);
        // Carries the GUID check in the return value and counts through ref, as a lambda without
        // captures is needed to convert to the callback's function pointer.
        return d->guidInstance == kPad ? DIENUM_CONTINUE : DIENUM_STOP;
    }, &seen, DIEDFL_ATTACHEDONLY);
    EXPECT_EQ(seen, 1);

    IDirectInputDevice8A* dev = Open();
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->Acquire(), DIERR_INVALIDPARAM);  // no data format yet
    ASSERT_EQ(dev->SetDataFormat(&c_dfDIJoystick), DI_OK);
    EXPECT_EQ(dev->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    // The header gives the size of the whole struct, then its own size, then the axis named by its
    // offset in DIJOYSTATE.
    DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), DIJOFS_X, DIPH_BYOFFSET}, -100, 100};
    EXPECT_EQ(dev->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    ASSERT_EQ(dev->Acquire(), DI_OK);
    ASSERT_EQ(dev->Poll(), DI_OK);
    DIJOYSTATE st{};
    ASSERT_EQ(dev->GetDeviceState(sizeof st, &st), DI_OK);
    // The fake's axis value is handed back as set: 11 stays 11 although the range is now -100 to
    // 100. The SDL tests below are the ones that cover scaling.
    EXPECT_EQ(st.lX, 11);
    EXPECT_EQ(st.rgbButtons[3], 0x80);
    DIDEVICEINSTANCEA info{};
    ASSERT_EQ(dev->GetDeviceInfo(&info), DI_OK);
    EXPECT_STREQ(info.tszProductName, "Test Pad");
    dev->Release();
}

TEST_F(DxInputTest, PadWithoutYAxisAndUnknownPads)
{
    PlatFakePad pad;
    pad.instance = kPad;
    pad.hasYAxis = false;
    PlatInputSetFakePad(pad);
    IDirectInputDevice8A* dev = Open();
    ASSERT_NE(dev, nullptr);
    DIDEVICEOBJECTINSTANCEA obj{};
    EXPECT_EQ(dev->GetObjectInfo(&obj, DIJOFS_X, DIPH_BYOFFSET), DI_OK);
    // A missing axis has to be reported as not found, since that is how a caller can tell a pad
    // without a Y axis from one whose Y rests at zero.
    EXPECT_EQ(dev->GetObjectInfo(&obj, DIJOFS_Y, DIPH_BYOFFSET), DIERR_OBJECTNOTFOUND);
    dev->Release();

    const GUID other = {1, 2, 3, {0}};
    IDirectInputDevice8A* none = nullptr;
    EXPECT_EQ(di->CreateDevice(other, &none, nullptr), DIERR_DEVICENOTREG);
    // A refused create must leave the output pointer null, so a caller that tests only the pointer
    // does not use a device that was never made.
    EXPECT_EQ(none, nullptr);
}

// Walks the recovery sequence with counted losses. Two acquires fail and the third succeeds; the
// first poll then loses the input, and that loss also drops the acquisition, so the second poll
// answers NOTACQUIRED rather than INPUTLOST. After another Acquire both counters are used up and
// polling works.
TEST_F(DxInputTest, LostInputUntilReacquired)
{
    PlatFakePad pad;
    pad.instance = kPad;
    pad.inputLostPolls = 1;
    pad.inputLostAcquires = 2;
    PlatInputSetFakePad(pad);
    IDirectInputDevice8A* dev = Open();
    ASSERT_NE(dev, nullptr);
    dev->SetDataFormat(&c_dfDIJoystick);
    EXPECT_EQ(dev->Acquire(), DIERR_INPUTLOST);
    EXPECT_EQ(dev->Acquire(), DIERR_INPUTLOST);
    EXPECT_EQ(dev->Acquire(), DI_OK);
    EXPECT_EQ(dev->Poll(), DIERR_INPUTLOST);
    EXPECT_EQ(dev->Poll(), DIERR_NOTACQUIRED);
    EXPECT_EQ(dev->Acquire(), DI_OK);
    EXPECT_EQ(dev->Poll(), DI_OK);
    dev->Release();
}

TEST(PlatKeys, ScancodesBecomeVirtualKeys)
{
    // The table takes the ends of each run because the two numberings differ: SDL puts 0 after 9,
    // while virtual keys put it before 1, on the main row and the keypad alike. Left shift and
    // right control map to the codes that do not tell sides apart, 16 and 17. F13 stands for a key
    // with no mapping, which gives 0.
    const struct { int sc; int vk; } cases[] = {
        {SDL_SCANCODE_A, 65}, {SDL_SCANCODE_Z, 90}, {SDL_SCANCODE_0, 48}, {SDL_SCANCODE_9, 57},
        {SDL_SCANCODE_ESCAPE, 27}, {SDL_SCANCODE_F1, 112}, {SDL_SCANCODE_F12, 123}, {SDL_SCANCODE_UP, 38},
        {SDL_SCANCODE_LSHIFT, 16}, {SDL_SCANCODE_RCTRL, 17}, {SDL_SCANCODE_SEMICOLON, 186},
        {SDL_SCANCODE_APOSTROPHE, 222}, {SDL_SCANCODE_KP_0, 96}, {SDL_SCANCODE_KP_9, 105},
        {SDL_SCANCODE_NUMLOCKCLEAR, 144}, {SDL_SCANCODE_SCROLLLOCK, 145}, {SDL_SCANCODE_F13, 0},
    };
    for (const auto& c : cases) {
        // The scancode is printed on failure, since the two compared values alone would not say
        // which row is wrong.
        EXPECT_EQ(PlatVirtualKeyOfScancode(c.sc), c.vk) << c.sc;
    }
}

namespace {

// The SDL back end, on SDL's virtual pads: what a real pad would do, without one.
class DxInputSdlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before DirectInput8Create, so that the devices come from SDL and not from the
        // fake list.
        PlatInputUseFakePads(false);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<void**>(&di),
                                     nullptr),
                  DI_OK);
    }
    void TearDown() override
    {
        // Devices go first, while their joysticks and the SDL subsystem still exist; the subsystem
        // is shut down last, after the DirectInput object.
        for (IDirectInputDevice8A* dev : opened) {
            dev->Release();
        }
        // Index 0 is used each time because SDL moves the remaining devices down when one is
        // detached; counting upwards would skip every second one.
        while (SDL_NumJoysticks() > 0) {
            SDL_JoystickDetachVirtual(0);
        }
        di->Release();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    // A game controller (its buttons in the controller layout) or a plain joystick.
    static int Attach(bool controller, int axes, int buttons)
    {
        // Returns SDL's device index, or a negative value on failure. Two pads attached with the
        // same arguments share name, vendor and product id, which is what the test on two pads of
        // one make relies on.
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = uint16_t(axes);
        desc.nbuttons = uint16_t(buttons);
        desc.vendor_id = 0x1234;
        desc.product_id = controller ? 0x0001 : 0x0002;
        desc.name = controller ? "Virtual Pad" : "Virtual Stick";
        return SDL_JoystickAttachVirtualEx(&desc);
    }

    // Copies out the description of each attached device, in enumeration order, so the result
    // stays usable after EnumDevices returns.
    std::vector<DIDEVICEINSTANCEA> Attached()
    {
        std::vector<DIDEVICEINSTANCEA> found;
        di->EnumDevices(
            DI8DEVCLASS_GAMECTRL,
            [](const DIDEVICEINSTANCEA* d, void* ref) -> BOOL {
                static_cast<std::vector<DIDEVICEINSTANCEA>*>(ref)->push_back(*d);
                return DIENUM_CONTINUE;
            },
            &found, DIEDFL_ATTACHEDONLY);
        return found;
    }

    // Opened, ranged -100 to 100 and acquired, as the input manager does.
    IDirectInputDevice8A* OpenRanged(const GUID& guid)
    {
        IDirectInputDevice8A* dev = nullptr;
        EXPECT_EQ(di->CreateDevice(guid, &dev, nullptr), DI_OK);
        if (dev == nullptr) {
            return nullptr;
        }
        // Recorded straight after creation, so TearDown releases the device even if a later step
        // fails. Callers must not release it themselves.
        opened.push_back(dev);
        EXPECT_EQ(dev->SetDataFormat(&c_dfDIJoystick), DI_OK);
        // The range is set per axis, and before Acquire, because DirectInput refuses this property
        // on an acquired device.
        for (DWORD axis : {DIJOFS_X, DIJOFS_Y}) {
            DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), axis, DIPH_BYOFFSET}, -100, 100};
            dev->SetProperty(DIPROP_RANGE, &range.diph);
        }
        EXPECT_EQ(dev->Acquire(), DI_OK);
        return dev;
    }

    // Polls before reading, so values set on the virtual joystick just before the call are picked
    // up. The device must already be acquired.
    static DIJOYSTATE Read(IDirectInputDevice8A* dev)
    {
        DIJOYSTATE st{};
        EXPECT_EQ(dev->Poll(), DI_OK);
        EXPECT_EQ(dev->GetDeviceState(sizeof st, &st), DI_OK);
        return st;
    }

    IDirectInput8A* di = nullptr;
    // Holds the one reference owned for each device; TearDown releases them all.
    std::vector<IDirectInputDevice8A*> opened;
};

}  // namespace

TEST_F(DxInputSdlTest, AGameControllerReadsItsButtonsAndLeftStickRanged)
{
    const int index = Attach(true, 6, 15);
    ASSERT_GE(index, 0) << SDL_GetError();
    const std::vector<DIDEVICEINSTANCEA> pads = Attached();
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_STREQ(pads[0].tszProductName, "Virtual Pad");
    IDirectInputDevice8A* dev = OpenRanged(pads[0].guidInstance);
    ASSERT_NE(dev, nullptr);

    // SDL finds a joystick by instance id only while it is open, so this lookup has to follow
    // OpenRanged.
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(stick, nullptr);
    struct Case {
        int16_t x, y;
        LONG lX, lY;
    };
    // The full span of 65535 steps maps to 200 units above -100, rounded down. For 3600: (3600 +
    // 32768) * 200 / 65535 = 110.99, cut to 110, giving 10. For -3600: 29168 * 200 / 65535 =
    // 89.02, cut to 89, giving -11. Hence the two results are not mirror images.
    const Case cases[] = {{0, 0, 0, 0}, {32767, -32768, 100, -100}, {-32768, 32767, -100, 100}, {3600, -3600, 10, -11}};
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(stick, 0, c.x);
        SDL_JoystickSetVirtualAxis(stick, 1, c.y);
        const DIJOYSTATE st = Read(dev);
        EXPECT_EQ(st.lX, c.lX) << c.x;
        EXPECT_EQ(st.lY, c.lY) << c.y;
    }
    // Buttons 0-14 in the controller layout: A, B, X, Y ... the pad's right direction.
    SDL_JoystickSetVirtualButton(stick, 3, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(stick, 14, SDL_PRESSED);
    const DIJOYSTATE st = Read(dev);
    // Goes over all 32 buttons of DIJOYSTATE, including those the pad lacks, so a press that lands
    // on a wrong or extra index is caught.
    for (int b = 0; b < 32; ++b) {
        EXPECT_EQ(st.rgbButtons[b], b == 3 || b == 14 ? 0x80 : 0) << "button " << b;
    }
}

// The same device object is kept across the unplugging: it reports lost input while the pad is
// away, and Acquire alone brings it back, without a new CreateDevice. That depends on the GUID
// being the same for the pad's second attachment.
TEST_F(DxInputSdlTest, APadKeepsItsGuidWhenPluggedInAgainAndIsFoundAgain)
{
    ASSERT_GE(Attach(true, 6, 15), 0);
    const GUID first = Attached().at(0).guidInstance;
    IDirectInputDevice8A* dev = OpenRanged(first);
    ASSERT_NE(dev, nullptr);

    SDL_JoystickDetachVirtual(0);
    EXPECT_EQ(dev->Poll(), DIERR_INPUTLOST);
    EXPECT_EQ(dev->Acquire(), DIERR_INPUTLOST);  // not back yet

    const int index = Attach(true, 6, 15);
    ASSERT_GE(index, 0);
    ASSERT_EQ(Attached().size(), 1u);
    EXPECT_EQ(Attached()[0].guidInstance, first);
    ASSERT_EQ(dev->Acquire(), DI_OK);
    // Looked up from the new index, as the joystick SDL opened earlier belonged to the detached
    // pad. Acquire has to come first, since SDL returns only open joysticks here.
    SDL_JoystickSetVirtualButton(SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index)), 1, SDL_PRESSED);
    EXPECT_EQ(Read(dev).rgbButtons[1], 0x80);
}

// Both pads are attached at once with identical ids, so a GUID built from vendor and product alone
// would collide and the second pad could not be opened by its own.
TEST_F(DxInputSdlTest, TwoPadsOfOneMakeHaveGuidsOfTheirOwn)
{
    ASSERT_GE(Attach(true, 6, 15), 0);
    ASSERT_GE(Attach(true, 6, 15), 0);
    const std::vector<DIDEVICEINSTANCEA> pads = Attached();
    ASSERT_EQ(pads.size(), 2u);
    EXPECT_NE(pads[0].guidInstance, pads[1].guidInstance);
    EXPECT_NE(OpenRanged(pads[0].guidInstance), nullptr);
    EXPECT_NE(OpenRanged(pads[1].guidInstance), nullptr);
}

TEST_F(DxInputSdlTest, AJoystickWithOneAxisHasNoYAxisAndReadsItsOwnButtons)
{
    // Twenty buttons go beyond the controller layout's 15, so pressing number 17 shows that a
    // plain joystick's buttons are read by their own index.
    const int index = Attach(false, 1, 20);
    ASSERT_GE(index, 0);
    IDirectInputDevice8A* dev = nullptr;
    ASSERT_EQ(di->CreateDevice(Attached().at(0).guidInstance, &dev, nullptr), DI_OK);
    // Opened by hand instead of through OpenRanged, so it must be added here for TearDown to
    // release it.
    opened.push_back(dev);
    DIDEVICEOBJECTINSTANCEA obj{};
    EXPECT_EQ(dev->GetObjectInfo(&obj, DIJOFS_X, DIPH_BYOFFSET), DI_OK);
    EXPECT_EQ(dev->GetObjectInfo(&obj, DIJOFS_Y, DIPH_BYOFFSET), DIERR_OBJECTNOTFOUND);
    ASSERT_EQ(dev->SetDataFormat(&c_dfDIJoystick), DI_OK);
    ASSERT_EQ(dev->Acquire(), DI_OK);
    SDL_JoystickSetVirtualButton(SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index)), 17, SDL_PRESSED);
    EXPECT_EQ(Read(dev).rgbButtons[17], 0x80);
}

namespace {

BOOL Collect(const DIDEVICEINSTANCEA* d, void* ref)
{
    // Stores a copy of the description, not the pointer, and continues so that the whole list is
    // gathered.
    static_cast<std::vector<DIDEVICEINSTANCEA>*>(ref)->push_back(*d);
    return DIENUM_CONTINUE;
}

TEST_F(DxInputTest, TheGamepadTypeFilterLeavesJoysticksOut)
{
    PlatFakePad pad;
    pad.instance = kPad;
    pad.productName = "Pad";
    PlatInputSetFakePad(pad);
    PlatFakePad stick;
    stick.instance = GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    stick.productName = "Stick";
    // Only the stick sets a type; the pad relies on the default of PlatFakePad, which the check on
    // dwDevType below expects to be a gamepad.
    stick.devType = DI8DEVTYPE_JOYSTICK;
    // A second GUID adds a second pad beside the first, as the total of two shows.
    PlatInputSetFakePad(stick);
    std::vector<DIDEVICEINSTANCEA> pads, all;
    di->EnumDevices(DI8DEVTYPE_GAMEPAD, Collect, &pads, DIEDFL_ATTACHEDONLY);
    di->EnumDevices(DI8DEVCLASS_GAMECTRL, Collect, &all, DIEDFL_ATTACHEDONLY);
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_STREQ(pads[0].tszProductName, "Pad");
    EXPECT_EQ(pads[0].dwDevType, DI8DEVTYPE_GAMEPAD);
    EXPECT_EQ(all.size(), 2u);
}

// Each injected failure answers the given number of calls and then lets the real call through, so
// every count here must be used up exactly or it would spill into later steps.
TEST_F(DxInputTest, InjectedFailuresAnswerTheirCallsAsOftenAsAsked)
{
    PlatFakePad pad;
    pad.instance = kPad;
    PlatInputSetFakePad(pad);
    PlatInputFailCall(PlatInputCall::Create, E_FAIL_DI, 1);
    void* made = nullptr;
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &made, nullptr), E_FAIL_DI);
    EXPECT_EQ(made, nullptr);
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &made, nullptr), DI_OK);
    static_cast<IDirectInput8A*>(made)->Release();

    PlatInputFailCall(PlatInputCall::CreateDevice, DIERR_DEVICENOTREG, 1);
    IDirectInputDevice8A* dev = nullptr;
    EXPECT_EQ(di->CreateDevice(kPad, &dev, nullptr), DIERR_DEVICENOTREG);
    dev = Open();
    ASSERT_NE(dev, nullptr);
    PlatInputFailCall(PlatInputCall::SetDataFormat, DIERR_INVALIDPARAM, 1);
    EXPECT_EQ(dev->SetDataFormat(&c_dfDIJoystick), DIERR_INVALIDPARAM);
    EXPECT_EQ(dev->SetDataFormat(&c_dfDIJoystick), DI_OK);
    PlatInputFailCall(PlatInputCall::Acquire, DIERR_INPUTLOST, 2);
    EXPECT_EQ(dev->Acquire(), DIERR_INPUTLOST);
    EXPECT_EQ(dev->Acquire(), DIERR_INPUTLOST);
    EXPECT_EQ(dev->Acquire(), DI_OK);
    // With no count given the failure does not wear off; three reads in a row still fail, and only
    // PlatInputClearFailures ends it.
    PlatInputFailCall(PlatInputCall::GetDeviceState, DIERR_INPUTLOST);  // until cleared
    DIJOYSTATE st{};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dev->GetDeviceState(sizeof st, &st), DIERR_INPUTLOST);
    }
    PlatInputClearFailures();
    // The device is still acquired: the injected read failures did not drop it, so no new Acquire
    // is needed.
    EXPECT_EQ(dev->GetDeviceState(sizeof st, &st), DI_OK);
    dev->Release();
}

}  // namespace
