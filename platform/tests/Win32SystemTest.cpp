/*
 * Checks what the layer reports about the machine: threads and their processors, affinity masks,
 * priorities, the time stamp counter, and the graphics and setup versions derived from GL. Answers
 * that depend on the hardware are guarded by MayRunOn and GlOrSkip, which let a test skip, or take
 * its no-GL branch first. The thread tests share a ProbeSeen on the stack with the thread they
 * create, so the thread must have ended, or never have started, before the test returns.
 */
#include "platform/D3D8.h"
#include "platform/DxSetup.h"
#include "platform/PlatGLProbe.h"
#include "platform/Win32System.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

// Atomic because the new thread writes while the test reads. The initial processor value, all
// ones, stands for not yet run.
struct ProbeSeen {
    std::atomic<int> runs{0};
    std::atomic<DWORD> processor{0xFFFFFFFFu};
};

DWORD RecordProcessor(void* parameter)
{
    auto* seen = static_cast<ProbeSeen*>(parameter);
    seen->processor = GetCurrentProcessorNumber();
    ++seen->runs;
    // A value of its own, so that the exit code can be told from 0 and from STILL_ACTIVE.
    return 7;
}

bool MayRunOn(DWORD processor)
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // Processor n is bit n of the process mask; for processor 1 the mask is shifted right once. A
    // failed query counts as no.
    return GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && ((process >> processor) & 1u) != 0;
}

// Under CI a machine without GL is a fault; elsewhere it only skips.
bool GlOrSkip(std::string* renderer)
{
    if (PlatProbeGLRenderer(renderer)) {
        return true;
    }
    // The failure is recorded without leaving the caller, which still goes through its no-GL
    // checks.
    if (std::getenv("CI") != nullptr) {
        ADD_FAILURE() << "no GL context under CI";
    }
    return false;
}

}  // namespace

TEST(Win32Thread, SuspendedThreadRunsOnlyAfterResumeOnItsProcessor)
{
    const DWORD processor = 1;
    if (!MayRunOn(processor)) {
        GTEST_SKIP() << "processor 1 is not available to this process";
    }
    ProbeSeen seen;
    HANDLE thread = CreateThread(nullptr, 0, RecordProcessor, &seen, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(seen.runs.load(), 0);
    // Success returns the previous mask, which is nonzero. Setting it while the thread is
    // suspended makes its very first run happen on the chosen processor.
    EXPECT_NE(SetThreadAffinityMask(thread, DWORD_PTR(1) << processor), DWORD_PTR(0));
    // ResumeThread returns the suspend count from before the call, so 1 means that this call
    // started the thread.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(seen.runs.load(), 1);
    EXPECT_EQ(seen.processor.load(), processor);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Win32Thread, ClosingANeverResumedThreadRunsNothing)
{
    ProbeSeen seen;
    HANDLE thread = CreateThread(nullptr, 0, RecordProcessor, &seen, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    // Closing has to dispose of the waiting thread without letting it run, since its parameter is
    // a local of this test.
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_EQ(seen.runs.load(), 0);
}

TEST(Win32Thread, AffinityOutsideTheMachineIsRefused)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    // With 32 or more processors bit 31 names a real one, and the mask below would be valid.
    if (info.dwNumberOfProcessors >= 32) {
        GTEST_SKIP() << "every processor bit names a processor here";
    }
    ProbeSeen seen;
    HANDLE thread = CreateThread(nullptr, 0, RecordProcessor, &seen, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(SetThreadAffinityMask(thread, DWORD_PTR(1) << 31), DWORD_PTR(0));
    // An empty mask would leave the thread nowhere to run, so it is refused too.
    EXPECT_EQ(SetThreadAffinityMask(thread, 0), DWORD_PTR(0));
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Win32System, ProcessorsAndMaskKeepToThirtyTwoBits)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    EXPECT_NE(process, DWORD_PTR(0));
    // The mask type is wider than 32 bits here; the upper half must stay clear.
    EXPECT_EQ(process >> 32, DWORD_PTR(0));
    EXPECT_EQ(system, info.dwActiveProcessorMask);

    // A test's processors replace the machine's, and a failing mask fails.
    PlatProcessorsForTests fake;
    fake.processors = 40;
    fake.processMask = 0b1010;
    PlatSetProcessorsForTests(&fake);
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwNumberOfProcessors, 40u);
    // The count is reported in full, but the mask has room for just 32 of the 40 processors, so
    // all its bits are set.
    EXPECT_EQ(info.dwActiveProcessorMask, DWORD_PTR(0xFFFFFFFFu));
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    EXPECT_EQ(process, DWORD_PTR(0b1010));
    fake.failMask = true;
    PlatSetProcessorsForTests(&fake);
    EXPECT_FALSE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    // Returns to the real processors before fake goes out of scope. It also makes the next failure
    // come from the null handle and not from failMask.
    PlatSetProcessorsForTests(nullptr);
    EXPECT_FALSE(GetProcessAffinityMask(nullptr, &process, &system));
}

