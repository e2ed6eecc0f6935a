#!/usr/bin/env bash
# Zelvrand beside a peer SDL game (noiz2sa, started with -window), measured in one run on one
# Xvfb display, the two programs taking turns (zelvrand, noiz2sa, zelvrand, ...):
#
#   tools/compare-peer.sh [--runs N] [--warmup N] [--frames N] [--game PROGRAM]
#                         [--game-env NAME=VALUE]... [--peer-arg ARG]...
#
#   --runs N        measured starts of each program (default 5), after one unmeasured start of
#                   each that fills the disk caches
#   --warmup N      the present at which peak memory is read and the CPU window opens (120)
#   --frames N      the length of the CPU window in presents (600)
#   --game PROGRAM  the game to measure (build-release/zelvrand, built with the release preset
#                   when missing)
#   --game-env NAME=VALUE  an environment variable for the game only (repeatable), such as
#                   SDL_RENDER_DRIVER=software
#   --peer-arg ARG  an argument for noiz2sa instead of the default -window (repeatable)
#
# tools/frame-probe.c, loaded into both with LD_PRELOAD, wraps their present calls (SDL 2's and
# SDL 1.2's) and reports per start: exec to the return of the first present, the peak resident
# memory (VmHWM) at present WARMUP, and user plus system CPU time per frame over the FRAMES
# presents after it. The game runs at its title screen from a folder whose Lank.dat holds best
# level 0; noiz2sa runs at its title with a home folder of its own. Each process is ended by
# its process id once it has reported. Prints a table of medians with their ranges and whether
# the game meets its goals: first frame and peak memory at most the peer's, CPU per frame at
# most a quarter of the peer's. Installs noiz2sa and Xvfb with apt-get when missing.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)

runs=5 warmup=120 frames=600 game="$here/build-release/zelvrand" peer=/usr/games/noiz2sa
peer_args=() game_env=()
usage() {
  sed -n '5,17s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
positive() {
  [[ $2 =~ ^[1-9][0-9]*$ ]] || { echo "compare-peer: $1 needs a positive number" >&2; exit 2; }
}
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --runs) positive "$1" "$2"; runs=$2 ;;
    --warmup) positive "$1" "$2"; warmup=$2 ;;
    --frames) positive "$1" "$2"; frames=$2 ;;
    --game) game=$(realpath "$2") ;;
    --game-env)
      [[ $2 =~ ^[A-Za-z_][A-Za-z0-9_]*= ]] || usage
      game_env+=("$2")
      ;;
    --peer-arg) peer_args+=("$2") ;;
    *) usage ;;
  esac
  shift 2
done
[ ${#peer_args[@]} -gt 0 ] || peer_args=(-window)

# --- what the measurement needs -------------------------------------------------------------
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install \
    -y -qq --no-install-recommends "${missing[@]}"
}
install_missing noiz2sa xvfb gcc libc6-dev
if [ ! -x "$game" ]; then
  if [ "$game" != "$here/build-release/zelvrand" ]; then
    echo "compare-peer: no program $game" >&2
    exit 2
  fi
  (cd "$here" && cmake --preset release >/dev/null &&
    cmake --build --preset release -j8 --target zelvrand)
fi

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -Wall -Wextra -Werror -shared -fPIC -o "$work/frame-probe.so" "$here/tools/frame-probe.c" \
  -ldl
cc -O2 -Wall -Wextra -Werror -o "$work/frame-probe-exec" "$here/tools/frame-probe-exec.c"

# Which SDL each program presents through (the probe wraps both families).
sdl_of() {
  ldd "$1" | awk '/libSDL2-2\.0\.so/ {two = 1} /libSDL-1\.2\.so/ {one = 1}
                  END {if (one) print "SDL 1.2"; else if (two) print "SDL 2"; else print "none"}'
}
game_sdl=$(sdl_of "$game") peer_sdl=$(sdl_of "$peer")
for pair in "zelvrand:$game_sdl" "noiz2sa:$peer_sdl"; do
  [ "${pair#*:}" != none ] || { echo "compare-peer: ${pair%%:*} links no SDL" >&2; exit 1; }
done

# --- one Xvfb display for every start --------------------------------------------------------
mkfifo "$work/displayfd"
# -noreset: no server reset between one program's exit and the next one's connection.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/displayfd" \
  >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 display <"$work/displayfd" || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display" SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER LD_PRELOAD

mkdir -p "$work/game" "$work/home"
# start NAME: one start of NAME; its figures end up in $work/NAME.N
count=0
start() {
  local name=$1 out="$work/$1.$count" pid
  : >"$out"
  case "$name" in
    zelvrand)
      printf '0\r\n' >"$work/game/Lank.dat"
      (cd "$work/game" && exec env "${game_env[@]}" HOME="$work/home" FRAME_PROBE_OUT="$out" \
        FRAME_PROBE_WARMUP="$warmup" FRAME_PROBE_FRAMES="$frames" \
        LD_PRELOAD="$work/frame-probe.so" "$work/frame-probe-exec" "$game") \
        >"$work/$name.log" 2>&1 &
      ;;
    noiz2sa)
      (cd "$work/home" && HOME="$work/home" FRAME_PROBE_OUT="$out" FRAME_PROBE_WARMUP="$warmup" \
        FRAME_PROBE_FRAMES="$frames" LD_PRELOAD="$work/frame-probe.so" \
        exec "$work/frame-probe-exec" "$peer" "${peer_args[@]}") >"$work/$name.log" 2>&1 &
      ;;
  esac
  pid=$!
  pids+=("$pid")
  # Generous: a program that stops presenting is a failure, not a figure.
  local deadline=$((SECONDS + 30 + (warmup + frames) / 20))
  while ! grep -qx "done" "$out"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "compare-peer: $name ended before it had reported; its output:" >&2
      cat "$work/$name.log" >&2
      echo "compare-peer: the display's log:" >&2
      cat "$work/xvfb.log" >&2
      exit 1
    fi
    if [ $SECONDS -gt $deadline ]; then
      echo "compare-peer: $name reported only: $(tr '\n' ' ' <"$out")" >&2
      exit 1
    fi
    sleep 0.2
  done
  kill -TERM "$pid" 2>/dev/null || true
  local i
  for i in $(seq 20); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# values_of NAME KEY: the value of the latest start
