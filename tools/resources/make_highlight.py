#!/usr/bin/env python3
"""Writes the engine's highlighter mark (engine/builtin/files/highlight.png):
an 8 x 8 tile of translucent marker yellow with a faint diagonal grain, drawn
repeated over the text of a highlighted element. RGBA, 8 bits per channel.

  python3 tools/resources/make_highlight.py engine/builtin/files
"""
import os
import struct
import sys
import zlib

SIZE = 8
YELLOW = (255, 214, 0)


def pixel(x, y):
    # Every fourth diagonal is a little denser, like the stroke of a pen.
    alpha = 120 if (x + y) % 4 == 0 else 96
    return YELLOW + (alpha,)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(width, height, pixel_at):
    """An RGBA PNG of the size whose pixels pixel_at(x, y) gives as four bytes."""
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel_at(x, y)) for x in range(width))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def png():
    return encode_png(SIZE, SIZE, pixel)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "engine/builtin/files"
    with open(os.path.join(out, "highlight.png"), "wb") as f:
        f.write(png())


if __name__ == "__main__":
    main()
