#!/usr/bin/env bash
# Cross-builds the Windows Vellumine.vst3 (the build checks its exports,
# imports and version resource) and the Windows test programs, and runs the unit and
# host-level tests under wine, each in a throw-away wine prefix
# (scripts/wine-run.sh). Tested under wine, not on Windows itself.
#
#   scripts/test-windows.sh           build, then run the tests
#   scripts/test-windows.sh --build   only build (CI builds beside the Linux
#                                     passes and runs the tests after them)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/windows-common.sh"

case "${1:-}" in
    ""|--build) ;;
    *) echo "usage: scripts/test-windows.sh [--build]"; exit 2 ;;
esac

vellumine_windows_packages
timed "windows libraries" vellumine_windows_deps
vellumine_windows_configure -DVELLUMINE_TESTS=ON
# Only what the wine tests need: the module and the two test programs.
timed "windows build" cmake --build "$VELLUMINE_WINDOWS_BUILD" -j "$(vellumine_jobs)" \
    --target Vellumine_VST3 vellumine_tests vellumine_host_tests
[ "${1:-}" = --build ] && exit 0

cd "$VELLUMINE_WINDOWS_BUILD"
status=0
timed "windows tests" ctest --output-on-failure --timeout 1800 -j 2 || status=$?

# Nothing is skipped silently: the tests that cannot run on Windows say why.
echo "Not run under wine (each says why):"
grep -hB1 -E '^\[  SKIPPED \] .* \([0-9]+ ms\)$' Testing/Temporary/LastTest.log | grep -v '^--$' || true
grep -h '^\[   NOTE   \]' Testing/Temporary/LastTest.log || true
echo "The real-time safety tests are Linux only (they interpose functions through the Linux loader)."
exit "$status"
