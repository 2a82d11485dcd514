#include "platform/DxInput.h"
#include "platform/PlatInputTest.h"
#include "platform/PlatKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

const GUID kPad = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

struct DxInputTest : ::testing::Test {
    void SetUp() override
    {
        PlatInputUseFakePads(true);
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<void**>(&di), nullptr), DI_OK);
    }
    void TearDown() override
    {
        if (di != nullptr) {
            di->Release();
        }
        PlatInputRemoveFakePads();
        PlatInputUseFakePads(false);
    }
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
    PlatInputSetFakePad(pad);

    int seen = 0;
    di->EnumDevices(DI8DEVCLASS_GAMECTRL, [](const DIDEVICEINSTANCEA* d, void* ref) -> BOOL {
        ++*static_cast<int*>(ref);
        return d->guidInstance == kPad ? DIENUM_CONTINUE : DIENUM_STOP;
    }, &seen, DIEDFL_ATTACHEDONLY);
    EXPECT_EQ(seen, 1);

    IDirectInputDevice8A* dev = Open();
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->Acquire(), DIERR_INVALIDPARAM);  // no data format yet
    ASSERT_EQ(dev->SetDataFormat(&c_dfDIJoystick), DI_OK);
    EXPECT_EQ(dev->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), DIJOFS_X, DIPH_BYOFFSET}, -100, 100};
    EXPECT_EQ(dev->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    ASSERT_EQ(dev->Acquire(), DI_OK);
    ASSERT_EQ(dev->Poll(), DI_OK);
    DIJOYSTATE st{};
    ASSERT_EQ(dev->GetDeviceState(sizeof st, &st), DI_OK);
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
    EXPECT_EQ(dev->GetObjectInfo(&obj, DIJOFS_Y, DIPH_BYOFFSET), DIERR_OBJECTNOTFOUND);
    dev->Release();

    const GUID other = {1, 2, 3, {0}};
    IDirectInputDevice8A* none = nullptr;
    EXPECT_EQ(di->CreateDevice(other, &none, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(none, nullptr);
}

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
    const struct { int sc; int vk; } cases[] = {
        {SDL_SCANCODE_A, 65}, {SDL_SCANCODE_Z, 90}, {SDL_SCANCODE_0, 48}, {SDL_SCANCODE_9, 57},
        {SDL_SCANCODE_ESCAPE, 27}, {SDL_SCANCODE_F1, 112}, {SDL_SCANCODE_F12, 123}, {SDL_SCANCODE_UP, 38},
        {SDL_SCANCODE_LSHIFT, 16}, {SDL_SCANCODE_RCTRL, 17}, {SDL_SCANCODE_SEMICOLON, 186},
        {SDL_SCANCODE_APOSTROPHE, 222}, {SDL_SCANCODE_KP_0, 96}, {SDL_SCANCODE_KP_9, 105},
        {SDL_SCANCODE_NUMLOCKCLEAR, 144}, {SDL_SCANCODE_SCROLLLOCK, 145}, {SDL_SCANCODE_F13, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlatVirtualKeyOfScancode(c.sc), c.vk) << c.sc;
    }
}
