#!/usr/bin/env bash
# Keystroke to the "input" event in dvapp's text area at 5,000 and 50,000
# lines (55 characters each, 275 KB and 2.75 MB): each key goes through
# XTest and is timed to the caption the page's "input" handler writes, the
# number of characters typed as the caret's index counts them
# (input_event_probe), first one key at a time, then a burst of 40 keys 30
# ms apart, timed from its last key to the event that counts it (events
# still queued make one, so the burst is counted by the text). The caret
# stands on the first line, before all the text. dvapp runs on a private
# Xvfb at 1024x768x24, 96 dpi, with the DejaVu faces of fonts-dejavu-core
# only.
#
# Builds dvapp and the probe in Release (build/rel, or $BUILD), types KEYS
# keys (default 60) per round in ROUNDS rounds (default 3) at each size,
# and prints the median over the rounds of each round's median, 95th
# percentile and burst lag, against the goal: a 95th percentile under
# 16 ms at 5,000 lines and under 33 ms at 50,000. JOBS=N builds with N
# jobs (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/tools/setup.sh"

build="${BUILD:-$root/build/rel}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVIN_TESTS=OFF -DDRAVIN_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target dvapp input_event_probe >/dev/null
probe="$build/benchmarks/acceptance/input_event_probe"
rounds="${ROUNDS:-3}"
keys="${KEYS:-60}"

source "$root/benchmarks/acceptance/session.sh"

# A page with one text area of LINES lines; its "input" events counted in
# the caption.
page() {
  cat > "$work/lines_$1.htm" <<PAGE
<html><head><title>text area</title>
<style>body { margin: 8px; font-family: "DejaVu Sans"; font-size: 14px; }
textarea { width: 900px; height: 600px; }</style>
<script type="module">
const line = " the quick brown fox jumps over the lazy dog, twice\n";
const parts = [];
for (let i = 0; i < $1; ++i) parts.push(String(i).padStart(5, "0") + line);
const area = document.\$("textarea");
area.value = parts.join("");
// The caret's index counts the characters typed since the first key.
let start = -1;
area.addEventListener("input", () => {
  if (start < 0) start = area.textarea.selectionStart - 1;  // the first key comes alone
  Window.this.caption = "input " + (area.textarea.selectionStart - start);
});
</script></head><body><textarea></textarea></body></html>
PAGE
}

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-14s %10s %10s %14s\n' lines median p95 "burst lag"
for entry in "5000|16" "50000|33"; do
  IFS='|' read -r lines goal <<< "$entry"
  page "$lines"
  : > "$work/times"
  for _ in $(seq "$rounds"); do
    "$probe" "$work/lines_$lines.htm" 300 20 "$keys" 40 >> "$work/times" ||
      echo "textarea_keys.sh: an input event did not come at $lines lines" >&2
  done
  if [ ! -s "$work/times" ]; then printf '%-14s no figures\n' "$lines"; continue; fi
  med=$(cut -d' ' -f1 "$work/times" | median)
  p95=$(cut -d' ' -f2 "$work/times" | median)
  lag=$(cut -d' ' -f3 "$work/times" | median)
  printf '%-14s %7.2f ms %7.2f ms %11.1f ms   (goal: p95 under %s ms)\n' "$lines" "$med" "$p95" "$lag" "$goal"
done
