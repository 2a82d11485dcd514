// Named storage devices: each maps the asset folders to a place on disk (its
// root, which ends with a backslash), says whether it may be read and written,
// and reports free space.
#pragma once

#include <cstdint>

#include "foundation/BUtlErrorCode.h"
#include "foundation/BUtlString.h"

class BUtlDevice {
public:
    explicit BUtlDevice(const BUtlString& name);
    virtual ~BUtlDevice();
    BUtlDevice(const BUtlDevice&) = delete;
    BUtlDevice& operator=(const BUtlDevice&) = delete;

    virtual BUtlString GetName() const;
    virtual void SetName(const BUtlString& name);
    virtual BUtlString GetRoot() const;
    // Empty on every device.
    virtual BUtlString GetLabel() const;
    virtual bool IsWritable() const;
    virtual bool IsReadable() const;
    // Readable and not writable.
    virtual bool IsReadOnly() const;
    virtual bool IsAvailable() const;
    // Logs "Mounting device <name>"; 0.
    virtual BUtlErrorCode Mount();
    // Logs "UnMounting device <name>"; 0.
    virtual BUtlErrorCode Unmount();
    virtual bool IsMounted() const;
    // Free bytes, saturated at 0xFFFFFFFF.
    virtual uint32_t GetFreeSpace() const = 0;
    virtual void SetRoot(const BUtlString& root);

protected:
    bool m_mounted = false;
    bool m_available = false;
    bool m_readable = true;
    bool m_writable = false;
    BUtlString m_name;
    BUtlString m_root;
};

// The game's asset folder on the hard disk: "HD Assets", root ".\Assets\", read-only.
class BUtlHDDevice : public BUtlDevice {
public:
    BUtlHDDevice();
    // The free bytes of the current drive; 0 when they cannot be found.
    uint32_t GetFreeSpace() const override;

protected:
    BUtlHDDevice(const BUtlString& name, const BUtlString& root);
};

// The disc's asset folder: "CD Assets", read-only, no root until one is set.
class BUtlCDDevice : public BUtlDevice {
public:
    BUtlCDDevice();
    // Always 0.
    uint32_t GetFreeSpace() const override;
};

// The save folder: "SaveGame", root ".\Save\", readable and writable.
class BUtlSaveDevice : public BUtlHDDevice {
public:
    BUtlSaveDevice();
};
