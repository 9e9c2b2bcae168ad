#!/usr/bin/env bash
# Takes the README's screenshots from the real program in demo mode on a virtual X display, under
# a window manager (openbox), so that the boxes show their captions as a desktop draws them.
# Needs Xvfb, openbox, xdotool and imagemagick.
#   usage: docs/images/capture.sh [path/to/palvek] [ja|en]
# In English (en) the pictures are named with "-en" before ".png".
set -euo pipefail
palvek=$(realpath "${1:-build/src/ui/palvek}")
lang=${2:-ja}
cd "$(dirname "$0")"
display=:${PALVEK_CAPTURE_DISPLAY:-71}
# The captions the script finds the windows by, and the pictures' names, in each language.
case $lang in
  ja) write='^書込$' read='^読取$' monitor='^MON$' suffix='' ;;
  en) write='^Write$' read='^Read$' monitor='^Monitor$' suffix='-en' ;;
  *) echo "usage: docs/images/capture.sh [path/to/palvek] [ja|en]" >&2; exit 2 ;;
esac

Xvfb "$display" -screen 0 1000x600x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
"$palvek" --demo --lang "$lang" >/dev/null 2>&1 &
app=$!
trap 'kill $app $wm $xvfb 2>/dev/null || true' EXIT

# A search can fail on a window that goes away under it (a tool tip, the indicator): try again.
window() {
  local id=""
  for _ in $(seq 20); do
    id=$(xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] && break
    sleep 0.3
  done
  echo "$id"
}
# A key to the box with this caption, once it has the input focus.
press() { local w; w=$(window "$1"); xdotool windowactivate --sync "$w" key "$2"; sleep 0.5; }
# A click at client coordinates of the main window.
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; sleep "${3:-0.5}"; }
# One window with its frame and caption, as the window manager draws it.
shot() { sleep 0.5; import -frame -window "$1" "$2"; }
# Moves a box whose caption matches $1 to x y.
place() { xdotool windowmove --sync "$(window "$1")" "$2" "$3"; sleep 0.5; }

place '^COM$' 40 40                  # the start message: the demo board is ready
shot "$(window '^COM$')" "demo-ready$suffix.png"
press '^COM$' Return
main=$(window '^Tarnel')
xdotool windowmove --sync "$main" 20 60
shot "$main" "main-window$suffix.png"

click 40 125 0                       # Write: the servo is found, then the question
place "$write" 60 370
import -window root -crop 560x480+10+30 +repage "write-question$suffix.png"
press "$write" Escape                # cancelled: "書込中止", nothing written
press "$write" Return

click 139 125                        # Monitor: it opens beside the main window
place "$monitor" 300 60              # level with it, for the picture
click 73 125 0                       # Read
place "$read" 60 390
import -window root -crop 980x530+10+30 +repage "read-with-monitor$suffix.png"
press "$read" Return

click 140 26                         # drop the port list down
click 140 42                         # "OFF"
press '^COM$' Return                 # "シリアルポートを閉じました"
click 73 125 0                       # Read with no port open: the failure says why
shot "$(window "$read")" "read-failed$suffix.png"
press "$read" Return
