#!/usr/bin/env bash
# The whole tick against its SDL floor (bench_tick) at 250 to 50,000 live bullets, run
# repeatedly with the repetitions of all benchmarks in random order, so that a
# change in the machine's load spreads over all of them instead of landing on one:
#
#   tools/bench-ratio.sh [--repetitions N] [--min-time S] [--bench PROGRAM]
#
#   --repetitions N  runs of each benchmark (default 10)
#   --min-time S     seconds each run lasts at least (default 0.5)
#   --bench PROGRAM  the benchmark program (build-release/bench_tick, built with the release
#                    preset when missing)
#
# Prints per bullet count the median (and range) of BM_Tick and BM_Floor, the quotient of those
# medians, and the median (and range) of BM_TickOverFloor's ratio, which times a tick and its
# floor in turns on the same scene. The goals: at 2000, 10,000 and 20,000 bullets a tick at most
# its floor, at 50,000 a tick within a tenth of a 60 Hz frame (1667 us).
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)

repetitions=10 min_time=0.5 bench="$here/build-release/bench_tick"
usage() {
  sed -n '6,11s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --repetitions)
      [[ $2 =~ ^[1-9][0-9]*$ ]] || usage
      repetitions=$2
      ;;
    --min-time)
      [[ $2 =~ ^[0-9]*\.?[0-9]+$ ]] || usage
      min_time=$2
      ;;
    --bench) bench=$(realpath "$2") ;;
    *) usage ;;
  esac
  shift 2
done
if [ ! -x "$bench" ]; then
  if [ "$bench" != "$here/build-release/bench_tick" ]; then
    echo "bench-ratio: no program $bench" >&2
    exit 2
  fi
  (cd "$here" && cmake --preset release >/dev/null &&
    cmake --build --preset release -j8 --target bench_tick)
fi

out=$(mktemp)
trap 'rm -f "$out"' EXIT
echo "$bench: $repetitions repetitions of at least ${min_time} s each, in random order"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bench" \
  --benchmark_filter='^BM_(Tick|Floor|TickOverFloor)/' \
  --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_min_time="$min_time" --benchmark_format=json >"$out"
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"

python3 - "$out" <<'EOF'
import json, statistics, sys

runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") != "iteration" or b.get("error_occurred"):
        continue
    runs.setdefault(b["run_name"], []).append(b)

def figures(name, key):
    if name not in runs:
        sys.exit(f"bench-ratio: no runs of {name}")
    values = sorted(b[key] if key in b else b["real_time"] for b in runs[name])
    return statistics.median(values), values[0], values[-1]

def cell(f, fmt):
    return f"{f[0]:{fmt}} ({f[1]:{fmt}}-{f[2]:{fmt}})"

print()
print("medians (range) in microseconds")
row = "| {:>7} | {:<20} | {:<20} | {:<11} | {:<20} | {:<20} | {:<20} |"
print(row.format("bullets", "tick", "floor", "tick/floor", "paired tick", "paired floor",
                 "paired ratio"))
print("|" + "|".join("-" * (w + 2) for w in (7, 20, 20, 11, 20, 20, 20)) + "|")
ratios = {}
for n in (250, 500, 1000, 2000, 4000, 10000, 20000, 50000):
    tick = figures(f"BM_Tick/{n}", "real_time")
    floor = figures(f"BM_Floor/{n}", "real_time")
    paired = f"BM_TickOverFloor/{n}"
    ratio = figures(paired, "ratio")
    ratios[n] = (tick[0] / floor[0], ratio[0], tick[0])
    print(row.format(n, cell(tick, ".1f"), cell(floor, ".1f"), f"{tick[0] / floor[0]:.3f}",
                     cell(figures(paired, "tick_us"), ".1f"),
                     cell(figures(paired, "floor_us"), ".1f"), cell(ratio, ".3f")))
print()
for n in (2000, 10000, 20000):
    separate, paired, _ = ratios[n]
    verdict = "met" if max(separate, paired) <= 1.0 else "not met"
    print(f"goal at {n} bullets, tick at most its floor: {verdict} "
          f"(tick/floor {separate:.3f}, paired {paired:.3f})")
tick = ratios[50000][2]
print(f"goal at 50000 bullets, tick within 1667 us: {'met' if tick <= 1667 else 'not met'} "
      f"({tick:.0f} us)")
EOF
