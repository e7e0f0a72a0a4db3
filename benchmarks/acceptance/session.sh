# The session the acceptance benchmarks run in (sourced): a work folder,
# fonts that offer the six DejaVu faces of fonts-dejavu-core and nothing
# else, a private Xvfb at 1024x768x24 and 96 dpi on a free display
# ($DISPLAY), both ended at exit, and `median` over numbers on stdin.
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

# A private server on a free display (Xvfb writes the number it took), or
# on the one $XVFB_DISPLAY names.
mkfifo "$work/display"
if [ -n "${XVFB_DISPLAY:-}" ]; then
  Xvfb "$XVFB_DISPLAY" -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
else
  Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
fi
xvfb_pid=$!
read -r -t 20 display < "$work/display" || { echo "$(basename "$0"): Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
