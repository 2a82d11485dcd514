// For tests that make Direct3D devices, which draw through a GL context.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/PlatDrawTest.h"

// In a test's body or SetUp (GoogleTest): skips the test where no GL context
// can be had, and fails it there under CI (CI=true), where every test must render.
#define PLAT_REQUIRE_D3D_CONTEXT()                                                    \
    do {                                                                              \
        const std::string platWhy = PlatD3DContextProblem();                          \
        if (!platWhy.empty()) {                                                       \
            const char* platCi = std::getenv("CI");                                   \
            if (platCi != nullptr && std::string(platCi) == "true") {                 \
                FAIL() << "no GL context under CI: " << platWhy;                      \
            }                                                                         \
            GTEST_SKIP() << "no GL context: " << platWhy;                             \
        }                                                                             \
    } while (false)
