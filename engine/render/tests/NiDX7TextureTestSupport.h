// What the texture manager's tests share: a renderer on the stand-in with
// the file translator current, small pixel data made by rule, texels read
// back from a surface by Lock, and a renderer remade on a changed machine
// (a video-memory budget, a device limit).
#pragma once

#include <cstring>
#include <functional>

#include "engine/render/NiDX7TextureData.h"
#include "engine/render/NiDX7TextureManager.h"
#include "engine/render/NiFileImageTranslator.h"
#include "engine/render/NiSourceTexture.h"
#include "engine/render/tests/NiDX7RendererSupport.h"

// Puts a renderer test on known global texture settings and gives it a path from made-up pixels to
// device memory. SetUp saves and replaces the process-wide image translator and mipmap default,
// and TearDown puts them back, so a derived TearDown must call this one. A test builds pixel data,
// wraps it in a texture, has the manager fetch its surface and then locks that surface to read
// texels. Texture data is looked up by the current renderer, so Remake comes before fetching, and
// surface pointers must not be kept across it.
class NiDX7TextureTest : public NiDX7RendererTest {
public:
    struct Rgba {
        uint8_t r, g, b, a;
    };

protected:
    void SetUp() override
    {
        NiDX7RendererTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Saved before SetCurrent replaces it; the other order would save the new translator and
        // lose the old one.
        m_spTranslator = NiImageTranslator::Current();
        NiImageTranslator::SetCurrent(new NiFileImageTranslator);
        m_bMipmapByDefault = NiTexture::MipmapByDefault;
        NiTexture::MipmapByDefault = false;
    }
    void TearDown() override
    {
        m_spHolder = nullptr;
        if (m_spTranslator) {
            NiImageTranslator::SetCurrent(m_spTranslator.Get());
            m_spTranslator = nullptr;
        }
        NiTexture::MipmapByDefault = m_bMipmapByDefault;
        NiDX7RendererTest::TearDown();
    }

    NiDX7TextureManager& Manager() { return *m_renderer->TextureManager(); }

    // Makes the renderer again on a machine the function changes from the default.
    NiDX7Renderer* Remake(const std::function<void(PlatDrawProfile&)>& change, uint32_t options = 0)
    {
        // The old renderer goes before the device state is reset, and the profile is in use before
        // Make runs. Each call starts from the default profile, so changes from an earlier Remake
        // do not add up.
        Drop();
        NiDX7DrawDevice::ResetForTests();
        PlatDrawProfile profile = PlatDrawDefaultProfile();
        change(profile);
        PlatDrawUseProfile(profile);
        return Make(options);
    }
    // Video memory for what the renderer itself needs and `bytes` more.
    NiDX7Renderer* MakeWithTextureBudget(uint32_t bytes)
    {
        // The first renderer exists only to be measured. With 1000000 bytes in use and a budget of
        // 65536, the second machine gets 1065536 bytes. Both are made with options 0, so the
        // measured need fits the second one.
        Remake([](PlatDrawProfile&) {});
        const uint32_t used = PlatDrawVideoMemoryUsed(0);
        return Remake([&](PlatDrawProfile& p) { p.drivers[0].videoMemory = used + bytes; });
    }
    static PlatD3DDeviceProfile& Hardware(PlatDrawProfile& profile) { return profile.drivers[0].devices[1]; }

