#!/usr/bin/env bash
# palvek.exe under Wine on a virtual X display with the real windows platform plugin, for ctest:
# the start message is answered, the main window is photographed, and the port list must hold
# the COM port that the native simulator's pseudo-terminal is mapped to; choosing it must make
# the program open that pseudo-terminal. Started again in English, its main window must carry
# the English title.
#   palvek-gui.sh PREFIX SIM PALVEK_EXE PALVEKCTL_EXE OUTDIR
# OUTDIR receives main-window.png, port-list.png, port-message.png, main-window-en.png (the
# program started with --lang en) and the logs.
# Needs Xvfb, xdotool and imagemagick.
set -euo pipefail
prefix=$1 sim=$2 palvek=$3 palvekctl=$4 out=$5
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# COM5 belongs to the device tests; this one maps its own port.
com=COM7
ports_key='HKLM\Software\Wine\Ports'

fail() { echo "palvek-gui: $*" >&2; exit 1; }
for tool in Xvfb xdotool import python3; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing (PALVEK_SETUP_WINDOWS_GUI=1 scripts/setup installs it)"
done
[ -x "$sim" ] || fail "no native simulator at $sim (build the palvek-sim target natively)"
rm -rf "$out"
mkdir -p "$out"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wine reg delete "$ports_key" /v "$com" /f >/dev/null 2>&1 || true
  "$wineserver" -k 2>/dev/null || true
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# A virtual display of our own; Xvfb picks a free number and writes it to fd 5.
Xvfb -displayfd 5 -screen 0 1024x600x24 -nolisten tcp 5>"$out/display" >"$out/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
display_no=$(head -1 "$out/display")
[ -n "$display_no" ] || fail "Xvfb did not start: $(cat "$out/xvfb.log")"
# Before any Wine program: the session's first one fixes the display for all that follow.
export DISPLAY=:$display_no

# The board: servo ID 5 at 625k, as in the program's demo mode.
"$sim" --id 5 --speed 625k --link "$out/board" --verbose >"$out/sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "$out/board" ] && break; sleep 0.1; done
[ -e "$out/board" ] || fail "the simulator did not come up: $(cat "$out/sim.log")"
pty=$(readlink -f "$out/board")

# Wine's mount manager reads its port mappings when the wine server starts: it points
# dosdevices/com7 at the pty and lists COM7 under SERIALCOMM, where the program looks.
wine reg add "$ports_key" /v "$com" /t REG_SZ /d "$pty" /f >/dev/null
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w
wine "$palvekctl" ports | tr -d '\r' >"$out/ports.txt"
grep -qx "$com" "$out/ports.txt" || fail "Wine does not list $com: $(cat "$out/ports.txt")"
[ "$(readlink "$prefix/dosdevices/${com,,}")" = "$pty" ] || fail "dosdevices/${com,,} is not $pty"
# The list shows "OFF" first, then the ports in this order.
row=$(($(grep -nx "$com" "$out/ports.txt" | cut -d: -f1)))

wine "$palvek" >"$out/palvek.log" 2>&1 &
pids+=($!)

window() { # title regex -> window id, waiting up to a minute
  local id
  id=$(timeout 60 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1) || true
  [ -n "$id" ] || fail "no window titled /$1/ appeared; palvek's output: $(cat "$out/palvek.log")"
  echo "$id"
}
gone() { # title regex: waits until no visible window has it
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the window titled /$1/ did not close"
}
# Without a window manager keys go where the input focus is: give it to the window first.
confirm() { local w; w=$(window "$1"); xdotool windowfocus --sync "$w" key Return; gone "$1"; }

confirm '^COM$'  # the start message: the port is closed
main=$(window '^Tarnel')
xdotool windowmove --sync "$main" 20 20
sleep 1
import -window root -crop 272x269+20+20 +repage "$out/main-window.png"

# Watch the pty for opens from here on, so that only the choice below counts.
python3 - "$pty" >"$out/opens.txt" <<'EOF' &
import ctypes, os, select, sys, time
libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init1(os.O_CLOEXEC)
if fd < 0 or libc.inotify_add_watch(fd, sys.argv[1].encode(), 0x20) < 0:  # IN_OPEN
    sys.exit("inotify: " + os.strerror(ctypes.get_errno()))
print("watching", flush=True)
end = time.monotonic() + 120
while time.monotonic() < end:
    if select.select([fd], [], [], 0.5)[0]:
        os.read(fd, 4096)
        print("opened", flush=True)
EOF
pids+=($!)
for _ in $(seq 50); do grep -q watching "$out/opens.txt" && break; sleep 0.1; done

# Drop the list down (it is rebuilt then), photograph it, and choose the mapped port by keyboard.
xdotool windowfocus --sync "$main" mousemove --window "$main" 140 26 click 1
sleep 1
import -window root -crop 272x269+20+20 +repage "$out/port-list.png"
xdotool key Home
for _ in $(seq "$row"); do xdotool key Down; done
xdotool key Return
# "COM7 設定完了", or, where Wine refuses the line settings, "選択のポートは使用できません".
message=$(window '^COM$')
sleep 0.5
import -window "$message" "$out/port-message.png"
confirm '^COM$'
grep -q opened "$out/opens.txt" || fail "choosing $com did not open $pty"

# The same program in English: the translation it carries inside must load under Windows too.
wine "$palvek" --lang en >"$out/palvek-en.log" 2>&1 &
pids+=($!)
confirm '^COM$'  # "The serial port is closed"
english=$(window '^Tarnel servo ID')
xdotool windowmove --sync "$english" 320 20
sleep 1
import -window root -crop 272x269+320+20 +repage "$out/main-window-en.png"
echo "palvek-gui: $com listed and opened; screenshots in $out"
