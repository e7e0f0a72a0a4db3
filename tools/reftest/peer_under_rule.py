#!/usr/bin/env python3
"""Tells whether a reftest fails by a rule of the engine's dialect that no
lift undoes: headless Chromium paints the test and its first match
reference with the rule given to it as a page edit (EDITS below: the page
made to mean in CSS what it means in the engine's dialect), and the pixels
where the peer's two pictures differ are set against the engine's.

A test the peer passes under the rule fails in the engine for a reason of
the engine's own. A test the peer fails under the rule fails by that rule
when the engine's failing pixels lie where the peer's do: at least 0.9 of
them within 2 pixels of a pixel the peer fails (rt_peer.h).

Two uses:

  peer_under_rule.py --suite DIR --store FILE [--only RULE] [--runner PATH] [--jobs N]
      paints every test that tools/reftest/expectations.txt lists under
      rules without a lift (the runner's --lifts names those with one) and
      writes the peer's failing pixels of each, one line a test, to FILE
      (tools/reftest/peer_masks.txt, which the runner's proofs read: CI
      needs no Chromium). Run it again when the list or an edit changes;
      --only RULE paints again only the tests listed under RULE.

  peer_under_rule.py --suite DIR --pictures DIR --rule RULE [--jobs N] TEST... | --list FILE
      prints a line a test: its path, "peer-fails" or "peer-passes" under
      the rule, the peer's and the engine's failing pixel counts and the
      share; DIR of --pictures is a reftest_run --pictures folder. --rule
      names a rule of EDITS, or is CSS put first in the page
      (`html{font-size:10pt}`); `html{}` changes nothing.

DIR of --suite is the unpacked suite (its tests.tsv and ahem/fonts.conf);
a relative path is taken from the current folder. Exits 77 when no
Chromium is installed.
"""
import argparse
import concurrent.futures
import functools
import html
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "chromium_shots"))
sys.path.insert(0, os.path.join(HERE, "..", "block_boxes"))
from chromium_boxes import find_chromium  # noqa: E402
from chromium_shots import read_png_rgb  # noqa: E402

# The suite's judge (tools/reftest/rt_picture.h): a pixel differs when a
# channel is off by more than 8 levels; a picture matches when none does.
LEVELS = 8
WIDTH, HEIGHT = 1024, 768
NEAR, SHARE = 2, 0.9
PAGES = (".htm", ".html", ".xht", ".xhtml")


# ---- page edits ---------------------------------------------------------------------------------

DECLARATION = re.compile(r"([A-Za-z-]+)(\s*:\s*)([^;{}\"]*)")


def declarations(css, edit):
    """The sheet with each `name: value` through edit(name, value), which
    answers the new text of the declaration or None to keep it."""
    def one(m):
        out = edit(m.group(1).lower(), m.group(3))
        return m.group(0) if out is None else out
    return DECLARATION.sub(one, css)


def blocks(css, edit):
    """The sheet with each `{...}` block's text through edit(block)."""
    return re.sub(r"\{([^{}]*)\}", lambda m: "{" + edit(m.group(1)) + "}", css)


def drop_display(name, value):
    if name == "display" and value.strip().lower() in ("table-column", "table-column-group", "table-caption",
                                                       "run-in", "compact", "marker"):
        return "x-dropped: 0"
    return None


COLUMN = re.compile(r"(display\s*:\s*)(table-column-group|table-column)\b", re.I)
COLUMN_GIVES = re.compile(r"(^|[;\s])(width|visibility|border[\w-]*|background[\w-]*)\s*:", re.I)


def columns_as_lifted(block):
    """A column's block as the column-display lift writes it (the engine's
    pictures are taken with every lift): display none, unless the block
    gives the column what it gives its cells."""
    if COLUMN.search(block) and not COLUMN_GIVES.search(block):
        return COLUMN.sub(r"\1none", block)
    return block


def drop_valign_lengths(name, value):
    v = value.strip().lower().replace("!important", "").strip()
    if name == "vertical-align" and re.match(r"^[-+]?(\d|\.\d)", v):
        return "x-dropped: 0"
    return None


