// The configuration program's resources: its string table, the templates of
// its four dialogs, its picture and icons, all made here. Registered once at
// start (the program's main and each test call it; a second call changes
// nothing).
#pragma once

#include <cstdint>

// Dialogs.
constexpr uint32_t IDD_CONFIG = 102;
constexpr uint32_t IDD_CONTROLLER = 145;
constexpr uint32_t IDD_CAPTURE = 146;
constexpr uint32_t IDD_HELP = 147;
// Images.
constexpr int32_t IDR_MAINFRAME = 128;
constexpr int32_t IDI_DIRECTX_OK = 131;
constexpr int32_t IDI_DIRECTX_OLD = 144;
constexpr int32_t IDB_PICTURE = 141;

// Controls of the main dialog.
constexpr int IDC_START_GAME = 10;
constexpr int IDC_HELP_BUTTON = 9;
constexpr int IDC_QUALITY = 1001;
constexpr int IDC_WELCOME = 1000;
constexpr int IDC_DESCRIPTION = 1004;
constexpr int IDC_DIRECTX_TEXT = 1005;
constexpr int IDC_RECOMMENDED_NAME = 1006;
constexpr int IDC_QUALITY_LABEL = 1007;
constexpr int IDC_RECOMMENDED_LABEL = 1008;
constexpr int IDC_DIRECTX_LABEL = 1009;
constexpr int IDC_ICON_OK = 1010;
constexpr int IDC_ICON_OLD = 1011;
constexpr int IDC_PICTURE = 1012;
constexpr int IDC_PLAYER1_LABEL = 1014;  // to 1017
constexpr int IDC_CONFIGURE1 = 1046;     // to 1049
constexpr int IDC_RESET_ALL = 1069;

// Controls of the controller dialog.
constexpr int IDC_DEVICE = 1015;
constexpr int IDC_DEVICE_LABEL = 1046;
constexpr int IDC_RESTORE = 1071;
constexpr int IDC_MENU_GROUP = 1064;
constexpr int IDC_GAME_GROUP = 1070;
constexpr int IDC_SHARED_GROUP = 1072;

// Controls of the capture and help dialogs.
constexpr int IDC_CAPTURE_TEXT = 1048;
constexpr int IDC_HELP_TEXT = 1067;

void RegisterConfigToolResources();
