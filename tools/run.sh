#!/usr/bin/env bash
# Sets up and builds the engine and dvapp (Release, no test tools), then runs
# dvapp on a document, exiting with its code. JOBS=N builds with N jobs (default: the number of cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVIN_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}"

exec "$build/host/dvapp" "$@"
