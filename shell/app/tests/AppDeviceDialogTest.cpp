// The device-selection dialog: what it lists, what OK takes from it, the
// renderer arguments of a choice, and the framework's dialog path (Cancel, a
// failed creation's box and the dialog again).
#include "shell/app/tests/NiAppBaseTestSupport.h"

#include "engine/render/NiDX7Framebuffer.h"
#include "engine/render/NiDX7Renderer.h"
#include "platform/Com.h"
#include "platform/testing/dialogs/PlatDialogScript.h"
#include "shell/tasks/BTaskWindows.h"

#include <functional>

namespace {

// The name the scripts address the dialog by. It differs from the text the first test reads from
// the open dialog, "Select DX7 Display Device".
const char* const kDialog = "Select Desired DirectX7 Device";
// Device records are named by device and adapter, and the driver list shows the same text, so
// these strings serve both for finding records and for checking rows.
const char* const kTnl = "Direct3D T&L HAL on Card A";
const char* const kSoftware = "RGB Emulation on Card A";
const char* const kHal = "Direct3D HAL on Card B";

// Card A (primary, renders in a window): software and T&L devices; Card B (a
// secondary, never in a window): a HAL device. The list puts the primary's
// hardware first and the rest after, in the order reported: T&L, software, HAL.
PlatDrawProfile TwoCards()
{
    PlatDrawProfile p;
    // Both cards start as copies of the default profile's first driver, and b is copied from a
    // after a's edits, so whatever is not overridden below stays equal on the two cards.
    PlatDrawDriverProfile a = PlatDrawDefaultProfile().drivers[0];
    a.adapter = "Card A";
    // The software device is reported before the T&L one. A driver list that merely kept the
    // reported order would therefore show it at row 0 and fail the row checks.
    a.devices = {PlatSoftwareDeviceProfile(), PlatHardwareDeviceProfile(true)};
    // 640 x 480 x 16 sits at index 2, behind 640 x 480 x 32, so preselecting it needs a match on
    // size and depth together; neither the first row nor the first 640 x 480 would do. Card B has
    // only the 32-bit one, which gives the case without a match.
    a.modes = {{800, 600, 32}, {640, 480, 32}, {640, 480, 16}, {1024, 768, 16}};
    PlatDrawDriverProfile b = a;
    b.kind = PlatDriverKind::AttachedSecondary;
    b.guid = PlatGuid(0x3E1);
    b.name = "Card B";
    b.adapter = "Card B";
    b.devices = {PlatHardwareDeviceProfile(false)};
    b.modes = {{800, 600, 16}, {640, 480, 32}};
    p.drivers = {a, b};
    return p;
}

// Returns a pointer the enumeration still owns, or null if no name matches exactly. The tests
// compare these addresses with the dialog's row data and choices, so the device list must not be
// rebuilt between the lookup and the comparison.
const NiDX7DeviceDesc* Device(const char* name)
{
    for (const auto& d : NiDX7Renderer::EnumerateDevices()) {
        if (d->m_kName == name) {
            return d.get();
        }
    }
    return nullptr;
}

// The texts in row order. The control must exist in the dialog, since the result of Item is
// dereferenced unchecked.
std::vector<std::string> Rows(PlatDlgDialog& d, int32_t id)
{
    std::vector<std::string> rows;
    for (const PlatDlgRow& r : d.Item(id)->rows) {
        rows.push_back(r.text);
    }
    return rows;
}

// A user who checks the dialog at each turn before acting; a turn past the
// last step cancels, failing the test.
class Turns {
public:
    // The pump callback captures this object, so a Turns must be declared before the dialog runs
    // and outlive it. The dialog's loop calls back once a turn, and each call runs one step.
    explicit Turns(std::vector<std::function<void(PlatDlgDialog&)>> steps) : m_steps(std::move(steps))
    {
        PlatDlgSetPump([this](PlatDlgDialog& top) {
            if (m_next < m_steps.size()) {
                // The index moves on before the step runs, so a step that leads to another turn
                // gets the next step and not itself again.
                m_steps[m_next++](top);
            } else {
                ADD_FAILURE() << "the dialog is still open after the last step";
                // Without this the modal loop would never return and the test would hang instead
                // of failing.
                PlatDlgEnd(top, 0);
            }
        });
    }
    // Removes the callback, which would otherwise keep a pointer to a destroyed object for the
    // next dialog.
    ~Turns() { PlatDlgSetPump(nullptr); }
    // The steps begun so far; compared with the number given, it shows whether the dialog closed
    // early.
    size_t Taken() const { return m_next; }

private:
    std::vector<std::function<void(PlatDlgDialog&)>> m_steps;
    size_t m_next = 0;
};

class AppDeviceDialogTest : public NiAppBaseTest {
protected:
    void SetUp() override
    {
        NiAppBaseTest::SetUp();
        PlatDrawUseProfile(TwoCards());
        // Two devices of Card A and one of Card B. Enumerating here also means the records exist
        // before a test looks one up or arms a failing call.
        ASSERT_EQ(NiDX7Renderer::EnumerateDevices().size(), 3u);
    }
    // An application that asks the dialog, with its windows.
    TestApp& DialogApp()
    {
        auto* app = new TestApp;
        app->realRenderer = true;
        // UsesDeviceDialog needs this flag and a full-screen depth of 0; with either missing,
        // CreateRenderer would take the settings' path.
        app->m_bShowDeviceDialog = true;
        m_app = app;
        // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in
        // void functions.
        EXPECT_NE(app->Window().Create(SW_SHOW), nullptr);
        return *app;
    }
};

class AppDeviceDialogRendererTest : public NiAppRendererTest {
protected:
    void SetUp() override
    {
        NiAppRendererTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to check for
        // it before going on.
        if (IsSkipped()) {
            return;
        }
        PlatDrawUseProfile(TwoCards());
    }
};

}  // namespace

