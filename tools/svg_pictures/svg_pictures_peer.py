#!/usr/bin/python3
"""Renders the SVG picture corpus with rsvg-convert (white background, the
files' own size) and checks the checked-in reference pictures against the
new ones, or writes them with --write.

Exit 77 (skipped) when rsvg-convert is not installed. A reference matches
when its size is the same and no channel of any pixel is off by more than 2
(a renderer update may round differently; a changed picture fails)."""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests', 'html', 'data', 'svg_pictures')


def render(svg, png):
    subprocess.run(['rsvg-convert', '-b', 'white', svg, '-o', png], check=True)


def same(a, b):
    ia = Image.open(a).convert('RGB')
    ib = Image.open(b).convert('RGB')
    if ia.size != ib.size:
        return False
    pa, pb = ia.load(), ib.load()
    w, h = ia.size
    for y in range(h):
        for x in range(w):
            if any(abs(p - q) > 2 for p, q in zip(pa[x, y], pb[x, y])):
                return False
    return True


def main():
    if not shutil.which('rsvg-convert'):
        print('rsvg-convert is not installed: skipped')
        return 77
    write = '--write' in sys.argv[1:]
    svgs = sorted(f for f in os.listdir(CORPUS) if f.endswith('.svg'))
    bad = []
    with tempfile.TemporaryDirectory() as tmp:
        for f in svgs:
            ref = os.path.join(CORPUS, f[:-4] + '.png')
            out = ref if write else os.path.join(tmp, f[:-4] + '.png')
            render(os.path.join(CORPUS, f), out)
            if not write and (not os.path.exists(ref) or not same(out, ref)):
                bad.append(f)
    for f in bad:
        print('the reference of %s differs from a new rendering (run with --write to take it)' % f)
    print('%d files, %d differ' % (len(svgs), len(bad)))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
