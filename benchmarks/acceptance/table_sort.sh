#!/usr/bin/env bash
# A click on a head of the table viewer to the repainted window in dvapp:
# its 2,000 rows sorted, restyled, laid out again and painted. click_probe
# clicks the head "name" (sorted as text, the harder order) CLICKS times a
# round (default 10; each click turns the order round) and times each to
# the window's last change before it settles; dvapp runs on a private Xvfb
# at 1024x768x24, 96 dpi, with the DejaVu faces of fonts-dejavu-core only,
# as it starts (OpenGL, Mesa's software rasteriser where there is no GPU)
# and with the raster switch "dravin-gfx=skia".
#
# Builds dvapp and the probe in Release (build/rel, or $BUILD), runs ROUNDS
# rounds (default 3) of each and prints the median over the rounds of each
# round's median and largest time (the goal: under 100 ms). JOBS=N builds
# with N jobs (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/tools/setup.sh"

build="${BUILD:-$root/build/rel}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVIN_TESTS=OFF -DDRAVIN_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target dvapp click_probe >/dev/null
probe="$build/benchmarks/acceptance/click_probe"
rounds="${ROUNDS:-3}"
clicks="${CLICKS:-10}"

source "$root/benchmarks/acceptance/session.sh"

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %10s %10s\n' program median largest
page="$root/samples/table-viewer/index.htm"
# the head "name" in the window's client area
for entry in "dvapp|" "dvapp (raster)|dravin-gfx=skia"; do
  IFS='|' read -r name switch <<< "$entry"
  : > "$work/times"
  for _ in $(seq "$rounds"); do
    "$probe" "$page" 110 65 "$clicks" $switch >> "$work/times" || echo "table_sort.sh: a click showed nothing ($name)" >&2
  done
  if [ ! -s "$work/times" ]; then printf '%-22s no figures\n' "$name"; continue; fi
  med=$(cut -d' ' -f1 "$work/times" | median); top=$(cut -d' ' -f2 "$work/times" | median)
  printf '%-22s %7.1f ms %7.1f ms   (goal: under 100 ms)\n' "$name" "$med" "$top"
done
