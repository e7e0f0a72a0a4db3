#!/usr/bin/env python3
"""Tells whether a reftest fails by a rule of the engine's dialect: headless
Chromium paints the test and its first match reference with one style rule
put before the page's own (by default `html{font-size:10pt}`, the root font
size of the master style sheet), and the engine's failing pixels are set
against the peer's.

A test the peer passes under the rule fails in the engine for a reason of
the engine's own. A test the peer fails under the rule fails by that rule
when the engine's failing pixels (its test against its reference, from
reftest_run --pictures) lie where the peer's do: the script prints the
share of them that lie within 2 pixels of a pixel the peer fails. Only a
page whose picture differs where the rule moves it is explained by the
rule; a share well below 1 leaves a difference of the engine's own.

The rule goes first in the page's head, so the page's own rules for the
same element win over it as they win over the master style sheet.

The engine itself can be asked the same: --copy-suite OUT writes a copy of
the suite whose every page has the rule first (say `html{font-size:16px}`,
the size the suite's pages assume), for `reftest_run --suite OUT`; a test
that fails in the suite and passes in the copy fails by the rule. With
--tile the copy also writes `repeat` into every `background` shorthand that
names no repeat, in pages and sheets (the dialect resets the repeat to
no-repeat there, CSS to repeat); with the rule `*{background-repeat:repeat}`
it lifts `background-drawn-once`.

Usage:
  peer_under_rule.py --suite DIR --pictures DIR [--rule CSS] [--jobs N] TEST... | --list FILE
  peer_under_rule.py --suite DIR --copy-suite OUT --rule CSS [--tile]
    DIR of --suite: the unpacked suite (its tests.tsv and ahem/fonts.conf);
    DIR of --pictures: a reftest_run --pictures folder holding the tests.
Prints a line a test: its path, "peer-fails" or "peer-passes" under the
rule, the peer's and the engine's failing pixel counts and the share.
Exits 77 when no Chromium is installed.
"""
import argparse
import concurrent.futures
import functools
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "chromium_shots"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "block_boxes"))
from chromium_boxes import find_chromium  # noqa: E402
from chromium_shots import read_png_rgb  # noqa: E402

# The suite's judge (tools/reftest/rt_picture.h): a pixel differs when a
# channel is off by more than 8 levels; a picture matches when at most
# 0.05% of its pixels differ.
LEVELS, SHARE = 8, 0.0005
WIDTH, HEIGHT = 1024, 768
NEAR = 2


def with_rule(text, rule):
    style = "<style>" + rule + "</style>"
    for tag in (r"<head\b[^>]*>", r"<html\b[^>]*>"):
        m = re.search(tag, text, re.I)
        if m:
            return text[:m.end()] + style + text[m.end():]
    return style + text


