#!/usr/bin/env python3
"""Writes engine/tool/tl_unicode_data.cpp: the character-class ranges and the
simple case map of the engine's Unicode functions (engine/tool/tl_unicode).

The engine's tables describe the Unicode 5.1 repertoire. They are computed from
the Unicode character database that Debian's unicode-data package installs
(/usr/share/unicode): UnicodeData.txt gives each code point's properties and
DerivedAge.txt tells which code points were assigned by version 5.1; newer code
points are left out, the kept ones carry the properties the installed database
gives them.

Usage:
  python3 tools/unicode/gen_unicode_tables.py [--ucd DIR] [--out FILE] [--quiet]

Without --out the source text goes to stdout. Unless --quiet is given, the
generated counts are printed to stderr next to the counts the engine's tables
had when they were built from the 5.1 database itself.
"""

import argparse
import os
import re
import sys

# The repertoire: code points assigned in this version or earlier.
REPERTOIRE = (5, 1)

CLASS_COUNT = 51

# The 51 classes by index: (kind, key, description). Kinds: 'gc' a general
# category, 'bidi' a bidirectional class, 'special' a class computed below,
# None a class that is never set.
CLASSES = [
    ('gc', 'Mn', 'non-spacing mark'),
    ('gc', 'Mc', 'spacing mark'),
    ('gc', 'Me', 'enclosing mark'),
    ('gc', 'Nd', 'decimal digit'),
    ('gc', 'Nl', 'letter number'),
    ('gc', 'No', 'other number'),
    ('gc', 'Zs', 'space separator'),
    ('gc', 'Zl', 'line separator'),
    ('gc', 'Zp', 'paragraph separator'),
    ('gc', 'Cc', 'control'),
    ('gc', 'Cf', 'format'),
    ('special', 'supplementary', 'supplementary code point'),
    ('gc', 'Co', 'private use'),
    (None, 'unassigned', 'unassigned, never set'),
    ('gc', 'Lu', 'uppercase letter'),
    ('gc', 'Ll', 'lowercase letter'),
    ('gc', 'Lt', 'titlecase letter'),
    ('gc', 'Lm', 'modifier letter'),
    ('gc', 'Lo', 'other letter'),
    ('gc', 'Pc', 'connector punctuation'),
    ('gc', 'Pd', 'dash'),
    ('gc', 'Ps', 'open punctuation'),
    ('gc', 'Pe', 'close punctuation'),
    ('gc', 'Po', 'other punctuation'),
    ('gc', 'Sm', 'math symbol'),
    ('gc', 'Sc', 'currency symbol'),
    ('gc', 'Sk', 'modifier symbol'),
    ('gc', 'So', 'other symbol'),
    ('special', 'L', 'bidi left-to-right, private use included'),
    ('bidi', 'R', 'bidi right-to-left'),
    ('bidi', 'EN', 'bidi European number'),
    ('bidi', 'ES', 'bidi European separator'),
    ('bidi', 'ET', 'bidi European terminator'),
    ('bidi', 'AN', 'bidi Arabic number'),
    ('bidi', 'CS', 'bidi common separator'),
    ('bidi', 'B', 'bidi paragraph separator'),
    ('bidi', 'S', 'bidi segment separator'),
    ('bidi', 'WS', 'bidi white space'),
    ('bidi', 'ON', 'bidi other neutral, with BN, NSM and the embedding controls'),
    ('special', 'canonical', 'has a canonical decomposition'),
    (None, 'none', 'never set'),
    (None, 'none', 'never set'),
    (None, 'none', 'never set'),
    (None, 'none', 'never set'),
    (None, 'none', 'never set'),
    (None, 'none', 'never set'),
    ('special', 'defined', 'assigned, private use excluded'),
    ('gc', 'Pi', 'initial quote'),
    ('gc', 'Pf', 'final quote'),
    ('bidi', 'AL', 'bidi Arabic letter'),
    ('special', 'cased', 'keyed in the case map'),
]
assert len(CLASSES) == CLASS_COUNT

# Bidirectional classes folded into ON.
BIDI_INTO_ON = {'ON', 'BN', 'NSM', 'LRE', 'LRO', 'RLE', 'RLO', 'PDF'}
BIDI_KEPT = {'L', 'R', 'EN', 'ES', 'ET', 'AN', 'CS', 'B', 'S', 'WS', 'AL'}

# Outside the basic plane the left-to-right class is these ranges as a whole.
L_SUPPLEMENTARY = [(0x10000, 0x2A6D6), (0x2F800, 0x2FA1D),
                   (0xF0000, 0xFFFFD), (0x100000, 0x10FFFD)]

# The counts of the tables built from the 5.1 database, printed beside the
# generated ones.
RANGES_51 = [160, 85, 5, 33, 11, 30, 8, 1, 1, 2, 14, 1, 3, 0, 591, 598, 10, 39,
             279, 6, 14, 72, 70, 108, 65, 14, 26, 134, 393, 33, 10, 9, 19, 4,
             13, 5, 3, 8, 305, 223, 0, 0, 0, 0, 0, 0, 442, 11, 10, 22, 108]
