#!/usr/bin/env python3
"""Reference answers of the engine's Unicode functions for every code point.

Computed straight from the Unicode character database (the extracted property
files for categories, bidi classes and decompositions, UnicodeData.txt for the
simple case mappings, Blocks.txt for the writing-system groups), restricted to
the code points that DerivedAge.txt lists as assigned by Unicode 5.1.

Output (stdout), hexadecimal numbers:
  C first last mask1 mask2      class bits, runs covering U+0000-U+10FFFF
  M code lower upper title      results of the case functions, listed only
                                where one of them differs from the code point
  S first last group            writing-system group runs (group 0 left out)
  V version                     the database version
Usage: unicode_reference.py [UCD folder]
"""

import os
import re
import sys

UCD = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/unicode'
LIMIT = 0x110000

GC_BIT = {
    'Mn': 0, 'Mc': 1, 'Me': 2, 'Nd': 3, 'Nl': 4, 'No': 5, 'Zs': 6, 'Zl': 7,
    'Zp': 8, 'Cc': 9, 'Cf': 10, 'Co': 12, 'Lu': 14, 'Ll': 15, 'Lt': 16,
    'Lm': 17, 'Lo': 18, 'Pc': 19, 'Pd': 20, 'Ps': 21, 'Pe': 22, 'Po': 23,
    'Sm': 24, 'Sc': 25, 'Sk': 26, 'So': 27, 'Pi': 47, 'Pf': 48,
}
# Long bidi class names of the extracted file -> class index.
BIDI_BIT = {
    'Left_To_Right': 28, 'Right_To_Left': 29, 'European_Number': 30,
    'European_Separator': 31, 'European_Terminator': 32, 'Arabic_Number': 33,
    'Common_Separator': 34, 'Paragraph_Separator': 35, 'Segment_Separator': 36,
    'White_Space': 37, 'Other_Neutral': 38, 'Boundary_Neutral': 38,
    'Nonspacing_Mark': 38, 'Left_To_Right_Embedding': 38,
    'Left_To_Right_Override': 38, 'Right_To_Left_Embedding': 38,
    'Right_To_Left_Override': 38, 'Pop_Directional_Format': 38,
    'Arabic_Letter': 49,
}
BIDI_SHORT = {
    'L': 'Left_To_Right', 'R': 'Right_To_Left', 'EN': 'European_Number',
    'ES': 'European_Separator', 'ET': 'European_Terminator', 'AN': 'Arabic_Number',
    'CS': 'Common_Separator', 'B': 'Paragraph_Separator', 'S': 'Segment_Separator',
    'WS': 'White_Space', 'ON': 'Other_Neutral', 'BN': 'Boundary_Neutral',
    'NSM': 'Nonspacing_Mark', 'LRE': 'Left_To_Right_Embedding',
    'LRO': 'Left_To_Right_Override', 'RLE': 'Right_To_Left_Embedding',
    'RLO': 'Right_To_Left_Override', 'PDF': 'Pop_Directional_Format',
    'AL': 'Arabic_Letter', 'LRI': 'Left_To_Right_Isolate',
    'RLI': 'Right_To_Left_Isolate', 'FSI': 'First_Strong_Isolate',
    'PDI': 'Pop_Directional_Isolate',
}
# Hangul syllables.
HANGUL_FIRST, HANGUL_LAST = 0xAC00, 0xD7A3
# Left-to-right outside the basic plane: these ranges whole.
WIDE_L = ((0x10000, 0x2A6D6), (0x2F800, 0x2FA1D), (0xF0000, 0xFFFFD), (0x100000, 0x10FFFD))

# Writing-system groups: whole blocks by name, then parts of blocks.
BLOCK_GROUP = {
    'Cyrillic': 1, 'Hebrew': 5, 'Arabic': 4, 'Hangul Jamo': 6,
    'Miscellaneous Symbols': 7, 'Dingbats': 7,
    'Miscellaneous Mathematical Symbols-A': 7,
    'Miscellaneous Symbols and Arrows': 7, 'Hiragana': 3, 'Katakana': 3,
    'Hangul Compatibility Jamo': 6, 'Katakana Phonetic Extensions': 3,
    'Enclosed CJK Letters and Months': 6,
    'CJK Unified Ideographs Extension A': 2, 'Yijing Hexagram Symbols': 2,
    'CJK Unified Ideographs': 2, 'Hangul Jamo Extended-A': 6,
    'Hangul Syllables': 6, 'Hangul Jamo Extended-B': 6,
    'CJK Compatibility Ideographs': 2, 'CJK Unified Ideographs Extension B': 2,
    'CJK Compatibility Ideographs Supplement': 2,
}
PART_GROUP = (
    (0x25FB, 0x25FE, 7),                      # inside Geometric Shapes
    (0xFF00, 0xFF64, 2), (0xFF65, 0xFF9F, 3),  # Halfwidth and Fullwidth Forms
    (0xFFA0, 0xFFDC, 6), (0xFFE0, 0xFFEE, 2),
    (0x1B000, 0x1B001, 3),                    # first two of Kana Supplement
    (0x1F000, 0x1FFFF, 7),                    # the rest of plane 1
)


