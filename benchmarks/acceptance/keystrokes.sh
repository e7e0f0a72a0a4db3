#!/usr/bin/env bash
# Keystroke to repaint in dvapp: the form sample's text area, and the
# editor sample with 1 MB of text (its document written into a copy of the
# sample: paragraphs of words, the caret placed at the end of the first).
# Each key goes through XTest and is timed to the first changed capture of
# the window (keystroke_probe); dvapp runs on a private Xvfb at 1024x768x24,
# 96 dpi, with the DejaVu faces of fonts-dejavu-core only.
#
# Builds dvapp and the probe in Release (build/rel, or $BUILD), types KEYS
# keys (default 60) per round in ROUNDS rounds (default 3) on each page, and
# prints the median over the rounds of each round's median and 95th
# percentile (the goal: under 16 ms and under 33 ms). JOBS=N builds with N
# jobs (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/tools/setup.sh"

build="${BUILD:-$root/build/rel}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVIN_TESTS=OFF -DDRAVIN_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target dvapp keystroke_probe >/dev/null
probe="$build/benchmarks/acceptance/keystroke_probe"
rounds="${ROUNDS:-3}"
keys="${KEYS:-60}"

source "$root/benchmarks/acceptance/session.sh"

# The editor with 1 MB of text in its document.
cp -r "$root/samples/editor" "$work/editor"
python3 - "$work/editor/document.htm" <<'PY'
import sys
words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu".split()
paras, size, n = [], 0, 0
while size < 1 << 20:
    p = "<p>" + " ".join(words[(n + i) % len(words)] for i in range(60)) + "</p>"
    paras.append(p)
    size += len(p)
    n += 1
open(sys.argv[1], "w").write("<html><body>" + "".join(paras) + "</body></html>")
PY

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %10s %10s\n' page median p95
# the page, and the point clicked to put the caret there
for entry in "$root/samples/form/index.htm|280|320|form text area" "$work/editor/index.htm|600|50|editor, 1 MB"; do
  IFS='|' read -r page x y name <<< "$entry"
  : > "$work/times"
  for _ in $(seq "$rounds"); do
    "$probe" "$page" "$x" "$y" "$keys" >> "$work/times" || echo "keystrokes.sh: a key showed nothing on $name" >&2
  done
  if [ ! -s "$work/times" ]; then printf '%-22s no figures\n' "$name"; continue; fi
  med=$(cut -d' ' -f1 "$work/times" | median); p95=$(cut -d' ' -f2 "$work/times" | median)
  printf '%-22s %7.2f ms %7.2f ms   (goal: under 16 ms and 33 ms)\n' "$name" "$med" "$p95"
done
