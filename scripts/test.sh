#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: unit tests,
# host-level tests against the built Vellumine.vst3 and the real-time safety
# tests, on a virtual display (every test program starts the framework's GUI
# side).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

vellumine_ensure_packages
vellumine_configure -DVELLUMINE_TESTS=ON -DVELLUMINE_BENCH=ON
cmake --build "$VELLUMINE_BUILD" -j "$(vellumine_jobs)"

cd "$VELLUMINE_BUILD"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure --timeout 600 -j "$(vellumine_jobs)"
