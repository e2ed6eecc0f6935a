#!/usr/bin/env bash
# The golden traces of tests/golden/: whole games played by zelvrand-sim, stored as it printed
# them, with the frames it wrote. tests/unit/posix/test_golden.cpp replays them byte for byte.
#
#   tools/golden.sh update [SIM...]
#       Plays every case again and overwrites its trace and frames (SIM defaults to
#       build-test/zelvrand-sim; it runs in the case's working folder, so name it by an
#       absolute path). Only for a change that is meant to alter the game: read the difference
#       of every trace (git diff) and look at every frame before committing it.
#   tools/golden.sh build-and-replay FLAGS FOLDER REPLAY
#       Builds zelvrand-sim alone in FOLDER with the extra compiler FLAGS, then runs the replay
#       program REPLAY (test_golden) on that simulator: the traces must not change.
#
# A case is a folder with `args` (the simulator's arguments, one line, naming its files
# relative to the working folder), `input.txt` and any other file the game reads there (such
# as `Lank.dat`); `trace.jsonl` is the expected standard output, and the frame FILE (a .bmp)
# of every `--frame T:FILE` is stored beside it. Each case runs in a fresh, empty working folder
# holding only the case's input files.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
golden="$here/tests/golden"

usage() {
  sed -n '5,12p' "$0" >&2
  exit 2
}

# The files of a case that the game reads: all but the arguments and what it writes.
is_output() {
  case "$1" in
    args | trace.jsonl | *.bmp) return 0 ;;
    *) return 1 ;;
  esac
}

update() {
  local sim=("$@")
  [ ${#sim[@]} -gt 0 ] || sim=("$here/build-test/zelvrand-sim")
  local case work file name
  for case in "$golden"/*/; do
    case=${case%/}
    work=$(mktemp -d)
    for file in "$case"/*; do
      name=$(basename "$file")
      is_output "$name" || cp "$file" "$work/"
    done
    # The case changes only once the simulator has written all of its trace and frames; one
    # that fails (a full disk) leaves the stored files as they were.
    # shellcheck disable=SC2046 # the arguments are words by design
    if ! (cd "$work" && "${sim[@]}" $(cat "$case/args") >"$work/.trace.jsonl"); then
      rm -rf "$work"
      echo "golden.sh: the simulator failed on $(basename "$case"): nothing stored for it" >&2
      exit 1
    fi
    rm -f "$case"/*.bmp
    mv "$work/.trace.jsonl" "$case/trace.jsonl"
    for file in "$work"/*.bmp; do
      if [ -e "$file" ]; then cp "$file" "$case/"; fi
    done
    rm -rf "$work"
    echo "$(basename "$case"): $(wc -l <"$case/trace.jsonl") lines"
  done
  git -C "$here" status --short -- tests/golden
  echo "Review every changed trace and frame by hand before committing them."
}

build_and_replay() {
  [ $# -eq 3 ] || usage
  local flags=$1 folder=$2 replay=$3
  mkdir -p "$folder"
  cmake -S "$here" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS=$flags" \
    -DZELVRAND_TESTS=OFF -DZELVRAND_BENCH=OFF >"$folder/configure.log" 2>&1 ||
    { cat "$folder/configure.log" >&2; exit 1; }
  cmake --build "$folder" --target zelvrand-sim -j4
  ZELVRAND_SIM="$folder/zelvrand-sim" "$replay"
}

[ $# -ge 1 ] || usage
command=$1
shift
case "$command" in
  update) update "$@" ;;
  build-and-replay) build_and_replay "$@" ;;
  *) usage ;;
esac