def half_em_ex(name, value):
    if not re.search(r"\d\s*ex\b", value, re.I):
        return None
    return name + ": " + re.sub(r"([-+]?(?:\d+\.?\d*|\.\d+))ex\b", r"calc(\1 * 0.5em)", value, flags=re.I)


def rounded_z_index(name, value):
    if name != "z-index":
        return None
    v = value.strip().lower()
    if v == "auto":
        return "z-index: 0"
    m = re.match(r"^([-+]?(\d+\.\d*|\.\d+))", v)
    return "z-index: %d" % round(float(m.group(1))) if m else None


def inherit_colour_only(name, value):
    v = value.strip().lower()
    if name == "background" and v == "inherit":
        return "background: none; background-color: inherit"
    if name.startswith("background-") and name != "background-color" and v == "inherit":
        return name + ": initial" if name != "background-repeat" else "background-repeat: no-repeat"
    return None


def integer_weights(name, value):
    m = re.match(r"^\s*(\d+)\s*$", value)
    if name == "font-weight" and m:
        return "font-weight: %s" % ("bold" if int(m.group(1)) >= 600 else "normal")
    return None


def family_texts(name, value):
    if name != "font-family":
        return None
    items = [i.strip() for i in value.split(",")]
    quoted = [i if i.startswith(("'", '"')) else '"%s"' % i.replace('"', "") for i in items if i]
    return "font-family: " + ", ".join(quoted)


def with_language(text, kind):
    if kind != "page" or re.search(r"<html\b[^>]*\blang\s*=", text, re.I):
        return text
    return re.sub(r"<html\b", '<html lang="en-us"', text, count=1, flags=re.I)


# The script a rule needs: run once the page is laid out, before the
# picture (Chromium takes its screenshot after the load event).
FLOAT_ROWS = """for (const e of document.querySelectorAll('*')) { const s = getComputedStyle(e);
  if (s.float !== 'none') e.style.marginBottom = (parseFloat(s.marginBottom) + 1) + 'px'; }"""
# The root's padding box is laid out to the view's size (its border lies
# outside it: the top and left sides push the rest in, the right and bottom
# ones reach past the view), and the body fills the root's content height.
# The view's size is the picture's: while the page loads, the peer's
# innerHeight is less than the height it takes its picture at.
ROOT_FILLS = """const vw = WIDTH, vh = HEIGHT, r = document.documentElement, b = document.body, rs = getComputedStyle(r);
const padX = parseFloat(rs.paddingLeft) + parseFloat(rs.paddingRight);
const padY = parseFloat(rs.paddingTop) + parseFloat(rs.paddingBottom);
r.style.setProperty('margin', '0', 'important');
if (rs.position !== 'relative') r.style.setProperty('position', 'static', 'important');
r.style.setProperty('box-sizing', 'content-box', 'important');
r.style.setProperty('width', Math.max(0, vw - padX) + 'px', 'important');
r.style.setProperty('height', Math.max(0, vh - padY) + 'px', 'important');
r.style.setProperty('max-width', 'none', 'important'); r.style.setProperty('max-height', 'none', 'important');
r.style.setProperty('min-width', '0', 'important'); r.style.setProperty('min-height', '0', 'important');
if (b) { const bs = getComputedStyle(b); const used = parseFloat(bs.marginTop) + parseFloat(bs.marginBottom)
  + parseFloat(bs.borderTopWidth) + parseFloat(bs.borderBottomWidth) + parseFloat(bs.paddingTop) + parseFloat(bs.paddingBottom);
  b.style.setProperty('height', Math.max(0, vh - padY - used) + 'px', 'important');
  b.style.setProperty('box-sizing', 'content-box', 'important'); }""".replace("WIDTH", str(WIDTH)).replace(
    "HEIGHT", str(HEIGHT))
RELATIVE_ROOTS = """for (const e of document.querySelectorAll('*')) { const s = getComputedStyle(e);
  if (s.position === 'relative' && s.display === 'block') e.style.display = 'flow-root';
  if (s.position === 'relative' && s.display === 'inline') e.style.display = 'inline-block'; }"""
FLOATS_ON_TOP = """for (const e of document.querySelectorAll('*')) { const s = getComputedStyle(e);
  if (s.float !== 'none' && s.position === 'static') e.style.position = 'relative'; }"""
