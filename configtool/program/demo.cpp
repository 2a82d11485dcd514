// A person's run of VXConfig in its real windows: the program as the user
// starts it, driven by mouse and key events pushed into the window of the
// dialog on top, with a PNG of each dialog from the view's own frames:
// <prefix>-main.png, -controller.png, -capture.png, -help.png, -after.png.
// Run it in a folder of its own (it writes Assets/.../VXConfig.INI there).
#include <SDL.h>

#include <cstdio>
#include <map>
#include <string>

#include "configtool/CConfigApp.h"
#include "configtool/ConfigResources.h"
#include "platform/PlatDialogModel.h"
#include "platform/ui/UiView.h"

namespace {

CConfigApp g_theApp;
std::string g_prefix = "vxconfig-run";

// A click on a control, over three turns starting at `at`.
void Click(const PlatDlgDialog& d, int turn, int at, int id)
{
    for (const auto& item : d.items) {
        if (item->id != id) {
            continue;
        }
        const PlatDlgRect r = PlatDlgUnitsToPixels(item->rect);
        const int x = r.x + r.cx / 2;
        const int y = item->kind == PlatDlgKind::ComboBox ? r.y + 8 : r.y + r.cy / 2;
        if (turn == at) {
            UiViewPushMouse(d, SDL_MOUSEMOTION, x, y);
        } else if (turn == at + 1) {
            UiViewPushMouse(d, SDL_MOUSEBUTTONDOWN, x, y);
        } else if (turn == at + 2) {
            UiViewPushMouse(d, SDL_MOUSEBUTTONUP, x, y);
        }
        return;
    }
}

// What the person does in each dialog, by turns since it came on top.
std::map<std::string, int> g_turns;
int g_mainVisits = 0;

void Act(PlatDlgDialog& top)
{
    const std::string name = top.name;
    int& turn = g_turns[name];
    ++turn;
    if (name == "Configuration") {
        if (turn == 1) {
            ++g_mainVisits;
        }
        if (g_mainVisits == 1) {
            if (turn == 30) {
                UiViewSaveNextFrame(g_prefix + "-main.png");
            }
            Click(top, turn, 40, 1046);  // Configure, player 1
        } else if (g_mainVisits == 2) {
            Click(top, turn, 20, 9);  // Help
        } else {
            if (turn == 20) {
                UiViewSaveNextFrame(g_prefix + "-after.png");
            }
            Click(top, turn, 30, IDOK);
        }
    } else if (name == "Controller") {
        if (turn == 30) {
            UiViewSaveNextFrame(g_prefix + "-controller.png");
        }
        Click(top, turn, 40, 1050);  // Assign, Up
        if (turn == 120) {
            UiViewSaveNextFrame(g_prefix + "-controller-after.png");
        }
        Click(top, turn, 130, IDOK);
    } else if (name == "Capture") {
        if (turn == 10) {
            UiViewSaveNextFrame(g_prefix + "-capture.png");
        }
        if (turn == 20) {
            UiViewPushKey(top, SDL_KEYDOWN, SDL_SCANCODE_W);
        }
    } else if (name == "Help") {
        if (turn == 20) {
            UiViewSaveNextFrame(g_prefix + "-help.png");
        }
        Click(top, turn, 30, IDOK);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2) {
        g_prefix = argv[1];
    }
    RegisterConfigToolResources();
    UiInstallView(true);
    PlatDlgSetPump([](PlatDlgDialog& top) {
        // A dialog that comes back on top starts its count again.
        static PlatDlgDialog* last = nullptr;
        if (&top != last) {
            if (top.name != "Controller") {
                g_turns[top.name] = 0;
            } else if (last == nullptr || last->name != "Capture") {
                g_turns[top.name] = 0;
            } else {
                g_turns[top.name] = 99;  // back from the capture: its later steps
            }
            last = &top;
        }
        Act(top);
        UiViewPump(top);
    });
    const int code = AfxWinMain();
    std::printf("VXConfig ended (%d)\n", code);
    SDL_Quit();
    return code;
}