TEST(Win32System, PrioritiesAreRememberedAndRestored)
{
    HANDLE process = GetCurrentProcess();
    HANDLE thread = GetCurrentThread();
    EXPECT_EQ(GetPriorityClass(process), NORMAL_PRIORITY_CLASS);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetPriorityClass(process, REALTIME_PRIORITY_CLASS));
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetPriorityClass(process), REALTIME_PRIORITY_CLASS);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
    // Priorities belong to the process and its main thread, so they are put back for the tests
    // that follow.
    EXPECT_TRUE(SetPriorityClass(process, NORMAL_PRIORITY_CLASS));
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetPriorityClass(process), NORMAL_PRIORITY_CLASS);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
}

TEST(Win32System, TimeStampCounterAdvances)
{
#if defined(__x86_64__) || defined(__i386__)
    const uint32_t a = PlatReadTimeStampLow();
    uint32_t b = a;
    // Allows repeated reads in case two give the same value. The check is for a difference, not an
    // increase, because the low 32 bits wrap around.
    for (int i = 0; i < 1000 && b == a; ++i) {
        b = PlatReadTimeStampLow();
    }
    EXPECT_NE(a, b);
#else
    EXPECT_EQ(PlatReadTimeStampLow(), 0u);
#endif
}

TEST(D3D8Caps, RendererNamesGiveTheCaps)
{
    const DWORD both = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    struct Case {
        const char* renderer;
        DWORD caps;
    };
    // Software renderers give no caps, whatever the letter case. The radeonsi row mentions LLVM
    // yet counts as hardware, so matching on that word alone would be wrong. A null name gives 0.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 0},
        {"softpipe", 0},
        {"Mesa X11 swrast", 0},
        {"LLVMPIPE", 0},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", both},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", both},
        {nullptr, 0},
    };
    for (const Case& c : cases) {
        // Streaming a null char pointer is not allowed, hence the substitute text.
        EXPECT_EQ(PlatDevCapsForRenderer(c.renderer), c.caps) << (c.renderer != nullptr ? c.renderer : "(null)");
    }
}

TEST(D3D8Caps, DeviceCapsFollowThisMachinesGl)
{
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION + 1), nullptr);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr), D3DERR_INVALIDCALL);
    D3DCAPS8 caps{};
    // Filled with ones so that the zero expected on the no-GL path can only have been written by
    // the call.
    caps.DevCaps = 0xFFFFFFFFu;
    EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    std::string renderer;
    if (!GlOrSkip(&renderer)) {
        EXPECT_EQ(d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
        EXPECT_EQ(caps.DevCaps, 0u);
        // GTEST_SKIP returns from the test, so the object is released first.
        d3d->Release();
        GTEST_SKIP() << "no GL context here";
    }
    EXPECT_FALSE(renderer.empty());
    ASSERT_EQ(d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.DevCaps, PlatDevCapsForRenderer(renderer.c_str())) << renderer;
    // The reference device is software by definition and reports no hardware caps even where GL is
    // present.
    ASSERT_EQ(d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, &caps), D3D_OK);
    EXPECT_EQ(caps.DevCaps, 0u);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST(DxSetup, VersionIsDirectX8WhenVideoControllersAndAudioStart)
{
    // Both start at 1, so that the zeros checked later must come from the call.
    DWORD version = 1;
    DWORD revision = 1;
    EXPECT_NE(DirectXSetupGetVersion(&version, &revision), 0);
    EXPECT_EQ(revision, 0u);
    std::string renderer;
    if (!GlOrSkip(&renderer)) {
        // Without GL the call still succeeds, but reports version 0.
        EXPECT_EQ(version, 0u);
        GTEST_SKIP() << "no GL context here";
    }
    // The tests run with SDL's dummy audio driver, which always starts.
    EXPECT_EQ(version, PLAT_DIRECTX8_VERSION);
}
