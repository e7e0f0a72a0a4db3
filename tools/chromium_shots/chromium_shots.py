#!/usr/bin/env python3
"""Renders a folder of plain-CSS pages with headless Chromium and stores a
screenshot of each next to it (NAME.html -> NAME.png), at 400 x 300 pixels
and a device scale of 1: the references of the pixel comparisons of
painting (tests/xgl/data/paint_pages: backgrounds, gradients, rounded
corners) and of borders (tests/html/data/border_pages). The documentation
pages of the layout corpus are shot at 1024 x 768 into a folder of their
own (tests/html/data/layout/shots, the pages "*_doc_*.htm"), and so are the
classic documents in the default styles (tests/html/data/classic, with its
fonts.conf as FONTCONFIG_FILE: the DejaVu faces alone), given the engine's
defaults as page edits (--engine-defaults, engine_defaults.py).

Chromium is an independent peer here: the painting tests paint the same
pages off screen and compare their pixels with these.

Usage:
  chromium_shots.py PAGES_DIR            write PAGES_DIR/NAME.png for every page
  chromium_shots.py PAGES_DIR --check    exit 1 when Chromium's pictures now
                                         differ from the stored ones by more
                                         than the tests' own tolerance
Options: --size WxH (400x300), --pages GLOB (*.html), --out DIR (PAGES_DIR),
--engine-defaults (Chromium paints a copy of the folder whose pages and
sheets are given the engine's defaults: engine_defaults.py).
Exits 77 when no Chromium is installed.
"""
import argparse
import concurrent.futures
import fnmatch
import os
import shutil
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "block_boxes"))
from chromium_boxes import find_chromium  # noqa: E402  (the one place that knows the browser's names)
import engine_defaults  # noqa: E402

WIDTH, HEIGHT = 400, 300
# As in the test: a pixel differs when a channel is off by more than 8
# levels; at most 1% of the pixels may differ.
LEVELS, SHARE = 8, 0.01


def shoot(chromium, page, out, width=WIDTH, height=HEIGHT):
    with tempfile.TemporaryDirectory() as tmp:
        args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--hide-scrollbars", "--force-device-scale-factor=1", "--default-background-color=ffffffff",
                "--force-color-profile=srgb",
                "--window-size=%d,%d" % (width, height), "--user-data-dir=" + os.path.join(tmp, "profile"),
                "--screenshot=" + out]
        # the sandbox needs a user of its own: only root runs without it
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        subprocess.run(args + ["file://" + os.path.abspath(page)], capture_output=True, timeout=120, check=True)


def copy_with_engine_defaults(pages_dir, names, to, skip=None):
    """The folder copied into `to` (but for the folder `skip`, where the
    pictures go) with its sheets and the pages `names` given the engine's
    defaults; answers the copied pages' paths."""
    skip = os.path.abspath(skip) if skip else None
    shutil.copytree(pages_dir, to, ignore=lambda top, files: [
        f for f in files if os.path.abspath(os.path.join(top, f)) == skip])
    sheets_auto = False
    for top, _, files in os.walk(to):
        for f in files:
            if f.lower().endswith(".css"):
                path = os.path.join(top, f)
                with open(path, encoding="utf-8", errors="surrogateescape") as s:
                    css = s.read()
                sheets_auto = sheets_auto or engine_defaults.body_sides_auto(css)
                with open(path, "w", encoding="utf-8", errors="surrogateescape") as s:
                    s.write(engine_defaults.sheet(css))
    for n in names:
        path = os.path.join(to, n)
        with open(path, encoding="utf-8", errors="surrogateescape") as s:
            text = s.read()
        with open(path, "w", encoding="utf-8", errors="surrogateescape") as s:
            s.write(engine_defaults.page(text, sheets_auto))
    return [os.path.join(to, n) for n in names]


def read_png_rgb(path):
    """The pixels of an 8-bit RGB or RGBA PNG without interlacing, as rows of
    (r, g, b) triples; enough for Chromium's screenshots."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        tag = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            kind = body[9]
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    channels = {2: 3, 6: 4}[kind]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return rows


def differing_share(a, b):
    if len(a) != len(b) or len(a[0]) != len(b[0]):
        return 1.0
    bad = sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb)
              if max(abs(pa[i] - pb[i]) for i in range(3)) > LEVELS)
    return bad / float(len(a) * len(a[0]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("pages_dir")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--size", default="%dx%d" % (WIDTH, HEIGHT))
    ap.add_argument("--pages", default="*.html")
    ap.add_argument("--out")
    ap.add_argument("--engine-defaults", action="store_true")
    args = ap.parse_args()
    chromium = find_chromium()
    if not chromium:
        print("no chromium installed", file=sys.stderr)
        return 77
    width, height = (int(v) for v in args.size.split("x"))
    out_dir = args.out or args.pages_dir
    names = sorted(n for n in os.listdir(args.pages_dir) if fnmatch.fnmatch(n, args.pages))
    failed = False
    with tempfile.TemporaryDirectory() as tmp:
        stem = lambda n: os.path.splitext(n)[0]
        stored = [os.path.join(out_dir, stem(n) + ".png") for n in names]
        outs = [os.path.join(tmp, stem(n) + ".png") for n in names] if args.check else stored
        pages = [os.path.join(args.pages_dir, n) for n in names]
        if args.engine_defaults:
            pages = copy_with_engine_defaults(args.pages_dir, names, os.path.join(tmp, "pages"), out_dir)
        # Three browsers at a time: most of each run is Chromium starting up.
        with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
            list(pool.map(lambda p: shoot(chromium, p[0], p[1], width, height), zip(pages, outs)))
        if args.check:
            for name, out, ref in zip(names, outs, stored):
                share = differing_share(read_png_rgb(out), read_png_rgb(ref))
                if share > SHARE:
                    print("%s: %.2f%% of the pixels differ from the stored picture" % (name, share * 100),
                          file=sys.stderr)
                    failed = True
    return 1 if failed else 0

if __name__ == "__main__":
    sys.exit(main())
