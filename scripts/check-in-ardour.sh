#!/usr/bin/env bash
# Types into the plug-in's editor inside a real DAW, Ardour 7 (Debian's
# `ardour`), with real X key events, and reads the results back from disk.
#
# Under Xvfb with the openbox window manager, in a throw-away HOME: builds a
# session headless (ardour7-lua, the "None (Dummy)" audio backend) with the
# plug-in on one track and one take in the vault, opens Ardour's window, opens
# the editor from the mixer strip, opens the vault drawer (after which
# Ardour's Ctrl+S must write the session: the drawer's take-name box must not
# have taken the keyboard), selects the take, then with xdotool:
#   1. clicks the take-name box, types a name, presses Return: the take file
#      must carry the new name;
#   2. double-clicks the take's row, types another name, presses Return: the
#      file must carry that one;
#   3. double-clicks the MIX value box, types 80, presses Return; then once
#      more with 12 and Escape, which must change nothing;
#   4. presses Ctrl+S, Ardour's own shortcut, which works only when the
#      keyboard is back with Ardour: the saved session must hold MIX at 80 %;
#   5. clicks a row of the take list, LOOP, the MIX knob and the bare
#      background, each followed by Ctrl+S: after a click on anything that is
#      not a text field the keyboard must be back with Ardour, so each Ctrl+S
#      must write the session file again.
# It prints where the X input focus was after each step and exits non-zero on
# the first result that is not there. It clicks at fixed places of the
# editor's layout on a 1920x1080 screen, so it is a check to run by hand (it
# needs Ardour installed, or root to install it), not part of CI.
#
# Usage: scripts/check-in-ardour.sh [path/to/Vellumine.vst3]
#        (default: the bundle of build/, the Release build)
# Set VELLUMINE_KEEP=1 to keep the temporary folder (the session, the vault, the logs).
# Set VELLUMINE_SHOT=file.png to save a picture of the screen with the vault
# drawer open (needs ImageMagick's import).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bundle="$(realpath "${1:-$root/build/Vellumine_artefacts/Release/VST3/Vellumine.vst3}")"
[ -d "$bundle" ] || { echo "no plug-in bundle at $bundle (build the Vellumine_VST3 target first)"; exit 1; }

need=()
for tool in ardour ardour7-lua openbox xdotool Xvfb python3 xwininfo; do
    command -v "$tool" > /dev/null || need+=("$tool")
done
if [ "${#need[@]}" -gt 0 ]; then
    [ "$(id -u)" -eq 0 ] || { echo "missing: ${need[*]} (install ardour openbox xdotool xvfb x11-utils python3)"; exit 1; }
    echo "installing ardour, openbox, xdotool, xvfb (missing: ${need[*]})"
    DEBIAN_FRONTEND=noninteractive apt-get install -y ardour openbox xdotool xvfb x11-utils python3 > /dev/null
fi

