/*
 * Edits one player's control map for the keyboard or a gamepad. Restore copies the record into
 * working maps, and m_keyboardCurrent picks which of m_keyboard and m_gamepad the lists show and
 * change. A choice from a list or from the capture dialog is first tested against the player's own
 * actions, then against other players on the keyboard, and only then stored. Choosing a device
 * refills every list, because the codes and names depend on it. The record itself changes only in
 * OnOK.
 */
#include "configtool/CControllerDlg.h"

#include <cstring>

#include "configtool/CCaptureDlg.h"
#include "configtool/ConfigKeyTables.h"
#include "configtool/ConfigResources.h"
#include "foundation/BUtlErrorCode.h"
#include "platform/DxInput.h"

namespace {

// The row number links everything: row n belongs to m_lists[n] and to the handlers made for n. It
// is not the index into a map; that is the row's action member.
const ControllerAction kActions[GameConfig::kActions] = {
    {GameConfig::kUp, 1001, 1050, 1032, 26},          {GameConfig::kDown, 1002, 1051, 1033, 27},
    {GameConfig::kRight, 1003, 1052, 1034, 29},       {GameConfig::kLeft, 1004, 1053, 1035, 28},
    {GameConfig::kHold, 1005, 1054, 1036, 53},        {GameConfig::kRotateLeft, 1006, 1055, 1037, 48},
    {GameConfig::kCancel, 1007, 1057, 1039, 12},      {GameConfig::kSelect, 1008, 1058, 1040, 51},
    {GameConfig::kHardDrop, 1010, 1060, 1042, 49},    {GameConfig::kSoftDrop, 1011, 1063, 1043, 50},
    {GameConfig::kRotateRight, 1012, 1062, 1044, 47}, {GameConfig::kStart, 1014, 1061, 1045, 45},
};

CString Text(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

// The parameters are references to arrays, so sizeof covers the whole map, including the words
// that hold the device's GUID.
void CopyMap(CControllerDlg::Map& to, const CControllerDlg::Map& from) { std::memcpy(to, from, sizeof to); }

// Called by EnumDevices for each gamepad, with m_devices as ref. A GUID already listed is skipped.
// The keyboard counts towards the limit: with 255 entries the last is removed before the new one
// is added, so the size stays 255.
BOOL AddDevice(const DIDEVICEINSTANCEA* instance, void* ref)
{
    auto& devices = *static_cast<std::vector<std::pair<GUID, std::string>>*>(ref);
    for (const auto& d : devices) {
        if (d.first == instance->guidInstance) {
            return DIENUM_CONTINUE;
        }
    }
    if (devices.size() >= CControllerDlg::kMaxDevices) {
        devices.pop_back();  // the newest takes the last place
    }
    devices.emplace_back(instance->guidInstance, instance->tszProductName);
    return DIENUM_CONTINUE;
}

}  // namespace

const ControllerAction* ControllerActions(size_t* count)
{
    *count = GameConfig::kActions;
    return kActions;
}

// An action without a row gets the first row, so the reference is valid for any argument.
const ControllerAction& ControllerActionOf(int action)
{
    for (const ControllerAction& a : kActions) {
        if (a.action == action) {
            return a;
        }
    }
    return kActions[0];
}

// The handlers take no argument, so each row gets its own instance of them: a selection change in
// row 3 calls OnListChangeOf<3>, which calls StoreSelection(3).
template <size_t... I>
void CControllerDlg::MapActions(std::index_sequence<I...>)
{
    (MapClicked(kActions[I].assign, &CControllerDlg::OnAssignOf<I>), ...);
    (MapSelChange(kActions[I].list, &CControllerDlg::OnListChangeOf<I>), ...);
    (MapDropDown(kActions[I].list, &CControllerDlg::OnListOpenOf<I>), ...);
}

CControllerDlg::CControllerDlg(Map& map, CWnd* parent) : CDialog(IDD_CONTROLLER, parent), m_map(map)
{
    if (GameConfig* config = GetGameConfig()) {
        for (int p = 0; p < GameConfig::kPlayers; ++p) {
            // The player is recognised by the map's address. A map that lies outside the record
            // leaves m_player at 0.
            if (&config->controlMaps[p] == &map) {
                m_player = p;
            }
        }
    }
    MapSelChange(IDC_DEVICE, &CControllerDlg::OnDeviceChange);
    MapClicked(IDC_RESTORE, &CControllerDlg::OnRestore);
    MapActions(std::make_index_sequence<GameConfig::kActions>());
    // No controls exist yet, so only the maps are loaded; OnInitDialog builds the device list and
    // fills the boxes.
    Restore(false);
}

// The record and m_map stay untouched until OK, so a later Restore undoes every edit made in this
// dialog, including keys taken from other players. The map of the device kind not in use starts
// from defaults, ready in case the user switches to it.
void CControllerDlg::Restore(bool rebuild)
{
    if (GameConfig* config = GetGameConfig()) {
        for (int p = 0; p < GameConfig::kPlayers; ++p) {
            CopyMap(m_working[p], config->controlMaps[p]);
        }
    }
    if (GameConfig::GetMapGuid(m_map) == g_guidKeyboard) {
        CopyMap(m_keyboard, m_map);
        CopyMap(m_gamepad, g_defaultGamepadMap);
        m_keyboardCurrent = true;
    } else {
        CopyMap(m_gamepad, m_map);
        CopyMap(m_keyboard, g_defaultControlMaps[m_player]);
        m_keyboardCurrent = false;
    }
    if (rebuild) {
        BuildDeviceList();
        FillDeviceBox();
        OnDeviceChange();
    }
}

void CControllerDlg::BuildDeviceList()
{
    void* made = nullptr;
    const HRESULT hr = DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &made, nullptr);
    if (FAILED(hr) || made == nullptr) {
        // The creation's own result says why; the list keeps what it had.
        MessageBox(BUtlErrorCode::GetText(uint32_t(hr)), Text(24), MB_OK | MB_ICONSTOP);
        return;
    }
    auto* input = static_cast<IDirectInput8A*>(made);
    m_devices.clear();
    // The keyboard has to be entry 0: FillDeviceBox adds that entry unconditionally and starts its
    // search for gamepads at 1.
    m_devices.emplace_back(g_guidKeyboard, std::string(Text(58)));
    input->EnumDevices(DI8DEVTYPE_GAMEPAD, AddDevice, &m_devices, DIEDFL_ATTACHEDONLY);
    input->Release();
}

