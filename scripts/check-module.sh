#!/usr/bin/env bash
# Checks a built Vellumine.so from outside, the way a host meets it: it
# exports the VST3 entry points and nothing else, carries none of the
# framework's plug-in hosting, and has no modal loops compiled in.
# Usage: scripts/check-module.sh path/to/Vellumine.so
set -euo pipefail

module="${1:?usage: check-module.sh path/to/Vellumine.so}"
[ -f "$module" ] || { echo "no module at $module"; exit 1; }

failed=0
fail() { echo "FAILED: $*"; failed=1; }

exported="$(nm -D --defined-only "$module" | awk '{ print $3 }' | sort)"
expected="$(printf '%s\n' GetPluginFactory ModuleEntry ModuleExit | sort)"
if [ "$exported" != "$expected" ]; then
    fail "the module exports more or less than the VST3 entry points:"
    diff <(echo "$expected") <(echo "$exported") | sed 's/^/    /' || true
fi

symbols="$(nm -C "$module")"
hosting="$(grep -E 'juce::(VST3PluginFormat|VST3PluginInstance|VSTPluginFormat|LADSPAPluginFormat|LV2PluginFormat)\b' <<< "$symbols" | head -5 || true)"
[ -z "$hosting" ] || fail "the module carries the framework's plug-in hosting:"$'\n'"$hosting"

modal="$(grep -E 'juce::(MessageManager::runDispatchLoopUntil|Component::runModalLoop|ModalComponentManager::runEventLoopForCurrentComponent)\b' <<< "$symbols" | head -5 || true)"
[ -z "$modal" ] || fail "the module is built with modal loops:"$'\n'"$modal"

[ "$failed" -eq 0 ] && echo "$module: exports only the VST3 entry points, no plug-in hosting, no modal loops"
exit "$failed"
