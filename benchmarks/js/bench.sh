#!/usr/bin/env bash
# Builds the script runner (Release) and times the scripts of this folder
# under it, duk and mujs; prints the times and the ratios.
#   benchmarks/js/bench.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/tools/setup.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVIN_TESTS=OFF \
      -DDRAVIN_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target bm_js -j "$(nproc 2>/dev/null || echo 2)"
exec "$build/benchmarks/js/bm_js" "$@"
