/*
 * Builds the tables that tie key and button codes to string ids and virtual keys, and decides
 * whether two actions may hold the same code. The keyboard tables take their codes from the input
 * keyboard on the first call, so it must be able to translate keys by then. Each table is a
 * constant static, so the returned pointers stay valid until exit. Row order is shared with the
 * key names in ConfigResources.cpp, which are matched by position.
 */
#include "configtool/ConfigKeyTables.h"

#include <vector>

#include "shell/input/InputSeams.h"
#include "shell/input/NiKeyboard.h"

namespace {

uint32_t CodeOf(uint8_t virtualKey) { return GetInputKeyboard()->TranslateVirtualKey(virtualKey); }

// Virtual keys of the name rows after "(none)", in the order they are listed.
const uint8_t kNamedKeys[] = {
    8, 9, 13, 27, 20, 16, 17, 186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222, 32, 33, 34, 35, 36, 37, 38, 39,
    40, 45, 46, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 144, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 109,
    110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 44, 145, 19};
static_assert(sizeof kNamedKeys == 96, "96 named keys");

constexpr uint32_t kNoneString = 60;
constexpr uint32_t kFirstKeyString = 98;
constexpr uint32_t kNumpad2String = 197;
constexpr uint8_t kNumpad2 = 98;

// The same 96 keys as kNamedKeys, here in ascending virtual-key order.
const uint8_t kScanKeys[] = {
    8, 9, 13, 16, 17, 19, 20, 27, 32, 33, 34, 35, 36, 37, 38, 39, 40, 44, 45, 46, 48, 49, 50, 51, 52, 53, 54, 55,
    56, 57, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90,
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119,
    120, 121, 122, 123, 144, 145, 186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222};
static_assert(sizeof kScanKeys == 96, "96 scanned keys");

// String ids of the key names: 98 on in row order, with "Numpad 2" at 197.
uint32_t KeyStringId(size_t row, uint8_t virtualKey)
{
    // Numpad 2 sits at row 68 but has an id outside the run, so later rows move down by one:
    // Numpad 1 (row 67) gets 165 and Numpad 3 (row 69) gets 166.
    if (virtualKey == kNumpad2) {
        return kNumpad2String;
    }
    size_t before = row;
    for (size_t i = 0; i < row; ++i) {
        if (kNamedKeys[i] == kNumpad2) {
            --before;
        }
    }
    return kFirstKeyString + uint32_t(before);
}

}  // namespace

const ConfigNameRow* KeyboardNameTable(size_t* count)
{
    static const std::vector<ConfigNameRow> rows = [] {
        std::vector<ConfigNameRow> r{{kNoneString, kKeyNone}};
        for (size_t i = 0; i < sizeof kNamedKeys; ++i) {
            r.push_back({KeyStringId(i, kNamedKeys[i]), CodeOf(kNamedKeys[i])});
        }
        return r;
    }();
    *count = rows.size();
    return rows.data();
}

const ConfigNameRow* GamepadNameTable(size_t* count)
{
    static const std::vector<ConfigNameRow> rows = [] {
        // Right comes before Left here, and their ids 29 and 28 are swapped to match.
        std::vector<ConfigNameRow> r{{26, kPadUp}, {27, kPadDown}, {29, kPadRight}, {28, kPadLeft}};
        for (uint32_t b = 0; b < 15; ++b) {
            r.push_back({30 + b, b});
        }
        return r;
    }();
    *count = rows.size();
    return rows.data();
}

const ConfigScanRow* KeyboardScanTable(size_t* count)
{
    static const std::vector<ConfigScanRow> rows = [] {
        std::vector<ConfigScanRow> r;
        for (uint8_t vk : kScanKeys) {
            r.push_back({CodeOf(vk), vk});
        }
        return r;
    }();
    *count = rows.size();
    return rows.data();
}

// Words follow the action order of ActionNameId. Up and Hard Drop may both hold kPadUp, since one
// belongs to the menu set only and the other to the game set only.
const uint32_t g_defaultGamepadMap[GameConfig::kControlWords] = {
    kPadUp, kPadDown, kPadLeft, kPadRight, 1, 0, 2, 3, 0, 1, kPadDown, kPadUp, 0, 0, 0, 0};

bool InMenuSet(int action)
{
    switch (action) {
    case GameConfig::kUp:
    case GameConfig::kDown:
    case GameConfig::kLeft:
    case GameConfig::kRight:
    case GameConfig::kSelect:
    case GameConfig::kCancel:
    case GameConfig::kStart:
        return true;
    default:
        return false;
    }
}

bool InGameSet(int action)
{
    switch (action) {
    case GameConfig::kLeft:
    case GameConfig::kRight:
    case GameConfig::kStart:
    case GameConfig::kHold:
    case GameConfig::kRotateRight:
    case GameConfig::kRotateLeft:
    case GameConfig::kSoftDrop:
    case GameConfig::kHardDrop:
        return true;
    default:
        return false;
    }
}

// Searches just the set that menuSet picks. Left, Right and Start are in both sets, so a full
// check of them takes two calls. Code 0 is matched like any other: it is button 1 on a gamepad and
// kKeyNone on a keyboard.
int ConflictingAction(const uint32_t (&map)[GameConfig::kControlWords], int action, uint32_t code, bool menuSet)
{
    if (menuSet ? !InMenuSet(action) : !InGameSet(action)) {
        return -1;
    }
    for (int other = 0; other < GameConfig::kActions; ++other) {
        const bool sameSet = menuSet ? InMenuSet(other) : InGameSet(other);
        if (other != action && sameSet && map[other] == code) {
            return other;
        }
    }
    return -1;
}

uint32_t ActionNameId(int action)
{
    static const uint32_t kIds[GameConfig::kActions] = {26, 27, 28, 29, 12, 51, 53, 45, 47, 48, 50, 49};
    // An action outside the range gives id 0, which names no text here.
    return action >= 0 && action < GameConfig::kActions ? kIds[action] : 0;
}
