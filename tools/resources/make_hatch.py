#!/usr/bin/env python3
"""Writes the tiles of the hatched outlines (engine/builtin/files/
nwse-hatch.png and nesw-hatch.png): 8 x 8 pixels, one antialiased diagonal
stroke from the top-left to the bottom-right corner (nwse) or from the
top-right to the bottom-left corner (nesw), black on transparent pixels
(the colorize filter turns black into its colour and leaves white white).
The painter repeats a tile over the outline's frame and recolours it to the
outline's colour; the stroke continues across tile edges. RGBA, 8 bits per
channel.

  python3 tools/resources/make_hatch.py engine/builtin/files
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_highlight import encode_png  # noqa: E402

SIZE = 8
STROKE = 1.5


def pixel(x, y, rising):
    # The distance from the pixel's centre to the nearest diagonal of the
    # repeated pattern (lines x - y = k * SIZE, or x + y = k * SIZE).
    cx, cy = x + 0.5, y + 0.5
    d = (cx + cy) if rising else (cx - cy)
    off = d % SIZE
    dist = min(off, SIZE - off) / 2 ** 0.5
    coverage = max(0.0, min(1.0, STROKE / 2.0 + 0.5 - dist))
    return (0, 0, 0, int(round(coverage * 255)))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "engine/builtin/files"
    with open(os.path.join(out, "nwse-hatch.png"), "wb") as f:
        f.write(encode_png(SIZE, SIZE, lambda x, y: pixel(x, y, False)))
    with open(os.path.join(out, "nesw-hatch.png"), "wb") as f:
        f.write(encode_png(SIZE, SIZE, lambda x, y: pixel(x, y, True)))


if __name__ == "__main__":
    main()
