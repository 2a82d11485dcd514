/*
 * Creates this layer's sound and music objects by class identifier: CoCreateInstance checks that
 * the calling thread has an open CoInitialize, refuses aggregation and contexts outside the
 * process, then passes the request to the DirectSound or DirectMusic maker for that class.
 */
#include "platform/Com.h"

#include "platform/DxMusic.h"
#include "platform/DxSound.h"

const IID IID_IUnknown = PlatGuid(0x001);

namespace {

thread_local uint32_t t_comInitialised = 0;

}  // namespace

HRESULT CoInitialize(void* reserved)
{
    if (reserved != nullptr) {
        return E_INVALIDARG;
    }
    return t_comInitialised++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // An unmatched call is ignored: decrementing 0 would wrap the unsigned count and make the
    // thread look initialised.
    if (t_comInitialised > 0) {
        --t_comInitialised;
    }
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (t_comInitialised == 0) {
        return CO_E_NOTINITIALIZED;
    }
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    // Every class of this layer lives in the process.
    if ((context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) == 0) {
        return REGDB_E_CLASSNOTREG;
    }
    if (clsid == CLSID_DirectSound) {
        return DxSoundCreateObject(iid, object);
    }
    if (clsid == CLSID_DirectMusicLoader) {
        return DxMusicCreateLoader(iid, object);
    }
    if (clsid == CLSID_DirectMusicPerformance) {
        return DxMusicCreatePerformance(iid, object);
    }
    return REGDB_E_CLASSNOTREG;
}
