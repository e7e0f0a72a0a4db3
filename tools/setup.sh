#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking need.
# Idempotent: installs only what is missing, refreshes the package lists only
# when a missing package cannot be found, and never asks a question.
set -euo pipefail

packages=(
  # toolchain (lld: the linker of every build, see cmake/Dravin.cmake)
  g++ cmake ninja-build pkg-config python3 ccache lld
  # the house style's formatter, which the format check runs over the tree
  clang-format
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # Unicode character database (table generator and its tests; the bidi reordering conformance files)
  unicode-data
  # libraries the engine links
  libuv1-dev zlib1g-dev
  # HTTP: the response parser of the engine's own client, libcurl under the WinINet-shaped layer,
  # and the WebSocket peer of the tests (test-only)
  libhttp-parser-dev libcurl4-openssl-dev python3-websockets
  # archive peers of the tests and benchmarks (LZF, zip, gzip, md5sum)
  liblzf-dev zip unzip gzip coreutils
  # unpacking the conformance-suite sample (test262)
  tar xz-utils
  # JSON peer of the JSON benchmark (header-only)
  rapidjson-dev
  # script-engine peers of the script benchmarks (benchmarks/js: bench.sh, octane.sh); the
  # peak-memory measure of octane.sh
  duktape mujs nodejs time
  # instruction counts of fixed work (benchmarks/js/octane_count.sh)
  valgrind
  # the headless browser that the host's start-up benchmark compares dvapp with (black box)
  chromium
  # big-number oracles of the tests and the benchmark (test-only, never linked by the engine)
  libgmp-dev libmpfr-dev
  # the terminal emulator the terminal core's differential test and benchmark compare with
  # (test-only, never linked by the engine)
  libvterm-dev
  # TLS streams; the system's CA bundle; the TLS peer of the connection tests
  libmbedtls-dev ca-certificates openssl
  # markup parser peer of the parsing benchmark (black box, never linked by the engine)
  libgumbo-dev
  # styling peer of the style resolution benchmark (black box, never linked by the engine)
  liblitehtml-dev
  # database peer of the object database benchmark (black box, never linked by the engine)
  libsqlite3-dev
  # locale formatting and collation of the platform layer (national-language area)
  libicu-dev
  # spell checking (hunspell) and the dictionary its tests use
  libhunspell-dev hunspell-en-us
  # printers of the platform layer: libcups (loaded at run time; its headers give the types)
  libcups2-dev
  # sound output of the platform layer (loaded at run time; its headers for reference) and its
  # configuration; the decoders of encoded sounds (WAV and FLAC, MP3)
  libasound2 libasound2-data libasound2-dev libsndfile1-dev libmpg123-dev
  # video playback: demuxing, decoding and scaling (FFmpeg libraries)
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libswresample-dev
  # Lottie animations: parsing and frame rendering
  librlottie-dev
  # the sounds of the audio tests and their decoded oracles (test-only)
  sox libsox-fmt-mp3 flac lame mpg123
  # image codecs; the X display, cursors and user-interface fonts of the platform layer
  libpng-dev libjpeg62-turbo-dev libwebp-dev libx11-dev libxcursor-dev libxrandr-dev libxi-dev libfontconfig-dev
  # image oracles of the codec tests (test-only): ImageMagick, netpbm, the WebP and
  # JPEG tools, pngcheck, apngasm, ffmpeg; a private X server and XFixes for the cursor test
  imagemagick netpbm webp libjpeg-turbo-progs pngcheck apngasm ffmpeg xvfb libxfixes-dev
  # input and window control of the window tests (test-only); the clipboard tests' peer
  xdotool xclip
  # the desktop's accessibility bus and portal: the message bus library the bridge and the file
  # dialogs load at first use (its headers give the types); the bus, its launcher and registry,
  # and the screen reader's client library the bridge's tests walk dvapp with (test-only)
  libdbus-1-3 libdbus-1-dev dbus-daemon at-spi2-core python3-pyatspi
  # the screen reader whose speech the bridge's suite compares for dvapp and for the GTK 3 program
  # of the same controls, and GTK's introspection data that program is written against (test-only)
  orca gir1.2-gtk-3.0
  # a desktop settings manager (XSETTINGS) the reader suite sets the theme, animations and text
  # scale with, and changes while dvapp runs (test-only)
  xsettingsd
  # the GTK 3 host of docs/EMBEDDING.md that the embedding test builds and drives (test-only)
  libgtk-3-dev
  # the SDL2 host with the engine's view as a child of its window, which the embedding test
  # builds and drives (test-only)
  libsdl2-dev
  # the keys the keystroke benchmark and the typing tests send through XTest (test-only)
  libxtst-dev
  # the desktop's input method the typing tests and the typing benchmark start on a private bus,
  # with its Chinese (pinyin) and Japanese (kana) engines; the layout switcher they set Russian,
  # Hebrew, Greek, French and German layouts with (test-only)
  ibus ibus-libpinyin ibus-anthy x11-xkb-utils
  # GIF, EXIF and icon oracles of the graphics tests (test-only): Pillow, gifsicle, giflib's tools,
  # exiftool, icoutils
  python3-pil gifsicle giflib-tools libimage-exiftool-perl icoutils
  # the outside constraint solver the grid's track-sizing solver is checked against (test-only)
  python3-kiwisolver
  # the locale data the date and time inputs' layouts are checked against (test-only): ICU's
  # patterns through Python, and glibc's locales as a second look
  python3-icu locales-all
  # the independent SVG path data reader the path parser is checked against (test-only)
  python3-svgelements
  # the independent SVG renderer the picture corpus of inline SVG is checked against (test-only)
  librsvg2-bin
  # the fake desktop portal the file dialogs' tests run on a private bus (test-only); the message
  # bus library and daemon the portal's file chooser needs are listed with the accessibility bus
  python3-dbus python3-gi
  # the freedesktop icon themes and MIME database that file icons are looked up in
  hicolor-icon-theme adwaita-icon-theme shared-mime-info
  # the vector back end: cairo, pixman, FreeType, fontconfig and HarfBuzz; the font families
  # its family tables name; the shaping tool its tests compare with and the PDF reader and
  # renderer its printing tests check pages with (test-only)
  libcairo2-dev libpixman-1-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev
  fonts-dejavu-core fonts-liberation2 fonts-noto-core fonts-noto-cjk libharfbuzz-bin poppler-utils
  # its OpenGL window contexts: EGL and GL over Mesa (surfaceless in tests)
  libegl-dev libgl-dev libgl1-mesa-dri
  # the WebGL canvas: Mesa's EGL vendor library for its shared contexts, GLEW for the GL
  # entry points past 1.1, and the GLES headers
  libegl-mesa0 libglew-dev libgles-dev
  # the emoji family the Direct2D text analysis falls back to in its tests (test-only)
  fonts-noto-color-emoji
  # its Vulkan window contexts: the loader's headers, and Mesa's software device (lavapipe)
  # that draws them on machines without a GPU, as in tests
  libvulkan-dev mesa-vulkan-drivers
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo -n"
fi
export DEBIAN_FRONTEND=noninteractive

# Another package run (a second checkout setting up, an unattended upgrade)
# may hold the package lock: apt waits for it rather than failing, and we
# say so when it is held.
lock_wait=${DRAVIN_APT_LOCK_WAIT:-900}
apt_get() {
  if lslocks -n -o PATH 2>/dev/null | grep -qxE '/var/lib/dpkg/lock(-frontend)?|/var/lib/apt/lists/lock'; then
    echo "setup: another package run holds the package lock; waiting for it (at most ${lock_wait} s)" >&2
  fi
  $sudo apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@"
}

# Refresh the lists only when some missing package has no install candidate.
need_update=0
for p in "${missing[@]}"; do
  cand=$(apt-cache policy "$p" 2>/dev/null | awk '/Candidate:/ {print $2}')
  if [ -z "$cand" ] || [ "$cand" = "(none)" ]; then need_update=1; break; fi
done
if [ $need_update -eq 1 ]; then
  apt_get update -qq
fi

echo "setup: installing ${missing[*]}"
apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
