// Enumeration of the drivers' devices with the default picks, and the
// DirectDraw device's creation, mode setting and release.
#include "engine/render/tests/NiDX7TestSupport.h"


#include <functional>

#include "platform/Win32Module.h"

namespace {

// Starts from the default profile's first driver, so everything but the adapter name and the
// device list keeps its default value.
PlatDrawDriverProfile Driver(const char* adapter, std::vector<PlatD3DDeviceProfile> devices)
{
    PlatDrawDriverProfile d = PlatDrawDefaultProfile().drivers[0];
    d.adapter = adapter;
    d.devices = std::move(devices);
    return d;
}

// A driver that is not the primary one. The number makes its GUID, which lets a test recognise the
// driver in a device record.
PlatDrawDriverProfile Secondary(const char* adapter, uint32_t number, std::vector<PlatD3DDeviceProfile> devices,
                                PlatDriverKind kind = PlatDriverKind::AttachedSecondary)
{
    PlatDrawDriverProfile d = Driver(adapter, std::move(devices));
    d.kind = kind;
    d.guid = PlatGuid(number);
    d.name = adapter;
    return d;
}

const PlatD3DDeviceProfile kSoftware = PlatSoftwareDeviceProfile();
const PlatD3DDeviceProfile kHal = PlatHardwareDeviceProfile(false);
const PlatD3DDeviceProfile kTnl = PlatHardwareDeviceProfile(true);

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const auto& record : NiDX7DrawDevice::EnumerateDevices()) {
        names.push_back(record->m_kName);
    }
    return names;
}

// A missing pick becomes an empty string, so the tables below can write "" where no device is
// expected.
std::string NameOf(const NiDX7DeviceDesc* record) { return record == nullptr ? "" : record->m_kName; }

// The list order and the three picks follow the walk rules by hand:
// primary-driver hardware devices to the head (the one reported last first),
// all others to the tail; windowed: the first windowed primary device with
// transform and lighting, else the last windowed primary hardware one;
// full screen: the first primary one with transform and lighting, else the
// last candidate (primary hardware, or a non-windowed secondary) seen.
struct EnumerationCase {
    const char* name;
    std::function<PlatDrawProfile()> profile;
    std::vector<std::string> list;
    // Expected names of the three default picks; empty when there should be none.
    std::string windowed, fullscreen, software;
};

TEST_F(NiDX7Test, EnumerationOrderAndDefaults)
{
    const EnumerationCase cases[] = {
        {"software, HAL and T&L on the primary, a secondary",
         [] {
             // By the walk, Card A's HAL goes to the head and its T&L device, reported later, goes
             // in front of it; the software device and Card B's HAL follow at the tail. Card B's
             // own software device is not expected in the list.
             PlatDrawProfile p;
             p.drivers = {Driver("Card A", {kSoftware, kHal, kTnl}), Secondary("Card B", 0x3E1, {kHal, kSoftware})};
             return p;
         },
         {"Direct3D T&L HAL on Card A", "Direct3D HAL on Card A", "RGB Emulation on Card A", "Direct3D HAL on Card B"},
         "Direct3D T&L HAL on Card A",
         "Direct3D T&L HAL on Card A",
         "RGB Emulation on Card A"},
        {"no windowed hardware on the primary",
         [] {
             PlatDrawProfile p;
             p.drivers = {Driver("Card A", {kSoftware, kHal, kTnl})};
             // Without these caps the primary's devices stay in the list and remain full-screen
             // candidates, but none of them can be the windowed pick.
             p.drivers[0].hardwareCaps2 = 0;
             return p;
         },
         {"Direct3D T&L HAL on Card A", "Direct3D HAL on Card A", "RGB Emulation on Card A"},
         "",
         "Direct3D T&L HAL on Card A",
         "RGB Emulation on Card A"},
        {"no transform and lighting: the secondary's device wins full screen",
         [] {
             PlatDrawProfile p;
             // Both HAL devices are full-screen candidates and neither has transform and lighting,
             // so the last one seen, on Card B, wins. The windowed pick stays on the primary.
             p.drivers = {Driver("Card A", {kHal, kSoftware}), Secondary("Card B", 0x3E1, {kHal})};
             return p;
         },
         {"Direct3D HAL on Card A", "RGB Emulation on Card A", "Direct3D HAL on Card B"},
         "Direct3D HAL on Card A",
         "Direct3D HAL on Card B",
         "RGB Emulation on Card A"},
        {"a driver without hardware caps is skipped",
         [] {
             PlatDrawProfile p;
             p.drivers = {Driver("Card A", {kSoftware}), Secondary("Card B", 0x3E1, {kTnl})};
             // Card B has the T&L device, but with no hardware caps the whole driver drops out.
             // Card A offers only software, so both hardware picks are empty.
             p.drivers[1].hardwareCaps = 0;
             return p;
         },
         {"RGB Emulation on Card A"},
         "",
         "",
         "RGB Emulation on Card A"},
        {"no drivers", [] { return PlatDrawProfile{}; }, {}, "", "", ""},
    };
    for (const EnumerationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes before the new profile is used, so that list and picks are built from
        // this case and not from the one before.
        NiDX7DrawDevice::ResetForTests();
        PlatDrawUseProfile(c.profile());
        EXPECT_EQ(Names(), c.list);
        EXPECT_EQ(NameOf(NiDX7DrawDevice::DefaultWindowedDevice()), c.windowed);
        EXPECT_EQ(NameOf(NiDX7DrawDevice::DefaultFullscreenDevice()), c.fullscreen);
        EXPECT_EQ(NameOf(NiDX7DrawDevice::SoftwareDevice()), c.software);
    }
}

