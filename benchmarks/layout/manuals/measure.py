#!/usr/bin/env python3
"""How far the engine's pictures of classic manuals are from headless
Chromium's: each page of manuals.txt (documentation that Debian packages
install under /usr/share/doc) is copied with its folder, given
html{font-size:16px} at the top of its head so that both sides start from
a 16 px root, painted at 1024 x 768 by Chromium and by the engine's off
screen view (manual_paint, built in a Release folder), and the share of
pixels with a channel off by more than 8 levels is printed per page.

A measurement, not a test: it needs Chromium and the documentation
packages, which the suite must not need. Both sides read the machine's
own fontconfig, so the figures hold for the fonts installed (tools/setup.sh
installs the DejaVu, Liberation and Noto faces). The pictures stay in the
output folder, NAME.chromium.png beside NAME.engine.png, to be looked at.

Usage:
  measure.py [--painter PATH] [--out DIR] [--pages SUBSTRING] [--no-scripts] [--no-text]
    --painter     the manual_paint program (build/release/benchmarks/layout/manual_paint)
    --out         where the pictures go (a new temporary folder)
    --pages       only the pages whose path holds the text
    --no-scripts  Chromium runs no script of the page either (the engine's
                  off screen view runs none), to tell their effect apart
    --no-text     both sides draw text transparent: what differs then is
                  boxes, borders, backgrounds and pictures, apart from
                  the drawing of glyphs
Exits 77 when Chromium or the painter is missing.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "block_boxes"))
from chromium_boxes import find_chromium  # noqa: E402  (the one place that knows the browser's names)

WIDTH, HEIGHT = 1024, 768
ROOT_STYLE = "<style>html{font-size:16px}</style>"
NO_TEXT_STYLE = "<style>*{color:transparent !important;text-shadow:none !important}</style>"


def manuals():
    """(package, page) pairs of manuals.txt; '#' starts a comment."""
    out = []
    with open(os.path.join(HERE, "manuals.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if len(line) == 2:
                out.append((line[0], line[1]))
    return out


def with_root_style(markup, text=True):
    """The page with the 16 px root first in its head (or its root, or its
    start), before any sheet of its own; without text, a sheet that hides
    it comes last."""
    for pattern in (r"<head\b[^>]*>", r"<html\b[^>]*>"):
        m = re.search(pattern, markup, re.IGNORECASE)
        if m:
            markup = markup[:m.end()] + ROOT_STYLE + markup[m.end():]
            break
    else:
        markup = ROOT_STYLE + markup
    if not text:
        m = re.search(r"</head\s*>", markup, re.IGNORECASE)
        at = m.start() if m else len(markup)
        markup = markup[:at] + NO_TEXT_STYLE + markup[at:]
    return markup


def copy_page(page, into, text=True):
    """Copies the page's folder (links followed, so shared script and style
    files come along) and rewrites the page; answers the copy's path."""
    folder = os.path.join(into, "site")
    shutil.copytree(os.path.dirname(page), folder, symlinks=False, ignore_dangling_symlinks=True)
    copy = os.path.join(folder, os.path.basename(page))
    with open(page, encoding="utf-8", errors="surrogateescape") as f:
        markup = f.read()
    with open(copy, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(with_root_style(markup, text))
    return copy


def shoot(chromium, page, out, scripts):
    with tempfile.TemporaryDirectory() as profile:
        args = [chromium, "--headless", "--disable-gpu", "--disable-background-networking", "--no-first-run",
                "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                "--force-device-scale-factor=1", "--default-background-color=ffffffff",
                "--force-color-profile=srgb", "--window-size=%d,%d" % (WIDTH, HEIGHT),
                "--user-data-dir=" + profile, "--screenshot=" + out]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        if not scripts:
            args.append("--blink-settings=scriptEnabled=false")
        subprocess.run(args + ["file://" + page], capture_output=True, timeout=120, check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--painter", default=os.path.join(ROOT, "build", "release", "benchmarks", "layout",
                                                      "manual_paint"))
    ap.add_argument("--out")
    ap.add_argument("--pages", default="")
    ap.add_argument("--no-scripts", action="store_true")
    ap.add_argument("--no-text", action="store_true")
    a = ap.parse_args()
    chromium = find_chromium()
    if not chromium or not os.access(a.painter, os.X_OK):
        print("needs Chromium and %s" % a.painter, file=sys.stderr)
        return 77
    out = a.out or tempfile.mkdtemp(prefix="manuals.")
    os.makedirs(out, exist_ok=True)
    failed = False
    for package, page in manuals():
        if a.pages not in page:
            continue
        name = package + "." + os.path.splitext(os.path.basename(page))[0]
        if not os.path.exists(page):
            print("%-40s missing (apt-get install %s)" % (name, package))
            continue
        with tempfile.TemporaryDirectory() as tmp:
            copy = copy_page(page, tmp, not a.no_text)
            theirs = os.path.join(out, name + ".chromium.png")
            ours = os.path.join(out, name + ".engine.png")
            shoot(chromium, copy, theirs, not a.no_scripts)
            run = subprocess.run([a.painter, copy, ours, theirs], capture_output=True, text=True, timeout=300)
        figure = re.search(r"differing ([0-9.]+)", run.stdout)
        if run.returncode != 0 or not figure:
            print("%-40s failed: %s" % (name, run.stderr.strip()[-200:]))
            failed = True
            continue
        print("%-40s %6.2f %%" % (name, float(figure.group(1))))
    print("pictures in", out)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
