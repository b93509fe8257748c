#!/usr/bin/env bash
# Shared by the build and test scripts: the Debian packages Vellumine needs,
# installed only when missing, and the CMake configure step.

VELLUMINE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELLUMINE_BUILD="${VELLUMINE_BUILD:-$VELLUMINE_ROOT/build}"

VELLUMINE_PACKAGES=(
    cmake ninja-build g++ make pkg-config
    juce-modules-source libglib2.0-dev
    libgtest-dev libbenchmark-dev
    xvfb xauth libx11-dev libxtst-dev
    fonts-dejavu-core
)

# What scripts/fuzz.sh needs besides: clang and its libFuzzer and sanitizer
# runtimes.
VELLUMINE_FUZZ_PACKAGES=(clang libclang-rt-14-dev libexpat1-dev)

vellumine_ensure_packages() {
    local missing=()
    for pkg in "${VELLUMINE_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

# The generator for a new build folder: Ninja, which starts a program's own
# sources while the libraries it links are still compiling and keeps every
# core busy to the end (Make waits for each library first, and leaves cores
# idle while one long unit finishes). A folder configured before keeps its
# generator, and so does a CMAKE_GENERATOR of the caller's.
vellumine_generator() {
    if [ ! -f "$1/CMakeCache.txt" ] && [ -z "${CMAKE_GENERATOR:-}" ]; then
        echo "-GNinja"
    fi
}

# The scripts build everything from scratch, so they compile our sources in
# batches (CMakeLists.txt says why).
vellumine_configure() {
    cmake $(vellumine_generator "$VELLUMINE_BUILD") -S "$VELLUMINE_ROOT" -B "$VELLUMINE_BUILD" \
        -DCMAKE_BUILD_TYPE=Release -DVELLUMINE_UNITY_BUILD=ON "$@"
}

# Runs one step and says how long it took, so CI's log shows where its time goes.
# A failing step still says its time, and its failure is passed on.
timed() {
    local name="$1" start=$SECONDS status=0
    shift
    "$@" || status=$?
    echo "== $name: $(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s"
    return "$status"
}

# Runs a step beside the ones that follow, at the lowest CPU priority, so that
# it takes only the time they leave idle (tests waiting for their windows and
# events, the last long unit of a build on one core) and slows them hardly at
# all. Its output goes to a file, shown when it is waited for
# (vellumine_wait_beside), so the log stays in order. A step still running
# when the script ends, on a failure elsewhere, is stopped.
#   vellumine_beside NAME command...
vellumine_beside() {
    local name="$1" log
    shift
    log="$(mktemp "${TMPDIR:-/tmp}/vellumine-beside-XXXXXX")"
    # Its own process group, so that it can be stopped with all it started.
    set -m
    (
        renice -n 19 -p "$BASHPID" > /dev/null
        timed "$name" "$@"
    ) > "$log" 2>&1 < /dev/null &
    set +m
    VELLUMINE_BESIDE_PIDS["$name"]=$!
    VELLUMINE_BESIDE_LOGS["$name"]="$log"
    trap vellumine_stop_beside EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    echo "== $name: started beside the next steps"
}
declare -A VELLUMINE_BESIDE_PIDS=() VELLUMINE_BESIDE_LOGS=()

# Waits for a step started by vellumine_beside, shows its output and passes
# on its failure with its name.
vellumine_wait_beside() {
    local name="$1" status=0
    wait "${VELLUMINE_BESIDE_PIDS[$name]}" || status=$?
    unset "VELLUMINE_BESIDE_PIDS[$name]"
    echo "== output of $name, which ran beside the steps above:"
    cat "${VELLUMINE_BESIDE_LOGS[$name]}"
    rm -f "${VELLUMINE_BESIDE_LOGS[$name]}"
    if [ "$status" -ne 0 ]; then
        echo "== $name FAILED (exit status $status)"
    fi
    return "$status"
}

vellumine_stop_beside() {
    local name
    for name in "${!VELLUMINE_BESIDE_PIDS[@]}"; do
        kill -- "-${VELLUMINE_BESIDE_PIDS[$name]}" 2>/dev/null || true
        echo "== $name stopped unfinished: the run ended before it (see above)"
        rm -f "${VELLUMINE_BESIDE_LOGS[$name]}"
    done
}

# Parallel jobs: every core, or VELLUMINE_JOBS when set (a shared machine).
vellumine_jobs() {
    [ -n "${VELLUMINE_JOBS:-}" ] && { echo "$VELLUMINE_JOBS"; return; }
    nproc 2>/dev/null || echo 2
}
