#!/usr/bin/env bash
# Runs one Windows program under wine inside a throw-away profile: a fresh wine
# prefix (its own Documents, Music and AppData folders) and a fresh HOME
# (wine's Recycle Bin is the desktop trash under HOME), on a virtual display
# because message loops and editors need one. Both are removed afterwards; the
# program's exit code is returned.
#   scripts/wine-run.sh program.exe [arguments...]
set -euo pipefail

scratch="$(mktemp -d "${TMPDIR:-/tmp}/vellumine-wine-XXXXXX")"
export WINEPREFIX="$scratch/prefix" HOME="$scratch/home"
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# Quiet wine, no Mono or Gecko installer prompts, no debugger waiting on a
# crashed program (it ends with a failure instead), and nothing of the
# caller's desktop folders.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d" VELLUMINE_THROWAWAY_PROFILE=1
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_MUSIC_DIR XDG_DOCUMENTS_DIR DISPLAY
mkdir -p "$HOME"

wine wineboot --init >/dev/null 2>&1
wineserver -w

# Wine names files in the locale's character set: with none set (a bare CI
# shell) every name outside ASCII would fail, so UTF-8 is the default.
[ -n "${LC_ALL:-}${LANG:-}" ] || export LANG=C.UTF-8

# A program that hangs is ended (VELLUMINE_WINE_TIMEOUT seconds), so that the
# clean-up above still runs. The screen is the one the Linux host tests run on
# (the editor's first size is worked out from it).
timeout --kill-after=30 "${VELLUMINE_WINE_TIMEOUT:-1500}" xvfb-run -a -s "-screen 0 1920x1080x24" wine "$@"
