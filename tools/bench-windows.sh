#!/usr/bin/env bash
# Measures the Windows game under Wine, on an Xvfb display and in a Wine prefix of its own, at
# the title screen: the CPU time per frame and how long after the process began its first frame
# was presented, with the way to present that the game chooses against SDL's Direct3D renderer
# (what the game used before it asked whether Direct3D draws in software), the two in turns.
#   tools/bench-windows.sh [--turns N] [--frames F]     (default 3 turns of 600 frames)
# It runs build-windows/game/zelvrand-pacing.exe (made by scripts/windows.sh) with the faces
# beside it and prints each turn's figures, then the medians. Wine, Xvfb and the programs are
# ended by their process ids (and wineserver -k for this prefix). Run it on a quiet machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
turns=3
frames=600
while [ $# -gt 0 ]; do
  case $1 in
    --turns) turns=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    *) echo "usage: bench-windows.sh [--turns N] [--frames F]" >&2; exit 2 ;;
  esac
done
game=$root/build-windows/game
[ -f "$game/zelvrand-pacing.exe" ] || { echo "bench-windows.sh: no $game/zelvrand-pacing.exe: run scripts/windows.sh" >&2; exit 2; }
source "$root/scripts/lib/packages.sh"
ensure_packages wine64 xvfb xauth python3
source "$root/tests/e2e/lib.sh"
export WINE=/usr/lib/wine/wine64 WINEPREFIX=$E2E_TMP/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
bench_cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  e2e_cleanup
}
trap bench_cleanup EXIT
start_xvfb
"$WINE" wineboot -i </dev/null >"$E2E_TMP/wineboot.log" 2>&1 || fail "wineboot: $(cat "$E2E_TMP/wineboot.log")"
folder=$E2E_TMP/game
mkdir -p "$folder"
cp "$game/zelvrand-pacing.exe" "$game/ZelvrandSans.ttf" "$game/ZelvrandGothic.ttf" "$folder/"
printf '0\r\n' >"$folder/Lank.dat"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

results=$E2E_TMP/results.txt
: >"$results"
for turn in $(seq 1 "$turns"); do
  for mode in direct3d chosen; do
    driver=
    [ "$mode" = direct3d ] && driver=direct3d
    out=$E2E_TMP/$mode-$turn.txt
    (cd "$folder" && SDL_RENDER_DRIVER=$driver timeout 120 "$WINE" zelvrand-pacing.exe "$frames" </dev/null) >"$out" 2>&1 ||
      fail "zelvrand-pacing.exe ($mode) failed: $(cat "$out")"
    # A Windows program's text output has CR LF line ends.
    sed -i 's/\r$//' "$out"
    renderer=$(sed -n 's/^renderer \([^,]*\),.*/\1/p' "$out")
    renderer=${renderer// /-}
    cpu=$(sed -n 's/^cpu \([0-9.]*\) ms\/frame$/\1/p' "$out")
    first=$(sed -n 's/^first frame \([0-9]*\) ms after.*/\1/p' "$out")
    [ -n "$cpu" ] && [ -n "$first" ] || fail "no figures from zelvrand-pacing.exe: $(cat "$out")"
    echo "turn $turn, $mode ($renderer): $cpu ms CPU a frame, first frame $first ms after the start"
    echo "$mode $renderer $cpu $first" >>"$results"
  done
done
/usr/bin/python3 - "$results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
for mode, label in [("direct3d", "SDL's Direct3D renderer (before)"), ("chosen", "the game's choice (now)")]:
    mine = [r for r in rows if r[0] == mode]
    renderers = sorted({r[1] for r in mine})
    cpu = [float(r[2]) for r in mine]
    first = [float(r[3]) for r in mine]
    print(f"{label} [{', '.join(renderers)}]: CPU {statistics.median(cpu):.3f} ms a frame "
          f"({min(cpu):.3f} to {max(cpu):.3f}), first frame {statistics.median(first):.0f} ms "
          f"({min(first):.0f} to {max(first):.0f}), median of {len(mine)}")
PY
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
