# The whole-program suite's folder and files, for the scripts that run it
# (octane.sh, octane_count.sh); sourced after `root` (the checkout) is set.
# Sets `suite` (OCTANE_DIR, else js-bench/octane of DRAVIN_SHARED_DIR, else of
# ../shared beside the checkout) or exits with status 2 naming the caller
# ($1) when the suite is not there.

suite=${OCTANE_DIR:-}
if [ -z "$suite" ]; then
  d="${DRAVIN_SHARED_DIR:-$root/../shared}/js-bench/octane"
  [ -f "$d/base.js" ] && suite=$(cd "$d" && pwd)
fi
if [ -z "$suite" ] || [ ! -f "$suite/base.js" ]; then
  echo "$1: the benchmark suite is not there (set OCTANE_DIR)" >&2
  exit 2
fi

# The benchmarks in the suite's order, each with its files after base.js.
all_benchmarks=(richards deltablue crypto raytrace earley-boyer regexp splay navier-stokes
                pdfjs gbemu code-load box2d zlib typescript)
files_of() {
  case "$1" in
    gbemu) echo "gbemu-part1.js gbemu-part2.js" ;;
    zlib) echo "zlib.js zlib-data.js" ;;
    typescript) echo "typescript.js typescript-input.js typescript-compiler.js" ;;
    *) echo "$1.js" ;;
  esac
}
