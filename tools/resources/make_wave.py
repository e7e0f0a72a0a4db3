#!/usr/bin/env python3
"""Writes the tiles of the wavy text decoration (engine/builtin/files/
red-wave.png for one device pixel per pixel, red-wave-2x.png for larger
scales): one period of a red wave, antialiased, on transparent pixels. The
painter repeats a tile along the decorated text and recolours it to the
decoration's colour. RGBA, 8 bits per channel.

  python3 tools/resources/make_wave.py engine/builtin/files
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_highlight import encode_png  # noqa: E402

RED = (255, 0, 0)


def pixel(x, y, width, height, stroke):
    # The distance from the pixel's centre to the curve, sampled finely.
    amplitude = (height - stroke) / 2.0
    middle = height / 2.0
    best = 1e9
    for k in range(0, 64):
        t = (k / 64.0) * width
        cy = middle - amplitude * math.sin(2 * math.pi * t / width)
        best = min(best, math.hypot(x + 0.5 - t, y + 0.5 - cy),
                   math.hypot(x + 0.5 - (t - width), y + 0.5 - cy),
                   math.hypot(x + 0.5 - (t + width), y + 0.5 - cy))
    coverage = max(0.0, min(1.0, stroke / 2.0 + 0.5 - best))
    return RED + (int(round(coverage * 255)),)


def png(width, height, stroke):
    return encode_png(width, height, lambda x, y: pixel(x, y, width, height, stroke))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "engine/builtin/files"
    with open(os.path.join(out, "red-wave.png"), "wb") as f:
        f.write(png(6, 4, 1.0))
    with open(os.path.join(out, "red-wave-2x.png"), "wb") as f:
        f.write(png(12, 8, 2.0))


if __name__ == "__main__":
    main()
