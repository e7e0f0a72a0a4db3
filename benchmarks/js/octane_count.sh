#!/usr/bin/env bash
# Counts the instructions (callgrind) that a fixed amount of work of the
# whole-program suite takes under each given script runner: every benchmark
# of a program runs a fixed number of times after its set-up, with no timing
# loop, so the counts of two builds compare directly while the suite's own
# scores follow the clock and the load of the machine. Prints one row per
# program, one column per runner (millions of instructions), then the change
# of each runner after the first against the first.
#
#   benchmarks/js/octane_count.sh [-p program=runs,...] runner...
#     -p list        programs and their runs (richards=100,deltablue=60)
#   OCTANE_DIR=dir   the suite's folder (default: $DRAVIN_SHARED_DIR/js-bench/octane,
#                    else ../shared/js-bench/octane beside the checkout)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

programs="richards=100,deltablue=60"
while getopts "p:" opt; do
  case "$opt" in
    p) programs=$OPTARG ;;
    *) sed -n '2,13p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -eq 0 ]; then
  sed -n '2,13p' "$0"
  exit 2
fi
for runner in "$@"; do
  if [ ! -x "$runner" ]; then
    echo "octane_count.sh: no runner at $runner" >&2
    exit 2
  fi
done
if ! command -v valgrind >/dev/null 2>&1; then
  echo "octane_count.sh: valgrind is not installed (tools/setup.sh)" >&2
  exit 2
fi

# shellcheck source=octane_suite.sh
source "$root/benchmarks/js/octane_suite.sh" octane_count.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The instructions of one run, or "!" and the reason.
count_of() {
  local runner=$1 script=$2 out
  out=$(valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$runner" "$script" 2>&1)
  if ! printf '%s\n' "$out" | grep -q '^done$'; then
    echo "!$(printf '%s\n' "$out" | grep -v '^==' | head -1 | cut -c1-60)"
    return
  fi
  printf '%s\n' "$out" | sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' | tail -1
}

printf '%-14s' "program"
for runner in "$@"; do
  label=$(basename "$runner")
  [ ${#label} -gt 14 ] && label=${label: -14}
  printf ' %14s' "$label"
done
printf '\n'
IFS=, read -ra items <<<"$programs"
for item in "${items[@]}"; do
  name=${item%%=*}
  runs=${item#*=}
  [[ "$runs" =~ ^[0-9]+$ ]] || { echo "octane_count.sh: '$item' is not program=runs" >&2; exit 2; }
  script="$work/$name.js"
  # a shell's read(file), which zlib takes at set-up and never calls
  echo "var read = typeof read != 'undefined' ? read : function (name) { throw new Error('read(' + name + '): no files'); };" >"$script"
  for f in base.js $(files_of "$name"); do
    [ -f "$suite/$f" ] || { echo "octane_count.sh: $suite/$f is not there" >&2; exit 2; }
    cat "$suite/$f" >>"$script"
  done
  # The loop keeps its counters in a function: a program's own globals (zlib
  # evaluates code that declares k and s) must not move them. Each suite
  # starts from the seeded random numbers the suite's own runner resets to,
  # which the programs' checksums (regexp's input strings) depend on.
  cat >>"$script" <<EOS
(function () {
  for (var s = 0; s < BenchmarkSuite.suites.length; s++) {
    BenchmarkSuite.ResetRNG();
    var benchmarks = BenchmarkSuite.suites[s].benchmarks;
    for (var k = 0; k < benchmarks.length; k++) {
      benchmarks[k].Setup();
      for (var i = 0; i < $runs; i++) benchmarks[k].run();
      benchmarks[k].TearDown();
    }
  }
})();
print('done');
EOS
  counts=()
  for runner in "$@"; do counts+=("$(count_of "$runner" "$script")"); done
  printf '%-14s' "$name"
  for c in "${counts[@]}"; do
    if [[ "$c" =~ ^[0-9]+$ ]]; then printf ' %14.1f' "$(awk -v c="$c" 'BEGIN { print c / 1e6 }')"; else printf ' %14s' "$c"; fi
  done
  for c in "${counts[@]:1}"; do
    if [[ "$c" =~ ^[0-9]+$ ]] && [[ "${counts[0]}" =~ ^[0-9]+$ ]]; then
      printf ' %+7.2f%%' "$(awk -v a="${counts[0]}" -v b="$c" 'BEGIN { print (b - a) * 100 / a }')"
    fi
  done
  printf '\n'
done
