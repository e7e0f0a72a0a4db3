#!/usr/bin/env python3
"""Generates gool_color_names.inc: the colour-name table and its perfect hash.

The hash of a name of length L is
    L + asso[s[2] + 1] + asso[s[L-1]] + (asso[s[3]] if L >= 4) + (asso[s[6]] if L >= 7)
over its bytes; every byte that no name uses at those places has the value
TABLE_SIZE, so a text containing one hashes beyond the table. The association
values are found by a seeded random search, so a run gives the same table.

Usage: gen_color_names.py > gool_color_names.inc   (takes a minute or two)
"""
import random
import sys
from collections import Counter

TABLE_SIZE = 595      # hash values 0..594
MAX_ASSO = 140        # 24 + 4 * 140 stays inside the table

# Named colours (sRGB, "#rrggbb"). Some spellings are absent on purpose and
# two values differ from the common published ones; style sheets written for
# the engine rely on both.
NAMED = """
aliceblue f0f8ff antiquewhite faebd7 aqua 00ffff aquamarine 7fffd4 azure f0ffff
beige f5f5dc bisque ffe4c4 black 000000 blanchedalmond ffebcd blue 0000ff
blueviolet 8a2be2 brown a52a2a burlywood deb887 cadetblue 5f9ea0 chartreuse 7fff00
chocolate d2691e coral ff7f50 cornflowerblue 6495ed cornsilk fff8dc crimson dc143c
cyan 00ffff darkblue 00008b darkcyan 008b8b darkgoldenrod b8860b darkgray a9a9a9
darkgreen 006400 darkkhaki bdb76b darkmagenta 8b008b darkolivegreen 556b2f
darkorange ff8c00 darkorchid 9932cc darkred 8b0000 darksalmon e9967a
darkseagreen 8fbc8f darkslateblue 483d8b darkslategray 2f4f4f darkturquoise 00ced1
darkviolet 9400d3 deeppink ff1493 deepskyblue 00bfff dimgray 696969
dodgerblue 1e90ff firebrick b22222 floralwhite fffaf0 forestgreen 228b22
fuchsia ff00ff gainsboro dcdcdc ghostwhite f8f8ff gold ffd700 goldenrod daa520
gray 808080 green 008000 greenyellow adff2f grey 808080 honeydew f0fff0
hotpink ff69b4 indianred cd5c5c indigo 4b0082 ivory fffff0 khaki f0e68c
lavender e6e6fa lavenderblush fff0f5 lawngreen 7cfc00 lemonchiffon fffacd
lightblue add8e6 lightcoral f08080 lightcyan e0ffff lightgoldenrodyellow fafad2
lightgreen 90ee90 lightgrey d3d3d3 lightpink ffb6c1 lightsalmon ffa07a
lightseagreen 20b2aa lightskyblue 87cefa lightslategray 778899 lightsteelblue b0c4de
lightyellow ffffe0 lime 00ff00 limegreen 32cd32 linen faf0e6 magenta ff00ff
maroon 800000 mediumaquamarine 66cdaa mediumblue 0000cd mediumorchid ba55d3
mediumpurple 9370d8 mediumseagreen 3cb371 mediumslateblue 7b68ee
mediumspringgreen 00fa9a mediumturquoise 48d1cc mediumvioletred c71585
midnightblue 191970 mintcream f5fffa mistyrose ffe4e1 moccasin ffe4b5
navajowhite ffdead navy 000080 oldlace fdf5e6 olive 808000 olivedrab 6b8e23
orange ffa500 orangered ff4500 orchid da70d6 palegoldenrod eee8aa palegreen 98fb98
paleturquoise afeeee palevioletred d87093 papayawhip ffefd5 peachpuff ffdab9
peru cd853f pink ffc0cb plum dda0dd powderblue b0e0e6 purple 800080 red ff0000
rosybrown bc8f8f royalblue 4169e1 saddlebrown 8b4513 salmon fa8072
sandybrown f4a460 seagreen 2e8b57 seashell fff5ee sienna a0522d silver c0c0c0
skyblue 87ceeb slateblue 6a5acd slategray 708090 snow fffafa springgreen 00ff7f
steelblue 4682b4 tan d2b48c teal 008080 thistle d8bfd8 tomato ff6347
turquoise 40e0d0 violet ee82ee wheat f5deb3 white ffffff whitesmoke f5f5f5
yellow ffff00 yellowgreen 9acd32
feldspar d19275 lightslateblue 8470ff violetred d02090
"""

