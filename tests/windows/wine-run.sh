#!/usr/bin/env bash
# Runs the cross-built tests under Wine, for ctest. The prefix is private to the build folder.
#   wine-run.sh PREFIX prefix                         create the prefix once, quietly
#   wine-run.sh PREFIX board SIM WORKDIR -- CMD...    CMD with COM5 mapped onto a fresh simulated
#                                                     board (native palvek-sim on a pty)
#   wine-run.sh PREFIX ports EXE                      palvekctl ports over a known registry list
set -euo pipefail
export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The programs remember each port in the user's state folder: under test, nothing is kept.
export PALVEK_STATE_DIR=
mode=$2
shift 2
# Debian keeps wineserver out of PATH.
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

case "$mode" in
  prefix)
    # wineboot can give up part-way on a loaded machine and leave a prefix that looks made but
    # cannot load kernel32.dll, failing every test after it. The prefix is made aside and put in
    # place only when whole, with a second try.
    [ ! -f "$WINEPREFIX/system.reg" ] || exit 0
    making=$WINEPREFIX.making
    for _ in 1 2; do
      rm -rf "$making"
      mkdir -p "$making"
      if WINEPREFIX=$making wineboot -i >/dev/null 2>&1 && WINEPREFIX=$making "$wineserver" -w &&
         [ -f "$making/system.reg" ] && [ -f "$making/drive_c/windows/system32/kernel32.dll" ]; then
        rm -rf "$WINEPREFIX"
        mv "$making" "$WINEPREFIX"
        exit 0
      fi
      WINEPREFIX=$making "$wineserver" -k 2>/dev/null || true
    done
    echo "wine-run: Wine could not make its prefix at $WINEPREFIX" >&2
    exit 1
    ;;

  board)
    sim=$1 workdir=$2
    shift 3  # SIM WORKDIR --
    if [ ! -x "$sim" ]; then
      echo "wine-run: no native simulator at $sim (build the palvek-sim target in build/)" >&2
      exit 1
    fi
    mkdir -p "$workdir"
    link="$workdir/board"
    rm -f "$link"
    "$sim" --link "$link" >"$workdir/sim.log" 2>&1 &
    sim_pid=$!
    trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
      [ -e "$link" ] && break
      sleep 0.1
    done
    if [ ! -e "$link" ]; then
      echo "wine-run: the simulator did not come up; its log:" >&2
      cat "$workdir/sim.log" >&2
      exit 1
    fi
    # Wine opens COMn through dosdevices/comn; the slave path itself, as Wine resolves links once.
    ln -sfn "$(readlink -f "$link")" "$WINEPREFIX/dosdevices/com5"
    "$@"
    ;;

  ports)
    exe=$1
    key='HKLM\HARDWARE\DEVICEMAP\SERIALCOMM'
    # HARDWARE is volatile: the values live as long as this wineserver, which the runs share.
    "$wineserver" -p5
    wine reg add "$key" /v PalvekTest10 /t REG_SZ /d COM10 /f >/dev/null
    wine reg add "$key" /v PalvekTest2 /t REG_SZ /d COM2 /f >/dev/null
    wine reg add "$key" /v PalvekTestExpand /t REG_EXPAND_SZ /d COM9 /f >/dev/null
    out=$(wine "$exe" ports | tr -d '\r')
    echo "$out"
    # Sorted by number whatever else Wine lists; the expandable string is no port.
    grep -qx COM2 <<<"$out" && grep -qx COM10 <<<"$out" && ! grep -qx COM9 <<<"$out" || {
      echo "wine-run: unexpected port list" >&2
      exit 1
    }
    [ "$(grep -nx COM2 <<<"$out" | cut -d: -f1)" -lt "$(grep -nx COM10 <<<"$out" | cut -d: -f1)" ]
    ;;

  *)
    echo "usage: wine-run.sh PREFIX prefix|board|ports ..." >&2
    exit 2
    ;;
esac
