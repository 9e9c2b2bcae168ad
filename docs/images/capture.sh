#!/usr/bin/env bash
# Takes the README's screenshots from the real program in demo mode on a virtual X display.
# Needs Xvfb, xdotool and imagemagick.  usage: docs/images/capture.sh [path/to/palvek]
set -euo pipefail
palvek=$(realpath "${1:-build/src/ui/palvek}")
cd "$(dirname "$0")"
display=:${PALVEK_CAPTURE_DISPLAY:-71}

Xvfb "$display" -screen 0 1000x560x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1
"$palvek" --demo >/dev/null 2>&1 &
app=$!
trap 'kill $app $xvfb 2>/dev/null || true' EXIT

window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }
# Without a window manager keys go where the input focus is: give it to the window first.
confirm() { local w; w=$(window "$1"); xdotool windowfocus --sync "$w" key Return; sleep 0.5; }
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.5}"; }

confirm '^COM$'                      # the start message: the port is closed
main=$(window '^Tarnel')
xdotool windowmove --sync "$main" 20 20
sleep 0.5
import -window root -crop 272x269+20+20 +repage main-window.png

click 160 46                         # drop the port list down (rebuilds it)
click 160 74                         # the simulated board, first after "OFF"
confirm '^COM$'                      # "<port> 設定完了"
click 159 145                        # MON_BTN
xdotool windowmove --sync "$(window '^MON$')" 310 20
click 93 145 0                       # READ_BTN
window '^読取$' >/dev/null
xdotool windowmove --sync "$(window '^読取$')" 80 330
sleep 0.5
import -window root -crop 880x460+10+10 +repage read-with-monitor.png
confirm '^読取$'