WHOLE_BLOCKS = """for (const e of document.querySelectorAll('body *')) { const s = getComputedStyle(e);
  if (s.display === 'block' && s.float === 'none' && s.position === 'static') e.style.position = 'relative'; }"""
ONE_KIND_GROUPS = """for (const e of document.querySelectorAll('*')) { const s = getComputedStyle(e);
  const t = e.tagName.toLowerCase();
  if ((s.display === 'table-header-group' && t !== 'thead') || (s.display === 'table-footer-group' && t !== 'tfoot'))
    e.style.display = 'table-row-group'; }"""
ROWS_JOIN = """const sections = ['table-row-group', 'table-header-group', 'table-footer-group'];
for (const t of document.querySelectorAll('body, body *')) {
  if (!['table', 'inline-table'].includes(getComputedStyle(t).display)) continue; let last = null;
  for (const c of Array.from(t.children)) { const d = getComputedStyle(c).display;
    if (sections.includes(d)) last = c; else if (d === 'table-row' && last) last.appendChild(c); } }"""
# A run of text ends at a whole pixel: what follows it on its line (an
# inline block, a cell, the next text node) starts at the pixel the run's
# end falls in, its width rounded down, as the engine places the boxes of
# a line in whole pixels (the white space
# between elements is no run of its own, and a run that nothing follows in
# its inline boxes moves nothing). A string that a generated inline block
# holds is set in an element of its own first, so that its box is measured
# and rounded as well. A test whose text is in the default face is listed
# under default-family-sans too, so that the peer draws it in the engine's
# face, whose fractions are the ones the engine rounds away.
WHOLE_PIXELS = """for (const e of Array.from(document.querySelectorAll('body *'))) for (const at of ['::before', '::after']) {
  const s = getComputedStyle(e, at);
  if ((!['inline-block', 'inline-table'].includes(s.display) && s.float === 'none') || !/^".*"$/.test(s.content)) continue;
  const box = document.createElement('x-generated');
  for (const name of Array.from(s)) box.style.setProperty(name, s.getPropertyValue(name));
  box.textContent = JSON.parse(s.content);
  if (at === '::before') e.insertBefore(box, e.firstChild); else e.appendChild(box);
  e.classList.add('x-no' + at.slice(2)); }
const gone = document.createElement('style');
gone.textContent = '.x-nobefore::before, .x-noafter::after { content: none !important }';
document.head.appendChild(gone);
const runs = [], walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (let t = walk.nextNode(); t; t = walk.nextNode()) {
  if (!t.parentElement || ['SCRIPT', 'STYLE'].includes(t.parentElement.tagName) || !t.data.trim()) continue;
  let next = null;
  for (let n = t; n && !next; n = n.parentNode) {
    for (next = n.nextSibling; next && next.nodeType !== 1 && !(next.nodeType === 3 && next.data.trim());)
      next = next.nextSibling;
    if (!n.parentElement || getComputedStyle(n.parentElement).display !== 'inline') break; }
  if (!next) continue;
  const r = document.createRange(); r.selectNodeContents(t);
  const rects = r.getClientRects();
  if (rects.length) runs.push([t, rects[rects.length - 1].width]); }
for (const [t, w] of runs) if (w !== Math.floor(w)) { const pad = document.createElement('x-run');
  pad.style.cssText = 'display: inline; margin: 0 0 0 ' + (Math.floor(w) - w) + 'px; padding: 0; border: 0';
  t.parentNode.insertBefore(pad, t.nextSibling); }
const boxes = [];
for (const e of document.querySelectorAll('body *')) { const s = getComputedStyle(e);
  if (['inline-block', 'table-cell', 'inline-table'].includes(s.display) ||
      (s.float !== 'none' && (e.style.width === '' || e.tagName === 'X-GENERATED')))
    boxes.push([e, e.getBoundingClientRect().width]); }
for (const [e, w] of boxes) if (w !== Math.ceil(w)) { e.style.boxSizing = 'border-box'; e.style.width = Math.ceil(w) + 'px'; }"""


