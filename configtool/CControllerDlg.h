// The controller dialog of one player: the keyboard or one attached gamepad,
// and for each of the twelve actions a key, button or direction, chosen from a
// list or pressed in the capture dialog. It edits working copies of all four
// players' maps; only OK puts them into the configuration record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/GameConfig.h"
#include "platform/ui/CDialog.h"

// An action's controls, in the dialog's table order.
struct ControllerAction {
    int action;  // its word in the control map
    int list;
    int assign;
    int label;
    uint32_t nameId;
};
const ControllerAction* ControllerActions(size_t* count);
const ControllerAction& ControllerActionOf(int action);

class CControllerDlg : public CDialog {
public:
    using Map = uint32_t[GameConfig::kControlWords];
    static constexpr size_t kMaxDevices = 255;

    // `map` is one player's map inside the configuration record.
    explicit CControllerDlg(Map& map, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnDestroy() override;
    BOOL OnHelpInfo(HELPINFO*) override { return TRUE; }

    // What the dialog holds, for tests.
    const Map& WorkingMap(int player) const { return m_working[player]; }
    const Map& CurrentMap() const { return m_keyboardCurrent ? m_keyboard : m_gamepad; }
    bool KeyboardCurrent() const { return m_keyboardCurrent; }
    const std::vector<std::pair<GUID, std::string>>& Devices() const { return m_devices; }

private:
    template <size_t... I>
    void MapActions(std::index_sequence<I...>);
    template <size_t I>
    void OnAssignOf()
    {
        Assign(I);
    }
    template <size_t I>
    void OnListChangeOf()
    {
        StoreSelection(I);
    }
    template <size_t I>
    void OnListOpenOf()
    {
        FillList(I);
    }

    Map& Current() { return m_keyboardCurrent ? m_keyboard : m_gamepad; }
    void Restore(bool rebuild);
    void OnRestore() { Restore(true); }
    void BuildDeviceList();
    void FillDeviceBox();
    void OnDeviceChange();
    GUID SelectedDevice() const;
    CComboBox& List(size_t row);
    void FillList(size_t row);
    void StoreSelection(size_t row);
    bool CrossPlayerCheck(uint32_t code);
    void Assign(size_t row);
    // The name of a code in the current device's table; empty when it has none.
    CString CodeName(uint32_t code) const;

    Map& m_map;
    int m_player = 0;
    std::vector<std::pair<GUID, std::string>> m_devices;
    Map m_working[GameConfig::kPlayers] = {};
    Map m_keyboard = {};
    Map m_gamepad = {};
    bool m_keyboardCurrent = true;
    bool m_suppressFill = false;
    CComboBox m_deviceBox;
    CComboBox m_lists[GameConfig::kActions];
};
