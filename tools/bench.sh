#!/usr/bin/env bash
# Sets up, builds the benchmarks (Release) and runs them all. Each benchmark
# prints its ratio against the peer it is compared with in the same run.
# Arguments go to every benchmark; JOBS=N builds with N jobs (default: the
# number of cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"

build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVIN_TESTS=OFF \
      -DDRAVIN_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}"
for b in "$build"/benchmarks/*/bm_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
