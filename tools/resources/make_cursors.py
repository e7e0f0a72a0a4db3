#!/usr/bin/env python3
"""Writes the engine's two drag cursors (engine/builtin/files/cursors/):
drag-copy.cur (a pointer with a document and a plus sign) and drag-move.cur
(a pointer with a document). 32 x 32, 32-bit with alpha, hot spot at the
pointer's tip (1, 1).

  python3 tools/resources/make_cursors.py engine/builtin/files/cursors
"""
import os
import struct
import sys

SIZE = 32
BLACK, WHITE, CLEAR = (0, 0, 0, 255), (255, 255, 255, 255), (0, 0, 0, 0)


def inside(poly, x, y):
    c = False
    n = len(poly)
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        if (y1 <= y < y2) or (y2 <= y < y1):
            if x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                c = not c
    return c


def pointer(px):
    # The outline, then the inside one pixel in.
    outer = [(1, 1), (1, 20), (6, 15.5), (9.5, 23), (13, 21.5), (9.8, 14.5), (16, 14.5)]
    inner = [(2, 3.2), (2, 17.6), (6.3, 13.6), (9.9, 21.6), (11.7, 20.8), (8.3, 13.5), (13.7, 13.5)]
    for y in range(SIZE):
        for x in range(SIZE):
            if inside(outer, x + 0.5, y + 0.5):
                px[y][x] = WHITE if inside(inner, x + 0.5, y + 0.5) else BLACK


def document(px, plus_sign):
    x0, y0, w, h = 15, 16, 11, 13
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            edge = x in (x0, x0 + w - 1) or y in (y0, y0 + h - 1)
            px[y][x] = BLACK if edge else WHITE
    if plus_sign:
        cx, cy = 26, 26
        for y in range(cy - 4, cy + 5):
            for x in range(cx - 4, cx + 5):
                px[y][x] = BLACK
        for i in range(-2, 3):
            px[cy][cx + i] = WHITE
            px[cy + i][cx] = WHITE


def cur_bytes(px, hot):
    # BITMAPINFOHEADER with the doubled height, bottom-up BGRA rows, then the
    # AND mask (1 for transparent pixels), rows padded to 32 bits.
    dib = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    for y in reversed(range(SIZE)):
        for r, g, b, a in px[y]:
            dib += bytes((b, g, r, a))
    for y in reversed(range(SIZE)):
        bits = 0
        for x in range(SIZE):
            if px[y][x][3] == 0:
                bits |= 1 << (31 - x)
        dib += struct.pack(">I", bits)
    head = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, hot[0], hot[1], len(dib), 6 + 16)
    return head + entry + dib


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, plus_sign in (("drag-copy.cur", True), ("drag-move.cur", False)):
        px = [[CLEAR] * SIZE for _ in range(SIZE)]
        pointer(px)
        document(px, plus_sign)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(cur_bytes(px, (1, 1)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "engine/builtin/files/cursors")