    static NiRefPtr<NiPixelData> Pixels(uint32_t width, uint32_t height, const NiPixelLayout& layout,
                                        const std::function<Rgba(uint32_t, uint32_t)>& colour)
    {
        NiRefPtr<NiPixelData> pixels = new NiPixelData(width, height, layout, 1);
        const uint32_t bytes = pixels->BytesPerPixel();
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const Rgba c = colour(x, y);
                const uint8_t all[4] = {c.r, c.g, c.b, c.a};
                // Copies the leading bytes in r, g, b, a order: three bytes per pixel drop alpha,
                // and one byte keeps only r. The layout must have at most four bytes per pixel,
                // because the source array ends there.
                std::memcpy(pixels->PixelAt(x, y), all, bytes);
            }
        }
        return pixels;
    }
    static NiRefPtr<NiPixelData> Uniform(uint32_t width, uint32_t height, Rgba colour)
    {
        return Pixels(width, height, NiPixelLayout::RGB24, [&](uint32_t, uint32_t) { return colour; });
    }
    static NiRefPtr<NiSourceTexture> Texture(NiPixelData* pixels, uint32_t pixelPref = NiTexture::PIX_DEFAULT,
                                             uint32_t mipPref = NiTexture::MIP_DEFAULT,
                                             uint32_t alphaPref = NiTexture::ALPHA_DEFAULT)
    {
        NiTexture::FormatPrefs prefs;
        prefs.m_ePixelLayout = pixelPref;
        prefs.m_eMipMap = mipPref;
        prefs.m_eAlpha = alphaPref;
        return NiSourceTexture::MakeFromPixels(pixels, prefs);
    }

    IDirectDrawSurface7* Fetch(NiTexture* texture, bool* changedOut = nullptr, int32_t stage = -1)
    {
        bool changed = false;
        bool mipmapped = false;
        IDirectDrawSurface7* surface = Manager().FetchSurface(stage, texture, m_spHolder, changed, mipmapped);
        if (changedOut != nullptr) {
            *changedOut = changed;
        }
        return surface;
    }
    NiDX7SourceTextureData* Data(NiTexture* texture)
    {
        NiDX7TextureData* data = NiDX7TextureData::Find(texture, m_renderer);
        return data != nullptr ? data->AsSourceData() : nullptr;
    }
    // Needs source data to exist already for the current renderer, for example after a fetch or a
    // drawn frame.
    NiDX7SurfaceRecord& Record(NiTexture* texture, uint32_t pool = 0) { return Data(texture)->Record(pool); }

    static DDSURFACEDESC2 DescOf(IDirectDrawSurface7* surface)
    {
        DDSURFACEDESC2 desc;
        std::memset(&desc, 0, sizeof desc);
        // DirectDraw checks dwSize, so it is set before the call.
        desc.dwSize = sizeof desc;
        surface->GetSurfaceDesc(&desc);
        return desc;
    }
    // One texel as a little-endian value of the surface's pixel size, by Lock.
    static uint32_t Texel(IDirectDrawSurface7* surface, uint32_t x, uint32_t y)
    {
        DDSURFACEDESC2 desc;
        std::memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        if (surface == nullptr || FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
            // Marks a null surface or failed lock; no texel of 24 bits or fewer can equal it.
            return 0xDEADBEEF;
        }
        const uint32_t bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
        uint32_t value = 0;
        // Rows are stepped by lPitch because they may be padded: at 16 bits with pitch 32, texel
        // (3, 2) starts at 2 x 32 + 3 x 2 = 70. Bytes not copied stay zero.
        std::memcpy(&value, static_cast<const uint8_t*>(desc.lpSurface) + size_t(y) * size_t(desc.lPitch) + x * bytes,
                    bytes);
        surface->Unlock(nullptr);
        return value;
    }
    // The first `count` bytes of the surface's memory, by Lock.
    static std::vector<uint8_t> Bytes(IDirectDrawSurface7* surface, size_t count)
    {
        DDSURFACEDESC2 desc;
        std::memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        if (surface == nullptr || FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
            return {};
        }
        const auto* bits = static_cast<const uint8_t*>(desc.lpSurface);
        // Copies straight through, row padding included, so count must not exceed the locked
        // memory.
        std::vector<uint8_t> out(bits, bits + count);
        surface->Unlock(nullptr);
        return out;
    }
    void StartFrame()
    {
        // The frame is also ended, with nothing drawn in it.
        m_renderer->StartFrame(nullptr);
        m_renderer->EndFrame();
    }

    NiRefPtr<NiTexture> m_spHolder;
    NiRefPtr<NiImageTranslator> m_spTranslator;
    bool m_bMipmapByDefault = false;
};