values_of() { awk -v k="$2" '$1 == k {print $2}' "$work/$1.$count"; }
# values NAME KEY: one value a line from every measured start of NAME
values() {
  local i
  for i in $(seq "$runs"); do awk -v k="$2" '$1 == k {print $2}' "$work/$1.$i"; done
}
# median NAME KEY [SCALE]: the median of the values divided by SCALE
median() {
  values "$1" "$2" | sort -g | awk -v s="${3:-1}" '{v[NR] = $1 / s}
    END {print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'
}
range() {
  values "$1" "$2" | sort -g | awk -v s="${3:-1}" -v f="$4" '{v[NR] = $1 / s}
    END {printf f "-" f, v[1], v[NR]}'
}
cell() { printf "$4 (%s)" "$(median "$1" "$2" "$3")" "$(range "$1" "$2" "$3" "$4")"; }
verdict() { awk -v a="$1" -v b="$2" 'BEGIN {print (a <= b ? "met" : "not met")}'; }

echo "zelvrand: $game ($game_sdl)${game_env[*]:+, with ${game_env[*]}}"
echo "noiz2sa:  $peer ${peer_args[*]} ($peer_sdl)"
echo "display $DISPLAY; presents: first, peak memory at $warmup," \
  "CPU over $warmup to $((warmup + frames))"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
start zelvrand
start noiz2sa
for count in $(seq "$runs"); do
  start zelvrand
  start noiz2sa
  echo "start $count of $runs: first frame zelvrand $(values_of zelvrand first_present_ms) ms," \
    "noiz2sa $(values_of noiz2sa first_present_ms) ms"
done
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"

first_g=$(median zelvrand first_present_ms) first_p=$(median noiz2sa first_present_ms)
mem_g=$(median zelvrand vmhwm_kib 1024) mem_p=$(median noiz2sa vmhwm_kib 1024)
cpu_g=$(median zelvrand cpu_ms_per_frame) cpu_p=$(median noiz2sa cpu_ms_per_frame)
cpu_goal=$(awk -v p="$cpu_p" 'BEGIN {print p / 4}')

echo
echo "medians of $runs starts each (range)"
printf '| %-40s | %-22s | %-22s | %-18s | %-7s |\n' figure zelvrand noiz2sa goal ""
printf '|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..42})" "$(printf -- '-%.0s' {1..24})" \
  "$(printf -- '-%.0s' {1..24})" "$(printf -- '-%.0s' {1..20})" "$(printf -- '-%.0s' {1..9})"
row() { printf '| %-40s | %-22s | %-22s | %-18s | %-7s |\n' "$@"; }
row "exec to first presented frame (ms)" "$(cell zelvrand first_present_ms 1 %.1f)" \
  "$(cell noiz2sa first_present_ms 1 %.1f)" "$(printf '<= %.1f' "$first_p")" \
  "$(verdict "$first_g" "$first_p")"
row "peak resident memory at $warmup (MiB)" "$(cell zelvrand vmhwm_kib 1024 %.1f)" \
  "$(cell noiz2sa vmhwm_kib 1024 %.1f)" "$(printf '<= %.1f' "$mem_p")" \
  "$(verdict "$mem_g" "$mem_p")"
row "CPU per frame at the title (ms)" "$(cell zelvrand cpu_ms_per_frame 1 %.3f)" \
  "$(cell noiz2sa cpu_ms_per_frame 1 %.3f)" "$(printf '<= %.3f' "$cpu_goal")" \
  "$(verdict "$cpu_g" "$cpu_goal")"
row "frames per second in that window" "$(cell zelvrand fps 1 %.1f)" "$(cell noiz2sa fps 1 %.1f)" \
  "" ""