def unprefixed(text, kind):
    """The page as the prefixed-names lift writes it (rt_lift.cpp): the
    elements of a prefix bound to the SVG namespace without their prefix,
    xml:lang as lang. The peer reads a renamed page as HTML, where such an
    element is an unknown one and no picture: without this its pictures of
    the lifted page's svg would be of nothing."""
    if kind != "page":
        return text
    prefixes = set(re.findall(r"\sxmlns:([\w.-]+)\s*=\s*[\"']http://www\.w3\.org/2000/svg[\"']", text))
    for p in prefixes:
        text = re.sub(r"<(/?)%s:" % re.escape(p), r"<\1", text)
        text = re.sub(r"(\s)xmlns:%s(\s*=)" % re.escape(p), r"\1xmlns\2", text)
    return re.sub(r"(<[^>]*?\s)xml:lang(\s*=)", lambda m: m.group(0) if re.search(r"\slang\s*=", m.group(1))
                  else m.group(1) + "lang" + m.group(2), text)


def style_text_decoded(text, kind):
    """The page as the style-raw-text lift writes it (rt_lift.cpp): the
    character references in its style elements decoded. The peer reads a
    renamed page as HTML too, where a style element's text is raw: without
    this its pictures would lack the rules the lifted page's sheet has."""
    if kind != "page":
        return text
    return re.sub(r"(<style[^>]*>)(.*?)(</style>)", lambda m: m.group(1) + html.unescape(m.group(2)) + m.group(3),
                  text, flags=re.I | re.S)


def viewbox_sizes(text, kind):
    """An SVG file's root takes its viewBox's sides as its width and height
    (a percentage side without one taken against the view, an open side
    100)."""
    if kind != "svg":
        return text
    m = re.search(r"<svg\b[^>]*>", text, re.I)
    if not m:
        return text
    tag = m.group(0)
    def attr(name):
        a = re.search(r"\s%s\s*=\s*(\"([^\"]*)\"|'([^']*)')" % name, tag)
        return (a.group(2) if a.group(2) is not None else a.group(3)) if a else None
    box = attr("viewBox")
    if box and len(box.replace(",", " ").split()) == 4:
        w, h = box.replace(",", " ").split()[2:]
    else:
        def side(v, view):
            if v is None or not v.strip():
                return "100"
            v = v.strip()
            return str(float(v[:-1]) * view / 100) if v.endswith("%") else v
        w, h = side(attr("width"), WIDTH), side(attr("height"), HEIGHT)
    new = re.sub(r"\s(width|height)\s*=\s*(\"[^\"]*\"|'[^']*')", "", tag)
    new = new[:4] + ' width="%s" height="%s"' % (w, h) + new[4:]
    return text[:m.start()] + new + text[m.end():]


SECTION_CLIPS = """for (const e of document.querySelectorAll('*')) { const s = getComputedStyle(e);
  if (['table-row-group', 'table-header-group', 'table-footer-group'].includes(s.display) &&
      (s.overflowX !== 'visible' || s.overflowY !== 'visible')) e.style.clipPath = 'inset(0)'; }"""
# A row or row group paints its background over its own box: a box over
# each one, with its background and in its place, shows it where the
# box's cells leave the spacing between them (its clip path cuts the
# cells' border boxes out of it), over the table's background.
ROW_BOXES = """const parts = ['table-row', 'table-row-group', 'table-header-group', 'table-footer-group'];
for (const e of Array.from(document.querySelectorAll('body *'))) { const s = getComputedStyle(e);
  if (!parts.includes(s.display)) continue;
  if (s.backgroundImage === 'none' && (s.backgroundColor === 'transparent' || /, 0\\)$/.test(s.backgroundColor))) continue;
  const r = e.getBoundingClientRect(); if (!r.width || !r.height) continue;
  const box = document.createElement('x-row-box');
  for (const name of Array.from(s)) if (name.startsWith('background')) box.style.setProperty(name, s.getPropertyValue(name));
  Object.assign(box.style, {position: 'absolute', display: 'block', margin: '0', border: '0', padding: '0',
    left: (r.left + scrollX) + 'px', top: (r.top + scrollY) + 'px', width: r.width + 'px', height: r.height + 'px'});
  let path = `M0 0H${r.width}V${r.height}H0Z`;
  for (const c of e.querySelectorAll('*')) { if (getComputedStyle(c).display !== 'table-cell') continue;
    const b = c.getBoundingClientRect();
    path += `M${b.left - r.left} ${b.top - r.top}h${b.width}v${b.height}h${-b.width}Z`; }
  box.style.clipPath = `path(evenodd, '${path}')`;
  document.body.appendChild(box); }"""