void CControllerDlg::FillDeviceBox()
{
    m_deviceBox.ResetContent();
    // Empty when DirectInput could not be created for the first list. The box then has no
    // selection, and OnDeviceChange returns at once.
    if (m_devices.empty()) {
        return;
    }
    const GUID mine = GameConfig::GetMapGuid(CurrentMap());
    const int keyboardRow = m_deviceBox.AddString(m_devices[0].second.c_str());
    m_deviceBox.SetItemData(keyboardRow, 0);
    // The keyboard stays selected if the player's own gamepad is not attached or not offered.
    m_deviceBox.SetCurSel(keyboardRow);
    for (size_t i = 1; i < m_devices.size(); ++i) {
        const GUID& device = m_devices[i].first;
        bool othersUse = false;
        for (int p = 0; p < GameConfig::kPlayers; ++p) {
            // A gamepad belongs to one player at a time, so one that another player's working map
            // names is left out.
            othersUse = othersUse || (p != m_player && GameConfig::GetMapGuid(m_working[p]) == device);
        }
        if (othersUse) {
            continue;
        }
        const int row = m_deviceBox.AddString(m_devices[i].second.c_str());
        // Rows and device indices drift apart when a gamepad is skipped: with two attached and the
        // first one taken, the box holds two rows carrying 0 and 2.
        m_deviceBox.SetItemData(row, i);
        if (device == mine) {
            m_deviceBox.SetCurSel(row);
        }
    }
}