def shoot(chromium, suite, page, rule, out, fonts):
    # The copy stands beside the page so that its relative resources load.
    folder = os.path.join(suite, os.path.dirname(page))
    with open(os.path.join(suite, page), encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    fd, copy = tempfile.mkstemp(prefix=".peer-", suffix=os.path.splitext(page)[1], dir=folder)
    try:
        with os.fdopen(fd, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(with_rule(text, rule))
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run(
                [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                 "--force-device-scale-factor=1", "--force-color-profile=srgb",
                 "--window-size=%d,%d" % (WIDTH, HEIGHT), "--user-data-dir=" + os.path.join(tmp, "profile"),
                 "--screenshot=" + out, "file://" + copy],
                capture_output=True, timeout=120, check=True, env=dict(os.environ, FONTCONFIG_FILE=fonts))
    finally:
        os.remove(copy)


def differing(a, b):
    """The set of (x, y) where pictures a and b differ."""
    return {(x, y) for y, (ra, rb) in enumerate(zip(a, b)) for x, (pa, pb) in enumerate(zip(ra, rb))
            if max(abs(pa[i] - pb[i]) for i in range(3)) > LEVELS}


def near(points, x, y):
    return any((x + dx, y + dy) in points for dx in range(-NEAR, NEAR + 1) for dy in range(-NEAR, NEAR + 1))


def first_references(suite):
    refs = {}
    with open(os.path.join(suite, "tests.tsv"), encoding="utf-8") as f:
        for line in f:
            cells = line.rstrip("\n").split("\t")
            if cells[0] != "test" and len(cells) > 1 and cells[1]:
                refs[cells[0]] = cells[1].split(",")[0]
    return refs


def judge(chromium, suite, pictures, rule, refs, test):
    fonts = os.path.join(suite, "ahem", "fonts.conf")
    with tempfile.TemporaryDirectory() as tmp:
        peer_test, peer_ref = os.path.join(tmp, "test.png"), os.path.join(tmp, "reference.png")
        shoot(chromium, suite, test, rule, peer_test, fonts)
        shoot(chromium, suite, refs[test], rule, peer_ref, fonts)
        peer = differing(read_png_rgb(peer_test), read_png_rgb(peer_ref))
    ours = differing(read_png_rgb(os.path.join(pictures, test, "test.png")),
                     read_png_rgb(os.path.join(pictures, test, "reference.png")))
    inside = sum(1 for x, y in ours if near(peer, x, y))
    verdict = "peer-fails" if len(peer) > SHARE * WIDTH * HEIGHT else "peer-passes"
    return "%s\t%s\tpeer=%d\tengine=%d\tshare=%.2f" % (test, verdict, len(peer), len(ours),
                                                       inside / len(ours) if ours else 0.0)


REPEAT = re.compile(r"\b(no-repeat|repeat-x|repeat-y|repeat|space|round|inherit)\b", re.I)
SHORTHAND = re.compile(r"(background\s*:)((?:url\([^)]*\)|[^;}\"<])*)", re.I)


def tiled(text):
    """The text with `repeat` after each background shorthand's value that
    names no repeat (before its !important)."""
    def one(m):
        value = m.group(2)
        if REPEAT.search(value):
            return m.group(0)
        body, tail = value.rstrip(), value[len(value.rstrip()):]
        bang = ""
        if body.lower().endswith("!important"):
            body, bang = body[:-len("!important")].rstrip(), " !important"
        return m.group(1) + body + " repeat" + bang + tail
    return SHORTHAND.sub(one, text)


def copy_suite(suite, out, rule, tile=False):
    """A copy of the suite whose pages all have the rule first (and, with
    tile, whose background shorthands all name a repeat); other files are
    linked."""
    for folder, _, files in os.walk(suite):
        to = os.path.join(out, os.path.relpath(folder, suite))
        os.makedirs(to, exist_ok=True)
        for name in files:
            source, target = os.path.join(folder, name), os.path.join(to, name)
            if os.path.lexists(target):
                os.remove(target)
            kind = os.path.splitext(name)[1].lower()
            if kind in (".htm", ".html", ".xht", ".xhtml") or (tile and kind == ".css"):
                with open(source, encoding="utf-8", errors="surrogateescape") as f:
                    text = f.read()
                if tile:
                    text = tiled(text)
                with open(target, "w", encoding="utf-8", errors="surrogateescape") as f:
                    f.write(text if kind == ".css" else with_rule(text, rule))
            else:
                os.symlink(os.path.abspath(source), target)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--suite", required=True)
    ap.add_argument("--pictures")
    ap.add_argument("--copy-suite")
    ap.add_argument("--rule", default="html{font-size:10pt}")
    ap.add_argument("--tile", action="store_true")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--list")
    ap.add_argument("tests", nargs="*")
    args = ap.parse_args()
    if args.copy_suite:
        copy_suite(args.suite, args.copy_suite, args.rule, args.tile)
        return 0
    if not args.pictures:
        ap.error("--pictures is needed to judge tests")
    chromium = find_chromium()
    if not chromium:
        print("no chromium installed", file=sys.stderr)
        return 77
    tests = list(args.tests)
    if args.list:
        with open(args.list, encoding="utf-8") as f:
            tests += [line.split()[0] for line in f if line.strip() and not line.startswith("#")]
    refs = first_references(args.suite)
    missing = [t for t in tests if t not in refs or not os.path.isdir(os.path.join(args.pictures, t))]
    for t in missing:
        print("%s: not in the suite's table or without pictures" % t, file=sys.stderr)
    with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
        for line in pool.map(functools.partial(judge, chromium, args.suite, args.pictures, args.rule, refs),
                             [t for t in tests if t not in missing]):
            print(line, flush=True)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