BLOCK_ALIGN = """for (const e of document.querySelectorAll('body *')) { const s = getComputedStyle(e);
  const at = {top: 'flex-start', middle: 'center', bottom: 'flex-end'}[s.verticalAlign];
  if (s.display === 'block' && at) { e.style.display = 'flex'; e.style.flexDirection = 'column';
    e.style.justifyContent = at; } }"""


def text_edges_as_line(name, value):
    v = value.strip().lower()
    if name == "vertical-align" and v in ("text-top", "text-bottom"):
        return "vertical-align: " + v[5:]
    return None


def percent_tables_share(text, kind):
    if kind != "page":
        return text
    return re.sub(r"(<table\b[^>]*\swidth\s*=\s*[\"']?)\d+(\.\d+)?%", r"\g<1>100%", text, flags=re.I)


# A ::before or ::after that a rule names has a box whether or not it is
# given content: each rule of a sheet that names one and gives no content
# gives it an empty string.
def boxed_pseudo_rules(css):
    def one(m):
        if not re.search(r":?:(before|after)\b", m.group(1), re.I) or re.search(r"(^|[;\s{])content\s*:", m.group(2), re.I):
            return m.group(0)
        return m.group(1) + "{" + m.group(2) + ';content:""}'
    return re.sub(r"([^{}]*)\{([^{}]*)\}", one, css)


def pseudo_boxes(text, kind):
    if kind == "sheet":
        return boxed_pseudo_rules(text)
    if kind == "page":
        return re.sub(r"(<style[^>]*>)(.*?)(</style>)", lambda m: m.group(1) + boxed_pseudo_rules(m.group(2)) + m.group(3),
                      text, flags=re.I | re.S)
    return text


class Edit:
    def __init__(self, first="", script="", declaration=None, block=None, text=None):
        self.first, self.script = first, script
        self.declaration, self.block, self.text = declaration, block, text


# The root's size as the root-font-size lift gives it to the engine: the
# peer's own medium shrinks under a generic monospace family (13 px), where
# the lifted engine's monospace text keeps the root's 16 px.
ROOT_16 = "html{font-size:16px}"

EDITS = {
    "display-keywords": Edit(block=columns_as_lifted, declaration=drop_display),
    "vertical-align-keywords": Edit(declaration=drop_valign_lengths),
    "ex-half-em": Edit(declaration=half_em_ex),
    "z-index-converted": Edit(declaration=rounded_z_index),
    "background-inherit-colour": Edit(declaration=inherit_colour_only),
    "font-weight-integer": Edit(declaration=integer_weights),
    "family-items-as-text": Edit(declaration=family_texts),
    "float-bottom-row": Edit(script=FLOAT_ROWS),
    # the same rule on the pages its lift leaves as they are
    "float-row-unlifted": Edit(script=FLOAT_ROWS),
    "root-fills-view": Edit(script=ROOT_FILLS),
    "root-containing-block": Edit(first="html{position:relative;transform:translateX(0)}"),
    "relative-formatting-root": Edit(script=RELATIVE_ROOTS),
    "floats-in-foreground": Edit(script=FLOATS_ON_TOP),
    "children-painted-whole": Edit(script=WHOLE_BLOCKS),
    # with the root's size of the lifted engine (ROOT_16)
    "row-groups-one-kind": Edit(script=ONE_KIND_GROUPS, first=ROOT_16),
    "rows-join-section": Edit(script=ROWS_JOIN),
    "control-border-box": Edit(first="input,select,textarea,button{box-sizing:border-box}"),
    # the face the engine's system-ui, sans-serif comes to under the suite's
    # fonts file (the peer's own system-ui is another face, of other line heights)
    "default-family-sans": Edit(first='html{font-family:"Liberation Sans",system-ui,sans-serif}'),
    "view-language": Edit(text=with_language),
    "whole-pixel-widths": Edit(script=WHOLE_PIXELS),
    "section-overflow": Edit(script=SECTION_CLIPS),
    "row-background-box": Edit(script=ROW_BOXES),
    # the root's size given as for row-groups-one-kind: the page's generated
    # text is monospace in em of the root's medium
    "pseudo-elements-always-boxed": Edit(text=pseudo_boxes, first=ROOT_16),
    "block-vertical-align": Edit(script=BLOCK_ALIGN),
    "valign-line-box": Edit(declaration=text_edges_as_line),
    "table-percent-share": Edit(text=percent_tables_share),
    "svg-natural-viewbox": Edit(text=viewbox_sizes),
}