work="$(mktemp -d /tmp/vellumine-ardour.XXXXXX)"
pids=()
cleanup()
{
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    if [ "${VELLUMINE_KEEP:-0}" = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_MUSIC_DIR
mkdir -p "$HOME/.vst3" "$HOME/.config/ardour7"
ln -s "$bundle" "$HOME/.vst3/Vellumine.vst3"
# No first-run wizard; the dummy backend shown, started without asking.
touch "$HOME/.config/ardour7/.a7"
cat > "$HOME/.config/ardour7/config" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

# One take in the vault: half a second of a quiet tone, stereo, 24-bit.
vault="$HOME/Music/Quorvane/Vellumine Vault"
mkdir -p "$vault"
python3 - "$vault/Vellumine_001_WET.wav" << 'EOF'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(3); w.setframerate(48000)
    frames = bytearray()
    for i in range(24000):
        v = int(0.1 * 8388607 * math.sin(2 * math.pi * 440 * i / 48000))
        frames += struct.pack("<i", v)[:3] * 2
    w.writeframes(bytes(frames))
EOF

echo "== indexing the plug-in and building the session headless"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$HOME/.vst3/Vellumine.vst3"
session="$work/sess"
cat > "$work/make-session.lua" << EOF
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session ("$session", "sess", 48000), "no session")
local tracks = Session:new_audio_track (2, 2, nil, 1, "Audio", -1, ARDOUR.TrackMode.Normal, true)
for t in tracks:iter () do
  local p = ARDOUR.LuaAPI.new_plugin (Session, "Vellumine", ARDOUR.PluginType.VST3, "")
  assert (not p:isnil (), "Ardour does not know the plug-in")
  t:add_processor_by_index (p, 0, nil, true)
end
Session:save_state ("", false, false, false, false, false)
close_session ()
EOF
ardour7-lua "$work/make-session.lua" > "$work/lua.log" 2>&1 || { cat "$work/lua.log"; exit 1; }
grep -q 'name="Vellumine"' "$session/sess.ardour" || { echo "the session has no Vellumine"; exit 1; }

echo "== starting Xvfb, openbox and Ardour"
exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2> "$work/xvfb.log")
pids+=($!)
read -r -t 20 number <&3 || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$number"
openbox > "$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1
ardour -n -a "$session/sess.ardour" > "$work/ardour.log" 2>&1 &
pids+=($!)

focus() { python3 - << 'EOF'
import ctypes
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
d = x.XOpenDisplay(None)
w = ctypes.c_ulong(); r = ctypes.c_int()
x.XGetInputFocus(ctypes.c_void_p(d), ctypes.byref(w), ctypes.byref(r))
print(hex(w.value))
EOF
}
geometry() # window id -> "x y width height" of its inside
{
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
                             /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
window_named() { xdotool search --onlyvisible --name "$1" 2> /dev/null | head -1; }

main=""
for _ in $(seq 90); do
    main="$(window_named 'sess - Ardour')" && [ -n "$main" ] && break
    sleep 1
    # Ardour may open with a note (the engine's device changed): dismiss it.
    [ $((SECONDS % 5)) -eq 0 ] && xdotool key Return 2> /dev/null || true
done
[ -n "$main" ] || { echo "Ardour's window did not open"; tail -20 "$work/ardour.log"; exit 1; }
sleep 3
read -r mx my mw mh <<< "$(geometry "$main")"
echo "Ardour's window: $mw x $mh at $mx,$my"

# The mixer (the "Mix" button at the top right), then the plug-in in the strip.
xdotool mousemove $((mx + mw - 23)) $((my + 73)) click 1
sleep 2
xdotool mousemove $((mx + 326)) $((my + 206)) click --repeat 2 --delay 80 1
plugin=""
for _ in $(seq 20); do
    plugin="$(window_named 'Vellumine')" && [ -n "$plugin" ] && break
    sleep 1
done
[ -n "$plugin" ] || { echo "the plug-in's editor did not open"; exit 1; }
sleep 2

# The editor: the framework's child window inside Ardour's window for it.
editor_at() # design x, design y -> screen x, y
{
    read -r ex ey ew eh <<< "$(geometry "$editor")"
    python3 -c "import sys; s = $ew / 1180; print(round($ex + $1 * s), round($ey + $2 * s))"
}
click_at() { read -r px py <<< "$(editor_at "$1" "$2")"; xdotool mousemove "$px" "$py" click "${@:3}" 1; }
editor="$(xwininfo -id "$plugin" -tree | awk '/^        0x/ { print $1; exit }')"
[ -n "$editor" ] || { echo "no embedded window in the plug-in's window"; exit 1; }
echo "the plug-in's window $plugin, its editor's X window $editor"

failed=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi; }

