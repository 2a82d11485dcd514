// The configuration program's main dialog: the quality level, the DirectX
// state, each player's controller dialog, help, Reset All, and the save of the
// configuration on OK or before the game is started.
#pragma once

#include <string>

#include "platform/ui/CDialog.h"

class CConfigDlg : public CDialog {
public:
    explicit CConfigDlg(CWnd* parent = nullptr);
    // Deletes the log and the error reporter; the device registry and the
    // configuration record live until the process ends.
    ~CConfigDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    // F1 does nothing here.
    BOOL OnHelpInfo(HELPINFO*) override { return TRUE; }

    // Sets the preset of the chosen quality in the configuration record.
    void ApplyQualityPreset();
    void OnStartGame();
    // The system's reason why the game did not start, in a box.
    void ShowStartGameError();

    // The quality index as the combo box last gave it: 0 High, 1 Medium, 2 Low.
    int QualityIndex() const { return m_quality; }

private:
    void OnQualityChange();
    void OnHelp();
    void OnResetAll();
    void OnConfigure1() { Configure(0); }
    void OnConfigure2() { Configure(1); }
    void OnConfigure3() { Configure(2); }
    void OnConfigure4() { Configure(3); }
    void Configure(int player);
    void RefreshDescription();
    // Saves the record; false (the box already shown) when the save failed.
    bool Save();

    CButton m_startGame;
    CButton m_configure4;
    CButton m_configure3;
    CButton m_configure2;
    CButton m_configure1;
    CStatic m_iconInstalled;
    CStatic m_iconOlder;
    CComboBox m_qualityBox;
    CButton m_help;
    CButton m_cancel;
    CButton m_ok;

    CString m_description;
    CString m_welcome;
    CString m_directXText;
    CString m_recommendedName;
    CString m_qualityLabel;
    CString m_recommendedLabel;
    CString m_directXLabel;
    CString m_playerLabels[4];
    int m_quality = 0;

    HICON m_icon = nullptr;
    HBITMAP m_picture = nullptr;
    bool m_listening = false;
};

// Where Start Game looks for the game: the file "VorlixWorlds" in the folder of
// this program's own executable.
std::string GameProgramPath();
// Tests only: the game's path in place of the one beside the executable; "" goes back.
void SetGameProgramPathForTests(const std::string& path);
