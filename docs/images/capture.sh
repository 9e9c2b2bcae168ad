#!/usr/bin/env bash
# Takes the README's screenshots from the real program in demo mode on a virtual X display, under
# a window manager (openbox), so that the boxes show their captions as a desktop draws them.
# Needs Xvfb, openbox, xdotool and imagemagick.  usage: docs/images/capture.sh [path/to/palvek]
set -euo pipefail
palvek=$(realpath "${1:-build/src/ui/palvek}")
cd "$(dirname "$0")"
display=:${PALVEK_CAPTURE_DISPLAY:-71}

Xvfb "$display" -screen 0 1000x600x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
"$palvek" --demo >/dev/null 2>&1 &
app=$!
trap 'kill $app $wm $xvfb 2>/dev/null || true' EXIT

window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }
# A key to the box with this caption, once it has the input focus.
press() { local w; w=$(window "$1"); xdotool windowactivate --sync "$w" key "$2"; sleep 0.5; }
# A click at client coordinates of the main window.
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; sleep "${3:-0.5}"; }
# One window with its frame and caption, as the window manager draws it.
shot() { sleep 0.5; import -frame -window "$1" "$2"; }
# Moves a box whose caption matches $1 to x y.
place() { xdotool windowmove --sync "$(window "$1")" "$2" "$3"; sleep 0.5; }

place '^COM$' 40 40                  # the start message: the demo board is ready
shot "$(window '^COM$')" demo-ready.png
press '^COM$' Return
main=$(window '^Tarnel')
xdotool windowmove --sync "$main" 20 60
shot "$main" main-window.png

click 40 125 0                       # WRITE_BTN: the servo is found, then the question
place '^書込$' 60 370
import -window root -crop 560x480+10+30 +repage write-question.png
press '^書込$' Escape                 # cancelled: "書込中止", nothing written
press '^書込$' Return

click 139 125                        # MON_BTN: the monitor opens beside the main window
place '^MON$' 300 60                 # level with it, for the picture
click 73 125 0                       # READ_BTN
place '^読取$' 60 390
import -window root -crop 980x530+10+30 +repage read-with-monitor.png
press '^読取$' Return

click 140 26                         # drop the port list down
click 140 42                         # "OFF"
press '^COM$' Return                 # "シリアルポートを閉じました"
click 73 125 0                       # READ_BTN with no port open: the failure says why
shot "$(window '^読取$')" read-failed.png
press '^読取$' Return
