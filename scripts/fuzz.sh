#!/usr/bin/env bash
# Fuzzes every reader of outside input with clang's libFuzzer under
# AddressSanitizer + UndefinedBehaviorSanitizer (fuzz/ holds one target per
# reader): a host's state block, a case file, the state's XML text compared
# with expat's reading, the vault's edits file, a take file and the file names
# in the vault and log folders.
#
#   scripts/fuzz.sh                  every target for 20 seconds
#   scripts/fuzz.sh --seconds 600    every target for ten minutes
#   scripts/fuzz.sh state casefile   only those targets
#
# The first inputs are written by the plug-in itself (fuzz/SeedWriter.cpp,
# built with the plain build in build/), beside the inputs in
# fuzz/regressions/<target> that once broke a rule; what a run finds is kept in
# build-fuzz/corpus/<target>, and an input that breaks a rule or makes a
# sanitizer report is written to build-fuzz/findings/<target>/ and fails the
# run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds=20
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
        *) targets+=("$1"); shift ;;
    esac
done
[ ${#targets[@]} -eq 0 ] && targets=(state casefile statexml editsfile takewav foldernames)

VELLUMINE_PACKAGES+=("${VELLUMINE_FUZZ_PACKAGES[@]}")
vellumine_ensure_packages

fuzz_build="$VELLUMINE_ROOT/build-fuzz"
seeds="$fuzz_build/seeds"

seed() {
    [ -f "$VELLUMINE_BUILD/CMakeCache.txt" ] || vellumine_configure -DVELLUMINE_TESTS=ON
    cmake --build "$VELLUMINE_BUILD" -j "$(vellumine_jobs)" --target vellumine_fuzz_seeds
    rm -rf "$seeds"
    mkdir -p "$seeds"
    xvfb-run -a -s "-screen 0 1920x1080x24" "$VELLUMINE_BUILD/tests/vellumine_fuzz_seeds" "$seeds"
}

build() {
    CC=clang CXX=clang++ cmake $(vellumine_generator "$fuzz_build") -S "$VELLUMINE_ROOT/fuzz" -B "$fuzz_build" -DCMAKE_BUILD_TYPE=None
    cmake --build "$fuzz_build" -j "$(vellumine_jobs)"
}

# The longest input a target passes on to its reader whole: a state block
# around the most text a restore reads (1 MiB), a case file of that size, one
# byte past the largest edits file a scan reads (1 MiB), a take well past the
# 4096 frames the target reads, 32 names of 255 bytes with a '/' between
# each.
max_len_of() {
    case "$1" in
        state)       echo 1048640 ;;
        statexml)    echo 1048576 ;;
        casefile)    echo 1048576 ;;
        editsfile)   echo 1048577 ;;
        takewav)     echo 262144 ;;
        foldernames) echo 8192 ;;
        *)           echo 131072 ;;
    esac
}

run() {
    local target="$1" corpus="$fuzz_build/corpus/$1" findings="$fuzz_build/findings/$1"
    mkdir -p "$corpus" "$findings"
    # The plug-in's own files, the longest among them as long as it writes
    # them, and the inputs that once broke a rule.
    cp -n "$seeds/$target"/* "$corpus"/ 2>/dev/null || true
    cp -n "$VELLUMINE_ROOT/fuzz/regressions/$target"/* "$corpus"/ 2>/dev/null || true
    # -timeout: one input taking seconds is a finding (a hang on the message
    # thread); -rss_limit_mb: so is one that needs gigabytes. -len_control=0:
    # inputs may take any length up to the target's at once, instead of
    # growing a few bytes at a time from the longest seed, which a short run
    # never gets past.
    "$fuzz_build/vellumine_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -len_control=0 -max_len="$(max_len_of "$target")" -print_final_stats=1 -artifact_prefix="$findings/" "$corpus"
}

timed "fuzz seeds" seed
timed "fuzz build" build

# Every target runs, whatever another one found; the run fails at the end.
# A fuzzer keeps one core busy: as many targets run at once as there are
# jobs, each for its full time, and each one's output is shown in turn.
logs="$fuzz_build/logs"
rm -rf "$logs"
mkdir -p "$logs"
jobs="$(vellumine_jobs)"
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    (
        status=0
        timed "fuzz $target" run "$target" > "$logs/$target.log" 2>&1 || status=$?
        echo "$status" > "$logs/$target.status"
    ) &
done
wait
failed=()
for target in "${targets[@]}"; do
    cat "$logs/$target.log"
    [ "$(cat "$logs/$target.status" 2>/dev/null)" = 0 ] || failed+=("$target")
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "== fuzzing found inputs that fail: ${failed[*]} (see $fuzz_build/findings/)"
    exit 1
fi
