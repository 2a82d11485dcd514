// A frame of 1,000 draws, each changing texture and material, through the
// Direct3D stand-in, beside plain GL drawing the same triangles with the same
// changes on the same context, in the same run. Counters: frames a second of
// each and their ratio (the stand-in's rate over plain GL's; aimed at 0.5 or
// more).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchGLTarget.h"
#include "platform/DxD3D.h"
#include "platform/DxD3DGL.h"
#include "platform/PlatDrawTest.h"
#include "platform/Win32Window.h"

namespace {

// Open lays the triangles out in rows of 40, so 1,000 draws fill 25 rows.
constexpr int kDraws = 1000;
constexpr int kTextures = 8;
constexpr DWORD kSize = 256;

// The field order must match kFormat: position, normal, one texture coordinate pair. PlainFrame
// reads the same struct through its GL pointers, so a change here has to be made in both places.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// Holds the objects of both contestants over one shared set of triangles and materials. Open must
// succeed before either frame is drawn, and Close releases whatever Open managed to make.
struct Scene {
    IDirectDraw7* dd = nullptr;
    IDirect3D7* d3d = nullptr;
    IDirect3DDevice7* device = nullptr;
    IDirectDrawSurface7* target = nullptr;
    IDirectDrawSurface7* z = nullptr;
    IDirectDrawSurface7* textures[kTextures]{};
    D3DMATERIAL7 materials[kTextures]{};
    // Three vertices for each draw: draw i starts at element 3 * i.
    std::vector<Vertex> triangles;
    HWND window = nullptr;
    // Plain GL's own objects.
    BenchGLTarget glTarget;
    GLuint glTextures[kTextures]{};
    std::string problem;

