#!/usr/bin/env python3
"""Records where headless Chromium puts the caret in right-to-left editable
text as the arrow keys and Home and End move it, and how it breaks Japanese
lines under each CSS line-break value: the oracles of the engine's
right-to-left caret test and of its Japanese line-breaking test.

Chromium is an independent peer here. Its caret moves are read through the
selection's own moves (Selection.modify: "right" and "left" by character,
as the arrow keys move, and the line's ends for Home and End) in an
editable block of the same text and direction; its line breaks through the
text's client rectangles, a line per distinct top.

The oracle file has a line per case, fields parted by tabs; a break case
is a block of the width in the language, at the line-break value, in 20 px
Noto Sans CJK JP:
  caret  TEXT  DIR  KEYS (comma-parted)  OFFSETS (comma-parted)
  break  LANG  VALUE  WIDTH  TEXT  LINES (" / "-parted)

Usage:
  chromium_carets.py OUT.txt            write the oracles
  chromium_carets.py OUT.txt --check    exit 1 when Chromium now disagrees with OUT.txt
Exits 77 when no Chromium is installed.
"""
import argparse
import html
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "block_boxes"))
from chromium_boxes import find_chromium  # noqa: E402  (the one place that knows the browser's names)

# Each case: the text, the block's dir and the keys; the oracle is the
# caret's offset in the text after each key.
CARET_CASES = [
    {"text": "\u05e9\u05dc\u05d5\u05dd", "dir": "rtl", "keys": ["End", "Right", "Right", "Right", "Left"]},
    {"text": "\u05e9\u05dc\u05d5\u05dd", "dir": "rtl", "keys": ["Home", "Right", "Left", "Left", "Left"]},
    {"text": "\u0645\u0631\u062d\u0628\u0627", "dir": "rtl", "keys": ["End", "Right", "Right", "Left"]},
]

MOVES = {
    "Right": "['move','right','character']",
    "Left": "['move','left','character']",
    "Home": "['move','backward','lineboundary']",
    "End": "['move','forward','lineboundary']",
}

# The Japanese lines: texts in boxes of a width, broken under each value,
# in Japanese and in English (the breaks that only Chinese and Japanese
# text takes). The first text has small kana and prolonged sound marks;
# the second inseparables side by side, iteration marks, a centred dot, a
# wave dash, a wide postfix and prefix, brackets; the third a hyphen and an
# en dash after ideographs, in Japanese only (Chromium lets a loose line
# start with them there alone, where CSS lets it in any language). No box
# is narrower than what the strictest value keeps whole (two characters):
# the engine lays lines at least that wide.
STORY = "\u3080\u304b\u3057\u3001\u3053\u306e\u56fd\u306e\u4eba\u3005\u306f\u3001\u7a7a\u3092\u98db\u3076\u7a2e\u65cf\u3067\u3042\u3063\u305f\u305d\u3046\u3060\u3002\u30c7\u30fc\u30bf\u30d9\u30fc\u30b9\u3068\u30b3\u30f3\u30d4\u30e5\u30fc\u30bf\u30fc\u306e\u8a71\u3002"
MARKS = "\u2025\u2026\u4eba\u3005\u306e\u8a71\u30fb\u4f1a\u8b70\u301c\u6771\u4eac\uff11\uff10\uff05\u306e\uffe5\uff15\uff10\uff10\u300c\u3048\u3048\u300d\u3042\u309d\u3044\u309e\u30ab\u30fd\u30ad\u30fe\u4eba\u303b"
DASHES = "\u6771\u4eac\u2010\u5927\u962a\u2013\u4eac\u90fd"
BREAK_CASES = (
    [("ja", v, w, STORY) for v in ("auto", "normal", "strict") for w in (160, 180, 200, 220, 260)]
    + [("en", "auto", w, STORY) for w in (200, 260)]
    + [(lang, v, w, MARKS) for lang in ("ja", "en") for v in ("normal", "strict", "loose", "anywhere")
       for w in (40, 60, 80, 100)]
    + [("ja", v, w, DASHES) for v in ("normal", "strict", "loose") for w in (40, 60)]
)


