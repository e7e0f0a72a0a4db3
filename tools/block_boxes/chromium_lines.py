#!/usr/bin/env python3
"""Renders the text pages with headless Chromium at several widths of the
root element and records, for every paragraph (P element) in document
order, its lines: the first word of each line and the top of its line box.

Chromium is an independent peer here: the text-layout tests compare the
engine's lines with the ones it breaks for the same plain-CSS pages (the
pages set font, size, line-height and white-space themselves).

A line starts at every word whose box lies lower than the previous word's
by more than half the paragraph's line-height. The word's box is the font's
content area, centred in the line box, so the line box's top is the word's
top less half of what the line-height leaves beside it.

Usage:
  chromium_lines.py PAGES_DIR [--out FILE]   write FILE (default PAGES_DIR/lines.json)
  chromium_lines.py PAGES_DIR --check FILE   exit 1 when Chromium now disagrees with FILE
Exits 77 when no Chromium is installed.
"""
import concurrent.futures
import json
import os
import sys

from chromium_boxes import probe_page, run

# The widths of the root element every page is laid out at, one after the
# other in the same window (narrower than any window Chromium opens).
WIDTHS = (240, 420, 720)
WIDTH, HEIGHT = 800, 600

PROBE = """<script>
(function () {
  var all = {}, widths = %s;
  for (var w = 0; w < widths.length; w++) {
  document.documentElement.style.width = widths[w] + 'px';
  var out = [];
  var ps = document.querySelectorAll('p');
  for (var i = 0; i < ps.length; i++) {
    var p = ps[i], lh = parseFloat(getComputedStyle(p).lineHeight), lines = [], last = null;
    var walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
    for (var t = walker.nextNode(); t; t = walker.nextNode()) {
      var re = /\\S+/g, m;
      while ((m = re.exec(t.data))) {
        var r = document.createRange();
        r.setStart(t, m.index);
        r.setEnd(t, m.index + m[0].length);
        var rects = r.getClientRects();
        if (!rects.length) continue;
        var b = rects[0];
        if (last === null || b.top > last + lh / 2) {
          lines.push([m[0], Math.round(b.top + window.scrollY - (lh - b.height) / 2)]);
          last = b.top;
        }
      }
    }
    out.push(lines);
  }
  all[widths[w]] = out;
  }
  document.documentElement.setAttribute('data-lines', JSON.stringify(all));
})();
</script>""" % json.dumps(list(WIDTHS))


def render_all(chromium, pages_dir):
    names = sorted(n for n in os.listdir(pages_dir) if n.endswith(".html"))
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        found = pool.map(lambda n: probe_page(chromium, os.path.join(pages_dir, n), PROBE, "data-lines", WIDTH,
                                              HEIGHT), names)
        return {"height": HEIGHT, "pages": dict(zip(names, found))}


def to_text(lines):
    """One paragraph a line, so that a change reads well in a diff."""
    out = ['{"height": %d, "pages": {' % lines["height"]]
    pages = sorted(lines["pages"].items())
    for i, (name, widths) in enumerate(pages):
        out.append(' %s: {' % json.dumps(name))
        items = sorted(widths.items(), key=lambda kv: int(kv[0]))
        for j, (width, paragraphs) in enumerate(items):
            out.append('  %s: [' % json.dumps(width))
            for k, p in enumerate(paragraphs):
                out.append('   %s%s' % (json.dumps(p, ensure_ascii=False), "," if k + 1 < len(paragraphs) else ""))
            out.append('  ]%s' % ("," if j + 1 < len(items) else ""))
        out.append(' }%s' % ("," if i + 1 < len(pages) else ""))
    out.append("}}")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    sys.exit(run(render_all, to_text, "lines.json", "lines"))
