#!/usr/bin/env bash
# Runs the whole-program benchmark suite of the shared test data (the folder
# "shared" beside the checkout, or DRAVIN_SHARED_DIR) under the
# engine's script runner (dvjs_run, Release), duk, mujs and node --jitless in
# the same run, and prints every score, the ratios to duk and the geometric
# means. Higher scores are faster. A benchmark that an engine cannot run is
# shown with the reason (the first error line) instead of a score. A second
# table gives each engine's peak resident memory (MB, the largest of its
# runs) on the benchmarks named by -m.
#
#   benchmarks/js/octane.sh [-r runs] [-e engines] [-t seconds] [benchmark...]
#     -r runs      runs per engine and benchmark, the best score is kept (1)
#     -e engines   comma-separated subset of dvjs,duk,mujs,node
#     -t seconds   time limit of one run (300)
#     -m list      comma-separated benchmarks of the memory table
#                  (richards,raytrace,earley-boyer,splay; "" for none)
#   DVJS_RUN=path  use this runner instead of building build/bench
#   OCTANE_DIR=dir the suite's folder (default: $DRAVIN_SHARED_DIR/js-bench/octane,
#                  else ../shared/js-bench/octane beside the checkout)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

runs=1
engines="dvjs,duk,mujs,node"
limit=300
memory_benchmarks="richards,raytrace,earley-boyer,splay"
while getopts "r:e:t:m:" opt; do
  case "$opt" in
    r) runs=$OPTARG ;;
    e) engines=$OPTARG ;;
    t) limit=$OPTARG ;;
    m) memory_benchmarks=$OPTARG ;;
    *) sed -n '2,18p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

# shellcheck source=octane_suite.sh
source "$root/benchmarks/js/octane_suite.sh" octane.sh
if [ $# -gt 0 ]; then benchmarks=("$@"); else benchmarks=("${all_benchmarks[@]}"); fi

runner=${DVJS_RUN:-}
if [[ ",$engines," == *",dvjs,"* ]] && [ -z "$runner" ]; then
  bash "$root/tools/setup.sh"
  build="$root/build/bench"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVIN_TESTS=OFF \
        -DDRAVIN_BENCHMARKS=ON >/dev/null || exit 1
  cmake --build "$build" --target dvjs_run -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" >/dev/null || exit 1
  runner="$build/tools/dvjs_run/dvjs_run"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The suite expects a shell's read(file) to exist (zlib takes it at set-up
# and never calls it); a stand-in that refuses is put before the files.
cat >"$work/shell.js" <<'EOF'
var read = typeof read != 'undefined' ? read : function (name) { throw new Error('read(' + name + '): no files'); };
EOF
# The driver of the suite's run.js without load(): the files are joined.
cat >"$work/driver.js" <<'EOF'
var success = true;
function PrintResult(name, result) { print(name + ': ' + result); }
function PrintError(name, error) { PrintResult(name, error); success = false; }
function PrintScore(score) {
  if (success) { print('----'); print('Score (version ' + BenchmarkSuite.version + '): ' + score); }
}
BenchmarkSuite.config.doWarmup = undefined;
BenchmarkSuite.config.doDeterministic = undefined;
BenchmarkSuite.RunSuites({ NotifyResult: PrintResult, NotifyError: PrintError, NotifyScore: PrintScore });
EOF
# node runs a file as a module (its top-level names are not global): the
# script runs as a plain script instead, with print bound to console.log.
cat >"$work/node_run.js" <<'EOF'
globalThis.print = console.log;
require('vm').runInThisContext(require('fs').readFileSync(process.argv[2], 'utf8'), { filename: process.argv[2] });
EOF

command_of() {
  case "$1" in
    dvjs) echo "$runner" ;;
    duk) echo "duk" ;;
    mujs) echo "mujs" ;;
    node) echo "node --jitless $work/node_run.js" ;;
  esac
}

# The peak resident size of each run is measured by time(1) when it is there.
timer=""
[ -x /usr/bin/time ] && timer="/usr/bin/time -q -f %M -o $work/rss"

# One engine on one benchmark: prints the best score, or "!reason"; the
# largest peak resident size of its runs (kB) goes to $work/peak.
score_of() {
  local engine=$1 script=$2 exe best="" out score i peak=0
  exe=$(command_of "$engine")
  if ! command -v ${exe%% *} >/dev/null 2>&1 && [ ! -x "${exe%% *}" ]; then
    echo "!not installed"
    return
  fi
  for ((i = 0; i < runs; i++)); do
    : >"$work/rss"
    out=$(timeout "$limit" $timer $exe "$script" 2>&1)
    local rc=$?
    local rss
    rss=$(tail -1 "$work/rss" 2>/dev/null)
    if [[ "$rss" =~ ^[0-9]+$ ]] && [ "$rss" -gt "$peak" ]; then peak=$rss; fi
    echo "$peak" >"$work/peak"
    score=$(printf '%s\n' "$out" | sed -n 's/^Score (version [0-9]*): \([0-9.e+]*\)$/\1/p' | tail -1)
    if [ -z "$score" ]; then
      if [ $rc -eq 124 ]; then echo "!timeout after ${limit}s"; return; fi
      # The first line that is not a plain "Name: number" result.
      local why
      why=$(printf '%s\n' "$out" | grep -v -E '^[A-Za-z]+: [0-9.]+$|^Warning: |^$' | head -1)
      echo "!${why:-exit status $rc}" | cut -c1-120
      return
    fi
    if [ -z "$best" ] || awk -v a="$score" -v b="$best" 'BEGIN { exit !(a > b) }'; then best=$score; fi
  done
  echo "$best"
}