TEST_F(NiDX7Test, RecordsCarryTypeFlagsGuidAndRenderableModes)
{
    PlatDrawProfile p;
    // A copy of the HAL device cut down to 16-bit rendering, with separate texture memories added,
    // so that its record must differ from the primary's in both caps and modes.
    PlatD3DDeviceProfile only16 = kHal;
    only16.desc.dwDeviceRenderBitDepth = DDBD_16;
    only16.desc.dwDevCaps |= D3DDEVCAPS_SEPARATETEXTUREMEMORIES;
    p.drivers = {Driver("Card A", {kTnl, kSoftware}), Secondary("Card B", 0x3E1, {only16})};
    // Both drivers report the same four modes, so any difference between the records' mode lists
    // comes from the devices' render depths.
    p.drivers[0].modes = {{640, 480, 8}, {640, 480, 16}, {800, 600, 24}, {800, 600, 32}};
    p.drivers[1].modes = p.drivers[0].modes;
    PlatDrawUseProfile(p);
    const auto& list = NiDX7DrawDevice::EnumerateDevices();
    ASSERT_EQ(list.size(), 3u);
    // The order is that of the walk: the primary's hardware device at the head, then its software
    // device, then the secondary's device.
    auto at = list.begin();
    const NiDX7DeviceDesc& tnl = **at++;
    const NiDX7DeviceDesc& software = **at++;
    const NiDX7DeviceDesc& secondary = **at;
    EXPECT_EQ(tnl.m_pkDeviceType, &IID_IDirect3DTnLHalDevice);
    EXPECT_EQ(tnl.m_uiCaps, NiDX7DeviceDesc::RENDERS_32_BIT | NiDX7DeviceDesc::HARDWARE_TNL);
    EXPECT_TRUE(tnl.m_bWindowed && tnl.m_bHardware && tnl.m_bFullscreen);
    // The primary driver is named by a null GUID, as DirectDraw does; a secondary has to carry its
    // own.
    EXPECT_EQ(tnl.m_pkDriverGuid, nullptr);
    // Only the 16- and 32-bit modes, in the order reported.
    ASSERT_EQ(tnl.m_kModes.size(), 2u);
    EXPECT_EQ(tnl.m_kModes[0].m_uiWidth, 640u);
    EXPECT_EQ(tnl.m_kModes[0].m_kPixelFormat.BitsPerPixel(), 16u);
    EXPECT_EQ(tnl.m_kModes[1].m_kPixelFormat.BitsPerPixel(), 32u);
    EXPECT_EQ(software.m_pkDeviceType, &IID_IDirect3DRGBDevice);
    EXPECT_FALSE(software.m_bHardware);
    EXPECT_EQ(secondary.m_pkDeviceType, &IID_IDirect3DHALDevice);
    EXPECT_EQ(secondary.m_uiCaps, NiDX7DeviceDesc::SEPARATE_TEXTURE_MEMORIES);
    EXPECT_FALSE(secondary.m_bWindowed);
    ASSERT_NE(secondary.m_pkDriverGuid, nullptr);
    EXPECT_EQ(*secondary.m_pkDriverGuid, PlatGuid(0x3E1));
    // A device that renders only 16 bits keeps only the 16-bit mode.
    ASSERT_EQ(secondary.m_kModes.size(), 1u);
    EXPECT_EQ(secondary.m_kModes[0].m_kPixelFormat.BitsPerPixel(), 16u);
    // A copy owns its own GUID.
    NiDX7DeviceDesc copy(secondary);
    // The pointers must differ while the values agree; a shared pointer would tie the copy to the
    // lifetime of the record it came from.
    EXPECT_NE(copy.m_pkDriverGuid.get(), secondary.m_pkDriverGuid.get());
    EXPECT_EQ(*copy.m_pkDriverGuid, PlatGuid(0x3E1));
}