GUID CControllerDlg::SelectedDevice() const
{
    const int row = m_deviceBox.GetCurSel();
    if (row < 0) {
        return GameConfig::GetMapGuid(CurrentMap());
    }
    const size_t index = m_deviceBox.GetItemData(row);
    return index < m_devices.size() ? m_devices[index].first : g_guidKeyboard;
}

void CControllerDlg::OnDeviceChange()
{
    if (m_deviceBox.GetCurSel() < 0) {
        return;
    }
    const GUID device = SelectedDevice();
    // Stores the chosen gamepad in its map. With the keyboard chosen this map is not current, and
    // picking a gamepad later sets the GUID again.
    GameConfig::SetMapGuid(m_gamepad, device);
    // Must be set before the FillList calls, which take both the map and the name table from it.
    m_keyboardCurrent = device == g_guidKeyboard;
    for (size_t row = 0; row < GameConfig::kActions; ++row) {
        List(row).EnableWindow(TRUE);
        GetDlgItem(kActions[row].assign)->EnableWindow(TRUE);
        FillList(row);
    }
}

CComboBox& CControllerDlg::List(size_t row) { return m_lists[row]; }

void CControllerDlg::FillList(size_t row)
{
    // A refill while a choice is being checked would reset the list and lose its selection.
    if (m_suppressFill) {
        return;
    }
    CComboBox& list = List(row);
    list.ResetContent();
    const int action = kActions[row].action;
    const Map& map = CurrentMap();
    size_t count = 0;
    const ConfigNameRow* table = m_keyboardCurrent ? KeyboardNameTable(&count) : GamepadNameTable(&count);
    int selected = -1;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t code = table[i].code;
        // Offers just the codes that clash with no other action of this player. The list is filled
        // again each time it opens, so a code freed in another row appears. On the keyboard "no
        // key" is offered even if several actions have it.
        const bool free = ConflictingAction(map, action, code, true) < 0 && ConflictingAction(map, action, code, false) < 0;
        if (!free && !(m_keyboardCurrent && code == kKeyNone)) {
            continue;
        }
        const int at = list.AddString(Text(table[i].stringId));
        list.SetItemData(at, code);
        if (code == map[action] && selected < 0) {
            selected = at;
        }
    }
    // Falls back to the first row when the action's code is not among those offered.
    list.SetCurSel(selected >= 0 ? selected : 0);
}

void CControllerDlg::StoreSelection(size_t row)
{
    CComboBox& list = List(row);
    const int at = list.GetCurSel();
    if (at < 0) {
        return;
    }
    m_suppressFill = true;
    const uint32_t code = uint32_t(list.GetItemData(at));
    const bool stored = CrossPlayerCheck(code);
    if (stored) {
        Current()[kActions[row].action] = code;
    }
    m_suppressFill = false;
    if (!stored) {
        FillList(row);  // the list shows the key the action keeps
    }
    CWnd* had = GetFocus();
    SetFocus();
    if (had != nullptr) {
        had->SetFocus();
    }
}

bool CControllerDlg::CrossPlayerCheck(uint32_t code)
{
    // Gamepad codes need no check, as no two players are offered the same gamepad. "No key" may be
    // shared freely.
    if (code == kKeyNone || !m_keyboardCurrent) {
        return true;
    }
    for (int p = 0; p < GameConfig::kPlayers; ++p) {
        // This player's own entry in m_working is not kept current, and clashes within one map are
        // handled by ConflictingAction instead.
        if (p == m_player || GameConfig::GetMapGuid(m_working[p]) != g_guidKeyboard) {
            continue;
        }
        for (int a = 0; a < GameConfig::kActions; ++a) {
            if (m_working[p][a] != code) {
                continue;
            }
            const CString player = Text(UINT(18 + p));
            CString question;
            question.Format(Text(198), player.GetString(), Text(ActionNameId(a)).GetString(), player.GetString());
            if (MessageBox(question, Text(68), MB_YESNO | MB_ICONSTOP) != IDYES) {
                return false;
            }
            m_working[p][a] = kKeyNone;  // in the working copy: OK makes it count
        }
    }
    return true;
}

