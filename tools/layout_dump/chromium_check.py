#!/usr/bin/env python3
"""Checks the stored layout dumps of the plain-CSS corpus pages against
headless Chromium.

Every page of PAGES_DIR (*.htm) whose source holds the comment
"<!-- peer: chromium -->" is laid out by Chromium at 800 x 600, and for
every element with an id its border box (document coordinates, rounded)
must lie within a pixel of the box the stored dump (the .txt beside the
page, written by the engine's layout dump) gives for "#id"; within two
pixels for a page whose comment reads "<!-- peer: chromium, within 2 px
-->" (the tables, whose columns add up text widths the engine rounds up to
whole pixels where Chromium keeps fractions). For such an
element with text of its own, the lines of its subtree must agree as well:
as many, each ending within a pixel of Chromium's. A line starts at a word
whose box lies lower than the previous word's by more than half the
line-height; it ends where that word's line-height ends (its top less half
of what the line-height leaves beside the font's content area, plus the
line-height), which is the bottom of the line box also when a taller
inline box standing on the baseline raises the line. In the dump a line
ends at its top plus its height; a dump line without text (a BR alone on
it) has no word and is not compared.

Chromium is an independent peer: the dumps are the engine's, reviewed, so
this check keeps a refreshed reference from hiding a change of layout.
The known differences, each with its reason, are the table below (and
PAGES_DIR/README.md); an element listed there must still disagree.

Usage:
  chromium_check.py PAGES_DIR            exit 1 when a dump and Chromium disagree
  chromium_check.py PAGES_DIR --show     print Chromium's boxes and lines, and the known differences
Exits 77 when no Chromium is installed.
"""
import argparse
import concurrent.futures
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "block_boxes"))
from chromium_boxes import find_chromium, probe_page  # noqa: E402

WIDTH, HEIGHT = 800, 600
MARKER = re.compile(r"<!-- peer: chromium(?:, within (\d+) px)? -->")
TOLERANCE = 1

# (page, id) -> why the engine knowingly lays the element out otherwise.
# Such an element must still disagree: once the engine agrees, the entry
# is reported, to be taken out here and in README.md.
KNOWN_DIFFERENCES = {
    ("06_scrolling.htm", "a1"): "a scrollbar narrows the client box; Chromium runs with hidden scrollbars",
    ("06_scrolling.htm", "a2"): "a scrollbar narrows the client box; Chromium runs with hidden scrollbars",
    ("06_scrolling.htm", "s1"): "a scrollbar narrows the client box; Chromium runs with hidden scrollbars",
    ("13_presentational.htm", "half"): "a percentage TABLE width is a share of the free room, which a lone table takes whole",
    ("13_presentational.htm", "cell"): "its table, a share of the free room, takes the whole width",
    ("14_table_auto.htm", "wide2"): "the line breaker breaks after a hyphen before a digit (\"4-5\"), Chromium's does not",
    ("21_table_valign.htm", "base"): "four columns of text each rounded up to whole pixels: 3 px wider than Chromium's",
}

# Run once the page has loaded, so that its pictures have their sizes.
PROBE = """<script>
window.addEventListener('load', function () {
  var out = [];
  var all = document.querySelectorAll('[id]');
  for (var i = 0; i < all.length; i++) {
    var e = all[i], r = e.getBoundingClientRect(), lines = null;
    var own = false;
    for (var c = e.firstChild; c; c = c.nextSibling)
      if (c.nodeType === 3 && /\\S/.test(c.data)) own = true;
    if (own) {
      var lh = parseFloat(getComputedStyle(e).lineHeight), last = null;
      lines = [];
      var walker = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
      for (var t = walker.nextNode(); t; t = walker.nextNode()) {
        var re = /\\S+/g, m;
        while ((m = re.exec(t.data))) {
          var range = document.createRange();
          range.setStart(t, m.index);
          range.setEnd(t, m.index + m[0].length);
          var rects = range.getClientRects();
          if (!rects.length) continue;
          var b = rects[0];
          // A line-height of normal is the font's own: the word's box.
          if (isNaN(lh)) lh = b.height;
          if (last === null || b.top > last + lh / 2) {
            lines.push([m[0], Math.round(b.top + window.scrollY - (lh - b.height) / 2 + lh)]);
            last = b.top;
          }
        }
      }
    }
    out.push([e.id, Math.round(r.left + window.scrollX), Math.round(r.top + window.scrollY),
              Math.round(r.width), Math.round(r.height), lines]);
  }
  document.documentElement.setAttribute('data-ids', JSON.stringify(out));
});
</script>"""

