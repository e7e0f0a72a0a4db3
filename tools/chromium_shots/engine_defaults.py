"""A page written for the engine's defaults, rewritten so that Chromium lays
it out with them: the edits the classic documents (tests/html/data/classic)
are given before Chromium paints them, so that what differs between the two
pictures is the layout of the page and not the defaults it leaves open.

The edits, each the engine's own rule:
  - the page's DOCTYPE is that of HTML (one is added where there is none):
    the engine has no quirks mode, where Chromium lays a page without a
    DOCTYPE, or with an old one, out in its quirks or limited-quirks mode;
  - a first style sheet gives the root the master sheet's 10pt font in the
    sans-serif family, and code, kbd, pre, samp and tt the monospace family
    at the size they inherit (Chromium's monospace default is smaller);
  - system-ui is written as sans-serif, the face the engine takes it to;
  - a percentage line height is written as the number it stands for
    (125% as 1.25): the engine inherits the percentage and takes it of each
    element's own font size, as CSS inherits a number;
  - a body whose side margins are auto and that has no maximum width is
    given side margins of 1/102 of the room its edges leave each: the
    body's width is one share and an auto margin the smallest share, 0.01.
The page's own rules come after the first sheet, so a page that sets its
own root size or faces keeps them.
"""
import re

# The master sheet names "system-ui, sans-serif", and the engine takes
# system-ui to the sans-serif face; Chromium takes system-ui to a face of its
# own choosing, so the peer is given the generic family in its place, in the
# first sheet and in the page's.
FIRST_SHEET = ("<style>html { font-size: 10pt; font-family: sans-serif; }\n"
               "code, kbd, pre, samp, tt { font-family: monospace, monospace; }</style>\n")

# Run at the end of the body: the auto side margins as the shares they are.
BODY_SHARES = """<script>(function () {
  var b = document.body;
  if (!b || b.getAttribute('data-auto-sides') === null) return;
  var s = getComputedStyle(b), room = document.documentElement.clientWidth;
  if (s.maxWidth !== 'none') return;
  var edges = ['paddingLeft', 'paddingRight', 'borderLeftWidth', 'borderRightWidth'].reduce(function (sum, k) {
    return sum + parseFloat(s[k]); }, 0);
  var side = Math.round((room - edges) / 102);
  b.style.marginLeft = side + 'px';
  b.style.marginRight = side + 'px';
})();</script>
"""

LINE_HEIGHT = re.compile(r"(line-height\s*:\s*)([0-9]*\.?[0-9]+)%", re.I)
FONT_SHORTHAND = re.compile(r"(\bfont\s*:[^;{}]*?/\s*)([0-9]*\.?[0-9]+)%", re.I)
SYSTEM_UI = re.compile(r"(?<![\w\"'-])system-ui(?![\w-])", re.I)
BODY_RULE = re.compile(r"(?:^|[},\s])body\s*\{([^{}]*)\}", re.I)
MARGIN = re.compile(r"(?:^|[;\s])margin\s*:\s*([^;]*)", re.I)


def number(percent):
    return ("%.6f" % (float(percent) / 100)).rstrip("0").rstrip(".")


def sheet(css):
    """A style sheet's percentage line heights as numbers, and system-ui as
    sans-serif."""
    css = SYSTEM_UI.sub("sans-serif", css)
    css = LINE_HEIGHT.sub(lambda m: m.group(1) + number(m.group(2)), css)
    return FONT_SHORTHAND.sub(lambda m: m.group(1) + number(m.group(2)), css)


def body_sides_auto(css):
    """Whether a sheet's body rule gives the body auto side margins
    (`margin: auto`, `margin: 0 auto`, ...)."""
    for block in BODY_RULE.findall(css):
        for value in MARGIN.findall(block):
            words = value.replace("!important", "").lower().split()
            sides = words[:1] if len(words) == 1 else words[1:2] if len(words) in (2, 3) else words[1:4:2]
            if sides and all(w == "auto" for w in sides):
                return True
    return False


def page(text, sheets_auto=False):
    """The page's text with the edits; sheets_auto tells that a linked
    sheet gives the body auto side margins."""
    text = sheet(text)
    text = "<!DOCTYPE html>\n" + re.sub(r"^(\s*(<\?xml[^>]*>\s*)?)<!DOCTYPE[^>]*>", r"\1", text, count=1, flags=re.I)
    head = re.search(r"<head\b[^>]*>", text, re.I) or re.search(r"<html\b[^>]*>", text, re.I)
    at = head.end() if head else len("<!DOCTYPE html>\n")
    text = text[:at] + "\n" + FIRST_SHEET + text[at:]
    styles = "".join(re.findall(r"<style\b[^>]*>(.*?)</style>", text, re.I | re.S))
    if sheets_auto or body_sides_auto(styles):
        text = re.sub(r"<body\b", "<body data-auto-sides", text, count=1, flags=re.I)
        end = text.lower().rfind("</body>")
        text = text[:end] + BODY_SHARES + text[end:] if end >= 0 else text + BODY_SHARES
    return text
