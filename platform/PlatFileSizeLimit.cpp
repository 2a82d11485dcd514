/*
 * Lowers the process's soft RLIMIT_FSIZE and ignores SIGXFSZ, keeping the earlier limit and signal
 * action in globals so that the clearing call can put both back.
 */
#include "platform/PlatFileSizeLimit.h"

#include <signal.h>
#include <sys/resource.h>

namespace {

bool g_saved = false;
rlimit g_original{};
struct sigaction g_originalAction{};

}  // namespace

bool PlatSetFileSizeLimitForTests(uint64_t bytes)
{
    // Saved once only, so setting a second limit before a clear does not overwrite the real
    // original.
    if (!g_saved) {
        if (getrlimit(RLIMIT_FSIZE, &g_original) != 0) {
            return false;
        }
        // Growing a file past the limit raises SIGXFSZ, which would end the
        // process; ignored, the write fails with EFBIG instead.
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        if (sigaction(SIGXFSZ, &ignore, &g_originalAction) != 0) {
            return false;
        }
        g_saved = true;
    }
    rlimit limit = g_original;
    limit.rlim_cur = rlim_t(bytes);
    if (g_original.rlim_max != RLIM_INFINITY && limit.rlim_cur > g_original.rlim_max) {
        limit.rlim_cur = g_original.rlim_max;
    }
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

void PlatClearFileSizeLimitForTests()
{
    if (!g_saved) {
        return;
    }
    // The limit goes back first, so SIGXFSZ stays ignored while the lowered one holds.
    setrlimit(RLIMIT_FSIZE, &g_original);
    sigaction(SIGXFSZ, &g_originalAction, nullptr);
    g_saved = false;
}
