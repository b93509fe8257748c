#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: unit tests,
# host-level tests against the built Vellumine.vst3 and the real-time safety
# tests, on a virtual display (every test program starts the framework's GUI
# side).
#
#   scripts/test.sh                the plain Release build in build/
#   scripts/test.sh --sanitizers   the unit, real-time and host tests built with
#                                  AddressSanitizer + UndefinedBehaviorSanitizer
#                                  in build-asan/, then the tests of the
#                                  lock-free paths with ThreadSanitizer in
#                                  build-tsan/; any report fails the run
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

run_on_display() {
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
}

plain() {
    vellumine_configure -DVELLUMINE_TESTS=ON -DVELLUMINE_BENCH=ON
    timed "build" cmake --build "$VELLUMINE_BUILD" -j "$(vellumine_jobs)"

    cd "$VELLUMINE_BUILD"
    timed "tests" run_on_display ctest --output-on-failure --timeout 600 -j "$(vellumine_jobs)"
}

# The host programs' framework build of the plain Release build in build/,
# which the sanitizer builds link uninstrumented instead of compiling their
# own (tests/host/CMakeLists.txt says why); built there first when missing.
host_framework() {
    local cache="$VELLUMINE_BUILD/CMakeCache.txt"
    grep -qx 'VELLUMINE_TESTS:BOOL=ON' "$cache" 2>/dev/null || vellumine_configure -DVELLUMINE_TESTS=ON >&2
    if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$cache"; then
        echo "$VELLUMINE_BUILD is not a Release build: the sanitizer builds link its host side (run scripts/test.sh first, or set VELLUMINE_BUILD)" >&2
        return 1
    fi
    cmake --build "$VELLUMINE_BUILD" -j "$(vellumine_jobs)" --target vellumine_host_framework >&2
    echo "$VELLUMINE_BUILD/tests/host/libvellumine_host_framework.a"
}

# A sanitizer build of the given test programs in a folder of its own:
# optimised lightly, with line tables for readable reports. Nothing else is
# built (no benchmarks, no snapshot writer).
sanitized_build() {
    local folder="$1" flags="$2" graphics="$3" host
    shift 3
    host="$(host_framework)"
    cmake $(vellumine_generator "$folder") -S "$VELLUMINE_ROOT" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELLUMINE_TESTS=ON -DVELLUMINE_BENCH=OFF -DVELLUMINE_UNITY_BUILD=ON \
        "-DVELLUMINE_HOST_FRAMEWORK_LIBRARY=$host" \
        "-DVELLUMINE_GRAPHICS_FRAMEWORK_OPTIONS=$graphics" \
        "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
        "-DCMAKE_EXE_LINKER_FLAGS=$flags" "-DCMAKE_SHARED_LINKER_FLAGS=$flags" "-DCMAKE_MODULE_LINKER_FLAGS=$flags"
    cmake --build "$folder" -j "$(vellumine_jobs)" --target "$@"
}

sanitizers() {
    # A sanitizer's report ends the program with a failure, so CTest and the
    # run below fail on any report. The same settings hold while the build
    # lists each program's tests.
    export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    export LSAN_OPTIONS="suppressions=$VELLUMINE_ROOT/scripts/sanitizers/lsan.supp:print_suppressions=0"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

    # Address and undefined behaviour: the unit, real-time and host tests (the
    # module they load is built the same way).
    local asan="$VELLUMINE_ROOT/build-asan"
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer in $asan"
    # The framework's GIF decoder reads before its buffer on its first code
    # (CMakeLists.txt says where): the bounds check is off for that unit only.
    timed "asan build" sanitized_build "$asan" "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
        "-fno-sanitize=bounds" \
        vellumine_tests vellumine_rt_tests vellumine_host_tests vellumine_host_rt_tests

    # Threads: the tests that race the lock-free paths against a render
    # thread (flight recorder, preview slots and seeks, the take recorder's
    # capture state and its peak overview against a new preparation, parameter
    # and state writes). Their build shares nothing with the AddressSanitizer
    # tests and runs beside them, in the time their waits leave idle.
    local tsan="$VELLUMINE_ROOT/build-tsan"
    vellumine_beside "tsan build" sanitized_build "$tsan" "-fsanitize=thread" "" vellumine_race_tests

    local status=0
    (cd "$asan" && timed "asan tests" run_on_display ctest --output-on-failure --timeout 1800 -j "$(vellumine_jobs)") || status=$?
    vellumine_wait_beside "tsan build" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "== the AddressSanitizer tests or the ThreadSanitizer build failed (see above)"
        return "$status"
    fi

    echo "== ThreadSanitizer in $tsan"
    timed "tsan tests" run_on_display "$tsan/tests/vellumine_race_tests" --gtest_filter="$VELLUMINE_TSAN_TESTS"
}

VELLUMINE_TSAN_TESTS="FlightRecorderTest.*:PreviewTest.CommandsRacingTheAudioThreadStayConsistent:TakeRecorderTest.CancelRacingTheFirstBlockNeverStrandsTheRecorder:TakeRecorderTest.StopsEndedByTheTimerRacingTheBlocksNeverStrandTheRecorder:TakeRecorderTest.PreparationsNeverMoveThePeakOverview:RenderRace.*"

vellumine_ensure_packages
case "${1:-}" in
    "") plain ;;
    --sanitizers) sanitizers ;;
    *) echo "usage: scripts/test.sh [--sanitizers]"; exit 2 ;;
esac
