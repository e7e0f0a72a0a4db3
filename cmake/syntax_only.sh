#!/bin/sh
# A compiler launcher that checks a source without generating its code: it
# runs the compile command it is given with -fsyntax-only (every template
# the source uses is still instantiated, so a source that no longer compiles
# fails as it would in a full compile; the dependency file is written too),
# then leaves an empty file where the command names its object, so that the
# build sees the step done. Code generation is three quarters of a compile.
out=
prev=
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then out=$arg; fi
  prev=$arg
done
"$@" -fsyntax-only || exit $?
if [ -n "$out" ]; then : > "$out"; fi
