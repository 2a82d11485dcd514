/*
 * Makes the configuration program's strings, dialog layouts and pictures in memory and hands them
 * to the UI layer. RegisterConfigToolResources drives it all: it registers the fixed texts,
 * generates the button and key names and pairs them with ids from the keyboard name table, then
 * builds the templates and paints the images. What it registers by pointer is held in statics, so
 * the pointers stay valid until exit. The keyboard must be ready before the call, because the name
 * table translates virtual keys.
 */
#include "configtool/ConfigResources.h"

#include <string>
#include <vector>

#include "configtool/CControllerDlg.h"
#include "configtool/ConfigKeyTables.h"
#include "platform/ui/UiResources.h"

namespace {

// Ids 30 to 44 (buttons), 98 to 192 and 197 (keys) are left out because
// RegisterConfigToolResources generates them; a new text must not take one of these. Texts 66, 198
// and 199 are format strings with two, three and one %s, so a changed wording has to keep the
// number and order of its arguments.
const UiStringEntry kTexts[] = {
    {1, "DirectX 8.0 is correctly installed.  You are ready to play Vorlix Worlds."},
    {2, "DirectX 8.0 is currently not installed on your system.  Please insert the Vorlix Worlds CD and run the setup "
        "program."},
    {3, "You currently have a previous version of DirectX on your system.  Vorlix Worlds needs DirectX 8.0 or higher "
        "to correctly run.  Please upgrade DirectX by placing the Vorlix Worlds CD in your CD drive and run setup."},
    {4, "Vorlix Worlds Configuration"},
    {5, "High"},
    {6, "Medium"},
    {7, "Low"},
    {8, "Quality"},
    {9, "Recommended"},
    {10, "DirectX Installed:"},
    {11, "OK"},
    {12, "Cancel"},
    {13, "Help"},
    {14, "Vorlix Worlds\r\nBlocks falling through worlds of their own\r\n\r\nWelcome to the Vorlix Worlds Configuration "
         "program."},
    {15, "Activates all graphical features and special effects in Vorlix Worlds.  It is recommended that you have at "
         "least a 600 MHz processor and a 3-D video card with hardware transformation & lighting."},
    {16, "Turns off some special effects allowing the gameplay to remain at optimum speed.  It is recommended that you "
         "have at least a 400 MHz processor and a 3-D video card with 8 MB of RAM."},
    {17, "Turns off all special effects for systems that do not have 3-D hardware acceleration.  It is recommended "
         "that you have at least a 266 MHz processor."},
    {18, "Player 1"},
    {19, "Player 2"},
    {20, "Player 3"},
    {21, "Player 4"},
    {22, "Configure"},
    {23, "Start Game"},
    {24, "Vorlix Worlds Error"},
    {25, "Assign"},
    {26, "Up"},
    {27, "Down"},
    {28, "Left"},
    {29, "Right"},
    {45, "Start/Pause"},
    {47, "Rotate Right"},
    {48, "Rotate Left"},
    {49, "Hard Drop"},
    {50, "Soft Drop"},
    {51, "Select"},
    {53, "Hold"},
    {54, "Controller"},
    {55, "Press a button on the controller now.  This will assign the button you pressed on the controller to the "
         "Vorlix Worlds input.  If the controller is unresponsive, press cancel to leave this dialog.  "},
    {56, "Configure Controller for Player"},
    {57, "Gamepad Input"},
    {58, "Keyboard"},
    {60, "(none)"},
    {61, "Configuration Help"},
    {62, "This program allows you to set up Vorlix Worlds for the best play on your computer.\r\n\r\nSelecting System "
         "Quality\r\n\r\nSelect the quality setting that best describes your computer.  The configuration program will "
         "check your system and suggest the setting that should give you the best play experience.  However, if your "
         "game is difficult to control, you can select a lower quality level.\r\n\r\nSelecting a video quality that "
         "is higher than recommended may cause the game controls to feel sluggish and could make play difficult.  "
         "\r\n\r\nController Selection\r\n\r\nEach player can choose a specific controller (keyboard, joystick, or "
         "joypad) and customize the layout of that controller.  \r\n\r\nTo select a controller, press the Configure "
         "button for the appropriate player, then select the controller you would like to use from the list.  After "
         "selecting a controller, you can remap the game actions on that controller.\r\n\r\n"},
    {63, "Unknown"},
    {64, "To change the mapping for a game action, select the action from the available choices. Then press a button "
         "on the controller (or a key on the keyboard) for that action.  For instance, if you wish to change the "
         "button that controls the Rotate Left action, press the \"Assign\" button next to Rotate Left, then press the "
         "controller button you want to use.  This will remap the controller.  You can also select any of the choices "
         "displayed in the pull-down list.  Press the \"Restore\" button to undo any changes you have made, \"Cancel\" "
         "to leave without keeping your changes, or \"OK\" to keep your changes and exit.\r\n\r\nSaving Your "
         "Configuration\r\n\r\nOnce you have finished configuring Vorlix Worlds, you may select \"OK\" from the main "
         "window to save your changes and exit, select \"Cancel\" to quit without saving, or select \"Start Game\" to "
         "save your configuration and immediately start playing Vorlix Worlds.  The \"Reset All\" button will reset "
         "ALL controllers to the default settings."},
    {65, "Reset All"},
    {66, "%s is currently used by %s.  Please make another selection.  "},
    {67, "another key"},
    {68, "Conflict Error"},
    {69, "Game Navigation Controls"},
    {70, "Menu Navigation Controls"},
    {71, "Restore"},
    {96, "Shared Navigation Controls"},
    {198, "The control you are attempting to set has already been set for %s [ %s ].  Do you want to remove this "
          "control from %s?"},
    {199, "%s:"},
    {200, "Are you sure that you want to reset every setting on each controller and keyboard?"},
    {201, "Reset Confirmation"},
};

// Names of the keyboard rows after "(none)", in the name table's order; their
// ids run from 98 with "Numpad 2" at 197 (KeyboardNameTable).
std::vector<std::string> KeyNames()
{
    // These 30 names match the first 30 entries of kNamedKeys, up to virtual key 48. Nothing
    // checks the pairing, so a name added or moved here without the same change there shifts the
    // names that follow it.
    std::vector<std::string> n = {"Back Space",   "Tab",        "Return",        "ESC",       "Caps Lock",
                                  "Shift",        "Control",    "Semicolon",     "Equals",    "Comma",
                                  "Minus",        "Period",     "Slash",         "Back Quote", "Open Bracket",
                                  "Back Slash",   "Close Bracket", "Quote",      "Space",     "Page Up",
                                  "Page Down",    "End",        "Home",          "Left Arrow", "Up Arrow",
                                  "Right Arrow",  "Down Arrow", "Insert",        "Delete",    "0 (zero)"};
    // Starts at 1 because "0 (zero)" already closes the list above.
    for (char c = '1'; c <= '9'; ++c) {
        n.push_back(std::string(1, c));
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        n.push_back(std::string(1, c));
    }
    n.push_back("Num Lock");
    for (int d = 0; d <= 9; ++d) {
        n.push_back("Numpad " + std::to_string(d));
    }
    // Order of virtual keys 106, 107, 109, 110 and 111.
    for (const char* s : {"Numpad *", "Numpad +", "Numpad -", "Numpad .", "Numpad /"}) {
        n.push_back(s);
    }
    for (int f = 1; f <= 12; ++f) {
        n.push_back("F" + std::to_string(f));
    }
    // Ends the list at 30 + 9 + 26 + 1 + 10 + 5 + 12 + 3 = 96 names, one for each named key.
    for (const char* s : {"Print Screen", "Scroll Lock", "Pause"}) {
        n.push_back(s);
    }
    return n;
}

// Sets five fields and leaves any others at the template's defaults. The rectangle is left, top,
// width and height in dialog units.
PlatDlgItemTemplate Item(PlatDlgKind kind, int id, PlatDlgRect r, uint32_t style = 0, int32_t image = 0)
{
    PlatDlgItemTemplate t;
    t.kind = kind;
    t.id = id;
    t.rect = r;
    t.style = style;
    t.image = image;
    return t;
}

// Multi-line because several of the texts shown this way contain \r\n breaks.
constexpr uint32_t kReadOnlyText = PLAT_ES_READONLY | PLAT_ES_MULTILINE;

// Three columns: the picture, three stacked group boxes from x 124 to 304, and the buttons from x
// 312 to 365. The outer margin is 7 units, so a wider column means moving the ones to its right
// and widening the dialog.
PlatDlgTemplate MainTemplate()
{
    PlatDlgTemplate t;
    t.name = "Configuration";
    t.rect = {0, 0, 372, 328};
    auto& i = t.items;
    i.push_back(Item(PlatDlgKind::Picture, IDC_PICTURE, {7, 7, 110, 314}, 0, IDB_PICTURE));
    i.push_back(Item(PlatDlgKind::Edit, IDC_WELCOME, {124, 7, 180, 50}, kReadOnlyText));
    // The three boxes share id -1 and so can't be told apart by id; they serve as plain frames.
    i.push_back(Item(PlatDlgKind::GroupBox, -1, {124, 62, 180, 96}));
    i.push_back(Item(PlatDlgKind::Static, IDC_QUALITY_LABEL, {132, 76, 50, 10}));
    i.push_back(Item(PlatDlgKind::ComboBox, IDC_QUALITY, {184, 74, 112, 60}));
    i.push_back(Item(PlatDlgKind::Static, IDC_RECOMMENDED_LABEL, {132, 94, 50, 10}));
    i.push_back(Item(PlatDlgKind::Static, IDC_RECOMMENDED_NAME, {184, 94, 112, 10}));
    i.push_back(Item(PlatDlgKind::Edit, IDC_DESCRIPTION, {132, 108, 164, 44}, kReadOnlyText));
    i.push_back(Item(PlatDlgKind::GroupBox, -1, {124, 164, 180, 82}));
    // Label and button ids run in step with the player, so both ranges must stay consecutive.
    // Player 4 (p = 3) gets label 1017 at y 226 and button 1049 at y 224, whose lower edge at 238
    // still fits the box that ends at 246.
    for (int p = 0; p < 4; ++p) {
        i.push_back(Item(PlatDlgKind::Static, IDC_PLAYER1_LABEL + p, {132, 178 + p * 16, 60, 10}));
        i.push_back(Item(PlatDlgKind::PushButton, IDC_CONFIGURE1 + p, {232, 176 + p * 16, 64, 14}));
    }
    i.push_back(Item(PlatDlgKind::GroupBox, -1, {124, 252, 180, 69}));
    i.push_back(Item(PlatDlgKind::Static, IDC_DIRECTX_LABEL, {132, 264, 80, 10}));
    // Both state icons fill the same rectangle and neither is hidden here, so they overlap until
    // one is hidden.
    i.push_back(Item(PlatDlgKind::Icon, IDC_ICON_OK, {132, 280, 20, 20}, 0, IDI_DIRECTX_OK));
    i.push_back(Item(PlatDlgKind::Icon, IDC_ICON_OLD, {132, 280, 20, 20}, 0, IDI_DIRECTX_OLD));
    i.push_back(Item(PlatDlgKind::Edit, IDC_DIRECTX_TEXT, {158, 276, 138, 40}, kReadOnlyText));
    i.push_back(Item(PlatDlgKind::PushButton, IDOK, {312, 7, 53, 14}));
    i.push_back(Item(PlatDlgKind::PushButton, IDCANCEL, {312, 25, 53, 14}));
    i.push_back(Item(PlatDlgKind::PushButton, IDC_HELP_BUTTON, {312, 43, 53, 14}));
    // The default-button style goes to Start Game, not to OK.
    i.push_back(Item(PlatDlgKind::PushButton, IDC_START_GAME, {312, 61, 53, 14}, PLAT_BS_DEFPUSHBUTTON));
    i.push_back(Item(PlatDlgKind::PushButton, IDC_RESET_ALL, {312, 79, 53, 14}));
    return t;
}

// Lays out one row for each of the twelve actions, in three groups. The control ids come from
// ControllerActionOf, which keeps the template and the dialog code on one table.
PlatDlgTemplate ControllerTemplate()
{
    PlatDlgTemplate t;
    t.name = "Controller";
    t.rect = {0, 0, 222, 318};
    auto& i = t.items;
    i.push_back(Item(PlatDlgKind::Static, IDC_DEVICE_LABEL, {7, 9, 50, 10}));
    i.push_back(Item(PlatDlgKind::ComboBox, IDC_DEVICE, {60, 7, 155, 80}));
    // The menu set's own actions, the game set's own, then those of both.
    struct Group {
        // The box height follows from the number of actions, but top is given by hand.
        int id;
        int top;
        std::vector<int> actions;
    };
    // The tops leave 6 units between boxes: four rows make a box 4 * 17 + 16 = 84 high, so the
    // first ends at 110 and the next starts at 116; five rows end at 217, and the last starts at
    // 223. One more row in a group means moving what lies below it by 17 and making the dialog
    // taller.
    const Group groups[] = {
        {IDC_MENU_GROUP, 26, {GameConfig::kUp, GameConfig::kDown, GameConfig::kSelect, GameConfig::kCancel}},
        {IDC_GAME_GROUP, 116,
         {GameConfig::kHold, GameConfig::kRotateRight, GameConfig::kRotateLeft, GameConfig::kSoftDrop,
          GameConfig::kHardDrop}},
        {IDC_SHARED_GROUP, 223, {GameConfig::kLeft, GameConfig::kRight, GameConfig::kStart}},
    };
    for (const Group& g : groups) {
        const int rows = int(g.actions.size());
        i.push_back(Item(PlatDlgKind::GroupBox, g.id, {7, g.top, 208, rows * 17 + 16}));
        for (int r = 0; r < rows; ++r) {
            const ControllerAction& a = ControllerActionOf(g.actions[size_t(r)]);
            // Rows are 17 units apart, the first 14 below the top of the box to clear its caption.
            // Rotate Left, third in the game group, gets y = 116 + 14 + 34 = 164. The small
            // offsets below line up the label and the button with the list.
            const int y = g.top + 14 + r * 17;
            i.push_back(Item(PlatDlgKind::Static, a.label, {15, y + 2, 60, 10}));
            // The height of 120 far exceeds the row pitch because a combo box's template height
            // includes its opened list.
            i.push_back(Item(PlatDlgKind::ComboBox, a.list, {77, y, 90, 120}));
            i.push_back(Item(PlatDlgKind::PushButton, a.assign, {171, y - 1, 38, 14}));
        }
    }
    // The last group ends at 223 + 67 = 290, which leaves 8 units above these buttons.
    i.push_back(Item(PlatDlgKind::PushButton, IDOK, {50, 298, 50, 14}, PLAT_BS_DEFPUSHBUTTON));
    i.push_back(Item(PlatDlgKind::PushButton, IDCANCEL, {105, 298, 50, 14}));
    i.push_back(Item(PlatDlgKind::PushButton, IDC_RESTORE, {160, 298, 50, 14}));
    return t;
}

// Has Cancel but no OK. The button is centred: (186 - 50) / 2 = 68.
PlatDlgTemplate CaptureTemplate()
{
    PlatDlgTemplate t;
    t.name = "Capture";
    t.rect = {0, 0, 186, 95};
    t.items.push_back(Item(PlatDlgKind::Static, IDC_CAPTURE_TEXT, {10, 10, 166, 50}));
    t.items.push_back(Item(PlatDlgKind::PushButton, IDCANCEL, {68, 70, 50, 14}));
    return t;
}

// The help text goes into an edit box, not a static, with the read-only style that keeps it from
// being changed. OK is centred at (242 - 50) / 2 = 96.
PlatDlgTemplate HelpTemplate()
{
    PlatDlgTemplate t;
    t.name = "Help";
    t.rect = {0, 0, 242, 241};
    t.items.push_back(Item(PlatDlgKind::Edit, IDC_HELP_TEXT, {7, 7, 228, 200}, kReadOnlyText));
    t.items.push_back(Item(PlatDlgKind::PushButton, IDOK, {96, 216, 50, 14}, PLAT_BS_DEFPUSHBUTTON));
    return t;
}

// Pixels are 0xAABBGGRR.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | (b << 16) | (g << 8) | r; }

// A pixel buffer stored row by row from the top left, so pixel (x, y) is px[y * w + x]. The vector
// gets its full size in the constructor and the drawing methods never resize it, which keeps
// px.data() stable for a canvas that stays in place.
struct Canvas {
    int w, h;
    std::vector<uint32_t> px;
    Canvas(int width, int height, uint32_t fill) : w(width), h(height), px(size_t(width) * height, fill) {}
    void Fill(int x0, int y0, int cx, int cy, uint32_t c)
    {
        for (int y = y0; y < y0 + cy; ++y) {
            for (int x = x0; x < x0 + cx; ++x) {
                // Clips pixel by pixel, so a shape may hang over any border without writing
                // outside the buffer. Pixels are replaced, not blended.
                if (x >= 0 && y >= 0 && x < w && y < h) {
                    px[size_t(y) * w + x] = c;
                }
            }
        }
    }
    // A block: a lit top-left edge, a shaded bottom-right edge.
    void Block(int x, int y, int size, uint32_t r, uint32_t g, uint32_t b)
    {
        // At least 1, so that blocks smaller than 6 pixels still get an edge; sizes 14 and 16 both
        // give 2.
        const int edge = size / 6 > 0 ? size / 6 : 1;
        // Three overlapping squares, whose order matters. At size 16 the shade covers 16 by 16,
        // the lit colour then covers the top-left 14 by 14, and the face covers 12 by 12 from (2,
        // 2). That leaves 2 lit pixels at the top and left and 2 shaded ones at the bottom and
        // right. Red 230 becomes 138 in shade and 242 when lit.
        Fill(x, y, size, size, Rgb(r * 3 / 5, g * 3 / 5, b * 3 / 5));
        Fill(x, y, size - edge, size - edge, Rgb((r + 255) / 2, (g + 255) / 2, (b + 255) / 2));
        Fill(x + edge, y + edge, size - 2 * edge, size - 2 * edge, Rgb(r, g, b));
    }
};

struct Colour {
    uint32_t r, g, b;
};
// The digits in Picture's stack rows index this array, so it needs at least five entries.
const Colour kColours[] = {{230, 60, 50}, {250, 190, 40}, {60, 190, 90}, {50, 130, 230}, {170, 80, 210}};

// The left panel: blocks falling down a night-blue well onto a stack.
Canvas Picture()
{
    // 128 by 368 pixels is a grid of 8 columns and 23 rows of 16-pixel cells.
    Canvas c(128, 368, 0);
    for (int y = 0; y < c.h; ++y) {
        // One-pixel rows shade from (10, 20, 60) at the top to (29, 59, 149) at the bottom. They
        // cover the whole canvas, so none of the transparent fill remains.
        c.Fill(0, y, c.w, 1, Rgb(10 + 20 * y / c.h, 20 + 40 * y / c.h, 60 + 90 * y / c.h));
    }
    const int s = 16;
    // The stack: rows from the floor up, with gaps.
    const char* rows[] = {"01234320", "3210.134", "24.01423", ".3..20.1", "......4."};
    // String 0 is the floor row, drawn at y = 368 - 16 = 352, and string 4 is the highest, at y =
    // 288. Each string must have 8 characters, one for each column.
    for (int r = 0; r < 5; ++r) {
        for (int col = 0; col < 8; ++col) {
            const char k = rows[r][col];
            if (k != '.') {
                // A digit picks the colour: '3' gives kColours[3], the blue one.
                const Colour& k2 = kColours[k - '0'];
                c.Block(col * s, c.h - (r + 1) * s, s, k2.r, k2.g, k2.b);
            }
        }
    }
    // A falling piece and a few stars.
    const Colour& t = kColours[4];
    // Cells are column and row counted from the top left, unlike the stack: {4, 11} is drawn at
    // (64, 176).
    const int tee[4][2] = {{3, 10}, {4, 10}, {5, 10}, {4, 11}};
    for (const auto& p : tee) {
        c.Block(p[0] * s, p[1] * s, s, t.r, t.g, t.b);
    }
    const Colour& l = kColours[1];
    const int ell[4][2] = {{1, 4}, {1, 5}, {1, 6}, {2, 6}};
    for (const auto& p : ell) {
        c.Block(p[0] * s, p[1] * s, s, l.r, l.g, l.b);
    }
    // Multiplying and taking the remainder scatters the stars without a random source, so each run
    // paints the same picture; i = 3 lands at (31, 141). The stars stay above y 150, clear of the
    // T piece that starts at 160.
    for (int i = 0; i < 40; ++i) {
        c.Fill((i * 53) % c.w, (i * 97) % 150, 1, 1, Rgb(220, 220, 255));
    }
    return c;
}

// The program's icon: an L of three blocks and one more.
Canvas ProgramIcon()
{
    // Fill 0 has zero alpha, so what the blocks don't cover stays transparent. Four 14-pixel
    // blocks from 2 to 30 leave a 2-pixel border.
    Canvas c(32, 32, 0);
    c.Block(2, 2, 14, 230, 60, 50);
    c.Block(2, 16, 14, 250, 190, 40);
    c.Block(16, 16, 14, 50, 130, 230);
    c.Block(16, 2, 14, 60, 190, 90);
    return c;
}

// DirectX state icons: a green disc with a tick, an amber one with a bar.
Canvas StateIcon(bool ready)
{
    Canvas c(32, 32, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int dx = x - 16, dy = y - 16;
            // A disc of radius 15 around (16, 16), as 15 * 15 = 225. Pixels outside it keep alpha
            // 0.
            if (dx * dx + dy * dy <= 225) {
                c.px[size_t(y) * 32 + x] = ready ? Rgb(40, 170, 60) : Rgb(235, 160, 30);
            }
        }
    }
    const uint32_t white = Rgb(255, 255, 255);
    if (ready) {
        // The short stroke steps down and right from (8, 15) to (12, 19); the long one then climbs
        // from (13, 19) to (22, 10). Each step is a 3 by 3 square, so the strokes join up.
        for (int i = 0; i < 5; ++i) {
            c.Fill(8 + i, 15 + i, 3, 3, white);
        }
        for (int i = 0; i < 10; ++i) {
            c.Fill(13 + i, 19 - i, 3, 3, white);
        }
    } else {
        // A bar with a separate dot below it, making an exclamation mark.
        c.Fill(14, 7, 4, 12, white);
        c.Fill(14, 22, 4, 4, white);
    }
    return c;
}

}  // namespace

