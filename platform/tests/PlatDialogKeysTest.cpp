// GetKeyboardState sees the keys a dialog's user holds, as the key messages
// the view or a script gives the dialog say, swallowed or not.
#include "platform/PlatDialogModel.h"
#include "platform/Win32Dialog.h"
#include "platform/Win32Keyboard.h"
#include "platform/testing/dialogs/PlatDialogScript.h"

#include <gtest/gtest.h>

namespace {

// Swallows every key, as a capture dialog does.
class Swallower : public PlatDlgHandler {
public:
    bool PreTranslateKey(PlatDlgDialog&, UINT, WPARAM) override { return true; }
    void OnCommand(PlatDlgDialog& d, int32_t id, uint16_t) override { PlatDlgEnd(d, id); }
};

bool Down(int vk)
{
    uint8_t state[kVirtualKeyCount] = {};
    GetKeyboardState(state);
    return (state[vk] & 0x80) != 0;
}

TEST(PlatDialogKeys, KeyMessagesOfADialogAreTheKeyboardsStateUntilItEnds)
{
    Swallower swallower;
    PlatDlgDialog dialog(PlatTestDeviceDialogTemplate(), nullptr, &swallower);
    PlatDlgUserKey(dialog, WM_KEYDOWN, 'W');
    PlatDlgUserKey(dialog, WM_SYSKEYDOWN, 16);
    EXPECT_TRUE(Down('W'));
    EXPECT_TRUE(Down(16));
    PlatDlgUserKey(dialog, WM_KEYUP, 'W');
    EXPECT_FALSE(Down('W'));
    EXPECT_TRUE(Down(16));
    PlatDlgUserKey(dialog, WM_CHAR, 'Q');  // characters are not keys
    EXPECT_FALSE(Down('Q'));
    {
        PlatDialogScript script;
        script.KeyDown(dialog.name, 'A').Click(dialog.name, IDCANCEL);
        PlatDlgDialog running(PlatTestDeviceDialogTemplate(), nullptr, &swallower);
        PlatDlgRunModal(running);
    }
    EXPECT_FALSE(Down('A'));  // let go of with the dialog
    EXPECT_FALSE(Down(16));
}

}  // namespace