def styles_of_page(text, edit):
    """The page's style elements and style attributes through edit(css)."""
    text = re.sub(r"(<style[^>]*>)(.*?)(</style>)", lambda m: m.group(1) + edit(m.group(2)) + m.group(3), text,
                  flags=re.I | re.S)
    return re.sub(r"(\sstyle\s*=\s*\")([^\"]*)(\")", lambda m: m.group(1) + edit(m.group(2)) + m.group(3), text,
                  flags=re.I)


def with_first(text, css):
    style = "<style>" + css + "</style>"
    for tag in (r"<head\b[^>]*>", r"<html\b[^>]*>"):
        m = re.search(tag, text, re.I)
        if m:
            return text[:m.end()] + style + text[m.end():]
    return style + text


def with_script(text, script):
    code = "<script>addEventListener('load', () => { %s\n});</script>" % script
    m = list(re.finditer(r"</body\s*>", text, re.I))
    at = m[-1].start() if m else len(text)
    return text[:at] + code + text[at:]


def edited(text, kind, edits):
    """The file's text (kind "page" or "sheet") under the edits."""
    for e in edits:
        css = lambda c, e=e: blocks(c, e.block) if e.block else c  # noqa: E731
        sheet = (lambda c, e=e: declarations(css(c), e.declaration)) if e.declaration else css
        if kind == "sheet":
            text = sheet(text)
        elif kind == "page":
            text = styles_of_page(text, sheet)
        if e.text:
            text = e.text(text, kind)
    if kind == "page":
        first = "".join(e.first for e in edits)
        if first:
            text = with_first(text, first)
        script = "\n".join(e.script for e in edits if e.script)
        if script:
            text = with_script(text, script)
    return text


def copy_suite(suite, out, edits):
    """A copy of the suite whose pages and sheets are edited; other files
    are linked."""
    for folder, _, files in os.walk(suite):
        to = os.path.join(out, os.path.relpath(folder, suite))
        os.makedirs(to, exist_ok=True)
        for name in files:
            source, target = os.path.join(folder, name), os.path.join(to, name)
            low = name.lower()
            kind = "page" if low.endswith(PAGES) else "sheet" if low.endswith(".css") else \
                "svg" if low.endswith(".svg") else None
            if kind:
                with open(source, encoding="utf-8", errors="surrogateescape") as f:
                    text = f.read()
                with open(target, "w", encoding="utf-8", errors="surrogateescape") as f:
                    f.write(edited(text, kind, edits))
            else:
                os.symlink(os.path.abspath(source), target)


# ---- the peer's pictures ------------------------------------------------------------------------

def shoot(chromium, page, out, fonts):
    with tempfile.TemporaryDirectory() as profile:
        args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--hide-scrollbars", "--force-device-scale-factor=1", "--force-color-profile=srgb",
                "--window-size=%d,%d" % (WIDTH, HEIGHT), "--user-data-dir=" + profile, "--screenshot=" + out]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        subprocess.run(args + ["file://" + os.path.abspath(page)], capture_output=True, timeout=120, check=True,
                       env=dict(os.environ, FONTCONFIG_FILE=os.path.abspath(fonts)))


def differing(a, b):
    """The set of (x, y) where pictures a and b differ; rows that are alike
    are passed over whole."""
    out = set()
    for y, (ra, rb) in enumerate(zip(a, b)):
        if ra == rb:
            continue
        out.update((x, y) for x, (pa, pb) in enumerate(zip(ra, rb))
                   if pa != pb and max(abs(pa[i] - pb[i]) for i in range(3)) > LEVELS)
    return out


