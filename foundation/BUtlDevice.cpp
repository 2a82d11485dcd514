/*
 * Implements the devices as plain state: the constructors set the flags and the root, and the
 * queries read them back. Mount and Unmount only log and flip a flag, and no other query here
 * depends on it.
 */
#include "foundation/BUtlDevice.h"

#include <string>

#include "foundation/BUtlLog.h"
#include "platform/PlatPath.h"

BUtlDevice::BUtlDevice(const BUtlString& name) : m_name(name) {}

BUtlDevice::~BUtlDevice() = default;

BUtlString BUtlDevice::GetName() const
{
    return m_name;
}

void BUtlDevice::SetName(const BUtlString& name)
{
    m_name = name;
}

BUtlString BUtlDevice::GetRoot() const
{
    return m_root;
}

BUtlString BUtlDevice::GetLabel() const
{
    return BUtlString();
}

bool BUtlDevice::IsWritable() const
{
    return m_writable;
}

bool BUtlDevice::IsReadable() const
{
    return m_readable;
}

// A device that is neither readable nor writable is not read-only by this test.
bool BUtlDevice::IsReadOnly() const
{
    return m_readable && !m_writable;
}

bool BUtlDevice::IsAvailable() const
{
    return m_available;
}

BUtlErrorCode BUtlDevice::Mount()
{
    GetLog()->Printf("%s", ("Mounting device " + m_name.Std() + "\n").c_str());
    m_mounted = true;
    return VxErr::NoError;
}

BUtlErrorCode BUtlDevice::Unmount()
{
    GetLog()->Printf("%s", ("UnMounting device " + m_name.Std() + "\n").c_str());
    m_mounted = false;
    return VxErr::NoError;
}

bool BUtlDevice::IsMounted() const
{
    return m_mounted;
}

void BUtlDevice::SetRoot(const BUtlString& root)
{
    m_root = root;
}

BUtlHDDevice::BUtlHDDevice() : BUtlHDDevice("HD Assets", ".\\Assets\\") {}

BUtlHDDevice::BUtlHDDevice(const BUtlString& name, const BUtlString& root) : BUtlDevice(name)
{
    m_root = root;
    m_available = true;
}

uint32_t BUtlHDDevice::GetFreeSpace() const
{
    // The drive of the working folder, as the game's folders are relative to it.
    const uint64_t bytes = PlatFreeDiskBytes("");
    // 5 GiB is 5368709120 bytes and gives 0xFFFFFFFF; the cast alone would wrap it to 1073741824.
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes);
}

BUtlCDDevice::BUtlCDDevice() : BUtlDevice("CD Assets")
{
    m_available = true;
}

uint32_t BUtlCDDevice::GetFreeSpace() const
{
    return 0;
}

// The writable flag also changes the paths: the device manager leaves out platform and language
// folders on such a device.
BUtlSaveDevice::BUtlSaveDevice() : BUtlHDDevice("SaveGame", ".\\Save\\")
{
    m_writable = true;
}
