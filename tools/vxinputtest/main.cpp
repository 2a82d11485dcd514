// vxinputtest: opens a small window and shows, for every player, the button
// mask that the input manager posts while the real keyboard and gamepads are
// used. Players 1 and 2 use the default keyboard keys; each attached gamepad is
// given to the next of players 3 and 4 with the default gamepad buttons. Every
// user-input message is printed; the window title shows each player's mask.
//
//   vxinputtest [--seconds N]    (without --seconds it runs until the window closes)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/BUtlStopwatch.h"
#include "foundation/GameConfig.h"
#include "platform/DxInput.h"
#include "platform/PlatKeyEvents.h"
#include "platform/Win32.h"
#include "shell/input/BUtlInputManager.h"
#include "shell/input/InputKeyEvents.h"
#include "shell/input/InputSeams.h"
#include "shell/input/NiKeyboard.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgHandler.h"
#include "shell/messages/BMsgListener.h"
#include "shell/messages/BMsgUserInput.h"

namespace {

// UP, DOWN, LEFT, RIGHT, CANCEL, SELECT, HOLD, START, ROTATERIGHT, ROTATELEFT,
// SOFTDROP, HARDDROP as gamepad codes (buttons 0-14, stick 15 up, 16 down,
// 17 right, 18 left).
const uint32_t kPadMap[GameConfig::kActions] = {15, 16, 18, 17, 1, 0, 2, 3, 0, 1, 16, 15};

struct PadList {
    GUID pads[2];
    int count = 0;
};

BOOL CollectPad(const DIDEVICEINSTANCEA* device, void* ref)
{
    auto* list = static_cast<PadList*>(ref);
    // The GUID goes into the configuration; it is the same on every run.
    const GUID& g = device->guidInstance;
    std::printf("gamepad for player %d: %s {%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}\n", 3 + list->count,
                device->tszProductName, unsigned(g.Data1), unsigned(g.Data2), unsigned(g.Data3), g.Data4[0],
                g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    list->pads[list->count++] = device->guidInstance;
    return list->count < 2 ? DIENUM_CONTINUE : DIENUM_STOP;
}

void AssignPads()
{
    void* created = nullptr;
    if (FAILED(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr))) {
        return;
    }
    auto* input = static_cast<IDirectInput8A*>(created);
    PadList list;
    input->EnumDevices(DI8DEVCLASS_GAMECTRL, &CollectPad, &list, DIEDFL_ATTACHEDONLY);
    input->Release();
    for (int i = 0; i < list.count; ++i) {
        uint32_t(&map)[GameConfig::kControlWords] = GetGameConfig()->controlMaps[2 + i];
        std::memcpy(map, kPadMap, sizeof kPadMap);
        GameConfig::SetMapGuid(map, list.pads[i]);
    }
    if (list.count == 0) {
        std::printf("no gamepad attached\n");
    }
}

class MaskPrinter : public BMsgListener {
public:
    MaskPrinter() : BMsgListener("mask printer") {}

    bool Process(const BMsgMessageRef& message) override
    {
        BMsgUserInputRef input(message);
        if (!input) {
            return false;
        }
        const int player = input->GetPlayer();
        std::printf("player %d  buttons 0x%05X  pressed 0x%05X  time %u ms  frame %u\n", player + 1,
                    unsigned(input->GetButtons()), unsigned(input->GetPressed()), unsigned(input->GetTime()),
                    unsigned(input->GetFrameStamp()));
        std::fflush(stdout);
        if (player >= 0 && player < GameConfig::kPlayers) {
            m_masks[player] = input->GetButtons();
            m_changed = true;
        }
        return true;
    }

    // The window title, once per change.
    bool TakeTitle(std::string& title)
    {
        if (!m_changed) {
            return false;
        }
        m_changed = false;
        char text[160];
        std::snprintf(text, sizeof text, "vxinputtest  P1 %05X  P2 %05X  P3 %05X  P4 %05X", unsigned(m_masks[0]),
                      unsigned(m_masks[1]), unsigned(m_masks[2]), unsigned(m_masks[3]));
        title = text;
        return true;
    }

private:
    uint32_t m_masks[GameConfig::kPlayers] = {};
    bool m_changed = true;
};

}  // namespace

int main(int argc, char** argv)
{
    long seconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::strtol(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: vxinputtest [--seconds N]\n");
            return 2;
        }
    }

    CreateGlobalStopwatch();
    CreateMessageFactory();
    BMsgRegister_BMsgUserInput();
    CreateMainMessageHandler();
    auto* printer = new MaskPrinter;
    GetMainMessageHandler()->AddChild(BMsgListenerRef(printer));
    CreateGameConfig();
    AssignPads();

    if (!PlatKeyWindowOpen("vxinputtest", 560, 120)) {
        return 1;
    }
    std::printf("keys of player 1: arrows, Escape, Enter, Shift, F1, Ctrl, Space; of player 2: the keypad and F12\n"
                "close the window to end\n");
    NiKeyboard keyboard;
    SetInputKeyboard(&keyboard);
    BUtlInputManager* manager = CreateInputManager();
    if (!manager->InitDevices()) {
        std::fprintf(stderr, "DirectInput is not available: no controllers\n");
    }

    uint32_t frame = 0;
    bool running = true;
    while (running && (seconds <= 0 || GetGlobalStopwatch()->GetElapsedMs() < uint32_t(seconds) * 1000u)) {
        // As the window procedure takes key messages.
        running = DeliverPlatformKeyEvents(keyboard);
        manager->Update(0);
        GetMainMessageHandler()->Pump();
        std::string title;
        if (printer->TakeTitle(title)) {
            PlatKeyWindowSetTitle(title.c_str());
        }
        SetGfxFrameCounter(++frame);
        Sleep(10);
    }

    DestroyInputManager();
    SetInputKeyboard(nullptr);
    PlatKeyWindowClose();
    DestroyMainMessageHandler();
    DestroyGameConfig();
    DestroyGlobalStopwatch();
    return 0;
}
