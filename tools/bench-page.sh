#!/usr/bin/env bash
# The page's CPU per frame against the native game's, measured in one run: the native game in a
# real window on an Xvfb display of its own and the page in headless Chromium take turns, at
# the title screen and in a game (Space held from the title, the player still; frames from the
# start of a level 1 game, which a still player always survives), so that a change in the
# machine's load lands on both.
#
#   tools/bench-page.sh [--turns N] [--site DIR]
#
#   --turns N   runs of each of the four (default 5)
#   --site DIR  the site to measure (default build-web/site)
#
# Native: user plus system time of the whole process per presented frame (tools/frame-probe.c,
# loaded with LD_PRELOAD), over presents 120 to 720 at the title and 60 to 200 in a game (the
# game starts within the first presents: Space is pressed as soon as the window shows).
# Page: the CPU time of the page's main thread (the renderer's: script, the program, style,
# layout and paint) per animation frame, over 600 frames at the title and 140 frames of a game
# from its 20th, and, for comparison, of every process of the browser (tools/bench-page.mjs).
# Also a bare page of the same browser that only asks for every animation frame: the floor any
# page paced by them costs. Prints the medians (and ranges) and the quotients; the goal is the
# page's main thread within
# three times the native game. Builds what is missing: the native release build
# (build-release/, the release preset) and the browser build (scripts/web.sh --build-only);
# installs Xvfb, xdotool, Chromium and the test's npm packages when missing.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/lib/packages.sh"

turns=5 site="$here/build-web/site"
usage() {
  sed -n '8,11s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --turns)
      [[ $2 =~ ^[1-9][0-9]*$ ]] || usage
      turns=$2
      ;;
    --site) site=$(realpath "$2") ;;
    *) usage ;;
  esac
  shift 2
done

ensure_packages xvfb xdotool gcc libc6-dev chromium nodejs
command -v npm >/dev/null || ensure_packages npm
game="$here/build-release/zelvrand"
if [ ! -x "$game" ]; then
  (cd "$here" && cmake --preset release >/dev/null && cmake --build --preset release -j8 --target zelvrand)
fi
[ -f "$site/index.html" ] || [ "$site" != "$here/build-web/site" ] || bash "$here/scripts/web.sh" --build-only
[ -f "$site/index.html" ] || { echo "bench-page: no site in $site" >&2; exit 2; }
(
  cd "$here/tests/web"
  exec 9<package-lock.json
  flock 9
  if [ ! -d node_modules/puppeteer-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund
  fi
)

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cc -O2 -Wall -Wextra -Werror -shared -fPIC -o "$work/frame-probe.so" "$here/tools/frame-probe.c" -ldl

mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/displayfd" \
  >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 display <"$work/displayfd" || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display" SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER LD_PRELOAD
mkdir -p "$work/game"

# native MODE OUT: one start of the game; its figures go to OUT.
native() {
  local mode=$1 out=$2 warmup=120 frames=600 pid window
  [ "$mode" = title ] || { warmup=60 frames=140; }
  : >"$out"
  printf '0\r\n' >"$work/game/Lank.dat"
  (cd "$work/game" && FRAME_PROBE_OUT="$out" FRAME_PROBE_WARMUP=$warmup FRAME_PROBE_FRAMES=$frames \
    LD_PRELOAD="$work/frame-probe.so" exec "$game") >"$work/native.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  if [ "$mode" = game ]; then
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name '^Zelvrand$' | head -n1)
    xdotool windowfocus --sync "$window" keydown space
  fi
  local deadline=$((SECONDS + 60))
  while ! grep -qx done "$out"; do
    if ! kill -0 "$pid" 2>/dev/null || [ $SECONDS -gt $deadline ]; then
      echo "bench-page: the native game did not report; its output:" >&2
      cat "$work/native.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  # A box open (the game ended) would have put title frames into the figure.
  if [ "$mode" = game ] && [ "$(xdotool search --pid "$pid" --onlyvisible --name '^Zelvrand$' | wc -l)" -gt 1 ]; then
    echo "bench-page: the native game ended while measured" >&2
    exit 1
  fi
  [ "$mode" = game ] && xdotool keyup space
  kill -TERM "$pid" 2>/dev/null || true
  local i
  for i in $(seq 20); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

echo "native: $game on Xvfb $DISPLAY; page: $site in $(chromium --version 2>/dev/null | head -n1)"
echo "$turns turns of: native title, page title, native game, page game, bare page"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((turn = 1; turn <= turns; ++turn)); do
  for mode in title game; do
    native "$mode" "$work/native-$mode.$turn"
    frames=600
    [ "$mode" = title ] || frames=140
    node "$here/tools/bench-page.mjs" "$site" "$mode" "$frames" >"$work/page-$mode.$turn"
  done
  node "$here/tools/bench-page.mjs" "$site" floor 600 >"$work/page-floor.$turn"
  echo "turn $turn: native title $(awk '$1 == "cpu_ms_per_frame" {print $2}' "$work/native-title.$turn") ms," \
    "page title $(cat "$work/page-title.$turn")"
done
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"

python3 - "$work" "$turns" <<'PY'
import json, statistics, sys
folder, turns = sys.argv[1], int(sys.argv[2])
def native(mode):
    values = []
    for turn in range(1, turns + 1):
        for line in open(f"{folder}/native-{mode}.{turn}"):
            key, _, value = line.partition(" ")
            if key == "cpu_ms_per_frame":
                values.append(float(value))
    return values
def page(mode, key):
    return [json.loads(open(f"{folder}/page-{mode}.{turn}").read())[key] for turn in range(1, turns + 1)]
def show(values):
    values = sorted(values)
    return f"{statistics.median(values):7.3f} ms ({values[0]:.3f}-{values[-1]:.3f})"
print(f"CPU per frame, medians of {turns} runs (range)")
floor_main = statistics.median(page("floor", "main_ms_per_frame"))
floor_all = statistics.median(page("floor", "browser_ms_per_frame"))
for mode in ("title", "game"):
    n, m, b = native(mode), page(mode, "main_ms_per_frame"), page(mode, "browser_ms_per_frame")
    fps = statistics.median(page(mode, "fps"))
    ratio = statistics.median(m) / statistics.median(n)
    print(f"{mode:5}  native game {show(n)}   page main thread {show(m)}   whole browser {show(b)}"
          f"   ({fps:.1f} page frames/s)")
    print(f"       page main thread / native: {ratio:.2f}; goal within 3: {'met' if ratio <= 3 else 'not met'};"
          f" whole browser / native: {statistics.median(b) / statistics.median(n):.2f};"
          f" main thread above the floor / native: {(statistics.median(m) - floor_main) / statistics.median(n):.2f}")
print(f"floor  a bare page paced by animation frames: main thread {show(page('floor', 'main_ms_per_frame'))},"
      f" whole browser {show(page('floor', 'browser_ms_per_frame'))}")
PY