void RegisterConfigToolResources()
{
    // A plain flag without a lock, so the first call should finish before another thread can make
    // one.
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    UiRegisterStrings(kTexts, sizeof kTexts / sizeof kTexts[0]);
    // Owns the characters that the entries below point to, so it has to outlive this call.
    static std::vector<std::string> texts;
    static std::vector<UiStringEntry> entries;
    for (uint32_t b = 1; b <= 15; ++b) {
        texts.push_back("Button " + std::to_string(b));
    }
    const std::vector<std::string> keys = KeyNames();
    // Key names follow the 15 button names, so key name n sits at texts[15 + n].
    texts.insert(texts.end(), keys.begin(), keys.end());
    // Pointers are taken only now that texts has stopped growing. A reallocation would move the
    // strings, and short ones may keep their characters inside the string object, leaving earlier
    // c_str() pointers dangling.
    for (uint32_t b = 0; b < 15; ++b) {
        // Id 30 is "Button 1", whose code is 0, as in GamepadNameTable.
        entries.push_back({30 + b, texts[b].c_str()});
    }
    size_t count = 0;
    const ConfigNameRow* rows = KeyboardNameTable(&count);
    // Row 0 is "(none)", already registered as text 60, so row r takes key name r - 1. Row 69, for
    // example, is virtual key 98 with id 197, and texts[83] holds "Numpad 2". The second bound
    // keeps the index within the names should the table ever be longer.
    for (size_t r = 1; r < count && r - 1 < keys.size(); ++r) {
        entries.push_back({rows[r].stringId, texts[15 + r - 1].c_str()});
    }
    UiRegisterStrings(entries.data(), entries.size());

    // Static because the addresses of the elements are registered; the order must match the
    // indexes used below.
    static const PlatDlgTemplate templates[] = {MainTemplate(), ControllerTemplate(), CaptureTemplate(),
                                                HelpTemplate()};
    UiRegisterDialogTemplate(IDD_CONFIG, &templates[0]);
    UiRegisterDialogTemplate(IDD_CONTROLLER, &templates[1]);
    UiRegisterDialogTemplate(IDD_CAPTURE, &templates[2]);
    UiRegisterDialogTemplate(IDD_HELP, &templates[3]);

    // The images below point into these pixel buffers, so both arrays are static and the canvases
    // must be built first.
    static const Canvas canvases[] = {Picture(), ProgramIcon(), StateIcon(true), StateIcon(false)};
    static const UiImage images[] = {
        {IDB_PICTURE, canvases[0].w, canvases[0].h, canvases[0].px.data()},
        {IDR_MAINFRAME, canvases[1].w, canvases[1].h, canvases[1].px.data()},
        {IDI_DIRECTX_OK, canvases[2].w, canvases[2].h, canvases[2].px.data()},
        {IDI_DIRECTX_OLD, canvases[3].w, canvases[3].h, canvases[3].px.data()},
    };
    // Iterates by reference: the address passed on must be that of the static element, not of a
    // loop copy.
    for (const UiImage& image : images) {
        UiRegisterImage(&image);
    }
}