    // Returns false with the reason in problem. The context check comes before anything is
    // created, so on that path the pointers are still null and Close has nothing to release.
    bool Open()
    {
        PlatDrawReset();
        problem = PlatD3DContextProblem();
        if (!problem.empty()) {
            return false;
        }
        DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr);
        PlatWindowDesc w;
        w.headless = true;
        window = PlatCreateWindow(w);
        dd->SetCooperativeLevel(window, DDSCL_NORMAL);
        dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d));
        DDSURFACEDESC2 d{};
        // DirectDraw identifies the structure's version by its size, so this is set before any
        // use. The same description then serves the target, the depth buffer and the textures,
        // with only the differing fields rewritten between calls.
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = d.dwHeight = kSize;
        d.ddsCaps.dwCaps = DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
        d.ddpfPixelFormat = PlatPixelFormatRGB(32, 0xFF0000, 0xFF00, 0xFF, 0);
        dd->CreateSurface(&d, &target, nullptr);
        d.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        d.ddpfPixelFormat = PlatPixelFormatZ(24, 8);
        dd->CreateSurface(&d, &z, nullptr);
        // A Direct3D 7 device takes its depth buffer from the target's attachments, so this comes
        // before CreateDevice.
        target->AddAttachedSurface(z);
        if (d3d->CreateDevice(IID_IDirect3DTnLHalDevice, target, &device) != D3D_OK) {
            problem = "no device";
            return false;
        }
        d.dwWidth = d.dwHeight = 16;
        d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        d.ddpfPixelFormat = PlatPixelFormatRGB(32, 0xFF0000, 0xFF00, 0xFF, 0);
        const DxGL& gl = DxGLApi();
        for (int i = 0; i < kTextures; ++i) {
            dd->CreateSurface(&d, &textures[i], nullptr);
            DDSURFACEDESC2 locked{};
            locked.dwSize = sizeof locked;
            textures[i]->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr);
            // One solid colour for each texture: 0x00102030 for the first, 0x00204060 for the
            // second. The same pixels go to the GL texture below, so both sides sample equal
            // images.
            std::vector<uint32_t> pixels(16 * 16, 0x00102030u * uint32_t(i + 1));
            for (int y = 0; y < 16; ++y) {
                // Copied row by row because a surface's pitch may be larger than the 64 bytes (16
                // pixels of 4 bytes) that a row holds.
                std::memcpy(static_cast<uint8_t*>(locked.lpSurface) + y * locked.lPitch, &pixels[y * 16], 64);
            }
            textures[i]->Unlock(nullptr);
            const float f = float(i + 1) / kTextures;
            materials[i].diffuse = {f, 1 - f, 0.5f, 1};
            materials[i].ambient = {0.1f, 0.1f, 0.1f, 1};
            gl.glGenTextures(1, &glTextures[i]);
            gl.glBindTexture(GL_TEXTURE_2D, glTextures[i]);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
            // GL's default minifying filter expects mipmaps. With only level 0 loaded the texture
            // would be incomplete and texturing would be off for it, so a filter without mipmaps
            // is needed.
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        // Small triangles scattered over the view.
        for (int i = 0; i < kDraws; ++i) {
            // Columns are 0.05 apart and rows 0.08, from -1 upwards. Draw 41 is column 1, row 1,
            // at (-0.95, -0.92); the last, 999, is at (0.95, 0.92). With legs of 0.05, all the
            // triangles stay within -1 to 1 and none overlaps another.
            const float x = float(i % 40) / 20.0f - 1.0f;
            const float y = float(i / 40) / 12.5f - 1.0f;
            triangles.push_back({x, y, 0.5f, 0, 0, -1, 0, 0});
            triangles.push_back({x + 0.05f, y, 0.5f, 0, 0, -1, 1, 0});
            triangles.push_back({x, y + 0.05f, 0.5f, 0, 0, -1, 0, 1});
        }
        D3DLIGHT7 light{};
        light.dltType = D3DLIGHT_DIRECTIONAL;
        light.dcvDiffuse = {1, 1, 1, 1};
        light.dvDirection = {0, 0, 1};
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        // With culling off, the winding of the triangles does not matter.
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        // Plain GL: a framebuffer of the same size, the same light.
        glTarget.Make(kSize, kSize);
        return true;
    }

    // Works after a failed Open as well, since each pointer is tested first. The plain GL objects
    // are deleted while the device is still held, and a missing device means they were never made.
    void Close()
    {
        if (device != nullptr) {
            const DxGL& gl = DxGLApi();
            glTarget.Drop();
            gl.glDeleteTextures(kTextures, glTextures);
            device->Release();
        }
        for (IDirectDrawSurface7* t : textures) {
            if (t != nullptr) {
                t->Release();
            }
        }
        // The reverse of the order in which Open created them.
        for (IUnknown* u : {static_cast<IUnknown*>(z), static_cast<IUnknown*>(target), static_cast<IUnknown*>(d3d),
                            static_cast<IUnknown*>(dd)}) {
            if (u != nullptr) {
                u->Release();
            }
        }
        if (window != nullptr) {
            DestroyWindow(window);
        }
    }

    void StandInFrame()
    {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0);
        for (int i = 0; i < kDraws; ++i) {
            // Neighbouring draws have different remainders, so each one really changes both
            // texture and material.
            device->SetTexture(0, textures[i % kTextures]);
            device->SetMaterial(&materials[i % kTextures]);
            device->DrawPrimitive(D3DPT_TRIANGLELIST, kFormat, &triangles[size_t(i) * 3], 3, 0);
        }
        device->EndScene();
        // Waits until GL has carried out the commands. Without it the clock would measure mostly
        // the queueing, and leftover work could fall into the other side's time. PlainFrame ends
        // the same way.
        DxGLApi().glFinish();
    }

    void PlainFrame()
    {
        const DxGL& gl = DxGLApi();
        gl.glBindFramebuffer(GL_FRAMEBUFFER, glTarget.framebuffer);
        gl.glViewport(0, 0, kSize, kSize);
        // glClear obeys the scissor rectangle, so a scissor test left on could leave part of the
        // target uncleared.
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glEnable(GL_LIGHTING);
        gl.glEnable(GL_LIGHT0);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glEnable(GL_TEXTURE_2D);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // With both matrices at identity, the vertex positions are used directly as clip
        // coordinates.
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadIdentity();
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        gl.glEnableClientState(GL_VERTEX_ARRAY);
        gl.glEnableClientState(GL_NORMAL_ARRAY);
        gl.glClientActiveTexture(GL_TEXTURE0);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        for (int i = 0; i < kDraws; ++i) {
            const Vertex* v = &triangles[size_t(i) * 3];
            gl.glBindTexture(GL_TEXTURE_2D, glTextures[i % kTextures]);
            const D3DMATERIAL7& m = materials[i % kTextures];
            gl.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.diffuse.r);
            gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.ambient.r);
            // The three pointers move to this draw's first vertex, so glDrawArrays can start at
            // index 0. The stride is the whole vertex because the fields are interleaved.
            gl.glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &v->x);
            gl.glNormalPointer(GL_FLOAT, sizeof(Vertex), &v->nx);
            gl.glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->u);
            gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        gl.glFinish();
    }
};

void BM_ThousandDrawsVersusPlainGL(benchmark::State& state)
{
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError(("no GL context: " + scene.problem).c_str());
        scene.Close();
        return;
    }
    using Clock = std::chrono::steady_clock;
    // Wall-clock seconds summed over all iterations, so time spent waiting in glFinish counts. The
    // benchmark's own time column covers both frames together; only the counters tell them apart.
    double standIn = 0;
    double plain = 0;
    for (auto _ : state) {
        // Alternated, so both see the same machine load.
        const auto a = Clock::now();
        scene.StandInFrame();
        const auto b = Clock::now();
        scene.PlainFrame();
        const auto c = Clock::now();
        // The stand-in finds plain GL's state in the context next time: as
        // after another device, it sends its own again (counted in its time).
        DxGLForgetState();
        standIn += std::chrono::duration<double>(b - a).count();
        plain += std::chrono::duration<double>(c - b).count();
    }
    const double frames = double(state.iterations());
    state.counters["standin_fps"] = frames / standIn;
    state.counters["plain_gl_fps"] = frames / plain;
    state.counters["ratio"] = plain / standIn;
    scene.Close();
}
BENCHMARK(BM_ThousandDrawsVersusPlainGL)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
