#!/usr/bin/env python3
"""Renders the painting pages with headless Chromium and stores one PNG
screenshot per page beside it (NAME.html -> NAME.png), the reference the
painting comparison test reads.

Chromium is an independent peer here: the painting tests compare the
engine's pixels with what it paints for the same plain-CSS pages.

Usage:
  chromium_shots.py PAGES_DIR            write PAGES_DIR/*.png
  chromium_shots.py PAGES_DIR --check    exit 1 when Chromium now paints a
                                         page differently from its PNG
Exits 77 when no Chromium is installed.
"""
import argparse
import concurrent.futures
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

WIDTH, HEIGHT = 400, 300


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def shot(chromium, page, out):
    with tempfile.TemporaryDirectory() as tmp:
        target = os.path.join(tmp, "shot.png")
        subprocess.run(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
             "--force-device-scale-factor=1", "--force-color-profile=srgb",
             "--window-size=%d,%d" % (WIDTH, HEIGHT), "--user-data-dir=" + os.path.join(tmp, "profile"),
             "--screenshot=" + target, "file://" + os.path.abspath(page)],
            capture_output=True, timeout=120, check=True)
        shutil.copyfile(target, out)


def png_pixels(path):
    """The RGBA rows of an 8-bit RGB or RGBA PNG without interlacing (what
    Chromium writes), read with zlib only."""
    with open(path, "rb") as f:
        data = f.read()
    pos, chunks = 8, []
    width = height = color_type = 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, _, color_type = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + n
    raw = zlib.decompress(b"".join(chunks))
    bpp = 4 if color_type == 6 else 3
    stride = width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        ft, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if ft == 1:
                line[x] = (line[x] + a) & 255
            elif ft == 2:
                line[x] = (line[x] + b) & 255
            elif ft == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif ft == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line) if bpp == 3 else bytes(v for k, v in enumerate(line) if k % 4 != 3))
        prev = line
    return width, height, rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("pages_dir")
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    chromium = find_chromium()
    if not chromium:
        print("no chromium installed", file=sys.stderr)
        return 77
    names = sorted(n for n in os.listdir(args.pages_dir) if n.endswith(".html"))
    with tempfile.TemporaryDirectory() as tmp:
        outs = [os.path.join(tmp if args.check else args.pages_dir, n[:-5] + ".png") for n in names]
        # Three browsers at a time: most of each run is Chromium starting up.
        with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
            list(pool.map(lambda p: shot(chromium, os.path.join(args.pages_dir, p[0]), p[1]), zip(names, outs)))
        if not args.check:
            return 0
        status = 0
        for n, fresh in zip(names, outs):
            if png_pixels(fresh) != png_pixels(os.path.join(args.pages_dir, n[:-5] + ".png")):
                print("Chromium now paints %s differently" % n, file=sys.stderr)
                status = 1
        return status


if __name__ == "__main__":
    sys.exit(main())