TRIPLES_51 = (1019, 1027, 4)
KEYED_51 = 2050


def fail(message):
    sys.stderr.write('gen_unicode_tables: %s\n' % message)
    sys.exit(1)


def data_lines(path):
    """The data lines of a database file, comments and blank lines dropped."""
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line:
                yield line


def parse_range(text):
    first, _, last = text.strip().partition('..')
    first = int(first, 16)
    return first, int(last, 16) if last else first


def read_repertoire(ucd):
    """Code points whose DerivedAge version is REPERTOIRE or older."""
    kept = set()
    for line in data_lines(os.path.join(ucd, 'DerivedAge.txt')):
        cps, version = [x.strip() for x in line.split(';')[:2]]
        major, minor = (int(x) for x in version.split('.'))
        if (major, minor) <= REPERTOIRE:
            first, last = parse_range(cps)
            kept.update(range(first, last + 1))
    return kept


def database_version(ucd):
    with open(os.path.join(ucd, 'DerivedAge.txt'), encoding='utf-8') as f:
        m = re.match(r'#\s*DerivedAge-([0-9.]+)\.txt', f.readline())
    if not m:
        fail('DerivedAge.txt does not name its version')
    return m.group(1)


def read_unicode_data(ucd):
    """Code point -> its fields in UnicodeData.txt, with the <..., First> and
    <..., Last> pairs expanded to every code point they cover."""
    rows = {}
    pending = None
    with open(os.path.join(ucd, 'UnicodeData.txt'), encoding='utf-8') as f:
        for line in f:
            fields = line.rstrip('\n').split(';')
            if len(fields) != 15:
                continue
            cp = int(fields[0], 16)
            if fields[1].endswith(', First>'):
                pending = cp
                continue
            if fields[1].endswith(', Last>'):
                if pending is None:
                    fail('range end without start at %04X' % cp)
                for c in range(pending, cp + 1):
                    rows[c] = fields
                pending = None
                continue
            rows[cp] = fields
    return rows


def to_ranges(cps):
    """Sorted inclusive ranges covering a set of code points."""
    out = []
    for c in sorted(cps):
        if out and out[-1][1] + 1 == c:
            out[-1][1] = c
        else:
            out.append([c, c])
    return [tuple(r) for r in out]


def build(ucd):
    kept = read_repertoire(ucd)
    rows = {cp: f for cp, f in read_unicode_data(ucd).items() if cp in kept}
    # Surrogate code points belong to no class at all.
    rows = {cp: f for cp, f in rows.items() if f[2] != 'Cs'}

    by_gc = {}
    by_bidi = {}
    canonical = set()
    for cp, f in rows.items():
        by_gc.setdefault(f[2], set()).add(cp)
        bidi = f[4]
        if bidi in BIDI_INTO_ON:
            bidi = 'ON'
        elif bidi not in BIDI_KEPT:
            fail('unexpected bidi class %s at %04X' % (bidi, cp))
        by_bidi.setdefault(bidi, set()).add(cp)
        # A decomposition field without a <tag> is canonical. The Hangul
        # syllables decompose by rule and have no field, so they are not in
        # this class.
        if f[5] and not f[5].startswith('<'):
            canonical.add(cp)

    # Simple case mappings. A mapping is kept only when its target is itself
    # in the repertoire, so that every pair has both of its ends in the tables.
    def mapping(text):
        if not text:
            return None
        target = int(text, 16)
        return target if target in rows else None

    lower_only, upper_only, both = [], [], []
    for cp in sorted(rows):
        f = rows[cp]
        upper, lower, title = mapping(f[12]), mapping(f[13]), mapping(f[14])
        # An empty titlecase field means the titlecase is the uppercase.
        if not f[14]:
            title = upper
        if upper is None and lower is None:
            if title is not None and title != cp:
                fail('%04X has a titlecase mapping only' % cp)
            continue
        if title is None:
            title = cp
        for target in (upper, lower, title):
            if target is not None and (cp < 0x10000) != (target < 0x10000):
                fail('%04X maps across the basic plane boundary' % cp)
        if upper is None:
            lower_only.append((cp, lower, title))
        elif lower is None:
            upper_only.append((cp, upper, title))
        else:
            both.append((cp, upper, lower))
    keyed = {t[0] for t in lower_only + upper_only + both}

    classes = []
    for kind, key, _ in CLASSES:
        if kind == 'gc':
            cps = by_gc.get(key, set())
        elif kind == 'bidi':
            cps = by_bidi.get(key, set())
        elif key == 'supplementary':
            classes.append([(0x10000, 0x10FFFF)])
            continue
        elif key == 'L':
            bmp = {c for c in by_bidi.get('L', set()) | by_gc.get('Co', set()) if c < 0x10000}
            classes.append(to_ranges(bmp) + L_SUPPLEMENTARY)
            continue
        elif key == 'canonical':
            cps = canonical
        elif key == 'defined':
            cps = {c for c, f in rows.items() if f[2] != 'Co'}
        elif key == 'cased':
            cps = keyed
        else:
            cps = set()
        classes.append(to_ranges(cps))
    return classes, (lower_only, upper_only, both)


