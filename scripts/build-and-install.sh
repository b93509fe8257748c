#!/usr/bin/env bash
# Installs what is missing, builds Vellumine.vst3 and installs it into ~/.vst3,
# where Linux hosts look for VST3 plug-ins.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

vellumine_ensure_packages
vellumine_configure -DVELLUMINE_TESTS=OFF -DVELLUMINE_BENCH=OFF
cmake --build "$VELLUMINE_BUILD" --target Vellumine_VST3 -j "$(vellumine_jobs)"

bundle="$VELLUMINE_BUILD/Vellumine_artefacts/Release/VST3/Vellumine.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Vellumine.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Vellumine.vst3"