def records(name):
    """(first, last, fields) of every data line of a database file."""
    with open(os.path.join(UCD, name), encoding='utf-8') as f:
        for line in f:
            body = line.split('#')[0]
            if ';' not in body:
                continue
            cps, *fields = [x.strip() for x in body.split(';')]
            a, _, b = cps.partition('..')
            yield int(a, 16), int(b or a, 16), fields


def missing_defaults(name):
    """The '# @missing:' default lines of a file, in file order."""
    out = []
    with open(os.path.join(UCD, name), encoding='utf-8') as f:
        for line in f:
            m = re.match(r'#\s*@missing:\s*([0-9A-F]+)\.\.([0-9A-F]+)\s*;\s*(\w+)', line)
            if m:
                out.append((int(m.group(1), 16), int(m.group(2), 16), m.group(3)))
    return out


def main():
    # Repertoire: assigned by 5.1.
    old = bytearray(LIMIT)
    for a, b, (version,) in records('DerivedAge.txt'):
        if tuple(int(x) for x in version.split('.')) <= (5, 1):
            old[a:b + 1] = b'\1' * (b - a + 1)

    gc = ['Cn'] * LIMIT
    for a, b, (value,) in records('extracted/DerivedGeneralCategory.txt'):
        gc[a:b + 1] = [value] * (b - a + 1)

    bidi = [None] * LIMIT
    for a, b, value in missing_defaults('extracted/DerivedBidiClass.txt'):
        bidi[a:b + 1] = [value] * (b - a + 1)
    for a, b, (value,) in records('extracted/DerivedBidiClass.txt'):
        bidi[a:b + 1] = [BIDI_SHORT[value]] * (b - a + 1)

    canonical = bytearray(LIMIT)
    for a, b, (value,) in records('extracted/DerivedDecompositionType.txt'):
        if value == 'Canonical':
            canonical[a:b + 1] = b'\1' * (b - a + 1)
    # Only decompositions that the database spells out count; the Hangul
    # syllables decompose by rule.
    canonical[HANGUL_FIRST:HANGUL_LAST + 1] = bytes(HANGUL_LAST - HANGUL_FIRST + 1)

    # Assigned characters: not reserved, not a noncharacter, not a surrogate.
    is_assigned = bytearray(LIMIT)
    for c in range(LIMIT):
        if old[c] and gc[c] not in ('Cn', 'Cs'):
            is_assigned[c] = 1

    # Simple case mappings whose targets are in the repertoire too.
    upper, lower, title = {}, {}, {}
    with open(os.path.join(UCD, 'UnicodeData.txt'), encoding='utf-8') as f:
        for line in f:
            fld = line.split(';')
            c = int(fld[0], 16)
            if not is_assigned[c]:
                continue
            u = int(fld[12], 16) if fld[12] else None
            l = int(fld[13], 16) if fld[13] else None
            # An empty titlecase field means the titlecase is the uppercase.
            t = int(fld[14], 16) if fld[14].strip() else u
            if u is not None and is_assigned[u]:
                upper[c] = u
            if l is not None and is_assigned[l]:
                lower[c] = l
            if t is not None and is_assigned[t]:
                title[c] = t

    out = sys.stdout
    with open(os.path.join(UCD, 'DerivedAge.txt'), encoding='utf-8') as f:
        out.write('V %s\n' % re.search(r'DerivedAge-([0-9.]+)\.txt', f.readline()).group(1))

    wide_l = bytearray(LIMIT)
    for a, b in WIDE_L:
        wide_l[a:b + 1] = b'\1' * (b - a + 1)
    keyed = set(upper) | set(lower)

    run_start, run = 0, None
    write = out.write
    for c in range(LIMIT):
        bits = 0
        if is_assigned[c]:
            g = gc[c]
            bits = 1 << GC_BIT[g]
            if g == 'Co':
                if c < 0x10000:
                    bits |= 1 << 28
            else:
                bits |= 1 << 46
            k = BIDI_BIT[bidi[c]]
            if k != 28 or c < 0x10000:
                bits |= 1 << k
            if canonical[c]:
                bits |= 1 << 39
            if c in keyed:
                bits |= 1 << 50
        if c >= 0x10000:
            bits |= 1 << 11
            if wide_l[c]:
                bits |= 1 << 28
        if bits != run:
            if run is not None:
                write('C %X %X %X %X\n' % (run_start, c - 1, run & 0xFFFFFFFF, run >> 32))
            run_start, run = c, bits
    write('C %X %X %X %X\n' % (run_start, LIMIT - 1, run & 0xFFFFFFFF, run >> 32))

    # The case functions map letters only.
    for c in sorted(set(upper) | set(lower) | set(title)):
        if gc[c] not in ('Lu', 'Ll', 'Lt'):
            continue
        lo, up, ti = lower.get(c, c), upper.get(c, c), title.get(c, c)
        if (lo, up, ti) != (c, c, c):
            out.write('M %X %X %X %X\n' % (c, lo, up, ti))

    groups = []
    for a, b, (name,) in records('Blocks.txt'):
        if name in BLOCK_GROUP:
            groups.append((a, b, BLOCK_GROUP[name]))
    groups += PART_GROUP
    for a, b, g in sorted(groups):
        out.write('S %X %X %X\n' % (a, b, g))


if __name__ == '__main__':
    main()