TEST_F(NiDX7Test, HiddenExportsFallBackOrFail)
{
    PlatDrawProfile p;
    // The detached driver shows which enumeration ran: the extended one reports it and the plain
    // one cannot.
    p.drivers = {Driver("Card A", {kTnl}), Secondary("Card D", 0x3E2, {kHal}, PlatDriverKind::DetachedSecondary)};
    PlatDrawUseProfile(p);
    PlatHideExport("DirectDrawEnumerateExA", true);
    PlatRecorderStart();
    // The plain enumeration lists no detached driver.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Direct3D T&L HAL on Card A"}));
    // RecordedAt gives the position of a call in the recording, or -1 when it was not made.
    EXPECT_GE(RecordedAt("DirectDrawEnumerateA("), 0);
    EXPECT_EQ(RecordedAt("DirectDrawEnumerateExA("), -1);
    PlatRecorderStop();

    NiDX7DrawDevice::ResetForTests();
    PlatHideExport("DirectDrawEnumerateExA", false);
    // With the export back, the detached driver is listed beside the primary one.
    EXPECT_EQ(Names().size(), 2u);
    // Creation below needs a record although the list will then be empty, so the pick is copied
    // before the reset.
    NiDX7DeviceDesc record(*NiDX7DrawDevice::DefaultWindowedDevice());

    NiDX7DrawDevice::ResetForTests();
    PlatHideExport("DirectDrawCreateEx", true);
    // Without DirectDrawCreateEx no driver can be opened, so the enumeration yields no devices and
    // no default pick.
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(NiDX7DrawDevice::DefaultWindowedDevice(), nullptr);
    EXPECT_EQ(NiDX7DrawDevice::Create(&record, false), nullptr);
    // The shutdown lines belong to the failed creation: the partly made object is released again
    // before null is returned.
    EXPECT_TRUE(Logged("NI D3D Renderer: (Creation): Attempting to initialize DirectDraw device\n"
                       "NI D3D Renderer ERROR: Creation failed: DirectDrawCreate for HEL failed\n"
                       "NI D3D Renderer: (Shutdown): Releasing DirectDraw encapsulation object\n"
                       "NI D3D Renderer: (Shutdown): DirectDraw encapsulation object released\n"));
    EXPECT_STREQ(NiDX7Renderer::LastErrorText(), "Creation failed: DirectDrawCreate for HEL failed");
}

