#!/usr/bin/env bash
# The dense game (levels 34 to 40, some 2,000 to 2,600 bullets) measured three ways in one run,
# for one build or for two taking turns (before and after a change, say):
#
#   tools/bench-dense.sh [--runs N] [--cpu N] [BUILD [BUILD]]
#
#   --runs N  turns (default 5); each build runs every step once a turn
#   --cpu N   the processor the benchmark and the game are pinned to (taskset); none by default
#   BUILD     a build folder with bench_tick and zelvrand-pacing (default build-release, built
#             with the release preset when missing)
#
# Per build and turn:
#   - bench_tick's BM_DenseOverFloor/0: whole ticks of headless games at levels 36 to 40, as
#     the simulator runs them back to back (its present to the dummy display included), each
#     followed by the physical floor at its bullet count (the back surface's bytes written once
#     and every bullet's picture copied once): the tick, the floor and the tick over the floor;
#   - BM_DenseGame/1: the same ticks with the caches cooled before each one, the benchmark's
#     stand-in for the real window's 16 ms between frames;
#   - zelvrand-pacing --level 34 --warmup 100 1300 on an Xvfb display of its own: the real
#     window's CPU time per frame (present included) from the middle of level 34 to the end
#     of level 40, the game's own pacing and presenting as the player has them.
# Prints medians and ranges, the cooled tick over the real window's frame (how close the
# benchmark comes to the game), and with two builds the second build's figures over the
# first's. The goals: the tick at most 3 times its floor, the real window at most 0.45 ms.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)

runs=5 cpu="" builds=()
usage() {
  sed -n '5,10s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --runs)
      [ $# -ge 2 ] && [[ $2 =~ ^[1-9][0-9]*$ ]] || usage
      runs=$2
      shift 2
      ;;
    --cpu)
      [ $# -ge 2 ] && [[ $2 =~ ^[0-9]+$ ]] || usage
      cpu=$2
      shift 2
      ;;
    -*) usage ;;
    *)
      builds+=("$(realpath "$1")")
      shift
      ;;
  esac
done
[ ${#builds[@]} -le 2 ] || usage
if [ ${#builds[@]} -eq 0 ]; then
  builds=("$here/build-release")
  if [ ! -x "$here/build-release/bench_tick" ] || [ ! -x "$here/build-release/zelvrand-pacing" ]; then
    (cd "$here" && cmake --preset release >/dev/null &&
      cmake --build --preset release -j8 --target bench_tick zelvrand-pacing)
  fi
fi
for build in "${builds[@]}"; do
  for program in bench_tick zelvrand-pacing; do
    [ -x "$build/$program" ] || { echo "bench-dense: no program $build/$program" >&2; exit 2; }
  done
done
command -v Xvfb >/dev/null || { echo "bench-dense: needs Xvfb (apt-get install xvfb)" >&2; exit 2; }
pin=()
[ -z "$cpu" ] || pin=(taskset -c "$cpu")

work=$(mktemp -d)
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then
    kill -TERM "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/displayfd" \
  >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 20 display <"$work/displayfd" || { cat "$work/xvfb.log" >&2; exit 1; }
mkdir -p "$work/game"
printf '0\r\n' >"$work/game/Lank.dat"

echo "builds: ${builds[*]}; $runs turns${cpu:+, pinned to processor $cpu}; display :$display"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for turn in $(seq "$runs"); do
  for i in "${!builds[@]}"; do
    build=${builds[$i]}
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "${pin[@]}" "$build/bench_tick" \
      --benchmark_filter='^BM_(DenseOverFloor/0|DenseGame/1)/' --benchmark_format=json \
      >"$work/bench.$i.$turn.json" 2>/dev/null
    (cd "$work/game" && DISPLAY=":$display" SDL_AUDIODRIVER=dummy \
      "${pin[@]}" "$build/zelvrand-pacing" --level 34 --warmup 100 1300) >"$work/window.$i.$turn" 2>&1 ||
      { cat "$work/window.$i.$turn" >&2; exit 1; }
  done
  echo "turn $turn of $runs done"
done
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"

python3 - "$work" "$runs" "${builds[@]}" <<'EOF'
import json, re, statistics, sys

work, runs, builds = sys.argv[1], int(sys.argv[2]), sys.argv[3:]

def figures(i):
    f = {k: [] for k in ("tick", "floor", "ratio", "cooled", "bullets", "window", "window_bullets")}
    for turn in range(1, runs + 1):
        for b in json.load(open(f"{work}/bench.{i}.{turn}.json"))["benchmarks"]:
            if b.get("error_occurred"):
                sys.exit(f"bench-dense: {b['name']}: {b.get('error_message')}")
            if b["name"].startswith("BM_DenseOverFloor/0"):
                f["tick"].append(b["tick_us"])
                f["floor"].append(b["floor_us"])
                f["ratio"].append(b["ratio"])
                f["bullets"].append(b["bullets"])
            elif b["name"].startswith("BM_DenseGame/1"):
                f["cooled"].append(b["real_time"])
        text = open(f"{work}/window.{i}.{turn}").read()
        f["window"].append(float(re.search(r"cpu ([0-9.]+) ms/frame", text).group(1)) * 1000)
        f["window_bullets"].append(float(re.search(r"bullets ([0-9.]+)", text).group(1)))
    return {k: sorted(v) for k, v in f.items()}

def cell(v, fmt):
    return f"{statistics.median(v):{fmt}} ({v[0]:{fmt}}-{v[-1]:{fmt}})"

all_figures = [figures(i) for i in range(len(builds))]
rows = [
    ("simulator's tick, levels 36-40 (us)", "tick", ".1f"),
    ("physical floor at its bullets (us)", "floor", ".1f"),
    ("tick over floor", "ratio", ".2f"),
    ("bullets in those ticks", "bullets", ".0f"),
    ("tick with cooled caches (us)", "cooled", ".1f"),
    ("real window CPU per frame, levels 34-40 (us)", "window", ".1f"),
    ("bullets in those frames", "window_bullets", ".0f"),
]
print()
print(f"medians of {runs} turns (range)")
head = "| {:<46} |" + " {:<26} |" * len(builds)
print(head.format("figure", *[f"build {i + 1}" for i in range(len(builds))]))
for name, key, fmt in rows:
    print(head.format(name, *[cell(f[key], fmt) for f in all_figures]))
for i, f in enumerate(all_figures):
    m = {k: statistics.median(v) for k, v in f.items()}
    print(f"\nbuild {i + 1}: {builds[i]}")
    print(f"  cooled tick over the real window's frame: {m['cooled'] / m['window']:.2f}")
    print(f"  goal tick at most 3 times its floor: {'met' if m['ratio'] <= 3 else 'not met'} "
          f"({m['ratio']:.2f})")
    print(f"  goal real window at most 450 us a frame: {'met' if m['window'] <= 450 else 'not met'} "
          f"({m['window']:.0f} us)")
if len(builds) == 2:
    a, b = ({k: statistics.median(v) for k, v in f.items()} for f in all_figures)
    print("\nbuild 2 over build 1: " + ", ".join(
        f"{name.split(' (')[0]} {b[key] / a[key]:.2f}" for name, key, _ in rows
        if key in ("tick", "ratio", "cooled", "window")))
EOF
