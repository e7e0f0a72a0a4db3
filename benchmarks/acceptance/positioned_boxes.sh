#!/usr/bin/env bash
# An input to its first frame on a page of 100, 1,000 and 10,000 absolutely
# positioned cells, in dvapp and in Chromium with a window of its own on
# the same X server (not headless): the Right key moves a class from one
# cell of the first screen to another ("key"), and a notch of the wheel
# over the sheet beside the cells rewrites the text of its 480 in-flow
# cells, as a sheet that makes only the cells in sight does ("wheel").
# frame_probe sends each input through XTest and times it from its press
# to the first changed capture of the window; both programs paint the same
# page in a window of 640 x 480. dvapp runs on a private Xvfb at
# 1024x768x24, 96 dpi, with the DejaVu faces of fonts-dejavu-core only.
#
# Builds dvapp and the probe in Release (build/rel, or $BUILD), sends INPUTS
# inputs (default 20) per round in ROUNDS rounds (default 3) of each way,
# program and size, and prints the median over the rounds of each round's
# median, the ratio of ours over Chromium's, and the growth exponent of our
# median from 100 to 10,000 cells (0 flat, 1 linear). The goal: within 1.5
# times Chromium's time at 10,000 cells, and flat. JOBS=N builds with N
# jobs (default 4); XVFB_DISPLAY=:N runs the X server on that display
# instead of a free one; CHROMIUM=no leaves Chromium out.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/tools/setup.sh"

build="${BUILD:-$root/build/rel}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVIN_TESTS=OFF -DDRAVIN_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target dvapp frame_probe >/dev/null
probe="$build/benchmarks/acceptance/frame_probe"
rounds="${ROUNDS:-3}"
inputs="${INPUTS:-20}"
programs="dvapp"
if [ "${CHROMIUM:-}" != no ] && [ -x /usr/bin/chromium ]; then programs="dvapp chromium"; fi

source "$root/benchmarks/acceptance/session.sh"

# The page of N cells: the class moves among the first 200 (all in sight),
# the sheet is rewritten at each notch.
for n in 100 1000 10000; do
  cat > "$work/cells_$n.htm" <<PAGE
<html><head><title>cells</title><style>
html, body { margin: 0; padding: 0; overflow: hidden; font: 12px/16px "DejaVu Sans"; background: white; }
#grid { position: relative; float: left; width: 400px; }
.c { position: absolute; width: 38px; height: 18px; border-right: 1px solid #ccc; border-bottom: 1px solid #ccc; }
.c.sel { background-color: #36c; color: white; outline: 2px solid #024; }
#sheet { margin-left: 410px; height: 460px; overflow: hidden; }
.r { height: 20px; white-space: nowrap; } .r span { display: inline-block; width: 18px; height: 18px; }
</style></head><body><div id="grid"></div><div id="sheet"></div><script>
var grid = document.getElementById('grid'), sheet = document.getElementById('sheet');
var h = [], s = [];
for (var k = 0; k < $n; k++)
  h.push('<div class="c" style="left:' + (40 * (k % 10)) + 'px;top:' + (20 * Math.floor(k / 10)) + 'px">' + k + '</div>');
grid.innerHTML = h.join('');
grid.style.height = (20 * Math.ceil($n / 10)) + 'px';
for (var r = 0; r < 24; r++) {
  s.push('<div class="r">');
  for (var c = 0; c < 20; c++) s.push('<span>' + (r + c) + '</span>');
  s.push('</div>');
}
sheet.innerHTML = s.join('');
var cells = grid.children, spans = sheet.querySelectorAll('span'), selected = null, moves = 0, notches = 0;
document.addEventListener('keydown', function (e) {
  if (e.key !== 'ArrowRight' && e.keyCode !== 39) return;
  if (selected) selected.classList.remove('sel');
  selected = cells[(++moves * 7) % Math.min(cells.length, 200)];
  selected.classList.add('sel');
  e.preventDefault();
});
sheet.addEventListener('wheel', function (e) {
  ++notches;
  for (var i = 0; i < spans.length; i++) spans[i].textContent = (notches * 3 + i) % 100;
  e.preventDefault();
});
</script></body></html>
PAGE
done

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %-9s %7s %10s %10s %7s\n' way program cells median p95 ratio
for way in key wheel; do
  # over a cell of the grid for the key, over the sheet for the wheel
  if [ "$way" = key ]; then x=200; y=240; else x=520; y=240; fi
  for n in 100 1000 10000; do
    for program in $programs; do
      : > "$work/times"
      for _ in $(seq "$rounds"); do
        "$probe" "$program" "$work/cells_$n.htm" "$way" "$x" "$y" "$inputs" >> "$work/times" ||
          echo "positioned_boxes.sh: an input showed nothing ($program, $way, $n cells)" >&2
      done
      if [ ! -s "$work/times" ]; then printf '%-6s %-9s %7s no figures\n' "$way" "$program" "$n"; continue; fi
      med=$(cut -d' ' -f1 "$work/times" | median); p95=$(cut -d' ' -f2 "$work/times" | median)
      echo "$med" > "$work/$program.$way.$n"
      ratio=""
      if [ "$program" = chromium ] && [ -s "$work/dvapp.$way.$n" ]; then
        ratio=$(awk -v a="$(cat "$work/dvapp.$way.$n")" -v b="$med" 'BEGIN { if (b > 0) printf "%.2f", a / b }')
      fi
      printf '%-6s %-9s %7s %7.2f ms %7.2f ms %7s\n' "$way" "$program" "$n" "$med" "$p95" "$ratio"
    done
  done
  if [ -s "$work/dvapp.$way.100" ] && [ -s "$work/dvapp.$way.10000" ]; then
    awk -v a="$(cat "$work/dvapp.$way.100")" -v b="$(cat "$work/dvapp.$way.10000")" -v w="$way" \
      'BEGIN { if (a > 0) printf "%-6s growth %.2f from 100 to 10,000 cells (goal: flat, 0)\n", w, log(b / a) / log(100) }'
  fi
done
echo "goal: dvapp within 1.5 times Chromium's median at 10,000 cells"
