// The part of COM that the game's sound code calls: IUnknown, the result
// codes, CoInitialize and CoCreateInstance for the classes this platform layer
// provides (DirectSound and the DirectMusic loader and performance). Declared in
// our own words; the class and interface identifiers are this layer's own.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "platform/DxInput.h"  // GUID, REFGUID, FAILED, SUCCEEDED
#include "platform/Win32.h"

typedef uint32_t ULONG;
typedef GUID IID;
typedef GUID CLSID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
constexpr HRESULT E_POINTER = HRESULT(0x80004003);
constexpr HRESULT E_FAIL = HRESULT(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110);

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;

// The identifiers of this layer's classes and interfaces: numbered in one
// family of our own, so they never meet another system's.
constexpr GUID PlatGuid(uint32_t number)
{
    return GUID{0x5658A000u | number, 0x7658, 0x0001, {0x56, 0x58, 0x57, 0x4F, 0x52, 0x4C, 0x44, 0x53}};
}

extern const IID IID_IUnknown;

class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// Per thread, counted: S_OK for the first call, S_FALSE for the later ones.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// Needs CoInitialize on the calling thread (CO_E_NOTINITIALIZED otherwise);
// REGDB_E_CLASSNOTREG for a class this layer does not provide.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// The reference count that every object of this layer shares; the last Release
// deletes the object.
template <class Interface>
class PlatComObject : public Interface {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    PlatComObject() = default;
    virtual ~PlatComObject() = default;

    // QueryInterface of an object whose interfaces are IUnknown and those listed.
    HRESULT HandOutIf(REFIID iid, void** object, std::initializer_list<IID> interfaces)
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (iid != IID_IUnknown && std::find(interfaces.begin(), interfaces.end(), iid) == interfaces.end()) {
            return E_NOINTERFACE;
        }
        IUnknown* as = this;
        as->AddRef();
        *object = as;
        return S_OK;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

// Hands a new object out as the interface asked for. The maker's own reference
// is dropped, so an object without that interface is deleted again.
template <class Object>
HRESULT PlatComHandOutNew(Object* made, REFIID iid, void** object)
{
    HRESULT result = made->QueryInterface(iid, object);
    made->Release();
    return result;
}
