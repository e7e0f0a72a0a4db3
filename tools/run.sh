#!/usr/bin/env bash
# Sets up and builds everything (Release), then runs dvapp on a document.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVIN_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

if [ ! -x "$build/host/dvapp" ]; then
  echo "Built the engine libraries. dvapp does not exist yet: there is nothing to run."
  exit 0
fi
exec "$build/host/dvapp" "$@"
