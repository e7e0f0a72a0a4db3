#!/usr/bin/env bash
# dvapp against headless Chromium on the showcase sample and on a longer
# plain-CSS page (article/index.htm, an article with pictures), in the same
# run: start to first paint (dvapp: from exec to the first capture of its
# window that is not one colour; Chromium: from exec to its screenshot
# written) and peak memory (the largest total PSS of the program's process
# tree, sampled every 10 ms). dvapp runs on a private Xvfb at 1024x768x24,
# 96 dpi; both see only the DejaVu faces of fonts-dejavu-core.
#
# Builds dvapp and the probe in Release (build/rel, or $BUILD), runs each
# program ROUNDS times (default 5) per page, alternating (dvapp with its
# default back end and with the raster one), and prints the medians and the
# dvapp / Chromium ratios (the goal: 0.1 or less for each).
# JOBS=N builds with N jobs (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/tools/setup.sh"

build="${BUILD:-$root/build/rel}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVIN_TESTS=OFF -DDRAVIN_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target dvapp startup_probe >/dev/null
probe="$build/benchmarks/acceptance/startup_probe"
rounds="${ROUNDS:-5}"

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The fonts: the six faces of fonts-dejavu-core and nothing else.
mkdir -p "$work/fonts"
for f in DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSansMono.ttf DejaVuSansMono-Bold.ttf DejaVuSerif.ttf \
         DejaVuSerif-Bold.ttf; do
  ln -s "/usr/share/fonts/truetype/dejavu/$f" "$work/fonts/$f"
done
cat > "$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$work/fonts</dir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
  <cachedir>$work/fontcache</cachedir>
</fontconfig>
CONF
export FONTCONFIG_FILE="$work/fonts.conf"
fc-cache "$work/fonts" >/dev/null 2>&1 || true

# A private server on a free display: Xvfb writes the number it took.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 display < "$work/display" || { echo "startup.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
# dvapp runs twice a round: as it starts by default, asking for OpenGL, and
# with the raster switch "dravin-gfx=skia". Without a GPU (as under Xvfb)
# Mesa's software rasteriser draws the OpenGL frames.
printf '%-10s %-15s %12s %14s\n' page program "first paint" "peak PSS"
for page in "$root/samples/showcase/index.htm" "$root/benchmarks/acceptance/article/index.htm"; do
  name=$(basename "$(dirname "$page")")
  : > "$work/dvapp" ; : > "$work/raster" ; : > "$work/chromium"
  for _ in $(seq "$rounds"); do
    "$probe" dvapp "$page" >> "$work/dvapp" || echo "startup.sh: dvapp did not paint $name" >&2
    "$probe" dvapp "$page" dravin-gfx=skia >> "$work/raster" || echo "startup.sh: dvapp (raster) did not paint $name" >&2
    "$probe" chromium "$page" 640 480 >> "$work/chromium" || echo "startup.sh: chromium made no picture of $name" >&2
  done
  ch_ms=$(cut -d' ' -f1 "$work/chromium" | median); ch_kb=$(cut -d' ' -f2 "$work/chromium" | median)
  for run in dvapp raster; do
    label=dvapp; [ "$run" = raster ] && label="dvapp (raster)"
    ms=$(cut -d' ' -f1 "$work/$run" | median); kb=$(cut -d' ' -f2 "$work/$run" | median)
    printf '%-10s %-15s %9.1f ms %10d KiB\n' "$name" "$label" "$ms" "${kb%.*}"
    eval "${run}_ms=\$ms ${run}_kb=\$kb"
  done
  printf '%-10s %-15s %9.1f ms %10d KiB\n' "$name" chromium "$ch_ms" "${ch_kb%.*}"
  for run in dvapp raster; do
    label=dvapp; [ "$run" = raster ] && label="dvapp (raster)"
    eval "ms=\$${run}_ms kb=\$${run}_kb"
    awk -v a="$ms" -v b="$ch_ms" -v c="$kb" -v d="$ch_kb" -v n="$name" -v l="$label" \
        'BEGIN { printf "%-10s ratio %s/chromium: first paint %.3f, peak memory %.3f (goal 0.1 or less each)\n", n, l, a / b, c / d }'
  done
done
