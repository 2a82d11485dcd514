/*
 * Drives a pad controller through a fake DirectInput pad whose buttons, stick and losses the tests
 * set directly. SetUp registers the fake first, opens and acquires it through the usual
 * DirectInput calls, then hands the device to the controller; later edits to Fake() show up at the
 * next Poll. The cases cover button and stick decoding, then how a lost pad is regained, reported
 * and reported again.
 */
#include "shell/input/BJoyController.h"

#include <gtest/gtest.h>

#include "platform/PlatInputTest.h"
#include "shell/input/tests/InputTestSupport.h"

namespace {

constexpr char kLost[] = "Lost player 2 input device";

// A pad opened and acquired as the input manager does, bound as a gamepad
// player: code c sets bit c (codes 0 to 18).
class BJoyControllerTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        PlatInputSetFakePad(MakePad(1));
        void* created = nullptr;
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr), DI_OK);
        m_input = static_cast<IDirectInput8A*>(created);
        IDirectInputDevice8A* device = nullptr;
        ASSERT_EQ(m_input->CreateDevice(MakePad(1).instance, &device, nullptr), DI_OK);
        ASSERT_EQ(device->SetDataFormat(&c_dfDIJoystick), DI_OK);
        ASSERT_EQ(device->Acquire(), DI_OK);
        m_device = device;
        // Player 2 is the number that kLost expects in the report.
        m_pad = std::make_unique<BJoyController>(device, 2);
        for (uint32_t code = 0; code <= 18; ++code) {
            m_pad->SetBinding(code, 1u << code);
        }
    }
    void TearDown() override
    {
        // The controller holds the device, so it goes before the DirectInput object that made it,
        // the order ReleaseDevices also keeps.
        m_pad.reset();
        if (m_input != nullptr) {
            m_input->Release();
        }
        InputTest::TearDown();
    }
    // Needs the pad to be registered; the tests do not use it after PlatInputRemoveFakePads.
    static PlatFakePad& Fake() { return *PlatInputFakePad(MakePad(1).instance); }

    IDirectInput8A* m_input = nullptr;
    IDirectInputDevice8A* m_device = nullptr;  // the controller's
    std::unique_ptr<BJoyController> m_pad;
};

}  // namespace

TEST_F(BJoyControllerTest, ButtonsZeroToFourteenByTheirTopBit)
{
    EXPECT_EQ(m_pad->Poll(0), 0u);
    Fake().state.rgbButtons[0] = 0x80;
    Fake().state.rgbButtons[3] = 0xFF;
    Fake().state.rgbButtons[5] = 0x7F;  // top bit clear: up
    Fake().state.rgbButtons[14] = 0x80;
    Fake().state.rgbButtons[15] = 0x80;  // beyond the read buttons
    Fake().state.rgbButtons[31] = 0x80;
    // The sum is 0x4009; a button 15 read by mistake would add 0x8000, the bit bound to stick up.
    EXPECT_EQ(m_pad->Poll(0), 0x1u | 0x8u | 0x4000u);
    EXPECT_EQ(m_pad->GetEventCount(), 1u);
    EXPECT_EQ(m_pad->GetEventTime(0), 0u);
}

TEST_F(BJoyControllerTest, StickDeadZone)
{
    struct Case {
        LONG x, y;
        uint32_t mask;
    };
    // Codes 15 to 18 follow the buttons, and a negative y means up.
    const uint32_t up = 1u << 15, down = 1u << 16, right = 1u << 17, left = 1u << 18;
    // 10 is still inside the dead zone and 11 is outside, on either axis and in either direction;
    // diagonals set two bits.
    const Case cases[] = {
        {0, 0, 0},           {10, 10, 0},           {-10, -10, 0},        {11, 0, right},
        {-11, 0, left},      {0, 11, down},         {0, -11, up},         {100, -100, right | up},
        {-100, 100, left | down},
    };
    for (const Case& c : cases) {
        Fake().state.lX = c.x;
        Fake().state.lY = c.y;
        EXPECT_EQ(m_pad->Poll(0), c.mask) << "x " << c.x << " y " << c.y;
    }
}

TEST_F(BJoyControllerTest, LostInputIsAcquiredAgainInTheSamePoll)
{
    Fake().state.rgbButtons[2] = 0x80;
    Fake().inputLostPolls = 1;
    // All but the last permitted attempt fail, so the poll just succeeds and no loss is reported.
    Fake().inputLostAcquires = BJoyController::kAcquireAttempts - 1;
    EXPECT_EQ(m_pad->Poll(0), 0x4u);
    EXPECT_EQ(SoftReports(kLost), 0u);
}

TEST_F(BJoyControllerTest, UnpluggedPadReportsOnceAndGivesNoButtons)
{
    Fake().state.rgbButtons[2] = 0x80;
    EXPECT_EQ(m_pad->Poll(0), 0x4u);
    PlatInputRemoveFakePads();
    for (int tick = 0; tick < 50; ++tick) {
        EXPECT_EQ(m_pad->Poll(0), 0u);
    }
    EXPECT_EQ(SoftReports(kLost), 1u);
}

TEST_F(BJoyControllerTest, PollFailureOtherThanLostGivesNoButtons)
{
    Fake().state.rgbButtons[0] = 0x80;
    EXPECT_EQ(m_pad->Poll(0), 0x1u);
    // Polls of an unacquired device fail with "not acquired", which is not
    // answered by acquiring again.
    m_device->Unacquire();
    EXPECT_EQ(m_pad->Poll(0), 0u);
    EXPECT_EQ(m_pad->Poll(0), 0u);
    EXPECT_EQ(SoftReports(kLost), 0u);
}

TEST_F(BJoyControllerTest, APadPluggedBackInWorksAgainAndALaterLossIsReportedAgain)
{
    PlatInputRemoveFakePads();
    EXPECT_EQ(m_pad->Poll(0), 0u);
    EXPECT_EQ(m_pad->Poll(0), 0u);
    EXPECT_EQ(SoftReports(kLost), 1u);

    PlatFakePad back = MakePad(1);
    back.state.rgbButtons[4] = 0x80;
    PlatInputSetFakePad(back);
    // The same instance GUID lets the existing controller take the pad back; working again also
    // re-arms the report, so the next loss brings the count to 2.
    EXPECT_EQ(m_pad->Poll(0), 0x10u);
    EXPECT_EQ(m_pad->Poll(0), 0x10u);

    PlatInputRemoveFakePads();
    EXPECT_EQ(m_pad->Poll(0), 0u);
    EXPECT_EQ(SoftReports(kLost), 2u);
}