def near(points, x, y):
    return any((x + dx, y + dy) in points for dx in range(-NEAR, NEAR + 1) for dy in range(-NEAR, NEAR + 1))


def first_references(suite):
    """Each test's first match reference, or its first mismatch reference
    when it has none (the peer then fails it when its pictures are alike)."""
    refs = {}
    with open(os.path.join(suite, "tests.tsv"), encoding="utf-8") as f:
        for line in f:
            cells = line.rstrip("\n").split("\t")
            if cells[0] == "test" or len(cells) < 2:
                continue
            if cells[1].strip():
                refs[cells[0]] = cells[1].split()[0]
            elif len(cells) > 2 and cells[2].strip():
                refs[cells[0]] = cells[2].split()[0]
    return refs


def peer_pixels(chromium, suite, test, ref):
    """The pixels where the peer's pictures of the test and its reference
    in the (edited) suite differ."""
    fonts = os.path.join(suite, "ahem", "fonts.conf")
    with tempfile.TemporaryDirectory() as tmp:
        peer_test, peer_ref = os.path.join(tmp, "test.png"), os.path.join(tmp, "reference.png")
        shoot(chromium, os.path.join(suite, test), peer_test, fonts)
        shoot(chromium, os.path.join(suite, ref), peer_ref, fonts)
        return differing(read_png_rgb(peer_test), read_png_rgb(peer_ref))


def mask_line(test, rules, points):
    """A line of peer_masks.txt (rt_peer.h): the count of the peer's
    differing pixels and the runs of the area within NEAR pixels of them,
    in reading order."""
    rows = {}
    for x, y in points:
        rows.setdefault(y, []).append(x)
    along = {}  # y -> merged [start, end) spans, widened by NEAR along the row
    for y, xs in rows.items():
        spans = []
        for x in sorted(xs):
            a, b = max(0, x - NEAR), min(WIDTH, x + NEAR + 1)
            if spans and a <= spans[-1][1]:
                spans[-1][1] = max(spans[-1][1], b)
            else:
                spans.append([a, b])
        along[y] = spans
    groups, last = [], None  # [y, n, spans]
    for y in range(HEIGHT):
        spans = []
        for dy in range(-NEAR, NEAR + 1):
            spans += along.get(y + dy, [])
        merged = []
        for a, b in sorted(spans):
            if merged and a <= merged[-1][1]:
                merged[-1][1] = max(merged[-1][1], b)
            else:
                merged.append([a, b])
        if last is not None and last[2] == merged and last[0] + last[1] == y:
            last[1] += 1
        else:
            last = [y, 1, merged]
            groups.append(last)
    area = ";".join("%d+%d:%s" % (y, n, ",".join("%d-%d" % (a, b) for a, b in spans))
                    for y, n, spans in groups if spans)
    return "%s %s %dx%d %d %s" % (test, ",".join(rules), WIDTH, HEIGHT, len(points), area or "-")


# The lifts whose rewrite the peer needs as well: a lift that makes the
# engine read a page as CSS's own pages are read, where the peer reads the
# renamed page otherwise. A test listed under one is given the peer so.
AS_LIFTED = {
    "prefixed-names": Edit(text=unprefixed),
    "style-raw-text": Edit(text=style_text_decoded),
}


def rule_edits(rules, reads=()):
    return [AS_LIFTED[r] for r in reads] + [EDITS[r] if r in EDITS else Edit(first=r) for r in rules]


def store_one(chromium, copy, rules, refs, test):
    """The mask line of one test in the edited copy."""
    if any(r not in EDITS for r in rules) or test not in refs:
        return mask_line(test, rules, set())
    return mask_line(test, rules, peer_pixels(chromium, copy, test, refs[test]))