# The module ships its pictures, so the editor lays itself out over them: a
# main area 713 units high. Should a picture fail to decode, it falls back to
# its drawn layout, 800 high, where every control sits elsewhere; the closed
# window's aspect tells which one shows. The points are the middles of the
# controls: VAULT, the first row of the take list (the vault drawer hangs 12
# below the main area, the list 82 below that, rows 24 high), the take-name
# box (188 below the drawer's top) and MIX's value box (74 by 20, centred at
# the bottom of the slider's place).
read -r _ _ ew eh <<< "$(geometry "$editor")"
if python3 -c "import sys; u = $eh * 1180 / $ew; sys.exit(0 if abs(u - 800) < abs(u - 713) else 1)"; then
    echo "the editor shows its drawn layout (a picture did not decode)"
    vault_button=(500 781); take_row=(535 906); name_box=(576 1012); mix_box=(1004 568)
    mix_knob=(1004 515); loop_button=(957 983); background=(120 982)
else
    echo "the editor shows its layout over the pictures"
    vault_button=(492 685); take_row=(535 819); name_box=(576 925); mix_box=(1006 475)
    mix_knob=(1006 430); loop_button=(957 896); background=(120 895)
fi

# Ardour's Ctrl+S writes the session file only while the keyboard is with
# Ardour (the file's time has a resolution of a second).
ctrl_s_saves()
{
    before="$(stat -c %Y "$session/sess.ardour")"
    sleep 1.1
    xdotool key ctrl+s
    sleep 3
    check "$1" "[ \"\$(stat -c %Y \"$session/sess.ardour\")\" != \"$before\" ]"
}

echo "== 0. the click on VAULT that opens the drawer, then Ctrl+S"
click_at "${vault_button[@]}"
sleep 1.5
[ -z "${VELLUMINE_SHOT:-}" ] || { import -window root "$VELLUMINE_SHOT" && echo "screen saved to $VELLUMINE_SHOT"; }
echo "focus after the click on VAULT: $(focus)"
ctrl_s_saves "Ctrl+S after the click on VAULT reached Ardour"
click_at "${take_row[@]}"
sleep 1
echo "focus after clicks on buttons and the list: $(focus)"

echo "== 1. take-name box: click, type, Return"
click_at "${name_box[@]}"
sleep 1
echo "focus in the name box: $(focus)"
xdotool key ctrl+a
xdotool type --delay 60 "first_name"
xdotool key Return
sleep 1.5
echo "focus after Return: $(focus)"
check "the take is renamed from the name box" "[ -f \"$vault/first_name.wav\" ]"

echo "== 2. inline rename: double-click the row, type, Return"
click_at "${take_row[@]}" --repeat 2 --delay 80
sleep 1
echo "focus in the rename box: $(focus)"
xdotool type --delay 60 "second_name"
xdotool key Return
sleep 1.5
echo "focus after Return: $(focus)"
check "the take is renamed inline" "[ -f \"$vault/second_name.wav\" ]"

echo "== 3. MIX value box: double-click, 80, Return; then 12, Escape"
click_at "${mix_box[@]}" --repeat 2 --delay 60
sleep 1
echo "focus in the value box: $(focus)"
xdotool type --delay 60 "80"
xdotool key Return
sleep 1
click_at "${mix_box[@]}" --repeat 2 --delay 60
sleep 1
xdotool type --delay 60 "12"
xdotool key Escape
sleep 1.5
echo "focus after Escape: $(focus)"

echo "== 4. Ardour's own shortcut: Ctrl+S saves the session"
ctrl_s_saves "Ctrl+S reached Ardour (the session file was written)"
mix="$(grep -o '<Controllable name="Mix"[^>]*' "$session/sess.ardour" | sed -n 's/.* value="\([^"]*\)".*/\1/p' | head -1)"
echo "MIX in the saved session: $mix"
check "MIX is 80 % in the saved session" "python3 -c 'import sys; sys.exit(0 if abs(float(\"${mix:-nan}\") - 0.8) < 1e-4 else 1)'"

echo "== 5. Ctrl+S after a click on the list, a button, a knob, the background"
for what in take_row loop_button mix_knob background; do
    declare -n point="$what"
    click_at "${point[@]}"
    sleep 1
    echo "focus after a click on $what: $(focus)"
    ctrl_s_saves "Ctrl+S after a click on $what reached Ardour"
    unset -n point
done

exit "$failed"