def caret_page():
    rows = []
    for i, c in enumerate(CARET_CASES):
        rows.append('<div id="c%d" contenteditable dir="%s" style="width:300px;font:20px \'DejaVu Sans\'">%s</div>'
                    % (i, c["dir"], html.escape(c["text"])))
    probe = """<script>
var cases = %s, moves = %s, out = [];
for (var i = 0; i < cases.length; i++) {
  var d = document.getElementById('c' + i), t = d.firstChild, sel = window.getSelection(), got = [];
  d.focus();
  sel.collapse(t, 0);
  for (var k = 0; k < cases[i].keys.length; k++) {
    var m = moves[cases[i].keys[k]];
    sel.modify(m[0], m[1], m[2]);
    got.push(sel.focusNode === t ? sel.focusOffset : (sel.focusOffset ? t.length : 0));
  }
  out.push(got);
}
document.documentElement.setAttribute('data-oracle', JSON.stringify(out));
</script>""" % (json.dumps(CARET_CASES), json.dumps({k: json.loads(v.replace("'", '"')) for k, v in MOVES.items()}))
    return "<!DOCTYPE html><html><body>" + "".join(rows) + probe + "</body></html>"


def break_page():
    rows = []
    for lang, v, w, text in BREAK_CASES:
        rows.append('<div lang="%s" style="width:%dpx;line-break:%s;font:20px \'Noto Sans CJK JP\'">'
                    '<span>%s</span></div>' % (lang, w, v, text))
    probe = """<script>
var out = [], spans = document.querySelectorAll('span');
for (var i = 0; i < spans.length; i++) {
  var t = spans[i].firstChild, r = document.createRange(), lines = [], lineTop = null, start = 0;
  for (var j = 0; j < t.length; j++) {
    r.setStart(t, j); r.setEnd(t, j + 1);
    var y = Math.round(r.getBoundingClientRect().top);
    if (lineTop === null) lineTop = y;
    if (y > lineTop + 2) { lines.push(t.data.substring(start, j)); start = j; lineTop = y; }
  }
  lines.push(t.data.substring(start));
  out.push(lines);
}
document.documentElement.setAttribute('data-oracle', JSON.stringify(out));
</script>"""
    return "<!DOCTYPE html><html><body>" + "".join(rows) + probe + "</body></html>"


def run(chromium, page):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "page.html")
        with open(path, "w", encoding="utf-8") as f:
            f.write(page)
        args = [chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--force-device-scale-factor=1",
                "--window-size=800,600", "--user-data-dir=" + os.path.join(tmp, "profile"), "--dump-dom",
                "file://" + path]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        env = dict(os.environ)
        env["FONTCONFIG_FILE"] = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fonts.conf")
        dom = subprocess.run(args, capture_output=True, text=True, timeout=120, env=env).stdout
    m = re.search(r'data-oracle="([^"]*)"', dom)
    if not m:
        raise SystemExit("chromium left no oracle")
    return json.loads(html.unescape(m.group(1)))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--check", action="store_true")
    a = p.parse_args()
    chromium = find_chromium()
    if not chromium:
        print("no Chromium installed", file=sys.stderr)
        return 77
    carets = run(chromium, caret_page())
    breaks = run(chromium, break_page())
    lines = ["# Recorded by tools/caret_oracles/chromium_carets.py from headless Chromium."]
    for c, o in zip(CARET_CASES, carets):
        lines.append("\t".join(["caret", c["text"], c["dir"], ",".join(c["keys"]), ",".join(str(x) for x in o)]))
    for (lang, v, w, text), got in zip(BREAK_CASES, breaks):
        lines.append("\t".join(["break", lang, v, str(w), text, " / ".join(got)]))
    text = "\n".join(lines) + "\n"
    if a.check:
        with open(a.out, encoding="utf-8") as f:
            if f.read() != text:
                print("Chromium now answers differently", file=sys.stderr)
                return 1
        return 0
    with open(a.out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