BOX = re.compile(r"^( *)(\S+?)(?:#(\S+)|\.\S+)? \((-?\d+), (-?\d+), (-?\d+), (-?\d+)\)")
LINE = re.compile(r"^( *)line \d+-\d+ \((-?\d+), (-?\d+), (-?\d+), (-?\d+)\) \"(.*)\"$")


def read_dump(path):
    """id -> (box, [line bottoms]) from a stored dump: the lines anywhere
    in the subtree of the element with that id."""
    found = {}
    open_ids = []  # (depth, id) of the boxes that enclose the current line
    with open(path, encoding="utf-8") as f:
        for text in f:
            text = text.rstrip("\n")
            m = LINE.match(text) or BOX.match(text)
            if not m:
                continue
            depth = len(m.group(1))
            while open_ids and open_ids[-1][0] >= depth:
                open_ids.pop()
            if text.lstrip().startswith("line "):
                # A line holding nothing but boxes (a BR between two BRs,
                # a picture and a space) has no word for Chromium to report.
                if not m.group(6).replace("\\u0000", "").strip():
                    continue
                for _, ident in open_ids:
                    found[ident][1].append(int(m.group(3)) + int(m.group(5)))
                continue
            if m.group(3):
                open_ids.append((depth, m.group(3)))
                found[m.group(3)] = ([int(m.group(i)) for i in range(4, 8)], [])
    return found


def check_page(chromium, pages_dir, name, show, tolerance=TOLERANCE):
    """The disagreements of one page, as text lines."""
    page = os.path.join(pages_dir, name)
    dump = os.path.splitext(page)[0] + ".txt"
    if not os.path.exists(dump):
        return ["%s: no stored dump %s" % (name, dump)]
    ours = read_dump(dump)
    # Chromium reads a copy of the page elsewhere: a base URL keeps its
    # pictures coming from the page's folder.
    with open(page, encoding="utf-8") as f:
        text = f.read()
    base = '<base href="file://%s/">' % os.path.abspath(pages_dir)
    with tempfile.TemporaryDirectory() as tmp:
        based = os.path.join(tmp, name)
        with open(based, "w", encoding="utf-8") as f:
            f.write(text.replace("<head>", "<head>" + base, 1))
        theirs = probe_page(chromium, based, PROBE, "data-ids", WIDTH, HEIGHT)
    problems = []
    for ident, x, y, w, h, lines in theirs:
        if show:
            print("%s #%s (%d, %d, %d, %d) %s" % (name, ident, x, y, w, h, lines or ""))
        if ident not in ours:
            problems.append("%s: #%s has no box in the dump" % (name, ident))
            continue
        found = []
        box, bottoms = ours[ident]
        if any(abs(a - b) > tolerance for a, b in zip(box, [x, y, w, h])):
            found.append("%s: #%s is (%d, %d, %d, %d) in the dump, (%d, %d, %d, %d) in Chromium" %
                         ((name, ident) + tuple(box) + (x, y, w, h)))
        if lines is not None:
            want = [bottom for _, bottom in lines]
            if len(want) != len(bottoms) or any(abs(a - b) > tolerance for a, b in zip(bottoms, want)):
                found.append("%s: #%s has lines ending at %s in the dump, at %s in Chromium (%s)" %
                             (name, ident, bottoms, want, ", ".join(word for word, _ in lines)))
        why = KNOWN_DIFFERENCES.get((name, ident))
        if why is None:
            problems += found
        elif not found:
            problems.append("%s: #%s agrees with Chromium now: take its known difference out" % (name, ident))
        elif show:
            for f in found:
                print("known: %s (%s)" % (f, why))
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("pages_dir")
    ap.add_argument("--show", action="store_true")
    args = ap.parse_args()
    chromium = find_chromium()
    if not chromium:
        print("no chromium installed", file=sys.stderr)
        return 77
    names = []
    for n in sorted(os.listdir(args.pages_dir)):
        if n.endswith(".htm"):
            with open(os.path.join(args.pages_dir, n), encoding="utf-8") as f:
                m = MARKER.search(f.read())
                if m:
                    names.append((n, int(m.group(1)) if m.group(1) else TOLERANCE))
    # Three browsers at a time: most of each run is Chromium starting up.
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(lambda n: check_page(chromium, args.pages_dir, n[0], args.show, n[1]), names))
    problems = [p for r in results for p in r]
    for p in problems:
        print(p, file=sys.stderr)
    print("%d pages checked against Chromium, %d disagreements" % (len(names), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
