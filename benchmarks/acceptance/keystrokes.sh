#!/usr/bin/env bash
# Keystroke to repaint in dvapp: the form sample's text area, the editor
# sample with 1 MB of text (its document written into a copy of the
# sample: paragraphs of words, the caret placed at the end of the first),
# and a page of one "richtext" element of 10^3, 10^4 and 10^5 paragraphs
# (the caret at the end of the first), whose growth over the sizes is
# printed as the exponent of the per-key median (0 flat, 1 linear).
# Each key goes through XTest and is timed to the first changed capture of
# the window (keystroke_probe); dvapp runs on a private Xvfb at 1024x768x24,
# 96 dpi, with the DejaVu faces of fonts-dejavu-core only.
#
# Builds dvapp and the probe in Release (build/rel, or $BUILD), types KEYS
# keys (default 60) per round in ROUNDS rounds (default 3) on each page, and
# prints the median over the rounds of each round's median and 95th
# percentile (the goal: under 16 ms and under 33 ms). JOBS=N builds with N
# jobs (default 4); XVFB_DISPLAY=:N runs the X server on that display
# instead of a free one.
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

# One richtext element of N paragraphs, its document beside the page.
for n in 1000 10000 100000; do
  python3 - "$work/rich_$n.htm" "$n" <<'PY'
import sys
body = "".join("<p>Paragraph %d holds words enough to fill a line of the editor: alpha beta.</p>" % i
               for i in range(int(sys.argv[2])))
open(sys.argv[1], "w").write("<html><body>" + body + "</body></html>")
PY
  cat > "$work/rich_page_$n.htm" <<PAGE
<html><head><title>rich text</title><style>
html, body { margin: 0; padding: 0; font-family: "DejaVu Sans"; font-size: 14px; }
#rt { behavior: richtext; display: block; width: 600px; height: 440px; margin: 8px;
      border: 1px solid #707088; background: white; }
</style></head><body><richtext id="rt" src="rich_$n.htm"></richtext></body></html>
PAGE
done

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %10s %10s\n' page median p95
# the page, and the point clicked to put the caret there
for entry in "$root/samples/form/index.htm|280|320|form text area" "$work/editor/index.htm|600|50|editor, 1 MB" \
             "$work/rich_page_1000.htm|550|30|richtext 10^3" "$work/rich_page_10000.htm|550|30|richtext 10^4" \
             "$work/rich_page_100000.htm|550|30|richtext 10^5"; do
  IFS='|' read -r page x y name <<< "$entry"
  : > "$work/times"
  for _ in $(seq "$rounds"); do
    "$probe" "$page" "$x" "$y" "$keys" >> "$work/times" || echo "keystrokes.sh: a key showed nothing on $name" >&2
  done
  if [ ! -s "$work/times" ]; then printf '%-22s no figures\n' "$name"; continue; fi
  med=$(cut -d' ' -f1 "$work/times" | median); p95=$(cut -d' ' -f2 "$work/times" | median)
  printf '%-22s %7.2f ms %7.2f ms   (goal: under 16 ms and 33 ms)\n' "$name" "$med" "$p95"
  case "$name" in "richtext 10^"*) echo "$med" >> "$work/rich_medians" ;; esac
done
# The growth over the richtext sizes: the slope of log(median) over
# log(paragraphs), from 10^3 to the largest size whose keys showed.
if [ -s "$work/rich_medians" ]; then
  awk 'NR == 1 { a = $1 } { b = $1; n = NR } END {
         if (n > 1 && a > 0) printf "%-22s %7.2f   (10^3 to 10^%d; goal: flat, 0)\n", "richtext growth", log(b / a) / log(10 ^ (n - 1)), n + 2
       }' "$work/rich_medians"
fi
