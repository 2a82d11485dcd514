// Linked into every test program: the environment the tests are written for,
// set before main unless the caller set it already. Headless video and audio;
// Mesa's llvmpipe renders in the calling thread and keeps no shader cache on
// disk: its worker threads and the cache's writer thread, still winding down at
// exit, crash LeakSanitizer's exit check.
#include <cstdlib>

namespace {

const bool g_bTestEnvironment = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    return true;
}();

}  // namespace