def store(args, chromium):
    lifted = set(subprocess.run([args.runner, "--lifts"], capture_output=True, text=True, check=True).stdout.split())
    kinds, listed = {}, {}
    with open(args.expectations, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if not words or line.startswith("#"):
                continue
            if words[0] in ("fault", "dialect") and len(words) > 1:
                kinds[words[1]] = words[0]
            elif len(words) >= 2:
                listed[words[0]] = words[1:]
    jobs = {}  # (rules, lifts the peer reads the page through) -> tests
    for test, groups in sorted(listed.items()):
        if any(kinds.get(g) != "dialect" for g in groups):
            continue  # a fault's test needs no peer
        rules = tuple(sorted(g for g in groups if g not in lifted))
        if rules:
            jobs.setdefault((rules, tuple(sorted(g for g in groups if g in AS_LIFTED))), []).append(test)
    kept = []
    if args.only:
        # the other tests keep the lines they have
        with open(args.store, encoding="utf-8") as f:
            kept = [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#") and
                    args.only not in l.split()[1].split(",")]
        jobs = {key: tests for key, tests in jobs.items() if args.only in key[0]}
        # a test painted again gives up its line, whatever rules it was stored under
        again = {t for tests in jobs.values() for t in tests}
        kept = [l for l in kept if l.split()[0] not in again]
    missing = sorted({r for rules, _ in jobs for r in rules if r not in EDITS})
    if missing:
        print("no page edit for the rules %s: their tests are stored as the peer passing" % ", ".join(missing),
              file=sys.stderr)
    refs = first_references(args.suite)
    lines = list(kept)
    for (rules, reads), tests in sorted(jobs.items()):
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, "suite")
            copy_suite(args.suite, copy, rule_edits([r for r in rules if r in EDITS], reads))
            with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
                for line in pool.map(functools.partial(store_one, chromium, copy, rules, refs), tests):
                    lines.append(line)
                    print(line.split()[0], line.split()[1], "%s pixels" % line.split()[3], flush=True)
    with open(args.store, "w", encoding="utf-8") as f:
        f.write("# The peer's failing pixels of the tests listed under rules without a lift (rt_peer.h),\n"
                "# written by tools/reftest/peer_under_rule.py --store.\n")
        for line in sorted(lines):
            f.write(line + "\n")
    return 0


def judge(chromium, copy, pictures, refs, test):
    peer = peer_pixels(chromium, copy, test, refs[test])
    ours = differing(read_png_rgb(os.path.join(pictures, test, "test.png")),
                     read_png_rgb(os.path.join(pictures, test, "reference.png")))
    inside = sum(1 for x, y in ours if near(peer, x, y))
    verdict = "peer-fails" if peer else "peer-passes"
    return "%s\t%s\tpeer=%d\tengine=%d\tshare=%.2f" % (test, verdict, len(peer), len(ours),
                                                       inside / len(ours) if ours else 0.0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--suite", required=True)
    ap.add_argument("--pictures")
    ap.add_argument("--store")
    ap.add_argument("--only", help="with --store: paint again only the tests of this rule")
    ap.add_argument("--expectations", default=os.path.join(HERE, "expectations.txt"))
    ap.add_argument("--runner", default=os.path.join(ROOT, "build", "ci", "tools", "reftest", "reftest_run"))
    ap.add_argument("--rule", default="html{font-size:10pt}")
    ap.add_argument("--lifted", action="append", default=[], choices=sorted(AS_LIFTED),
                    help="with --pictures: the peer reads the pages through this lift too")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--list")
    ap.add_argument("tests", nargs="*")
    args = ap.parse_args()
    # a relative suite is the current folder's: the fonts file the peer is
    # given must name the font's folder wherever the peer runs
    args.suite = os.path.abspath(args.suite)
    chromium = find_chromium()
    if not chromium:
        print("no chromium installed", file=sys.stderr)
        return 77
    if args.store:
        return store(args, chromium)
    if not args.pictures:
        ap.error("--pictures or --store is needed")
    tests = list(args.tests)
    if args.list:
        with open(args.list, encoding="utf-8") as f:
            tests += [line.split()[0] for line in f if line.strip() and not line.startswith("#")]
    refs = first_references(args.suite)
    missing = [t for t in tests if t not in refs or not os.path.isdir(os.path.join(args.pictures, t))]
    for t in missing:
        print("%s: not in the suite's table or without pictures" % t, file=sys.stderr)
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, "suite")
        copy_suite(args.suite, copy, rule_edits([args.rule], args.lifted))
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for line in pool.map(lambda t: judge(chromium, copy, args.pictures, refs, t),
                                 [t for t in tests if t not in missing]):
                print(line, flush=True)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