TEST_F(NiDX7Test, CreationUsesHardwareOrEmulationCaps)
{
    struct CapsCase {
        const char* name;
        // The caps the driver reports for hardware and for emulation. Hardware 3-D is preferred,
        // emulation is the fallback, and with neither no device is made.
        DWORD hardware, emulation;
        bool made, hardware3D;
        const char* line;
    };
    const CapsCase cases[] = {
        {"hardware 3-D", DDCAPS_3D | DDCAPS_BLT, DDCAPS_BLT, true, true,
         "NI D3D Renderer: (Creation): DirectDraw device initialization succeeded\n"},
        {"emulation 3-D", DDCAPS_BLT, DDCAPS_3D, true, false,
         "NI D3D Renderer WARNING: (Creation): Hardware DirectDraw has no 3D capabilities\n"
         "NI D3D Renderer WARNING: (Creation): Using DirectDraw software\n"},
        {"none", DDCAPS_BLT, DDCAPS_BLT, false, false,
         "NI D3D Renderer ERROR: Creation failed: Software DirectDraw has no 3D capabilities\n"},
    };
    for (const CapsCase& c : cases) {
        SCOPED_TRACE(c.name);
        NiDX7DrawDevice::ResetForTests();
        PlatDrawProfile p = PlatDrawDefaultProfile();
        p.drivers[0].hardwareCaps = c.hardware;
        p.drivers[0].emulationCaps = c.emulation;
        PlatDrawUseProfile(p);
        NiDX7DrawDevice::EnumerateDevices();
        // The software record is used in every case, so only the driver's caps decide the outcome.
        NiDX7DrawDevice* device = NiDX7DrawDevice::Create(NiDX7DrawDevice::SoftwareDevice(), false);
        EXPECT_EQ(device != nullptr, c.made);
        EXPECT_TRUE(Logged(c.line));
        if (device != nullptr) {
            EXPECT_EQ(device->IsHardware3D(), c.hardware3D);
            // In the emulation case the hardware caps lack this bit, so finding it shows that
            // GetCaps hands back the caps of the side in use.
            EXPECT_EQ((device->GetCaps().dwCaps & DDCAPS_3D) != 0, true);
            // The creator holds the one reference, so a single Release brings the count to 0.
            EXPECT_EQ(device->GetRefCount(), 1u);
            EXPECT_EQ(device->Release(), 0u);
        }
    }
    NiDX7DrawDevice::ResetForTests();
    PlatDrawReset();
    NiDX7DrawDevice::EnumerateDevices();
    // The failure is set after the enumeration has run, so that it meets the caps query of the
    // creation and not one made while listing devices.
    PlatFailCall("IDirectDraw7::GetCaps", 1, DDERR_GENERIC);
    EXPECT_EQ(NiDX7DrawDevice::CreateFor(false, false, nullptr), nullptr);
    EXPECT_STREQ(NiDX7Renderer::LastErrorText(), "Creation failed: Direct Draw Caps query failed");
}

// Gives each test one live device without a mode set, and a window to set it on. A test that
// releases the device itself must set m_device to null, or TearDown would release it a second
// time.
class NiDX7DeviceModes : public NiDX7Test {
protected:
    void SetUp() override
    {
        NiDX7Test::SetUp();
        NiDX7DrawDevice::EnumerateDevices();
        m_device = NiDX7DrawDevice::CreateFor(true, false, NiDX7DrawDevice::DefaultFullscreenDevice());
        ASSERT_NE(m_device, nullptr);
        m_window = Window(0, 0, 320, 240);
    }
    void TearDown() override
    {
        if (m_device != nullptr) {
            m_device->Release();
        }
        PlatRecorderStop();
        NiDX7Test::TearDown();
    }
    // The caller owns the reference returned and has to release it, apart from any reference the
    // device takes through HoldPrimary.
    IDirectDrawSurface7* MakePrimary()
    {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS;
        d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        IDirectDrawSurface7* primary = nullptr;
        EXPECT_EQ(m_device->GetDirectDraw()->CreateSurface(&d, &primary, nullptr), DD_OK);
        return primary;
    }

    NiDX7DrawDevice* m_device = nullptr;
    HWND m_window = nullptr;
};

TEST_F(NiDX7DeviceModes, TwentyFourBitFullScreenIsRefusedAndTheLevelReset)
{
    PlatRecorderStart();
    EXPECT_FALSE(m_device->SetMode(m_window, true, 800, 600, 24));
    EXPECT_TRUE(Logged("NI D3D Renderer ERROR: Creation failed: Desired fullscreen display mode not supported\n"));
    // Multithreaded (0x400), full screen (1), allow reboot (2), exclusive (0x10); then back to normal (8).
    EXPECT_EQ(RecordedAt("IDirectDraw7::SetCooperativeLevel(window, 0x00000413) = 0x00000000"), 0);
    EXPECT_EQ(RecordedAt("IDirectDraw7::SetCooperativeLevel(window, 0x00000408) = 0x00000000"), 1);
    // No display mode call may appear: the 24-bit request is refused before DirectDraw is asked to
    // switch.
    EXPECT_EQ(RecordedAt("IDirectDraw7::SetDisplayMode"), -1);
}

TEST_F(NiDX7DeviceModes, ASecondSetModeMakesNoCall)
{
    ASSERT_TRUE(m_device->SetMode(m_window, false, 0, 0, 0));
    // A windowed device is given no depth of its own; the 32 bits are those of the desktop.
    EXPECT_EQ(m_device->GetBitDepth(), 32u);
    PlatRecorderStart();
    // The second request succeeds but changes nothing, although it names another mode and depth:
    // no DirectDraw call is recorded and the depth stays 32.
    EXPECT_TRUE(m_device->SetMode(m_window, true, 640, 480, 16));
    EXPECT_TRUE(PlatRecorderLines().empty());
    EXPECT_EQ(m_device->GetBitDepth(), 32u);
}