# System-colour names and the low byte n of their code 0xFF000000 + n.
SYSTEM = [
    ("desktopbackground", 0x01), ("activecaption", 0x02), ("currentcolor", 0x03),
    ("window", 0x05), ("windowtext", 0x08), ("activecaptiontext", 0x09),
    ("appworkspace", 0x0C), ("highlight", 0x0D), ("highlighttext", 0x0E),
    ("threedface", 0x0F), ("threedshadow", 0x10), ("graytext", 0x11),
    ("threedtext", 0x12), ("inactivecaptiontext", 0x13), ("threedhighlight", 0x14),
    ("threeddarkshadow", 0x15), ("threedlight", 0x16), ("infotext", 0x17),
    ("infobackground", 0x18), ("inactivecaption", 0x1C), ("scrollbar", 0x1F),
    ("threedlightshadow", 0x20), ("invert", 0x21), ("menuhighlight", 0x22),
    ("menuhighlighttext", 0x23), ("windowborder", 0x24), ("gridcolor", 0x25),
    ("window-accent-color", 0x26), ("window-accent-text-color", 0x27),
    ("window-system-background", 0x28),
]


def rows():
    words = NAMED.split()
    out = []
    for name, hexv in zip(words[0::2], words[1::2]):
        r, g, b = int(hexv[0:2], 16), int(hexv[2:4], 16), int(hexv[4:6], 16)
        out.append((name, b << 16 | g << 8 | r))          # 0x00BBGGRR
    out.append(("transparent", 0xFFFFFFFF))
    out += [(name, 0xFF000000 + n) for name, n in SYSTEM]
    return out


def key_places(name):
    k = [ord(name[2]) + 1, ord(name[-1])]
    if len(name) >= 4:
        k.append(ord(name[3]))
    if len(name) >= 7:
        k.append(ord(name[6]))
    return k


def hash_of(asso, name):
    return len(name) + sum(asso[i] for i in key_places(name))


def search(names):
    random.seed(1)
    used = sorted({i for n in names for i in key_places(n)})
    for _ in range(200):
        asso = {i: random.randint(0, MAX_ASSO) for i in used}

        def collisions():
            c = Counter(hash_of(asso, n) for n in names)
            return sum(v - 1 for v in c.values() if v > 1)

        cur = collisions()
        for _ in range(20000):
            if cur == 0:
                return asso
            c = Counter(hash_of(asso, n) for n in names)
            name = random.choice([n for n in names if c[hash_of(asso, n)] > 1])
            i = random.choice(key_places(name))
            old = asso[i]
            asso[i] = random.randint(0, MAX_ASSO)
            new = collisions()
            if new <= cur:
                cur = new
            else:
                asso[i] = old
    raise SystemExit("no collision-free hash found")


def main():
    table = rows()
    names = [n for n, _ in table]
    assert len(table) == 175 and len(set(names)) == 175
    assert all(3 <= len(n) <= 24 for n in names)
    found = search(names)
    asso = [found.get(i, TABLE_SIZE) for i in range(257)]
    slots = [-1] * TABLE_SIZE
    for i, n in enumerate(names):
        h = hash_of(asso, n)
        assert h < TABLE_SIZE and slots[h] == -1
        slots[h] = i
    w = sys.stdout.write
    w("// Generated by gen_color_names.py - do not edit.\n")
    w("const uint16_t asso_values[257] = {\n")
    for i in range(0, 257, 16):
        w("    " + " ".join("%d," % x for x in asso[i:i + 16]) + "\n")
    w("};\n")
    w("const color_name_row rows[%d] = {\n" % len(table))
    for n, v in table:
        w('    {"%s", %d, 0x%08X},\n' % (n, len(n), v))
    w("};\n")
    w("const int16_t slots[%d] = {\n" % TABLE_SIZE)
    for i in range(0, TABLE_SIZE, 20):
        w("    " + " ".join("%d," % x for x in slots[i:i + 20]) + "\n")
    w("};\n")


if __name__ == "__main__":
    main()
