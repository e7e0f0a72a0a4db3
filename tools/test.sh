#!/usr/bin/env bash
# Sets up, builds (Debug, AddressSanitizer + UndefinedBehaviorSanitizer) and
# runs every test. Any sanitizer report fails its test; CTest's summary is the
# last thing printed. The build prints how long it took, CTest how long the
# tests took (docs/CONVENTIONS.md: how CI time is measured).
#
#   bash tools/test.sh [CTEST ARGUMENT]...    e.g. bash tools/test.sh -R test_tool
#   JOBS=N   build and test with N jobs (default: the number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"

build="$root/build/ci"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# the conformance run takes DRAVIN_TEST_JOBS cores and runs alone, so that
# it and the other tests never use every core at once
# The benchmarks' sources are checked too (compiled up to code generation),
# so that one that no longer builds fails here; one short benchmark is
# linked and runs as a test (benchmark_runs).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDRAVIN_SANITIZE=ON \
      -DDRAVIN_TESTS=ON -DDRAVIN_BENCHMARKS=ON -DDRAVIN_TEST_JOBS="$jobs" >/dev/null
started=$SECONDS
cmake --build "$build" -j "$jobs"
echo "test.sh: built in $((SECONDS - started)) s"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# ctest counts quarter cores (cmake/DravinTestWeights.cmake)
ctest --output-on-failure -j "$((4 * jobs))" --timeout 1500 "$@"
