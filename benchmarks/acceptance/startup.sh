#!/usr/bin/env bash
# dvapp against headless Chromium on the showcase sample, on a longer
# plain-CSS page (article/index.htm, an article with pictures) and on the
# table viewer's 2,000 rows (the browser's copy holds them as static
# markup), in the same run: start to first paint (dvapp: from exec to the first capture of its
# window that is not one colour; Chromium: from exec to its screenshot
# written) and peak memory (the largest total PSS of the program's process
# tree, sampled every 10 ms). dvapp runs on a private Xvfb at 1024x768x24,
# 96 dpi; both see only the DejaVu faces of fonts-dejavu-core.
#
# Builds dvapp and the probe in Release (build/rel, or $BUILD), runs each
# program ROUNDS times (default 5) per page, alternating (dvapp with its
# default back end and with the raster one), and prints the medians and the
# dvapp / Chromium ratios against their goals (on the first two a first
# paint in 0.08 of the time or less and 0.06 of the memory or less; at most
# half the time and a fifth of the memory on the table).
# JOBS=N builds with N jobs (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/tools/setup.sh"

build="${BUILD:-$root/build/rel}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVIN_TESTS=OFF -DDRAVIN_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target dvapp startup_probe >/dev/null
probe="$build/benchmarks/acceptance/startup_probe"
rounds="${ROUNDS:-5}"

source "$root/benchmarks/acceptance/session.sh"

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
# dvapp runs twice a round: as it starts by default, asking for OpenGL, and
# with the raster switch "dravin-gfx=skia". Without a GPU (as under Xvfb)
# Mesa's software rasteriser draws the OpenGL frames.
# The table viewer reads its rows by script; the browser gets the same
# table as static markup (its rows written out, the script left out).
mkdir -p "$work/table-viewer"
python3 - "$root/samples/table-viewer" "$work/table-viewer/index.htm" <<'PY'
import html, re, sys
src, out = sys.argv[1], sys.argv[2]
page = open(src + "/index.htm").read()
page = re.sub(r"<script.*?</script>", "", page, flags=re.S)
lines = open(src + "/data.csv").read().split("\n")[1:]
cols = ["id", "name", "city", "amount"]
rows = "".join("<tr>" + "".join("<td class='%s'>%s</td>" % (c, html.escape(v)) for c, v in zip(cols, l.split(",")))
               + "</tr>" for l in lines if l)
page = page.replace('<tbody id="rows"></tbody>', '<tbody id="rows">' + rows + "</tbody>")
page = page.replace("reading data.csv", "%d rows by id, rising" % rows.count("<tr>"))
open(out, "w").write(page)
PY

printf '%-12s %-15s %12s %14s\n' page program "first paint" "peak PSS"
# dvapp's page, the browser's page, and the goals of the two ratios
for entry in "$root/samples/showcase/index.htm||0.08|0.06" "$root/benchmarks/acceptance/article/index.htm||0.08|0.06" \
    "$root/samples/table-viewer/index.htm|$work/table-viewer/index.htm|0.5|0.2"; do
  IFS='|' read -r page peer time_goal memory_goal <<< "$entry"
  peer="${peer:-$page}"
  name=$(basename "$(dirname "$page")")
  : > "$work/dvapp" ; : > "$work/raster" ; : > "$work/chromium"
  for _ in $(seq "$rounds"); do
    "$probe" dvapp "$page" >> "$work/dvapp" || echo "startup.sh: dvapp did not paint $name" >&2
    "$probe" dvapp "$page" dravin-gfx=skia >> "$work/raster" || echo "startup.sh: dvapp (raster) did not paint $name" >&2
    "$probe" chromium "$peer" 640 480 >> "$work/chromium" || echo "startup.sh: chromium made no picture of $name" >&2
  done
  ch_ms=$(cut -d' ' -f1 "$work/chromium" | median); ch_kb=$(cut -d' ' -f2 "$work/chromium" | median)
  for run in dvapp raster; do
    label=dvapp; [ "$run" = raster ] && label="dvapp (raster)"
    ms=$(cut -d' ' -f1 "$work/$run" | median); kb=$(cut -d' ' -f2 "$work/$run" | median)
    printf '%-12s %-15s %9.1f ms %10d KiB\n' "$name" "$label" "$ms" "${kb%.*}"
    eval "${run}_ms=\$ms ${run}_kb=\$kb"
  done
  printf '%-12s %-15s %9.1f ms %10d KiB\n' "$name" chromium "$ch_ms" "${ch_kb%.*}"
  for run in dvapp raster; do
    label=dvapp; [ "$run" = raster ] && label="dvapp (raster)"
    eval "ms=\$${run}_ms kb=\$${run}_kb"
    awk -v a="$ms" -v b="$ch_ms" -v c="$kb" -v d="$ch_kb" -v n="$name" -v l="$label" -v t="$time_goal" \
        -v m="$memory_goal" 'BEGIN { printf "%-12s ratio %s/chromium: first paint %.3f (goal %s or less), peak memory %.3f (goal %s or less)\n", n, l, a / b, t, c / d, m }'
  done
done
