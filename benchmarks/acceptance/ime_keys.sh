#!/usr/bin/env bash
# Keystroke to the "input" event in dvapp's text area with the desktop's
# input method running and without it: the same page, keys and probe
# (input_event_probe: each key through XTest, timed to the caption the
# page's "input" handler writes, then a burst of 40 keys 30 ms apart), once
# with no method (Xlib's own composes) and once through ibus over XIM, its
# daemon on a private session bus with a home and configuration of its
# own, typing through its US keyboard engine. Prints each run's median,
# 95th percentile and burst lag, and the medians' difference against the
# goal: the method costs under 2 ms a key. dvapp runs on a private Xvfb at
# 1024x768x24, 96 dpi, with the DejaVu faces of fonts-dejavu-core only.
#
# Builds dvapp and the probe in Release (build/rel, or $BUILD), types KEYS
# keys (default 60) per round in ROUNDS rounds (default 3) in each world.
# JOBS=N builds with N jobs (default 4).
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

# The input method's world: a bus, a home and an in-memory configuration of
# its own; ended with the session.
ime_home="$work/ime_home"
mkdir -p "$ime_home/run"
chmod 700 "$ime_home/run"
ime_env=(env -i PATH=/usr/bin:/bin HOME="$ime_home" XDG_CONFIG_HOME="$ime_home/.config"
         XDG_CACHE_HOME="$ime_home/.cache" XDG_RUNTIME_DIR="$ime_home/run" GSETTINGS_BACKEND=keyfile
         LANG=C.UTF-8 DISPLAY="$DISPLAY" DBUS_SESSION_BUS_ADDRESS="unix:path=$ime_home/bus")
ime_pids=()
stop_ime() {
  for p in "${ime_pids[@]}"; do kill -- "-$p" 2>/dev/null || true; done
  cleanup
}
trap stop_ime EXIT

cat > "$work/area.htm" <<'PAGE'
<html><head><title>text area</title>
<style>body { margin: 8px; font-family: "DejaVu Sans"; font-size: 14px; }
textarea { width: 900px; height: 600px; }</style>
<script type="module">
const area = document.$("textarea");
area.value = "the quick brown fox jumps over the lazy dog\n".repeat(100);
let start = -1;
area.addEventListener("input", () => {
  if (start < 0) start = area.textarea.selectionStart - 1;
  Window.this.caption = "input " + (area.textarea.selectionStart - start);
});
</script></head><body><textarea></textarea></body></html>
PAGE

run_world() {
  : > "$work/times"
  for _ in $(seq "$rounds"); do
    "$probe" "$work/area.htm" 300 20 "$keys" 40 >> "$work/times" || echo "ime_keys.sh: an input event did not come ($1)" >&2
  done
  if [ ! -s "$work/times" ]; then printf '%-22s no figures\n' "$1"; return 1; fi
  med=$(cut -d' ' -f1 "$work/times" | median)
  p95=$(cut -d' ' -f2 "$work/times" | median)
  lag=$(cut -d' ' -f3 "$work/times" | median)
  printf '%-22s %7.2f ms %7.2f ms %11.1f ms\n' "$1" "$med" "$p95" "$lag"
  echo "$med" > "$work/median_$2"
}

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %10s %10s %14s\n' world median p95 "burst lag"
unset XMODIFIERS
run_world "no input method" plain

setsid "${ime_env[@]}" /usr/bin/dbus-daemon --session --nofork --address="unix:path=$ime_home/bus" >/dev/null 2>&1 &
ime_pids+=($!)
for _ in $(seq 100); do [ -S "$ime_home/bus" ] && break; sleep 0.1; done
# ibus-daemon ends when its parent does: a shell waits for it.
setsid bash -c "$(printf '%q ' "${ime_env[@]}") /usr/bin/ibus-daemon --xim --config=/usr/libexec/ibus-memconf --panel=/usr/libexec/ibus-ui-gtk3 --replace & wait" >/dev/null 2>&1 &
ime_pids+=($!)
for _ in $(seq 200); do
  "${ime_env[@]}" /usr/bin/ibus engine xkb:us::eng >/dev/null 2>&1 || true
  [ "$("${ime_env[@]}" /usr/bin/ibus engine 2>/dev/null)" = "xkb:us::eng" ] && break
  sleep 0.1
done
export XMODIFIERS=@im=ibus
run_world "ibus over XIM" ibus

plain=$(cat "$work/median_plain"); ibus=$(cat "$work/median_ibus")
awk -v a="$plain" -v b="$ibus" 'BEGIN { printf "ibus costs %+.2f ms a key (ratio %.2f; goal: under 2 ms)\n", b - a, b / a }'
