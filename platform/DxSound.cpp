#include "platform/DxSound.h"

#include "platform/PlatAudioMixer.h"

const CLSID CLSID_DirectSound = PlatGuid(0x100);
const IID IID_IDirectSound = PlatGuid(0x101);
const IID IID_IDirectSound8 = PlatGuid(0x102);

namespace {

class DirectSound final : public PlatComObject<IDirectSound8> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return HandOutIf(iid, object, {IID_IDirectSound, IID_IDirectSound8});
    }

private:
    ~DirectSound() override { PlatAudioMixer::Get().ReleaseDevice(); }
};

}  // namespace

HRESULT DxSoundCreateObject(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (!PlatAudioMixer::Get().AcquireDevice()) {
        return E_FAIL;
    }
    // The object's destructor gives the device back, also when the interface
    // asked for is not there.
    return PlatComHandOutNew(new DirectSound(), iid, object);
}