IFS=',' read -r -a engine_list <<<"$engines"
results="$work/results"
memory="$work/memory"
: >"$results"
: >"$memory"
for b in "${benchmarks[@]}"; do
  script="$work/$b.js"
  files=()
  for f in $(files_of "$b"); do files+=("$suite/$f"); done
  if ! cat "$work/shell.js" "$suite/base.js" "${files[@]}" "$work/driver.js" >"$script" 2>/dev/null; then
    echo "octane.sh: unknown benchmark $b" >&2
    exit 2
  fi
  for e in "${engine_list[@]}"; do
    echo 0 >"$work/peak"
    printf '%s\t%s\t%s\n' "$b" "$e" "$(score_of "$e" "$script")" >>"$results"
    if [[ ",$memory_benchmarks," == *",$b,"* ]]; then printf '%s\t%s\t%s\n' "$b" "$e" "$(cat "$work/peak")" >>"$memory"; fi
  done
  echo "ran $b" >&2
done

# The table: scores, ratios to duk, geometric means and the goal
# (the engine's geometric mean at least 2.5 times duk's, no benchmark below duk,
# every benchmark that duk runs run by the engine too).
awk -F'\t' -v engines="$engines" '
  { score[$1, $2] = $3; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
  function num(s) { return s !~ /^!/ && s != "" }
  END {
    ne = split(engines, eng, ",")
    has_duk = 0
    for (i = 1; i <= ne; i++) if (eng[i] == "duk") has_duk = 1
    printf "%-14s", "benchmark"
    for (i = 1; i <= ne; i++) printf " %10s", eng[i]
    if (has_duk) for (i = 1; i <= ne; i++) if (eng[i] != "duk") printf " %10s", eng[i] "/duk"
    printf "\n"
    for (k = 1; k <= n; k++) {
      b = order[k]
      printf "%-14s", b
      for (i = 1; i <= ne; i++) {
        s = score[b, eng[i]]
        if (num(s)) { printf " %10s", s; lg[eng[i]] += log(s); cnt[eng[i]]++ }
        else printf " %10s", "-"
      }
      if (has_duk) for (i = 1; i <= ne; i++) {
        if (eng[i] == "duk") continue
        s = score[b, eng[i]]; d = score[b, "duk"]
        if (num(s) && num(d) && d > 0) {
          r = s / d; printf " %9.2fx", r; rl[eng[i]] += log(r); rc[eng[i]]++
          if (eng[i] == "dvjs" && (minr == "" || r < minr)) { minr = r; minb = b }
        } else printf " %10s", "-"
      }
      printf "\n"
      for (i = 1; i <= ne; i++) {
        s = score[b, eng[i]]
        if (!num(s)) { printf "  %s: %s\n", eng[i], substr(s, 2); if (eng[i] == "dvjs" && num(score[b, "duk"])) missing++ }
      }
    }
    printf "%-14s", "geomean"
    for (i = 1; i <= ne; i++) {
      if (cnt[eng[i]]) printf " %10.1f", exp(lg[eng[i]] / cnt[eng[i]]); else printf " %10s", "-"
    }
    if (has_duk) for (i = 1; i <= ne; i++) {
      if (eng[i] == "duk") continue
      if (rc[eng[i]]) printf " %9.2fx", exp(rl[eng[i]] / rc[eng[i]]); else printf " %10s", "-"
    }
    printf "\n"
    if (has_duk && rc["dvjs"]) {
      g = exp(rl["dvjs"] / rc["dvjs"])
      met = g >= 2.5 && minr >= 1 && !missing
      printf "dvjs/duk: geometric mean of ratios %.2fx over %d benchmarks, lowest %.2fx (%s), %d run by duk but not by dvjs: goal %s\n",
             g, rc["dvjs"], minr, minb, missing + 0, met ? "met" : "not met"
    }
  }' "$results"

# Peak resident memory (MB) of each engine on the chosen benchmarks.
if [ -s "$memory" ] && [ -n "$timer" ]; then
  echo
  awk -F'\t' -v engines="$engines" '
    { kb[$1, $2] = $3; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    END {
      ne = split(engines, eng, ",")
      printf "%-14s", "peak RSS (MB)"
      for (i = 1; i <= ne; i++) printf " %10s", eng[i]
      printf "\n"
      for (k = 1; k <= n; k++) {
        printf "%-14s", order[k]
        for (i = 1; i <= ne; i++) {
          v = kb[order[k], eng[i]]
          if (v > 0) printf " %10.1f", v / 1024; else printf " %10s", "-"
        }
        printf "\n"
      }
    }' "$memory"
fi