// Walks one dialog through windowed, full screen, Card B, windowed again and OK. Each step checks
// the lists left by the previous action and then acts, so the order of the steps matters.
TEST_F(AppDeviceDialogTest, TheListsFollowTheModeAndTheDriverWith640x480x16Preselected)
{
    const NiDX7DeviceDesc* tnl = Device(kTnl);
    const NiDX7DeviceDesc* software = Device(kSoftware);
    ASSERT_TRUE(tnl != nullptr && software != nullptr && Device(kHal) != nullptr);
    Turns turns({
        [&](PlatDlgDialog& d) {
            EXPECT_EQ(d.text, "Select DX7 Display Device");
            EXPECT_EQ(d.style, 0x90C80BC4u);
            EXPECT_EQ(Rows(d, kAppModeList), (std::vector<std::string>{"Windowed", "Fullscreen"}));
            EXPECT_EQ(d.Item(kAppModeList)->rows[1].data, 1u);
            EXPECT_EQ(d.Item(kAppModeList)->curSel, 0);
            // Windowed: only the devices that render in a window.
            EXPECT_EQ(Rows(d, kAppDriverList), (std::vector<std::string>{kTnl, kSoftware}));
            // The row data is the address of the device record itself, the same pointer the choice
            // is expected to hold after OK.
            EXPECT_EQ(d.Item(kAppDriverList)->rows[1].data, reinterpret_cast<uintptr_t>(software));
            EXPECT_EQ(d.Item(kAppDriverList)->curSel, 0);
            EXPECT_TRUE(d.Item(kAppResolutionList)->rows.empty());
            EXPECT_TRUE(PlatDlgUserChooseRow(d, kAppModeList, 1));
        },
        [&](PlatDlgDialog& d) {
            EXPECT_EQ(Rows(d, kAppDriverList), (std::vector<std::string>{kTnl, kSoftware, kHal}));
            EXPECT_EQ(d.Item(kAppDriverList)->curSel, 0);
            // Card A's modes in its order; 640 x 480 x 16 is the third.
            EXPECT_EQ(Rows(d, kAppResolutionList),
                      (std::vector<std::string>{"800 x 600 x 32 bpp", "640 x 480 x 32 bpp", "640 x 480 x 16 bpp",
                                                "1024 x 768 x 16 bpp"}));
            EXPECT_EQ(d.Item(kAppResolutionList)->curSel, 2);
            // The mode rows point into the device's own mode list, so row 2 leads to m_kModes[2]
            // without a copy.
            EXPECT_EQ(d.Item(kAppResolutionList)->rows[2].data, reinterpret_cast<uintptr_t>(&tnl->m_kModes[2]));
            EXPECT_TRUE(PlatDlgUserChooseRow(d, kAppDriverList, 2));
        },
        [&](PlatDlgDialog& d) {
            // Card B has no 640 x 480 x 16: nothing is selected.
            EXPECT_EQ(Rows(d, kAppResolutionList),
                      (std::vector<std::string>{"800 x 600 x 16 bpp", "640 x 480 x 32 bpp"}));
            EXPECT_EQ(d.Item(kAppResolutionList)->curSel, -1);
            EXPECT_TRUE(PlatDlgUserChooseRow(d, kAppModeList, 0));
        },
        [&](PlatDlgDialog& d) {
            EXPECT_EQ(Rows(d, kAppDriverList), (std::vector<std::string>{kTnl, kSoftware}));
            EXPECT_TRUE(d.Item(kAppResolutionList)->rows.empty());
            EXPECT_TRUE(PlatDlgUserChooseRow(d, kAppDriverList, 1));
        },
        [&](PlatDlgDialog& d) {
            // Windowed again is no change of mode: the lists stay as they are.
            EXPECT_TRUE(PlatDlgUserChooseRow(d, kAppModeList, 0));
            // Row 1 was chosen in the step before. Had the lists been refilled, the selection
            // would be back at row 0, as after the real changes of mode.
            EXPECT_EQ(d.Item(kAppDriverList)->curSel, 1);
            EXPECT_TRUE(PlatDlgUserClick(d, IDOK));
        },
    });
    AppDeviceChoice choice;
    EXPECT_TRUE(AppRunDeviceDialog(nullptr, choice));
    EXPECT_EQ(turns.Taken(), 5u);
    EXPECT_EQ(choice.device, software);
    EXPECT_FALSE(choice.fullScreen);
    // A windowed choice carries no mode, even though a full-screen one was preselected earlier in
    // the same dialog.
    EXPECT_EQ(choice.mode, nullptr);
    EXPECT_FALSE(choice.deepZBuffer);
}