CString CControllerDlg::CodeName(uint32_t code) const
{
    size_t count = 0;
    const ConfigNameRow* table = m_keyboardCurrent ? KeyboardNameTable(&count) : GamepadNameTable(&count);
    for (size_t i = 0; i < count; ++i) {
        if (table[i].code == code) {
            return Text(table[i].stringId);
        }
    }
    return CString();
}

void CControllerDlg::Assign(size_t row)
{
    FillList(row);
    CCaptureDlg capture(this);
    capture.m_device = SelectedDevice();
    // The result is ignored on purpose of the code below: a key held while Cancel is clicked
    // counts too, so only Code() decides.
    capture.DoModal();
    const int32_t captured = capture.Code();
    if (captured < 0 || (m_keyboardCurrent && captured == int32_t(kKeyNone)) ||
        (!m_keyboardCurrent && captured == int32_t(kPadNothing))) {
        return;
    }
    const uint32_t code = uint32_t(captured);
    CComboBox& list = List(row);
    int offered = -1;
    for (int i = 0; i < list.GetCount() && offered < 0; ++i) {
        if (list.GetItemData(i) == code) {
            offered = i;
        }
    }
    const int action = kActions[row].action;
    // A code the list does not offer either clashes with another action, which the message names,
    // or has no row in the table, in which case string 67 takes that place.
    if (offered < 0) {
        int other = ConflictingAction(CurrentMap(), action, code, true);
        if (other < 0) {
            other = ConflictingAction(CurrentMap(), action, code, false);
        }
        const CString by = other >= 0 ? Text(ActionNameId(other)) : Text(67);
        CString text;
        text.Format(Text(66), CodeName(code).GetString(), by.GetString());
        MessageBox(text, Text(68), MB_OK | MB_ICONSTOP);
        return;
    }
    // The check is asked once: passed, the code is stored as a list choice is.
    const int before = list.GetCurSel();
    list.SetCurSel(offered);
    m_suppressFill = true;
    const bool passed = CrossPlayerCheck(code);
    if (passed) {
        Current()[action] = code;
    } else {
        list.SetCurSel(before);
    }
    m_suppressFill = false;
}

void CControllerDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_DEVICE, m_deviceBox);
    for (size_t row = 0; row < GameConfig::kActions; ++row) {
        DDX_Control(pDX, kActions[row].list, m_lists[row]);
    }
}

BOOL CControllerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(Text(56));
    GetDlgItem(IDOK)->SetWindowText(Text(11));
    GetDlgItem(IDCANCEL)->SetWindowText(Text(12));
    GetDlgItem(IDC_RESTORE)->SetWindowText(Text(71));
    GetDlgItem(IDC_DEVICE_LABEL)->SetWindowText(Text(54));
    GetDlgItem(IDC_MENU_GROUP)->SetWindowText(Text(70));
    GetDlgItem(IDC_GAME_GROUP)->SetWindowText(Text(69));
    GetDlgItem(IDC_SHARED_GROUP)->SetWindowText(Text(96));
    for (const ControllerAction& a : kActions) {
        GetDlgItem(a.label)->SetWindowText(Text(a.nameId));
        GetDlgItem(a.assign)->SetWindowText(Text(25));
    }
    // The order matters: the box shows the devices just found, and OnDeviceChange reads the box to
    // fill the action lists.
    BuildDeviceList();
    FillDeviceBox();
    OnDeviceChange();
    return TRUE;
}

void CControllerDlg::OnOK()
{
    UpdateData(TRUE);
    if (GameConfig* config = GetGameConfig()) {
        for (int p = 0; p < GameConfig::kPlayers; ++p) {
            CopyMap(config->controlMaps[p], m_working[p]);
        }
    }
    // Must follow the loop. m_map is one of the maps just written, and m_working[m_player] still
    // holds that player's bindings from before the edits, so the reverse order would discard them.
    CopyMap(m_map, CurrentMap());
    EndDialog(IDOK);
}

void CControllerDlg::OnDestroy() { m_devices.clear(); }
