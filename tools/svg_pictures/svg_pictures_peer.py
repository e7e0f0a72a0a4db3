#!/usr/bin/python3
"""Renders the SVG picture corpus with rsvg-convert (white background, the
files' own size, and the square files again at each of SIZES pixels into
sized/NAME_SIZE.png, the pictures of the files used as images) and checks the checked-in reference pictures against the
new ones, or writes them with --write.

Exit 77 (skipped) when rsvg-convert is not installed. A reference matches
when its size is the same and no channel of any pixel is off by more than 2
(a renderer update may round differently; a changed picture fails)."""
import os
import shutil
import subprocess
import sys
import tempfile

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests', 'html', 'data', 'svg_pictures')


SIZES = (64, 128)
SQUARE = ('arcs', 'evenodd', 'gradients', 'groups', 'reuse', 'shapes', 'strokes')


def render(svg, png, size=None):
    scale = ['-w', str(size), '-h', str(size)] if size else []
    subprocess.run(['rsvg-convert', '-b', 'white'] + scale + [svg, '-o', png], check=True)


def same(a, b):
    from PIL import Image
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
    jobs = [(f, f[:-4] + '.png', None) for f in svgs]
    jobs += [(n + '.svg', os.path.join('sized', '%s_%d.png' % (n, z)), z) for n in SQUARE for z in SIZES]
    os.makedirs(os.path.join(CORPUS, 'sized'), exist_ok=True)
    bad = []
    with tempfile.TemporaryDirectory() as tmp:
        for f, png, size in jobs:
            ref = os.path.join(CORPUS, png)
            out = ref if write else os.path.join(tmp, os.path.basename(png))
            render(os.path.join(CORPUS, f), out, size)
            if not write and (not os.path.exists(ref) or not same(out, ref)):
                bad.append(png)
    for f in bad:
        print('the reference %s differs from a new rendering (run with --write to take it)' % f)
    print('%d pictures, %d differ' % (len(jobs), len(bad)))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
