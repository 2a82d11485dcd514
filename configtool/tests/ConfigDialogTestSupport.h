// A fresh run of the configuration program for its dialog tests: a temporary
// current folder (Assets below it), a runtime folder of its own, a detector
// fixed to Medium, DirectX 8 present, fake pads only, no configuration record,
// and what each dialog showed as it closed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "configtool/ConfigResources.h"
#include "configtool/ConfigToolSetup.h"
#include "configtool/QualityDetection.h"
#include "foundation/BUtlDeviceManager.h"
#include "foundation/GameConfig.h"
#include "foundation/tests/BUtlLogTestSupport.h"
#include "platform/PlatDxSetupTest.h"
#include "platform/PlatInputTest.h"
#include "platform/ui/UiView.h"

// A control as it stood.
struct ShownItem {
    std::string text;
    bool visible = true;
    bool enabled = true;
    std::vector<std::string> rows;
    int curSel = -1;
};
struct ShownDialog {
    std::string title;
    std::map<int, ShownItem> items;
    UiPixels pixels;  // only when a picture was asked for
    bool taken = false;
    std::string Row(int id) const
    {
        const ShownItem& i = items.at(id);
        return i.curSel >= 0 && i.curSel < int(i.rows.size()) ? i.rows[size_t(i.curSel)] : "";
    }
};

inline ShownDialog TakeShown(HWND window, bool picture)
{
    ShownDialog shown;
    PlatDlgDialog* d = PlatDlgDialogOf(window);
    if (d == nullptr) {
        return shown;
    }
    shown.taken = true;
    shown.title = d->text;
    for (const auto& item : d->items) {
        ShownItem s;
        s.text = item->text;
        s.visible = item->visible;
        s.enabled = item->enabled;
        for (const PlatDlgRow& r : item->rows) {
            s.rows.push_back(r.text);
        }
        s.curSel = item->curSel;
        shown.items[item->id] = s;
    }
    if (picture) {
        UiDialogView view(*d);
        if (view.Ok()) {
            view.Frame(&shown.pixels);
        }
    }
    return shown;
}

// A dialog that keeps what it showed when it closes, either way.
template <class D>
class Watched : public D {
public:
    using D::D;
    ShownDialog shown;
    bool picture = false;
    void OnOK() override
    {
        shown = TakeShown(this->m_hWnd, picture);
        D::OnOK();
    }
    void OnCancel() override
    {
        shown = TakeShown(this->m_hWnd, picture);
        D::OnCancel();
    }
};

inline bool FakeMediumClock(float* mhz)
{
    *mhz = 500.0f;
    return true;
}
inline DWORD FakeMediumCaps() { return 0x80000; }  // hardware rasterization: Medium at 500 MHz

class ConfigProgramTest : public LogRunTest {
protected:
    void SetUp() override
    {
        LogRunTest::SetUp();
        RegisterConfigToolResources();
        InstallConfigToolHooks();
        DestroyDeviceManager();
        DestroyGameConfig();
        ResetQualityDetectionForTests();
        static const QualityProbes probes = {FakeMediumClock, FakeMediumCaps};
        SetQualityProbesForTests(&probes);
        const DWORD version = 0x00040008;
        PlatSetDirectXVersionForTests(&version);
        PlatInputUseFakePads(true);
        PlatInputRemoveFakePads();
        PlatInputClearFailures();
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_oldRuntime = old != nullptr ? old : "";
        m_hadRuntime = old != nullptr;
        std::filesystem::create_directory(m_folder / "run");
        setenv("XDG_RUNTIME_DIR", (m_folder / "run").c_str(), 1);
    }

    void TearDown() override
    {
        if (m_hadRuntime) {
            setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        PlatInputClearFailures();
        PlatInputRemoveFakePads();
        PlatInputUseFakePads(false);
        PlatSetDirectXVersionForTests(nullptr);
        SetQualityProbesForTests(nullptr);
        ResetQualityDetectionForTests();
        DestroyGameConfig();
        DestroyDeviceManager();
        SetDeviceRegistration(nullptr);
        LogRunTest::TearDown();
    }

    std::filesystem::path ConfigFile() const { return m_folder / "Assets" / "PC" / "ANY_LANG" / "MISC" / "VXConfig.INI"; }

    std::string ReadConfig() const
    {
        std::ifstream in(ConfigFile(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    void WriteConfig(const std::string& bytes) const
    {
        std::filesystem::create_directories(ConfigFile().parent_path());
        std::ofstream(ConfigFile(), std::ios::binary) << bytes;
    }

    // The record as the program opened it, for tests of one dialog.
    static GameConfig& FreshRecord()
    {
        GameConfig& c = *CreateGameConfig();
        c.SetDefaults();
        return c;
    }

private:
    std::string m_oldRuntime;
    bool m_hadRuntime = false;
};
