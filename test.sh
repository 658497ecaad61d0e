#!/usr/bin/env bash
# Installs what is missing, then checks every build the project ships: the format of
# every source; a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer, a
# Release build and a clang build, each with warnings as errors and every test run
# with CTest; a minute of fuzzing of each fuzz target; and the tests of the threads
# that share the store (the capture, the service and the soak) with ThreadSanitizer.
# TARNEL_QUICK=1 stops after the sanitizer build's tests.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/check-format.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

build_and_test() {
    local build=$1
    shift
    cmake -S . -B "$build" -G Ninja -DTARNEL_WERROR=ON "${launcher[@]}" "$@"
    cmake --build "$build" -j2
    ctest --test-dir "$build" --output-on-failure -j2
}

# The soak runs once, in the Release build, where its timing is the users'; the
# benchmarks are built there too, the only build whose figures mean anything.
build_and_test build-test -DCMAKE_BUILD_TYPE=Debug -DTARNEL_SANITIZE=ON -DTARNEL_SOAK=OFF \
    -DTARNEL_BENCH=OFF
[ "${TARNEL_QUICK:-}" = 1 ] && exit 0
build_and_test build-release-test -DCMAKE_BUILD_TYPE=Release
fuzz/run.sh 60
CC=clang CXX=clang++ build_and_test build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEL_SOAK=OFF \
    -DTARNEL_BENCH=OFF

# ThreadSanitizer sees the orders Qt's library makes only where platform/ThreadOrder.h
# tells it; GLib's event loop, which it cannot see into, is left out, as the service
# does. Removing a tree while it is captured races rm on purpose, at the users' speed,
# which ThreadSanitizer's is not.
cmake -S . -B build-tsan -G Ninja -DTARNEL_WERROR=ON "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNEL_TSAN=ON -DTARNEL_BENCH=OFF
cmake --build build-tsan -j2 --target capture_tests service_tests soak_tests tarnel-history \
    tarnel-capture
QT_NO_GLIB=1 TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp" \
    ctest --test-dir build-tsan --output-on-failure -j2 -L 'capture_tests|service_tests|soak' \
    -E RemovingATreeWhileItIsCapturedSucceeds
