#!/usr/bin/env bash
# Builds everything and runs every test. With CI=true warnings are errors, the
# tests run a second time in a build with AddressSanitizer and UBSan, and the
# fuzz configuration (clang, VX_FUZZ) is built, replays its seeds and runs every
# fuzz target for a minute (VX_FUZZ=1 asks for that stage outside CI too).
set -euo pipefail
VX_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$VX_ROOT/tools/setup.sh"
vx_install_packages

jobs=$(nproc)
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

vx_build "$VX_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_WERROR=$werror
ctest --test-dir "$VX_ROOT/build" -j "$jobs" --output-on-failure --timeout 300

if [ "${CI:-}" = "true" ] || [ "${VX_SANITIZE:-}" = "1" ]; then
  vx_build "$VX_ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVX_WERROR=$werror -DVX_SANITIZE=ON -DVX_BENCH=OFF
  # intercept_tls_get_addr=0: LeakSanitizer's bookkeeping of the dynamic TLS of
  # libraries loaded at run time (Mesa's GL driver) made its exit check crash
  # ("Tracer caught signal 11") now and then after a GL test.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$VX_ROOT/build-asan" -j "$jobs" --output-on-failure --timeout 600
fi

if [ "${CI:-}" = "true" ] || [ "${VX_FUZZ:-}" = "1" ]; then
  vx_build "$VX_ROOT/build-fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_WERROR=$werror -DVX_FUZZ=ON -DVX_BENCH=OFF
  ctest --test-dir "$VX_ROOT/build-fuzz" -L fuzz -j "$jobs" --output-on-failure --timeout 600
  "$VX_ROOT/tools/fuzz-run.sh" "$VX_ROOT/build-fuzz" 60
fi
