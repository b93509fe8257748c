#!/usr/bin/env bash
# Checks a built Windows Vellumine.vst3 DLL: a PE32+ DLL that exports the VST3
# entry points, imports only DLLs that come with Windows (no mingw runtime),
# and carries a version resource naming the product, the vendor and 1.29.3.
#   scripts/check-windows-module.sh path/to/Contents/x86_64-win/Vellumine.vst3
set -euo pipefail
dll="$1"
dump="$(x86_64-w64-mingw32-objdump -p "$dll")"
failed=0
fail() { echo "Windows module: $*" >&2; failed=1; }

grep -q "^Magic.*(PE32+)" <<<"$dump" || fail "not a PE32+ image"
sed -n '/^Characteristics/,/^$/p' <<<"$dump" | grep -qx $'\tDLL' || fail "not a DLL"
for name in GetPluginFactory InitDll ExitDll; do
    grep -qE "^\s+\[ *[0-9]+\] $name$" <<<"$dump" || fail "does not export $name"
done

# DLLs every 64-bit Windows has; anything else would have to be shipped.
system_dlls=(advapi32 comctl32 comdlg32 dwmapi dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32 opengl32
    rpcrt4 shell32 shlwapi user32 version wininet winmm ws2_32 wsock32)
while read -r imported; do
    lower="${imported,,}"
    found=0
    for dll_name in "${system_dlls[@]}"; do
        [ "$lower" = "$dll_name.dll" ] && found=1
    done
    [ "$found" -eq 1 ] || fail "imports $imported, which Windows does not provide"
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$dump")

# The version resource's strings are UTF-16.
strings_found="$(strings -el "$dll")"
for text in Vellumine Quorvane 1.29.3; do
    grep -qx "$text" <<<"$strings_found" || fail "version resource lacks \"$text\""
done

[ "$failed" -eq 0 ] && echo "Windows module: PE32+ DLL, exports GetPluginFactory/InitDll/ExitDll, imports only system DLLs, version resource Vellumine / Quorvane / 1.29.3"
exit "$failed"
