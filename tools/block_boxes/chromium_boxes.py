#!/usr/bin/env python3
"""Renders the block-layout pages with headless Chromium and records the
border-box rectangle of every element, in document order.

Chromium is an independent peer here: the layout tests compare the
engine's boxes with what it computes for the same plain-CSS pages.

Usage:
  chromium_boxes.py PAGES_DIR [--out FILE]   write FILE (default PAGES_DIR/boxes.json)
  chromium_boxes.py PAGES_DIR --check FILE   exit 1 when Chromium now disagrees with FILE
Exits 77 when no Chromium is installed.
"""
import argparse
import concurrent.futures
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Appended to each page: after layout, every element's rectangle (document
# coordinates) goes into an attribute that --dump-dom prints.
PROBE = """<script>
(function () {
  var out = [];
  var all = document.documentElement.querySelectorAll('*');
  var list = [document.documentElement];
  for (var i = 0; i < all.length; i++) list.push(all[i]);
  for (var j = 0; j < list.length; j++) {
    var e = list[j], t = e.tagName.toLowerCase();
    if (t === 'head' || t === 'style' || t === 'script' || t === 'title' || t === 'meta') continue;
    var r = e.getBoundingClientRect();
    out.push([t, Math.round(r.left + window.scrollX), Math.round(r.top + window.scrollY),
              Math.round(r.width), Math.round(r.height)]);
  }
  document.documentElement.setAttribute('data-boxes', JSON.stringify(out));
})();
</script>"""

WIDTH, HEIGHT = 800, 600


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def probe_page(chromium, page, probe, attribute, width=WIDTH, height=HEIGHT):
    """Lays the page out in a window of width x height with the probe script
    appended to its body and answers the JSON value the probe left in the
    root's `attribute`."""
    with open(page, encoding="utf-8") as f:
        text = f.read()
    with tempfile.TemporaryDirectory() as tmp:
        probed = os.path.join(tmp, "page.html")
        with open(probed, "w", encoding="utf-8") as f:
            f.write(text.replace("</body>", probe + "</body>"))
        out = subprocess.run(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
             "--window-size=%d,%d" % (width, height), "--user-data-dir=" + os.path.join(tmp, "profile"),
             "--dump-dom", "file://" + probed],
            capture_output=True, text=True, timeout=120, check=True).stdout
    m = re.search(attribute + r'="([^"]*)"', out)
    if not m:
        raise RuntimeError("nothing in " + attribute + " of the dump of " + page)
    return json.loads(html.unescape(m.group(1)))


def boxes_of(chromium, page):
    return [{"tag": b[0], "box": b[1:]} for b in probe_page(chromium, page, PROBE, "data-boxes")]


def render_all(chromium, pages_dir):
    names = sorted(n for n in os.listdir(pages_dir) if n.endswith(".html"))
    # Three browsers at a time: most of each run is Chromium starting up.
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        boxes = pool.map(lambda n: boxes_of(chromium, os.path.join(pages_dir, n)), names)
        return {"viewport": [WIDTH, HEIGHT], "pages": dict(zip(names, boxes))}


def to_text(boxes):
    """One page per block and one box per line, so that a change reads
    well in a diff."""
    lines = ['{"viewport": %s, "pages": {' % json.dumps(boxes["viewport"])]
    pages = sorted(boxes["pages"].items())
    for i, (name, items) in enumerate(pages):
        lines.append(' %s: [' % json.dumps(name))
        for j, b in enumerate(items):
            lines.append('  %s%s' % (json.dumps(b, separators=(", ", ": ")), "," if j + 1 < len(items) else ""))
        lines.append(' ]%s' % ("," if i + 1 < len(pages) else ""))
    lines.append("}}")
    return "\n".join(lines) + "\n"


def run(render, write, default_name, what):
    """The command line of a Chromium reference tool: renders the pages of
    PAGES_DIR with `render` (chromium, pages_dir) and writes them as `write`
    words them into --out (default PAGES_DIR/default_name), or compares them
    with the stored --check file."""
    ap = argparse.ArgumentParser()
    ap.add_argument("pages_dir")
    ap.add_argument("--out")
    ap.add_argument("--check")
    args = ap.parse_args()
    chromium = find_chromium()
    if not chromium:
        print("no chromium installed", file=sys.stderr)
        return 77
    fresh = render(chromium, args.pages_dir)
    if args.check:
        with open(args.check, encoding="utf-8") as f:
            stored = json.load(f)
        if stored != fresh:
            print("Chromium's %s differ from %s" % (what, args.check), file=sys.stderr)
            return 1
        return 0
    out = args.out or os.path.join(args.pages_dir, default_name)
    with open(out, "w", encoding="utf-8") as f:
        f.write(write(fresh))
    return 0


if __name__ == "__main__":
    sys.exit(run(render_all, to_text, "boxes.json", "boxes"))