def check(classes, segments):
    for i, ranges in enumerate(classes):
        for (a, b), (c, d) in zip(ranges, ranges[1:]):
            if not (a <= b < c <= d):
                fail('class %d: ranges out of order at %04X' % (i, c))
    words = 2 * sum(len(r) for r in classes)
    if words >= 0xFFFF:
        fail('%d range words do not fit the 16-bit offsets' % words)
    for seg in segments:
        keys = [t[0] for t in seg]
        if keys != sorted(set(keys)):
            fail('case map segment not strictly ascending')


def emit(classes, segments, version):
    out = []
    w = out.append
    w('// Generated by tools/unicode/gen_unicode_tables.py - do not edit.')
    w('// Command: python3 tools/unicode/gen_unicode_tables.py --out engine/tool/tl_unicode_data.cpp')
    w('// Source: Unicode character database %s (Debian unicode-data), code points' % version)
    w('// assigned by Unicode %d.%d.' % REPERTOIRE)
    w('//')
    w('// The character-class ranges and the simple case map read by engine/tool/tl_unicode.')
    w('#include "engine/tool/tl_unicode.h"')
    w('')
    offsets = []
    at = 0
    for ranges in classes:
        offsets.append(at if ranges else 0xFFFF)
        at += 2 * len(ranges)
    offsets.append(at)
    w('// Word index of each class\'s first range; 0xFFFF for a class without')
    w('// ranges; the last entry is the number of words.')
    w('const uint16_t unicode_class_offsets[unicode_class_count + 1] = {')
    for i in range(0, len(offsets), 8):
        w('  ' + ' '.join('%d,' % o for o in offsets[i:i + 8]))
    w('};')
    w('')
    w('// Inclusive ranges (first, last), class after class.')
    w('const uint32_t unicode_class_ranges[%d] = {' % at)
    for i, ranges in enumerate(classes):
        kind, key, text = CLASSES[i]
        name = key if kind in ('gc', 'bidi') else ''
        w('  // %d %s%s%s: %d ranges' % (i, name, ' ' if name else '', text, len(ranges)))
        for j in range(0, len(ranges), 4):
            w('  ' + ' '.join('0x%04X, 0x%04X,' % r for r in ranges[j:j + 4]))
    w('};')
    w('')
    lower_only, upper_only, both = segments
    size = 3 * (len(lower_only) + len(upper_only) + len(both))
    w('// Triples in three segments, each ascending by its first word:')
    w('//   1. a lowercase and no uppercase mapping: (code point, lowercase, titlecase)')
    w('//   2. an uppercase and no lowercase mapping: (code point, uppercase, titlecase)')
    w('//   3. both: (code point, uppercase, lowercase)')
    w('// A column without a mapping holds the code point itself.')
    w('const uint32_t unicode_case_map[%d] = {' % size)
    for n, seg in enumerate(segments):
        w('  // segment %d: %d triples' % (n + 1, len(seg)))
        for j in range(0, len(seg), 3):
            w('  ' + ' '.join('0x%04X, 0x%04X, 0x%04X,' % t for t in seg[j:j + 3]))
    w('};')
    w('')
    w('// Word counts of segments 1 and 2.')
    w('const uint16_t unicode_case_lengths[2] = {%d, %d};' % (3 * len(lower_only), 3 * len(upper_only)))
    w('const uint32_t unicode_case_map_size = %d;' % size)
    return '\n'.join(out) + '\n'


def report(classes, segments):
    e = sys.stderr.write
    e('class             generated   Unicode 5.1\n')
    for i, ranges in enumerate(classes):
        kind, key, _ = CLASSES[i]
        mark = '' if len(ranges) == RANGES_51[i] else '   differs'
        e('%2d %-14s %9d %13d%s\n' % (i, key, len(ranges), RANGES_51[i], mark))
    total = sum(len(r) for r in classes)
    e('ranges            %9d %13d\n' % (total, sum(RANGES_51)))
    e('range words       %9d %13d\n' % (2 * total, 2 * sum(RANGES_51)))
    for n, seg in enumerate(segments):
        e('case segment %d    %9d %13d triples\n' % (n + 1, len(seg), TRIPLES_51[n]))
    keyed = sum(len(s) for s in segments)
    e('keyed code points %9d %13d\n' % (keyed, KEYED_51))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--ucd', default='/usr/share/unicode',
                        help='folder of the Unicode character database')
    parser.add_argument('--out', help='file to write (default: stdout)')
    parser.add_argument('--quiet', action='store_true', help='do not print the counts')
    args = parser.parse_args()
    for name in ('UnicodeData.txt', 'DerivedAge.txt'):
        if not os.path.isfile(os.path.join(args.ucd, name)):
            fail('%s not found in %s (install the unicode-data package)' % (name, args.ucd))
    classes, segments = build(args.ucd)
    check(classes, segments)
    text = emit(classes, segments, database_version(args.ucd))
    if args.out:
        with open(args.out, 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    if not args.quiet:
        report(classes, segments)


if __name__ == '__main__':
    main()
