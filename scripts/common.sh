#!/usr/bin/env bash
# Shared by the build and test scripts: the Debian packages Vellumine needs,
# installed only when missing, and the CMake configure step.

VELLUMINE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELLUMINE_BUILD="${VELLUMINE_BUILD:-$VELLUMINE_ROOT/build}"

VELLUMINE_PACKAGES=(
    cmake g++ make pkg-config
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

# The scripts build everything from scratch, so they compile our sources in
# batches (CMakeLists.txt says why).
vellumine_configure() {
    cmake -S "$VELLUMINE_ROOT" -B "$VELLUMINE_BUILD" -DCMAKE_BUILD_TYPE=Release -DVELLUMINE_UNITY_BUILD=ON "$@"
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

# Parallel jobs: every core, or VELLUMINE_JOBS when set (a shared machine).
vellumine_jobs() {
    [ -n "${VELLUMINE_JOBS:-}" ] && { echo "$VELLUMINE_JOBS"; return; }
    nproc 2>/dev/null || echo 2
}
