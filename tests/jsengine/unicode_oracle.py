#!/usr/bin/env python3
"""Expected results for the script engine's Unicode tests, computed without
the engine: property sets read straight from the Unicode character database
files, and the normalization test lines.

Usage: unicode_oracle.py props UCD_DIR | norm UCD_DIR

props  one line per set: "kind name a-b a-b ..." (hex, inclusive ranges),
       kind gc, sc, scx or bp.
norm   the data lines of NormalizationTest.txt(.bz2), then "part1 a-b ..."
       with the code points of its @Part1 section.
"""
import bz2
import os
import sys


def read_ranges(path):
    """{value: [(a, b), ...]} of a file of "a..b ; value" lines."""
    sets = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            fields = [x.strip() for x in line.split(';')]
            r = fields[0].split('..')
            sets.setdefault(fields[1], []).append((int(r[0], 16), int(r[-1], 16)))
    return sets


def merge(ranges):
    """Sorted, joined inclusive ranges."""
    out = []
    for a, b in sorted(ranges):
        if out and a <= out[-1][1] + 1:
            out[-1] = (out[-1][0], max(out[-1][1], b))
        else:
            out.append((a, b))
    return out


def complement(ranges):
    out = []
    c = 0
    for a, b in merge(ranges):
        if a > c:
            out.append((c, a - 1))
        c = b + 1
    if c < 0x110000:
        out.append((c, 0x10FFFF))
    return out


def ranges_text(ranges):
    return ' '.join('%x-%x' % r for r in merge(ranges))


def props_lines(ucd):
    out = []
    gc = read_ranges(os.path.join(ucd, 'extracted', 'DerivedGeneralCategory.txt'))
    listed = [r for v in gc.values() for r in v]
    gc['Cn'] = gc.get('Cn', []) + complement(listed)
    unions = {'LC': 'Lu Ll Lt', 'L': 'Lu Ll Lt Lm Lo', 'M': 'Mn Mc Me', 'N': 'Nd Nl No',
              'S': 'Sm Sc Sk So', 'P': 'Pc Pd Ps Pe Pi Pf Po', 'Z': 'Zs Zl Zp', 'C': 'Cn Cc Cf Cs Co'}
    for name, cats in unions.items():
        gc[name] = [r for x in cats.split() for r in gc[x]]
    for name in sorted(gc):
        out.append('gc %s %s' % (name, ranges_text(gc[name])))

    # scripts by long name; the extension lists use the short names
    short_to_long = {}
    with open(os.path.join(ucd, 'PropertyValueAliases.txt'), encoding='utf-8') as f:
        for line in f:
            fields = [x.strip() for x in line.split('#', 1)[0].split(';')]
            if len(fields) >= 3 and fields[0] == 'sc':
                short_to_long[fields[1]] = fields[2]
    sc = read_ranges(os.path.join(ucd, 'Scripts.txt'))
    ext = {}
    for value, ranges in read_ranges(os.path.join(ucd, 'ScriptExtensions.txt')).items():
        for a, b in ranges:
            for c in range(a, b + 1):
                ext[c] = [short_to_long[x] for x in value.split()]
    for name in sorted(sc):
        out.append('sc %s %s' % (name, ranges_text(sc[name])))
        own = [(c, c) for a, b in sc[name] for c in range(a, b + 1) if c not in ext]
        extra = [(c, c) for c, lst in ext.items() if name in lst]
        out.append('scx %s %s' % (name, ranges_text(own + extra)))

    binary = {}
    for fname in ('PropList.txt', 'DerivedCoreProperties.txt', os.path.join('emoji', 'emoji-data.txt'),
                  os.path.join('extracted', 'DerivedBinaryProperties.txt')):
        binary.update(read_ranges(os.path.join(ucd, fname)))
    norm_props = read_ranges(os.path.join(ucd, 'DerivedNormalizationProps.txt'))
    binary['Changes_When_NFKC_Casefolded'] = norm_props['Changes_When_NFKC_Casefolded']
    binary['ASCII'] = [(0, 0x7F)]
    binary['Any'] = [(0, 0x10FFFF)]
    binary['Assigned'] = complement(gc['Cn'])
    names = ('ASCII_Hex_Digit Bidi_Control Dash Deprecated Diacritic Extender Hex_Digit IDS_Binary_Operator '
             'IDS_Trinary_Operator Ideographic Join_Control Logical_Order_Exception Noncharacter_Code_Point '
             'Pattern_Syntax Pattern_White_Space Quotation_Mark Radical Regional_Indicator Sentence_Terminal '
             'Soft_Dotted Terminal_Punctuation Unified_Ideograph Variation_Selector White_Space Bidi_Mirrored '
             'Emoji Emoji_Component Emoji_Modifier Emoji_Modifier_Base Emoji_Presentation Extended_Pictographic '
             'Default_Ignorable_Code_Point ID_Start Case_Ignorable ASCII Alphabetic Any Assigned Cased '
             'Changes_When_Casefolded Changes_When_Casemapped Changes_When_Lowercased '
             'Changes_When_NFKC_Casefolded Changes_When_Titlecased Changes_When_Uppercased Grapheme_Base '
             'Grapheme_Extend ID_Continue Lowercase Math Uppercase XID_Continue XID_Start').split()
    for name in names:
        out.append('bp %s %s' % (name, ranges_text(binary[name])))
    return out


def norm_lines(ucd):
    path = os.path.join(ucd, 'NormalizationTest.txt')
    if os.path.exists(path):
        text = open(path, encoding='utf-8').read()
    else:
        text = bz2.open(path + '.bz2', 'rt', encoding='utf-8').read()
    out = []
    part1 = set()
    part = None
    for line in text.splitlines():
        if line.startswith('@Part'):
            part = line.split()[0]
            continue
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        fields = line.split(';')[:5]
        out.append(';'.join(fields))
        if part == '@Part1':
            part1.add(int(fields[0], 16))
    out.append('part1 ' + ranges_text([(c, c) for c in part1]))
    return out


def main():
    mode = sys.argv[1]
    if mode == 'props':
        lines = props_lines(sys.argv[2])
    else:
        lines = norm_lines(sys.argv[2])
    sys.stdout.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