TEST_F(NiDX7DeviceModes, LevelsForPreservedFpuAndForSeveralDevices)
{
    // The device from SetUp is still alive, which makes this the second one and brings in the two
    // window flags checked below.
    NiDX7DrawDevice* second = NiDX7DrawDevice::Create(NiDX7DrawDevice::DefaultFullscreenDevice(), true);
    ASSERT_NE(second, nullptr);
    PlatRecorderStart();
    // Two live devices: plus focus window (0x80) and device window (0x200);
    // preserved FPU (0x1000).
    ASSERT_TRUE(second->SetMode(m_window, true, 640, 480, 32));
    EXPECT_EQ(RecordedAt("IDirectDraw7::SetCooperativeLevel(window, 0x00001693)"), 0);
    EXPECT_EQ(RecordedAt("IDirectDraw7::SetDisplayMode(640, 480, 32, 0, 0x0) = 0x00000000"), 1);
    EXPECT_EQ(second->GetBitDepth(), 32u);
    second->Release();
    // Releasing the device that switched to 640 x 480 has to bring the desktop back to its width
    // of 1024.
    EXPECT_EQ(PlatDrawDesktopMode().width, 1024u);
    // The SetUp device has set no mode yet, so this request is really examined and is refused for
    // its null window.
    EXPECT_FALSE(m_device->SetMode(nullptr, true, 640, 480, 16));
    EXPECT_STREQ(NiDX7Renderer::LastErrorText(),
                 "Creation failed: Fullscreen renderer requires a non-NULL top-level window handle");
}

TEST_F(NiDX7DeviceModes, ReleaseRestoresTheModeBeforeThePrimary)
{
    ASSERT_TRUE(m_device->SetMode(m_window, true, 640, 480, 16));
    EXPECT_EQ(PlatDrawDesktopMode().width, 640u);
    IDirectDrawSurface7* primary = MakePrimary();
    ASSERT_NE(primary, nullptr);
    m_device->HoldPrimary(primary);
    // Passing null must not let go of the surface already held: its last release is expected only
    // when the device goes, below.
    m_device->HoldPrimary(nullptr);
    primary->Release();  // the device's reference is the last
    // Recording starts after the test has dropped its own reference, so the surface release found
    // below is the device's.
    PlatRecorderStart();
    EXPECT_EQ(m_device->Release(), 0u);
    m_device = nullptr;
    const int restored = RecordedAt("IDirectDraw7::RestoreDisplayMode() = 0x00000000");
    const int normal = RecordedAt("IDirectDraw7::SetCooperativeLevel(window, 0x00000408)");
    const int primaryGone = RecordedAt("IDirectDrawSurface7::Release() = 0");
    const int ddGone = RecordedAt("IDirectDraw7::Release() = 0");
    // Only the first position needs a check against -1. Each later call must come after the one
    // before it, so a missing call fails its comparison.
    ASSERT_GE(restored, 0);
    EXPECT_LT(restored, normal);
    EXPECT_LT(normal, primaryGone);
    EXPECT_LT(primaryGone, ddGone);
    EXPECT_EQ(PlatDrawDesktopMode().width, 1024u);
    // The count reached 0, so the warning about a remaining reference must not appear.
    EXPECT_FALSE(Logged("refcount"));
}

TEST_F(NiDX7DeviceModes, APrimaryStillHeldElsewhereIsWarnedAtRelease)
{
    ASSERT_TRUE(m_device->SetMode(m_window, false, 0, 0, 0));
    IDirectDrawSurface7* primary = MakePrimary();
    ASSERT_NE(primary, nullptr);
    m_device->HoldPrimary(primary);
    // The test keeps the reference from MakePrimary, so the device's release of the surface leaves
    // a count of 1, the number in the warning.
    m_device->Release();
    m_device = nullptr;
    EXPECT_TRUE(Logged(
        "NI D3D Renderer WARNING: (Shutdown): Release of DirectDraw Primary Surface returned a refcount of 1\n"));
    // Drops the test's own reference, the last one, only after the warning has been checked.
    primary->Release();
}

}  // namespace

