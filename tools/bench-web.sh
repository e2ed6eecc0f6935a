#!/usr/bin/env bash
# The frame tick at 2000 live bullets (bench_tick's BM_Tick/2000) natively and in WebAssembly
# under node, measured in one run: the two programs take turns, so that a change in the
# machine's load lands on both.
#
#   tools/bench-web.sh [--turns N] [--min-time S]
#
#   --turns N     runs of each program (default 5)
#   --min-time S  seconds each run lasts at least (default 1)
#
# Builds the native release build (build-release/, the release preset) and the browser build
# (scripts/web.sh --build-only, which makes build-web/bench_tick.js) when they are missing.
# Prints the median (and range) of each and the quotient; the goal is WebAssembly within twice
# the native tick.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)

turns=5 min_time=1
usage() {
  sed -n '6,9s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --turns)
      [[ $2 =~ ^[1-9][0-9]*$ ]] || usage
      turns=$2
      ;;
    --min-time)
      [[ $2 =~ ^[0-9]*\.?[0-9]+$ ]] || usage
      min_time=$2
      ;;
    *) usage ;;
  esac
  shift 2
done
native="$here/build-release/bench_tick"
web="$here/build-web/bench_tick.js"
if [ ! -x "$native" ]; then
  (cd "$here" && cmake --preset release >/dev/null &&
    cmake --build --preset release -j8 --target bench_tick)
fi
[ -f "$web" ] || bash "$here/scripts/web.sh" --build-only

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
args=(--benchmark_filter='^BM_Tick/2000$' --benchmark_min_time="$min_time" --benchmark_format=json)
echo "BM_Tick/2000: $turns turns of at least ${min_time} s each, native and node in turns"
echo "node $(node --version), $(emcc --version | head -n1 | cut -d' ' -f1-10)"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((turn = 1; turn <= turns; ++turn)); do
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$native" "${args[@]}" >"$out/native.$turn.json"
  node "$web" "${args[@]}" >"$out/web.$turn.json"
done
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"

python3 - "$out" "$turns" <<'EOF'
import json, statistics, sys

folder, turns = sys.argv[1], int(sys.argv[2])

def times(kind):
    values = []
    for turn in range(1, turns + 1):
        for b in json.load(open(f"{folder}/{kind}.{turn}.json"))["benchmarks"]:
            if b.get("error_occurred"):
                sys.exit(f"bench-web: {kind}: {b.get('error_message')}")
            if b["time_unit"] != "us":
                sys.exit(f"bench-web: {kind}: time in {b['time_unit']}")
            values.append(b["real_time"])
    return sorted(values)

native, web = times("native"), times("web")
for name, values in (("native", native), ("node  ", web)):
    print(f"{name} {statistics.median(values):8.1f} us  ({values[0]:.1f}-{values[-1]:.1f})")
ratio = statistics.median(web) / statistics.median(native)
print(f"node / native: {ratio:.2f}; goal within 2: {'met' if ratio <= 2 else 'not met'}")
EOF