TEST_F(AppDeviceDialogTest, OkTakesTheDeviceTheModeAndTheCheckBoxAndCancelTakesNothing)
{
    const NiDX7DeviceDesc* tnl = Device(kTnl);
    const NiDX7DeviceDesc* hal = Device(kHal);
    ASSERT_TRUE(tnl != nullptr && hal != nullptr);
    struct Choose {
        int32_t id;
        // Rows count from 0, which leaves -1 free to mark a button or check box.
        int32_t row;  // -1: a click
    };
    const struct {
        const char* name;
        std::vector<Choose> steps;
        bool ok;
        const NiDX7DeviceDesc* device;
        bool fullScreen;
        const NiDX7DisplayMode* mode;
        bool deep;
    } cases[] = {
        {"OK at once: windowed on the first device", {{IDOK, -1}}, true, tnl, false, nullptr, false},
        {"full screen: the preselected mode",
         {{kAppModeList, 1}, {IDOK, -1}}, true, tnl, true, &tnl->m_kModes[2], false},
        {"Card B, its second mode, the deep z-buffer",
         {{kAppModeList, 1}, {kAppDriverList, 2}, {kAppResolutionList, 1}, {kAppDeepZBufferCheck, -1}, {IDOK, -1}},
         true, hal, true, &hal->m_kModes[1], true},
        {"Card B without a mode chosen", {{kAppModeList, 1}, {kAppDriverList, 2}, {IDOK, -1}}, true, hal, true,
         nullptr, false},
        {"Cancel", {{kAppModeList, 1}, {IDCANCEL, -1}}, false, nullptr, false, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh script for each case, filled before the dialog opens, because AppRunDeviceDialog
        // returns only when the dialog has ended.
        PlatDialogScript script;
        for (const Choose& step : c.steps) {
            if (step.row < 0) {
                script.Click(kDialog, step.id);
            } else {
                script.ChooseRow(kDialog, step.id, step.row);
            }
        }
        AppDeviceChoice choice;
        EXPECT_EQ(AppRunDeviceDialog(nullptr, choice), c.ok);
        EXPECT_EQ(script.Remaining(), 0u);
        // After Cancel only the return value and the used-up script count; the device, mode and
        // flags in that table row are fillers.
        if (c.ok) {
            EXPECT_EQ(choice.device, c.device);
            EXPECT_EQ(choice.fullScreen, c.fullScreen);
            EXPECT_EQ(choice.mode, c.mode);
            EXPECT_EQ(choice.deepZBuffer, c.deep);
        }
    }
}

TEST_F(AppDeviceDialogTest, ADoubleClickOnADriverActsAsOk)
{
    Turns turns({
        [](PlatDlgDialog& d) { EXPECT_TRUE(PlatDlgUserChooseRow(d, kAppDriverList, 1)); },
        [](PlatDlgDialog& d) {
            // Sends the notification straight to the dialog procedure: the control's id in the low
            // word, the double-click code in the high word and the list's handle in lParam. Row 1
            // was chosen a turn earlier, so the result can be told from the default row 0.
            AppDeviceDialogProc(d.Handle(), WM_COMMAND, MAKEWPARAM(uint16_t(kAppDriverList), CBN_DBLCLK),
                                reinterpret_cast<LPARAM>(d.Item(kAppDriverList)->Handle()));
            EXPECT_TRUE(d.ended);
        },
    });
    AppDeviceChoice choice;
    EXPECT_TRUE(AppRunDeviceDialog(nullptr, choice));
    EXPECT_EQ(choice.device, Device(kSoftware));
}

TEST_F(AppDeviceDialogTest, AChoiceGivesMakeRenderersArguments)
{
    TestApp app(800, 600);
    // Made-up handles that only need to differ, so that the table can tell which of the two ends
    // up as the window.
    HWND main = reinterpret_cast<HWND>(uintptr_t(0x100));
    HWND render = reinterpret_cast<HWND>(uintptr_t(0x200));
    NiDX7DisplayMode mode32;
    mode32.m_uiWidth = 800;
    mode32.m_uiHeight = 600;
    // Red, green, blue and alpha masks, then the bits per pixel. The last number is what separates
    // the two modes' colour flags: 32 gives 0x10, 16 gives 8.
    mode32.m_kPixelFormat = NiPixelLayout(0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0u, 32u);
    NiDX7DisplayMode mode16;
    mode16.m_uiWidth = 1024;
    mode16.m_uiHeight = 768;
    mode16.m_kPixelFormat = NiPixelLayout(0xF800u, 0x07E0u, 0x001Fu, 0u, 16u);
    // The flags add up from independent parts. In the last row flag 4, the 16-bit z-buffer (1) and
    // 16-bit colour (8) make 0xD; in the row before, the deep z-buffer (2) and 32-bit colour
    // (0x10) make 0x12. Windowed rows carry no colour flag. The device is null throughout, as the
    // arguments do not include it.
    const struct {
        bool flag4;
        AppDeviceChoice choice;
        bool fullScreen;
        uint32_t width, height, flags;
        HWND window;
    } cases[] = {
        // Windowed: size 0 x 0 in the render window; 1 (16-bit z) or 2 (deep z), 4 by the flag.
        {false, {nullptr, false, nullptr, false}, false, 0, 0, 0x1, render},
        {true, {nullptr, false, nullptr, true}, false, 0, 0, 0x4 | 0x2, render},
        // Full screen without a mode: 640 x 480 with 16-bit colour (8).
        {false, {nullptr, true, nullptr, false}, true, 640, 480, 0x1 | 0x8, main},
        // With a mode: its size, 0x10 for 32 bits, 8 for 16.
        {false, {nullptr, true, &mode32, true}, true, 800, 600, 0x2 | 0x10, main},
        {true, {nullptr, true, &mode16, false}, true, 1024, 768, 0x4 | 0x1 | 0x8, main},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("row " + std::to_string(row++));
        app.m_bRendererFlag4 = c.flag4;
        // The settings' 0x40 never joins the dialog's flags.
        app.m_bRendererFlag40Off = false;
        const NiAppDX7Arguments a = app.DeviceDialogArguments(c.choice, main, render);
        EXPECT_EQ(a.fullScreen, c.fullScreen);
        EXPECT_EQ(a.width, c.width);
        EXPECT_EQ(a.height, c.height);
        EXPECT_EQ(a.flags, c.flags);
        EXPECT_EQ(a.window, c.window);
        // The focus window is the main window in each row, also when a windowed renderer draws in
        // the render window.
        EXPECT_EQ(a.focus, main);
    }
}

TEST_F(AppDeviceDialogTest, CancelGivesNoRenderer)
{
    TestApp& app = DialogApp();
    ASSERT_TRUE(app.UsesDeviceDialog());
    PlatDialogScript script;
    script.Click(kDialog, IDCANCEL);
    EXPECT_FALSE(app.CreateRenderer());
    EXPECT_EQ(app.Renderer(), nullptr);
    EXPECT_STREQ(NiAppBase::RendererErrorText(), "Failed to create a Direct3D DX7 renderer");
    EXPECT_EQ(script.Remaining(), 0u);
    // Cancel ends the attempt silently; the message box belongs to a creation that was tried and
    // failed.
    EXPECT_TRUE(script.Boxes().empty());
}

TEST_F(AppDeviceDialogTest, AFailedCreationShowsItsBoxAndTheDialogAgain)
{
    TestApp& app = DialogApp();
    HWND main = app.Window().MainWindow();
    RECT before{};
    GetClientRect(main, &before);
    // The DirectDraw object's capabilities cannot be read: the renderer's error text.
    PlatFailCall("IDirectDraw7::GetCaps", 1, DDERR_GENERIC);
    PlatDialogScript script;
    // OK leads to the failing creation, its box is answered, and the dialog opens again. The final
    // Cancel is what ends the loop and makes CreateRenderer return false.
    script.Click(kDialog, IDOK).Answer("", IDOK).Click(kDialog, IDCANCEL);
    EXPECT_FALSE(app.CreateRenderer());
    // Fault settings are global, so they are cleared before the remaining checks and later tests.
    PlatClearFaults();
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text,
              "D3D Render Creation Error\nError string from renderer was:\n"
              "\"Creation failed: Direct Draw Caps query failed\"\n");
    EXPECT_EQ(script.Boxes()[0].caption, "Renderer Creation Failure");
    EXPECT_EQ(script.Boxes()[0].over, "");
    RECT after{};
    GetClientRect(main, &after);
    // The failed attempt must leave the main window's client area at the size it had before the
    // dialog.
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(AppDeviceDialogRendererTest, AfterAFailureTheNextChoiceMakesTheRenderer)
{
    auto* app = new TestApp;
    app->realRenderer = true;
    app->m_bShowDeviceDialog = true;
    // Stored before the first ASSERT, which may leave the test early, so that the fixture already
    // knows the application.
    m_app = app;
    ASSERT_NE(app->Window().Create(SW_SHOW), nullptr);
    // Enumerates before the fault is armed, so that the failing call is met by the renderer's
    // creation and not by the enumeration.
    NiDX7Renderer::EnumerateDevices();
    PlatFailCall("IDirectDraw7::GetCaps", 1, DDERR_GENERIC);
    PlatDialogScript script;
    // The first OK takes the defaults and fails. The second dialog starts afresh, so the script
    // switches to full screen again before the resolution list has rows; choosing row 0 replaces
    // the preselected row 2. The driver is left alone and stays the T&L device.
    script.Click(kDialog, IDOK)
        .Answer("", IDOK)
        .ChooseRow(kDialog, kAppModeList, 1)
        .ChooseRow(kDialog, kAppResolutionList, 0)
        .Click(kDialog, IDOK);
    ASSERT_TRUE(app->CreateRenderer()) << NiDX7Renderer::LastErrorText();
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(script.Boxes().size(), 1u);
    auto* renderer = NiKindCast<NiDX7Renderer>(app->Renderer());
    ASSERT_NE(renderer, nullptr);
    // Full screen on Card A's first mode, 800 x 600 x 32.
    EXPECT_STREQ(renderer->DeviceName(), kTnl);
    EXPECT_EQ(renderer->CurrentFramebuffer()->GetKind(), NiDX7Framebuffer::FLIPPING);
    EXPECT_EQ(renderer->FramebufferWidth(), 800u);
    EXPECT_EQ(renderer->FramebufferHeight(), 600u);
    // The full-screen renderer switches the desktop itself, so the chosen mode must show up there
    // as well as in the framebuffer's size.
    const PlatDisplayModeProfile desktop = PlatDrawDesktopMode();
    EXPECT_EQ(desktop.width, 800u);
    EXPECT_EQ(desktop.height, 600u);
    EXPECT_EQ(desktop.bitsPerPixel, 32u);
    // The movie players see the full screen the dialog chose.
    EXPECT_TRUE(GetTaskWindows().fullScreen);
    EXPECT_EQ(GetTaskWindows().mainWindow, app->Window().MainWindow());
}
