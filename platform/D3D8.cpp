/*
 * Answers Direct3D 8 capability questions from the machine's OpenGL: Direct3DCreate8 makes a
 * counted object whose GetDeviceCaps probes for a GL renderer and turns its name into hardware
 * flags through PlatDevCapsForRenderer.
 */
#include "platform/D3D8.h"

#include <atomic>
#include <string>

#include "platform/PlatGLProbe.h"

namespace {

class Direct3D8 : public IDirect3D8 {
public:
    uint32_t AddRef() override { return ++m_references; }

    uint32_t Release() override
    {
        // Kept in a local because the member no longer exists after delete this.
        const uint32_t left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override
    {
        if (caps == nullptr || adapter != D3DADAPTER_DEFAULT) {
            return D3DERR_INVALIDCALL;
        }
        *caps = D3DCAPS8{};
        caps->DeviceType = type;
        caps->AdapterOrdinal = adapter;
        std::string renderer;
        if (!PlatProbeGLRenderer(&renderer)) {
            return D3DERR_NOTAVAILABLE;
        }
        // The reference and software devices never have the hardware's abilities.
        if (type == D3DDEVTYPE_HAL) {
            caps->DevCaps = PlatDevCapsForRenderer(renderer.c_str());
        }
        return D3D_OK;
    }

private:
    std::atomic<uint32_t> m_references{1};
};

}  // namespace

IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    return new Direct3D8;
}

DWORD PlatDevCapsForRenderer(const char* renderer)
{
    // A null name gets no flags, like a software renderer, and is tested first so that it never
    // reaches PlatIsSoftwareRenderer.
    if (renderer == nullptr || PlatIsSoftwareRenderer(renderer)) {
        return 0;
    }
    return D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
}
