// The four dialogs drawn offscreen by the dialog view as they stand when they
// close, written as PNG files beside the tests (vxconfig_<dialog>.png).
#include "configtool/CCaptureDlg.h"
#include "configtool/CConfigDlg.h"
#include "configtool/CControllerDlg.h"
#include "configtool/CHelpDlg.h"
#include "configtool/tests/ConfigDialogTestSupport.h"
#include "platform/testing/dialogs/PlatDialogScript.h"

namespace {

using ConfigPicturesTest = ConfigProgramTest;

// Pixels are 0xAABBGGRR.
int Red(uint32_t p) { return int(p & 0xFF); }
int Green(uint32_t p) { return int((p >> 8) & 0xFF); }
int Blue(uint32_t p) { return int((p >> 16) & 0xFF); }

// The centre of a control, in pixels of the dialog's client area.
std::pair<int, int> Centre(PlatDlgRect units)
{
    const PlatDlgRect px = PlatDlgUnitsToPixels(units);
    return {px.x + px.cx / 2, px.y + px.cy / 2};
}

TEST_F(ConfigPicturesTest, EachDialogIsDrawnWithItsPictureAndIcons)
{
    PlatDialogScript script;
    Watched<CConfigDlg> main;
    main.picture = true;
    script.Click("Configuration", IDCANCEL);
    main.DoModal();
    const UiPixels& px = main.shown.pixels;
    if (px.width == 0) {
        GTEST_SKIP() << "the view draws nothing here";
    }
    // 372 x 328 units at 7 x 15 pixels per 4 x 8 units.
    EXPECT_EQ(px.width, 651);
    EXPECT_EQ(px.height, 615);
    EXPECT_TRUE(UiWritePng((m_oldFolder / "vxconfig_main.png").string(), px));
    // DirectX 8 is there: the green state icon shows, the amber one is hidden.
    const auto icon = Centre({132, 280, 20, 20});
    const uint32_t mid = px.At(icon.first - 4, icon.second - 4);
    EXPECT_GT(Green(mid), Red(mid) + 60) << std::hex << mid;
    // The picture's floor row is a stack of blocks, none of them grey.
    const PlatDlgRect picture = PlatDlgUnitsToPixels({7, 7, 110, 314});
    const uint32_t floor = px.At(picture.x + picture.cx / 16, picture.y + picture.cy - 6);
    EXPECT_GT(std::max({Red(floor), Green(floor), Blue(floor)}) - std::min({Red(floor), Green(floor), Blue(floor)}), 60)
        << std::hex << floor;

    GameConfig& record = *GetGameConfig();
    Watched<CControllerDlg> controller(record.controlMaps[0]);
    controller.picture = true;
    script.Click("Controller", IDCANCEL);
    controller.DoModal();
    EXPECT_EQ(controller.shown.pixels.width, 388);  // 222 x 318 units
    EXPECT_EQ(controller.shown.pixels.height, 596);
    EXPECT_TRUE(UiWritePng((m_oldFolder / "vxconfig_controller.png").string(), controller.shown.pixels));

    Watched<CCaptureDlg> capture;
    capture.m_device = g_guidKeyboard;
    capture.picture = true;
    script.Click("Capture", IDCANCEL);
    capture.DoModal();
    EXPECT_EQ(capture.shown.pixels.width, 325);  // 186 x 95 units
    EXPECT_EQ(capture.shown.pixels.height, 178);
    EXPECT_TRUE(UiWritePng((m_oldFolder / "vxconfig_capture.png").string(), capture.shown.pixels));

    Watched<CHelpDlg> help;
    help.picture = true;
    script.Click("Help", IDOK);
    help.DoModal();
    EXPECT_EQ(help.shown.pixels.width, 423);  // 242 x 241 units
    EXPECT_EQ(help.shown.pixels.height, 451);
    EXPECT_TRUE(UiWritePng((m_oldFolder / "vxconfig_help.png").string(), help.shown.pixels));
}

}  // namespace
