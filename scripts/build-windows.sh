#!/usr/bin/env bash
# Installs what is missing, builds the static libraries the framework needs for
# Windows once (build-windows/deps), and cross-builds the Windows
# Vellumine.vst3 with mingw-w64 into build-windows/build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/windows-common.sh"

vellumine_windows_packages
vellumine_windows_deps
vellumine_windows_configure -DVELLUMINE_TESTS=OFF
cmake --build "$VELLUMINE_WINDOWS_BUILD" --target Vellumine_VST3 -j "$(vellumine_jobs)"
echo "Built $VELLUMINE_WINDOWS_BUNDLE"
