#!/usr/bin/env python3
"""Writes engine/jsengine/unicode/js_unicode_tables.inc, the script engine's Unicode
tables, from the Unicode character database files (Debian's unicode-data
package installs them under /usr/share/unicode).

The tables and their byte layouts are read by engine/jsengine/unicode/js_unicode.cpp:
  - the case-conversion runs with their extension table, and the extra
    cased code points;
  - the decomposition runs, their data and short codes, the combining-class
    runs with their block index, and the composition table;
  - the general-category runs, the script runs, the script-extension runs;
  - 50 run-length bit tables of binary properties (with block indexes for the
    identifier and case tests), and the name lists of categories, scripts and
    binary properties.
Every table is decoded again here and compared with the source data before
anything is written, so a layout mistake stops the generator.

Usage: gen_js_unicode_tables.py [--ucd DIR] [--output FILE]
(without --output the text goes to the standard output)
"""
import argparse
import bisect
import collections
import os
import sys

MAX_CP = 0x110000

# ---- name lists ----------------------------------------------------------------------------

# General categories: the 30 single categories in table order, then unions.
GC_NAMES = [
    ('Cn', 'Unassigned'), ('Lu', 'Uppercase_Letter'), ('Ll', 'Lowercase_Letter'),
    ('Lt', 'Titlecase_Letter'), ('Lm', 'Modifier_Letter'), ('Lo', 'Other_Letter'),
    ('Mn', 'Nonspacing_Mark'), ('Mc', 'Spacing_Mark'), ('Me', 'Enclosing_Mark'),
    ('Nd', 'Decimal_Number', 'digit'), ('Nl', 'Letter_Number'), ('No', 'Other_Number'),
    ('Sm', 'Math_Symbol'), ('Sc', 'Currency_Symbol'), ('Sk', 'Modifier_Symbol'),
    ('So', 'Other_Symbol'), ('Pc', 'Connector_Punctuation'), ('Pd', 'Dash_Punctuation'),
    ('Ps', 'Open_Punctuation'), ('Pe', 'Close_Punctuation'), ('Pi', 'Initial_Punctuation'),
    ('Pf', 'Final_Punctuation'), ('Po', 'Other_Punctuation'), ('Zs', 'Space_Separator'),
    ('Zl', 'Line_Separator'), ('Zp', 'Paragraph_Separator'), ('Cc', 'Control', 'cntrl'),
    ('Cf', 'Format'), ('Cs', 'Surrogate'), ('Co', 'Private_Use'),
    ('LC', 'Cased_Letter'), ('L', 'Letter'), ('M', 'Mark', 'Combining_Mark'),
    ('N', 'Number'), ('S', 'Symbol'), ('P', 'Punctuation', 'punct'), ('Z', 'Separator'),
    ('C', 'Other'),
]
GC_UNIONS = [
    ['Lu', 'Ll', 'Lt'], ['Lu', 'Ll', 'Lt', 'Lm', 'Lo'], ['Mn', 'Mc', 'Me'],
    ['Nd', 'Nl', 'No'], ['Sm', 'Sc', 'Sk', 'So'], ['Pc', 'Pd', 'Ps', 'Pe', 'Pi', 'Pf', 'Po'],
    ['Zs', 'Zl', 'Zp'], ['Cn', 'Cc', 'Cf', 'Cs', 'Co'],
]
GC_SINGLE = [n[0] for n in GC_NAMES[:30]]
GC_ALT_LU_LL = 31  # a run of alternating Lu and Ll code points, Lu first

# Scripts in table order (1-based in the tables): long name, short name, aliases.
SCRIPT_NAMES = [
    ('Adlam', 'Adlm'), ('Ahom', 'Ahom'), ('Anatolian_Hieroglyphs', 'Hluw'), ('Arabic', 'Arab'),
    ('Armenian', 'Armn'), ('Avestan', 'Avst'), ('Balinese', 'Bali'), ('Bamum', 'Bamu'),
    ('Bassa_Vah', 'Bass'), ('Batak', 'Batk'), ('Bengali', 'Beng'), ('Bhaiksuki', 'Bhks'),
    ('Bopomofo', 'Bopo'), ('Brahmi', 'Brah'), ('Braille', 'Brai'), ('Buginese', 'Bugi'),
    ('Buhid', 'Buhd'), ('Canadian_Aboriginal', 'Cans'), ('Carian', 'Cari'),
    ('Caucasian_Albanian', 'Aghb'), ('Chakma', 'Cakm'), ('Cham', 'Cham'), ('Cherokee', 'Cher'),
    ('Chorasmian', 'Chrs'), ('Common', 'Zyyy'), ('Coptic', 'Copt', 'Qaac'), ('Cuneiform', 'Xsux'),
    ('Cypriot', 'Cprt'), ('Cyrillic', 'Cyrl'), ('Cypro_Minoan', 'Cpmn'), ('Deseret', 'Dsrt'),
    ('Devanagari', 'Deva'), ('Dives_Akuru', 'Diak'), ('Dogra', 'Dogr'), ('Duployan', 'Dupl'),
    ('Egyptian_Hieroglyphs', 'Egyp'), ('Elbasan', 'Elba'), ('Elymaic', 'Elym'),
    ('Ethiopic', 'Ethi'), ('Georgian', 'Geor'), ('Glagolitic', 'Glag'), ('Gothic', 'Goth'),
    ('Grantha', 'Gran'), ('Greek', 'Grek'), ('Gujarati', 'Gujr'), ('Gunjala_Gondi', 'Gong'),
    ('Gurmukhi', 'Guru'), ('Han', 'Hani'), ('Hangul', 'Hang'), ('Hanifi_Rohingya', 'Rohg'),
    ('Hanunoo', 'Hano'), ('Hatran', 'Hatr'), ('Hebrew', 'Hebr'), ('Hiragana', 'Hira'),
    ('Imperial_Aramaic', 'Armi'), ('Inherited', 'Zinh', 'Qaai'), ('Inscriptional_Pahlavi', 'Phli'),
    ('Inscriptional_Parthian', 'Prti'), ('Javanese', 'Java'), ('Kaithi', 'Kthi'),
    ('Kannada', 'Knda'), ('Katakana', 'Kana'), ('Kawi', 'Kawi'), ('Kayah_Li', 'Kali'),
    ('Kharoshthi', 'Khar'), ('Khmer', 'Khmr'), ('Khojki', 'Khoj'), ('Khitan_Small_Script', 'Kits'),
    ('Khudawadi', 'Sind'), ('Lao', 'Laoo'), ('Latin', 'Latn'), ('Lepcha', 'Lepc'), ('Limbu', 'Limb'),
    ('Linear_A', 'Lina'), ('Linear_B', 'Linb'), ('Lisu', 'Lisu'), ('Lycian', 'Lyci'),
    ('Lydian', 'Lydi'), ('Makasar', 'Maka'), ('Mahajani', 'Mahj'), ('Malayalam', 'Mlym'),
    ('Mandaic', 'Mand'), ('Manichaean', 'Mani'), ('Marchen', 'Marc'), ('Masaram_Gondi', 'Gonm'),
    ('Medefaidrin', 'Medf'), ('Meetei_Mayek', 'Mtei'), ('Mende_Kikakui', 'Mend'),
    ('Meroitic_Cursive', 'Merc'), ('Meroitic_Hieroglyphs', 'Mero'), ('Miao', 'Plrd'),
    ('Modi', 'Modi'), ('Mongolian', 'Mong'), ('Mro', 'Mroo'), ('Multani', 'Mult'),
    ('Myanmar', 'Mymr'), ('Nabataean', 'Nbat'), ('Nag_Mundari', 'Nagm'), ('Nandinagari', 'Nand'),
    ('New_Tai_Lue', 'Talu'), ('Newa', 'Newa'), ('Nko', 'Nkoo'), ('Nushu', 'Nshu'),
    ('Nyiakeng_Puachue_Hmong', 'Hmnp'), ('Ogham', 'Ogam'), ('Ol_Chiki', 'Olck'),
    ('Old_Hungarian', 'Hung'), ('Old_Italic', 'Ital'), ('Old_North_Arabian', 'Narb'),
    ('Old_Permic', 'Perm'), ('Old_Persian', 'Xpeo'), ('Old_Sogdian', 'Sogo'),
    ('Old_South_Arabian', 'Sarb'), ('Old_Turkic', 'Orkh'), ('Old_Uyghur', 'Ougr'),
    ('Oriya', 'Orya'), ('Osage', 'Osge'), ('Osmanya', 'Osma'), ('Pahawh_Hmong', 'Hmng'),
    ('Palmyrene', 'Palm'), ('Pau_Cin_Hau', 'Pauc'), ('Phags_Pa', 'Phag'), ('Phoenician', 'Phnx'),
    ('Psalter_Pahlavi', 'Phlp'), ('Rejang', 'Rjng'), ('Runic', 'Runr'), ('Samaritan', 'Samr'),
    ('Saurashtra', 'Saur'), ('Sharada', 'Shrd'), ('Shavian', 'Shaw'), ('Siddham', 'Sidd'),
    ('SignWriting', 'Sgnw'), ('Sinhala', 'Sinh'), ('Sogdian', 'Sogd'), ('Sora_Sompeng', 'Sora'),
    ('Soyombo', 'Soyo'), ('Sundanese', 'Sund'), ('Syloti_Nagri', 'Sylo'), ('Syriac', 'Syrc'),
    ('Tagalog', 'Tglg'), ('Tagbanwa', 'Tagb'), ('Tai_Le', 'Tale'), ('Tai_Tham', 'Lana'),
    ('Tai_Viet', 'Tavt'), ('Takri', 'Takr'), ('Tamil', 'Taml'), ('Tangut', 'Tang'),
    ('Telugu', 'Telu'), ('Thaana', 'Thaa'), ('Thai', 'Thai'), ('Tibetan', 'Tibt'),
    ('Tifinagh', 'Tfng'), ('Tirhuta', 'Tirh'), ('Tangsa', 'Tnsa'), ('Toto', 'Toto'),
    ('Ugaritic', 'Ugar'), ('Vai', 'Vaii'), ('Vithkuqi', 'Vith'), ('Wancho', 'Wcho'),
    ('Warang_Citi', 'Wara'), ('Yezidi', 'Yezi'), ('Yi', 'Yiii'), ('Zanabazar_Square', 'Zanb'),
]
SCRIPT_TABLE_END = 0xE01F0  # code points from here on have the script Unknown

# Binary properties: 0..33 have tables (16..49), 34..52 are derived.
BINARY_PROPS = [
    ('ASCII_Hex_Digit', 'AHex'), ('Bidi_Control', 'Bidi_C'), ('Dash',), ('Deprecated', 'Dep'),
    ('Diacritic', 'Dia'), ('Extender', 'Ext'), ('Hex_Digit', 'Hex'), ('IDS_Binary_Operator', 'IDSB'),
    ('IDS_Trinary_Operator', 'IDST'), ('Ideographic', 'Ideo'), ('Join_Control', 'Join_C'),
    ('Logical_Order_Exception', 'LOE'), ('Noncharacter_Code_Point', 'NChar'),
    ('Pattern_Syntax', 'Pat_Syn'), ('Pattern_White_Space', 'Pat_WS'), ('Quotation_Mark', 'QMark'),
    ('Radical',), ('Regional_Indicator', 'RI'), ('Sentence_Terminal', 'STerm'),
    ('Soft_Dotted', 'SD'), ('Terminal_Punctuation', 'Term'), ('Unified_Ideograph', 'UIdeo'),
    ('Variation_Selector', 'VS'), ('White_Space', 'space'), ('Bidi_Mirrored', 'Bidi_M'),
    ('Emoji',), ('Emoji_Component', 'EComp'), ('Emoji_Modifier', 'EMod'),
    ('Emoji_Modifier_Base', 'EBase'), ('Emoji_Presentation', 'EPres'),
    ('Extended_Pictographic', 'ExtPict'), ('Default_Ignorable_Code_Point', 'DI'),
    ('ID_Start', 'IDS'), ('Case_Ignorable', 'CI'), ('ASCII',), ('Alphabetic', 'Alpha'), ('Any',),
    ('Assigned',), ('Cased',), ('Changes_When_Casefolded', 'CWCF'),
    ('Changes_When_Casemapped', 'CWCM'), ('Changes_When_Lowercased', 'CWL'),
    ('Changes_When_NFKC_Casefolded', 'CWKCF'), ('Changes_When_Titlecased', 'CWT'),
    ('Changes_When_Uppercased', 'CWU'), ('Grapheme_Base', 'Gr_Base'),
    ('Grapheme_Extend', 'Gr_Ext'), ('ID_Continue', 'IDC'), ('Lowercase', 'Lower'), ('Math',),
    ('Uppercase', 'Upper'), ('XID_Continue', 'XIDC'), ('XID_Start', 'XIDS'),
]
TABLE_PROPS = 34  # binary properties read from tables 16..49

# Names of the 50 bit tables (C identifiers); None for the unused slots.
SUPPLEMENT_TABLES = [None, 'Other_Math', 'Other_Alphabetic', 'Other_Lowercase', 'Other_Uppercase',
                     'Other_Grapheme_Extend', None, 'Other_ID_Start', 'Other_ID_Continue', None,
                     'ID_Continue1', 'XID_Start1', 'XID_Continue1', 'Changes_When_Titlecased1',
                     'Changes_When_Casefolded1', 'Changes_When_NFKC_Casefolded1']


# ---- reading the database --------------------------------------------------------------

class Ucd:
    def __init__(self, folder):
        self.folder = folder

    def lines(self, name):
        with open(os.path.join(self.folder, name), encoding='utf-8') as f:
            for line in f:
                line = line.split('#', 1)[0].strip()
                if line:
                    yield [x.strip() for x in line.split(';')]

    @staticmethod
    def cp_range(text):
        if '..' in text:
            a, b = text.split('..')
            return range(int(a, 16), int(b, 16) + 1)
        return range(int(text, 16), int(text, 16) + 1)

    def property_file(self, name):
        """{property name: set of code points} of a file of 'range ; name' lines."""
        props = collections.defaultdict(set)
        for f in self.lines(name):
            props[f[1]].update(self.cp_range(f[0]))
        return props

    def version(self):
        with open(os.path.join(self.folder, 'DerivedCoreProperties.txt'), encoding='utf-8') as f:
            first = f.readline().strip()
        # "# DerivedCoreProperties-15.0.0.txt"
        return first.split('-', 1)[1].rsplit('.txt', 1)[0]


def load(ucd):
    db = {}
    gc = ['Cn'] * MAX_CP
    ccc = [0] * MAX_CP
    decomp = {}
    upper, lower = {}, {}
    first = None
    for f in ucd.lines('UnicodeData.txt'):
        c = int(f[0], 16)
        name = f[1]
        if name.endswith(', First>'):
            first = c
            continue
        cps = range(first, c + 1) if name.endswith(', Last>') else range(c, c + 1)
        first = None
        for x in cps:
            gc[x] = f[2]
            ccc[x] = int(f[3])
        if f[5]:
            d = f[5].split()
            compat = d[0].startswith('<')
            if compat:
                d = d[1:]
            decomp[c] = (compat, [int(x, 16) for x in d])
        if f[12]:
            upper[c] = int(f[12], 16)
        if f[13]:
            lower[c] = int(f[13], 16)
    db['gc'], db['ccc'], db['decomp'] = gc, ccc, decomp

    # unconditional special casing overrides the simple mappings
    sp_upper, sp_lower = {}, {}
    for f in ucd.lines('SpecialCasing.txt'):
        if len(f) > 4 and f[4]:
            continue  # language- or context-dependent
        c = int(f[0], 16)
        sp_lower[c] = [int(x, 16) for x in f[1].split()]
        sp_upper[c] = [int(x, 16) for x in f[3].split()]
    fold = {}
    for f in ucd.lines('CaseFolding.txt'):
        if f[1] in ('C', 'S'):
            fold[int(f[0], 16)] = int(f[2], 16)
    up, lo = {}, {}
    for c in set(upper) | set(sp_upper):
        v = sp_upper[c] if c in sp_upper else [upper[c]]
        if v != [c]:
            up[c] = v
    for c in set(lower) | set(sp_lower):
        v = sp_lower[c] if c in sp_lower else [lower[c]]
        if v != [c]:
            lo[c] = v
    db['up'], db['lo'], db['fold'] = up, lo, {c: v for c, v in fold.items() if v != c}

    db['proplist'] = ucd.property_file('PropList.txt')
    db['core'] = ucd.property_file('DerivedCoreProperties.txt')
    db['emoji'] = ucd.property_file(os.path.join('emoji', 'emoji-data.txt'))
    db['binary'] = ucd.property_file(os.path.join('extracted', 'DerivedBinaryProperties.txt'))
    norm = collections.defaultdict(set)
    for f in ucd.lines('DerivedNormalizationProps.txt'):
        if len(f) == 2:  # binary properties only
            norm[f[1]].update(ucd.cp_range(f[0]))
    db['norm'] = norm
    scripts = [0] * MAX_CP
    index = {}
    for i, names in enumerate(SCRIPT_NAMES):
        for n in names:
            index[n] = i + 1
    for f in ucd.lines('Scripts.txt'):
        if f[1] not in index:
            raise SystemExit('unknown script ' + f[1])
        for c in ucd.cp_range(f[0]):
            scripts[c] = index[f[1]]
    db['script'] = scripts
    scx = {}
    for f in ucd.lines('ScriptExtensions.txt'):
        v = tuple(index[x] for x in f[1].split())
        for c in ucd.cp_range(f[0]):
            scx[c] = v
    db['scx'] = scx
    return db


# ---- run-length bit tables -----------------------------------------------------------------

def intervals(cps):
    out = []
    for c in sorted(cps):
        if out and out[-1][1] == c:
            out[-1][1] = c + 1
        else:
            out.append([c, c + 1])
    return out


def encode_bits(cps):
    """The run-length bytes of a set, and its block index (3-byte entries)."""
    data = bytearray()
    starts = []  # (byte offset, code point) of elements that start outside the set
    pos = 0

    def single(length):
        v = length - 1
        if v < 0x80:
            data.append(0x80 + v)
        elif v < 0x2000:
            data.extend((0x40 + (v >> 8), v & 0xFF))
        else:
            assert v < 0x200000
            data.extend((0x60 + (v >> 16), (v >> 8) & 0xFF, v & 0xFF))

    for a, b in intervals(cps):
        out_len, in_len = a - pos, b - a
        assert out_len >= 1, 'a bit table cannot hold code point 0'
        starts.append((len(data), pos))
        if out_len <= 8 and in_len <= 8:
            data.append(((out_len - 1) << 3) | (in_len - 1))
        else:
            single(out_len)
            single(in_len)
        pos = b
    end = pos
    index = bytearray()
    n_blocks = (len(data) + 31) // 32
    offsets = [s[0] for s in starts]
    for k in range(max(n_blocks, 1)):
        boundary = 32 * (k + 1)
        i = bisect.bisect_left(offsets, boundary)
        if boundary >= len(data) or i == len(starts):
            cp, off = end, 0
        else:
            cp, off = starts[i][1], starts[i][0] - boundary
        assert 0 <= off <= 7 and cp < (1 << 21)
        v = cp | (off << 21)
        index.extend((v & 0xFF, (v >> 8) & 0xFF, v >> 16))
    return bytes(data), bytes(index)


def decode_bits(data):
    """The set of a run-length table (for checking)."""
    out, pos, inside, i = set(), 0, False, 0

    def run(length):
        nonlocal pos, inside
        if inside:
            out.update(range(pos, pos + length))
        pos += length
        inside = not inside

    while i < len(data):
        b = data[i]
        i += 1
        if b < 0x40:
            run((b >> 3) + 1)
            run((b & 7) + 1)
        elif b < 0x60:
            run(((b - 0x40) << 8 | data[i]) + 1)
            i += 1
        elif b < 0x80:
            run(((b - 0x60) << 16 | data[i] << 8 | data[i + 1]) + 1)
            i += 2
        else:
            run(b - 0x80 + 1)
    return out


def lookup_bits(data, entries, c):
    """The single-code-point lookup through the block index (for checking)."""
    pos, cp = 0, 0
    if c >= (entries[0] & 0x1FFFFF):
        if c >= (entries[-1] & 0x1FFFFF):
            return False
        k = bisect.bisect_right([e & 0x1FFFFF for e in entries], c) - 1
        pos, cp = 32 * (k + 1) + (entries[k] >> 21), entries[k] & 0x1FFFFF
    inside = False
    while pos < len(data):
        b = data[pos]
        pos += 1
        if b < 0x40:
            lens = [(b >> 3) + 1, (b & 7) + 1]
        elif b < 0x60:
            lens = [((b - 0x40) << 8 | data[pos]) + 1]
            pos += 1
        elif b < 0x80:
            lens = [((b - 0x60) << 16 | data[pos] << 8 | data[pos + 1]) + 1]
            pos += 2
        else:
            lens = [b - 0x80 + 1]
        for n in lens:
            if c < cp + n:
                return inside
            cp += n
            inside = not inside
    return False


# ---- case conversion -----------------------------------------------------------------------

class CaseRun:
    def __init__(self, start, length, kind, target=None, chars=None):
        self.start, self.length, self.kind = start, length, kind
        self.target = target  # kinds 0..3: the code point the run maps its start to
        self.chars = chars    # kinds 6..13: the characters kept in the extension table
        self.data = 0


def build_case_table(db):
    up_map, lo_map, fold_map = db['up'], db['lo'], db['fold']

    def up(c):
        return up_map.get(c, [c])

    def lo(c):
        return lo_map.get(c, [c])

    def fo(c):
        return fold_map.get(c, c)

    def modes(c):
        return frozenset(m for m, changed in ((0, up(c) != [c]), (1, lo(c) != [c]), (2, fo(c) != c))
                         if changed)

    mapped = sorted(set(up_map) | set(lo_map) | set(fold_map))
    mapped_set = set(mapped)

    def triple(c):
        u = [c]
        return (up(c) == u and lo(c) == [c + 2] and fo(c) == c + 2 and
                up(c + 1) == u and lo(c + 1) == [c + 2] and fo(c + 1) == c + 2 and
                up(c + 2) == u and lo(c + 2) == [c + 2] and fo(c + 2) == c + 2)

    def pair(c):
        return (up(c) == [c] and lo(c) == [c + 1] and fo(c) == c + 1 and
                up(c + 1) == [c] and lo(c + 1) == [c + 1] and fo(c + 1) == c + 1)

    def linear(c):
        m, u, l, f = modes(c), up(c), lo(c), fo(c)
        if m == {0} and len(u) == 1:
            return 0, u[0]
        if m == {1} and len(l) == 1:
            return 1, l[0]
        if m == {0, 2} and len(u) == 1 and u[0] == f:
            return 2, f
        if m == {1, 2} and len(l) == 1 and l[0] == f:
            return 3, f
        return None

    runs = []
    covered = set()
    for c in mapped:
        if c in covered:
            continue
        m, u, l, f = modes(c), up(c), lo(c), fo(c)
        if triple(c):
            run = CaseRun(c, 3, 5)
        elif pair(c):
            n = 2
            while n + 2 <= 126 and pair(c + n) and c + n not in covered:
                n += 2
            run = CaseRun(c, n, 4)
        elif linear(c):
            kind, t = linear(c)
            n = 1
            while n < 127 and c + n in mapped_set and linear(c + n) == (kind, t + n):
                n += 1
            run = CaseRun(c, n, kind, target=t)
        elif m == {0} and len(u) == 2:
            n = 1
            while n < 127 and modes(c + n) == {0} and up(c + n) == [u[0] + n, u[1]]:
                n += 1
            run = CaseRun(c, n, 11, chars=u)
        elif m == {1} and len(l) == 2:
            n = 1
            while n < 127 and modes(c + n) == {1} and lo(c + n) == [l[0] + n, l[1]]:
                n += 1
            run = CaseRun(c, n, 12, chars=l)
        elif m == {0, 1, 2} and len(u) == 2 and u[1] == 0x399 and len(l) == 1 and l[0] == f:
            n = 1
            while (n < 127 and modes(c + n) == {0, 1, 2} and up(c + n) == [u[0] + n, 0x399] and
                   lo(c + n) == [l[0] + n] and fo(c + n) == l[0] + n):
                n += 1
            run = CaseRun(c, n, 6, chars=[u[0], l[0]])
        elif m == {0} and len(u) == 3:
            run = CaseRun(c, 1, 13, chars=u)
        elif m == {0, 2} and len(u) == 1 and f == u[0] + 0x20 and u[0] <= 0xFFF:
            run = CaseRun(c, 1, 7)
            run.data = u[0]
        elif m == {0, 2} and len(u) == 1 and f == u[0] + 1:
            run = CaseRun(c, 1, 8, chars=[u[0]])
        else:
            raise SystemExit('no case run kind for U+%04X' % c)
        covered.update(range(run.start, run.start + run.length))
        runs.append(run)

    # Kinds 0..3 map to the start of another run; give a single code point whose
    # target starts no run an extension-table kind, and split runs elsewhere.
    while True:
        starts = {r.start for r in runs}
        changed = False
        for r in runs:
            if r.kind > 3 or r.target in starts:
                continue
            if r.length == 1 and r.kind == 0 and r.target <= 0xFFFF:
                r.kind, r.chars = 9, [r.target]
                continue
            if r.length == 1 and r.kind == 3 and r.target <= 0xFFFF:
                r.kind, r.chars = 10, [r.target]
                continue
            host = next((h for h in runs if h.start < r.target < h.start + h.length), None)
            if host is None:
                raise SystemExit('case target U+%04X is in no run' % r.target)
            off = r.target - host.start
            if host.kind <= 3:
                tail = CaseRun(host.start + off, host.length - off, host.kind, target=host.target + off)
            elif host.kind == 4 and off % 2 == 0:
                tail = CaseRun(host.start + off, host.length - off, 4)
            else:
                raise SystemExit('cannot split the case run at U+%04X' % host.start)
            host.length = off
            runs.append(tail)
            runs.sort(key=lambda x: x.start)
            changed = True
            break
        if not changed:
            break

    # The extension table: characters of three-character runs first (the data
    # field has 4 bits for each), then those of two-character runs (6 bits), then
    # the single characters.
    ext = []

    def ext_index(ch, limit):
        if ch not in ext:
            ext.append(ch)
        i = ext.index(ch)
        assert i < limit and ch <= 0xFFFF, 'extension table entry out of reach'
        return i

    for r in runs:
        if r.kind == 13:
            for ch in r.chars:
                ext_index(ch, 16)
    for r in runs:
        if r.kind in (6, 11, 12):
            for ch in r.chars:
                ext_index(ch, 64)
    index_of = {r.start: i for i, r in enumerate(runs)}
    for r in runs:
        if r.kind <= 3:
            r.data = index_of[r.target]
        elif r.kind in (6, 11, 12):
            r.data = ext_index(r.chars[0], 64) << 6 | ext_index(r.chars[1], 64)
        elif r.kind == 13:
            r.data = ext_index(r.chars[0], 16) << 8 | ext_index(r.chars[1], 16) << 4 | ext_index(r.chars[2], 16)
        elif r.kind in (8, 9, 10):
            r.data = ext_index(r.chars[0], 4096)
        assert r.data < 4096 and r.start < (1 << 17) and 1 <= r.length < 128

    # check every code point against the source mappings
    table = [(r.start, r.length, r.kind, r.data) for r in runs]
    starts = [t[0] for t in table]
    for c in range(MAX_CP):
        i = bisect.bisect_right(starts, c) - 1
        inside = i >= 0 and c < table[i][0] + table[i][1]
        if not inside and c not in mapped_set:
            continue
        expect = [up(c), lo(c), [fo(c)]]
        for mode in range(3):
            got = case_run_apply(table, ext, i, c, mode) if inside else [c]
            if got != expect[mode]:
                raise SystemExit('case table wrong at U+%04X mode %d: %s' % (c, mode, got))
    return table, ext


def case_run_apply(table, ext, i, c, mode):
    start, length, kind, data = table[i]
    d = c - start
    if kind <= 3:
        applies = {0: (0,), 1: (1,), 2: (0, 2), 3: (1, 2)}[kind]
        return [table[data][0] + d] if mode in applies else [c]
    if kind == 4:
        if mode == 0:
            return [c - 1] if d & 1 else [c]
        return [c] if d & 1 else [c + 1]
    if kind == 5:
        if mode == 0:
            return [start] if d > 0 else [c]
        return [start + 2] if d < 2 else [c]
    if kind == 6:
        if mode == 0:
            return [ext[data >> 6] + d, 0x399]
        return [ext[data & 63] + d]
    if kind == 7:
        return [data] if mode == 0 else [data + 0x20] if mode == 2 else [c]
    if kind == 8:
        return [ext[data]] if mode == 0 else [ext[data] + 1] if mode == 2 else [c]
    if kind == 9:
        return [ext[data]] if mode == 0 else [c]
    if kind == 10:
        return [ext[data]] if mode != 0 else [c]
    if kind == 11:
        return [ext[data >> 6] + d, ext[data & 63]] if mode == 0 else [c]
    if kind == 12:
        return [ext[data >> 6] + d, ext[data & 63]] if mode == 1 else [c]
    return [ext[data >> 8], ext[(data >> 4) & 15], ext[data & 15]] if mode == 0 else [c]


CASE_KINDS_U = (0, 2, 4, 5, 6, 7, 8, 9, 11, 13)
CASE_KINDS_L = (1, 3, 4, 5, 6, 10, 12)
CASE_KINDS_F = (2, 3, 4, 5, 6, 7, 8, 10)


def case_change_set(table, want_u, want_l, want_f):
    """The code points whose run kind can change them in the requested modes."""
    out = set()
    for start, length, kind, data in table:
        if not ((want_u and kind in CASE_KINDS_U) or (want_l and kind in CASE_KINDS_L) or
                (want_f and kind in CASE_KINDS_F)):
            continue
        members = range(start, start + length)
        if kind == 4 and not (want_u and (want_l or want_f)):
            members = [c for c in members if ((c - start) & 1) == (1 if want_u else 0)]
        elif kind == 5 and not (want_u and (want_l or want_f)):
            members = [start + 1, start + 2] if want_u else [start, start + 1]
        out.update(members)
    return out


# ---- decomposition, combining classes, composition -----------------------------------------

# kinds of decomposition runs
D_INC1 = 0                     # one character, value + d (16-bit table holds the value)
D_L16 = 1                      # 1..7: fixed lists of 16-bit characters
D_L18 = 8                      # 8..10: fixed lists of 18-bit characters (1..3)
D_SHORT = 11                   # 11..15: fixed lists of one-byte short codes (1..5)
D_INC = 16                     # 16..24: one list whose member p increases with d
D_INC_SHAPES = [(2, 0), (2, 1), (3, 0), (3, 1), (3, 2), (4, 0), (4, 1), (4, 2), (4, 3)]
D_BASE = 25                    # 25..33: 16-bit base, one byte per character (255: space)
D_BASE_LENGTHS = [1, 2, 3, 4, 5, 6, 7, 8, 18]
D_PAIR = 34                    # pairs with a lower-case variant at odd d
D_KINDS = 35


def lower_variant(c):
    return c + 0x20 if c <= 0xFF or 0x410 <= c <= 0x42F else c + 1


class Decomp:
    def __init__(self, db):
        self.dec = db['decomp']
        counts = collections.Counter(ch for _, d in self.dec.values() for ch in d
                                     if ch >= 128 and not 0x300 <= ch <= 0x34F and ch <= 0xFFFF)
        common = sorted(counts.items(), key=lambda kv: (-kv[1], kv[0]))[:48]
        self.short_table = sorted(ch for ch, _ in common)

    def short_code(self, ch):
        if ch < 128:
            return ch
        if 0x300 <= ch <= 0x34F:
            return 128 + ch - 0x300
        if ch in self.short_table:
            return 208 + self.short_table.index(ch)
        return None

    def fits(self, kind, c, d, first):
        """Whether code point c at offset d of a run started at first fits the kind."""
        compat, chars = self.dec[c]
        n = len(chars)
        if kind == D_INC1:
            v = self.dec[first][1]
            return n == 1 and len(v) == 1 and v[0] + d <= 0xFFFF and chars[0] == v[0] + d
        if D_L16 <= kind < D_L18:
            return n <= kind - D_L16 + 1 and max(chars) <= 0xFFFF
        if D_L18 <= kind < D_SHORT:
            return n <= kind - D_L18 + 1 and max(chars) <= 0x3FFFF
        if D_SHORT <= kind < D_INC:
            return n <= kind - D_SHORT + 1 and all(self.short_code(ch) is not None for ch in chars)
        if D_INC <= kind < D_BASE:
            size, p = D_INC_SHAPES[kind - D_INC]
            base = self.dec[first][1]
            if n != size or len(base) != size or max(chars) > 0xFFFF or base[p] + d > 0xFFFF:
                return False
            return all(chars[j] == (base[j] + d if j == p else base[j]) for j in range(size))
        if D_BASE <= kind < D_PAIR:
            return n == D_BASE_LENGTHS[kind - D_BASE] and max(chars) <= 0xFFFF
        # pairs
        if n != 2 or max(chars) > 0xFFFF:
            return False
        if d & 1:
            prev = self.dec[c - 1][1]
            return chars == [lower_variant(prev[0]), prev[1]]
        return True

    def base_range_ok(self, kind, cps):
        if not D_BASE <= kind < D_PAIR:
            return True
        chars = [ch for c in cps for ch in self.dec[c][1] if ch != 0x20]
        return not chars or max(chars) - min(chars) <= 254

    def data_size(self, kind, length):
        if kind == D_INC1:
            return 0
        if D_L16 <= kind < D_L18:
            return length * 2 * (kind - D_L16 + 1)
        if D_L18 <= kind < D_SHORT:
            return length * (2 * (kind - D_L18 + 1) + 1)
        if D_SHORT <= kind < D_INC:
            return length * (kind - D_SHORT + 1)
        if D_INC <= kind < D_BASE:
            return 2 * D_INC_SHAPES[kind - D_INC][0]
        if D_BASE <= kind < D_PAIR:
            return 2 + length * D_BASE_LENGTHS[kind - D_BASE]
        return 4 * ((length + 1) // 2)

    def build(self):
        cps = sorted(self.dec)
        runs = []
        i = 0
        while i < len(cps):
            first = cps[i]
            compat = self.dec[first][0]
            limit = 127 if compat else 64  # composites must sit in the first 64 places
            best = None
            for kind in range(D_KINDS):
                n = 0
                while (n < limit and i + n < len(cps) and cps[i + n] == first + n and
                       self.dec[first + n][0] == compat and self.fits(kind, first + n, n, first) and
                       self.base_range_ok(kind, range(first, first + n + 1))):
                    n += 1
                if n == 0:
                    continue
                cost = (6 + self.data_size(kind, n)) / n
                if best is None or cost < best[0] or (cost == best[0] and n > best[2]):
                    best = (cost, kind, n)
            _, kind, n = best
            runs.append((first, n, kind, compat))
            i += n
        # data
        data = bytearray()
        table1, table2 = [], []
        for first, n, kind, compat in runs:
            table1.append(first << 14 | n << 7 | kind << 1 | (1 if compat else 0))
            members = [self.dec[first + d][1] for d in range(n)]
            if kind == D_INC1:
                table2.append(members[0][0])
                continue
            table2.append(len(data))
            if D_L16 <= kind < D_L18:
                size = kind - D_L16 + 1
                for m in members:
                    for ch in m + [0] * (size - len(m)):
                        data.extend((ch & 0xFF, ch >> 8))
            elif D_L18 <= kind < D_SHORT:
                size = kind - D_L18 + 1
                for m in members:
                    m = m + [0] * (size - len(m))
                    high = 0
                    for j, ch in enumerate(m):
                        data.extend((ch & 0xFF, (ch >> 8) & 0xFF))
                        high |= (ch >> 16) << (2 * j)
                    data.append(high)
            elif D_SHORT <= kind < D_INC:
                size = kind - D_SHORT + 1
                for m in members:
                    data.extend([self.short_code(ch) for ch in m] + [0] * (size - len(m)))
            elif D_INC <= kind < D_BASE:
                for ch in members[0]:
                    data.extend((ch & 0xFF, ch >> 8))
            elif D_BASE <= kind < D_PAIR:
                chars = [ch for m in members for ch in m if ch != 0x20]
                base = min(chars) if chars else 0x20
                data.extend((base & 0xFF, base >> 8))
                for m in members:
                    data.extend(255 if ch == 0x20 else ch - base for ch in m)
            else:
                for d in range(0, n, 2):
                    for ch in members[d]:
                        data.extend((ch & 0xFF, ch >> 8))
        assert len(data) < 0x10000
        self.runs, self.table1, self.table2, self.data = runs, table1, table2, bytes(data)
        self.starts = [r[0] for r in runs]
        # the runs hold exactly the decomposed code points (decode answers
        # None outside them), so checking those checks every code point
        if sum(r[1] for r in runs) != len(self.dec):
            raise SystemExit('decomposition runs do not cover the decompositions')
        for c, want in self.dec.items():
            got = self.decode(c)
            if got != want:
                raise SystemExit('decomposition table wrong at U+%04X: %s' % (c, got))

    def decode(self, c):
        """(compat, characters) of the tables, or None (for checking)."""
        i = bisect.bisect_right(self.starts, c) - 1
        if i < 0:
            return None
        first, n, kind, compat = self.runs[i]
        if c >= first + n:
            return None
        d = c - first
        v, data = self.table2[i], self.data
        u16 = lambda p: data[p] | data[p + 1] << 8
        if kind == D_INC1:
            return compat, [v + d]
        if D_L16 <= kind < D_L18:
            size = kind - D_L16 + 1
            out = [u16(v + 2 * (d * size + j)) for j in range(size)]
        elif D_L18 <= kind < D_SHORT:
            size = kind - D_L18 + 1
            p = v + d * (2 * size + 1)
            high = data[p + 2 * size]
            out = [u16(p + 2 * j) | ((high >> (2 * j)) & 3) << 16 for j in range(size)]
        elif D_SHORT <= kind < D_INC:
            size = kind - D_SHORT + 1
            out = []
            for j in range(size):
                b = data[v + d * size + j]
                out.append(0 if b == 0 else b if b < 128 else 0x300 + b - 128 if b < 208
                           else self.short_table[b - 208])
        elif D_INC <= kind < D_BASE:
            size, p = D_INC_SHAPES[kind - D_INC]
            out = [u16(v + 2 * j) + (d if j == p else 0) for j in range(size)]
        elif D_BASE <= kind < D_PAIR:
            size = D_BASE_LENGTHS[kind - D_BASE]
            base = u16(v)
            out = [0x20 if b == 255 else base + b for b in data[v + 2 + d * size:v + 2 + (d + 1) * size]]
        else:
            p = v + 4 * (d >> 1)
            out = [u16(p), u16(p + 2)]
            if d & 1:
                out[0] = lower_variant(out[0])
        while out and out[-1] == 0:
            out.pop()
        return compat, out


def build_composition(db, decomp):
    assert min(db['decomp']) == 0xA0  # the decomposition lookup answers below it at once
    excluded = db['norm']['Full_Composition_Exclusion']
    entries = []
    for i, (first, n, kind, compat) in enumerate(decomp.runs):
        if compat:
            continue
        for d in range(n):
            c = first + d
            chars = db['decomp'][c][1]
            if len(chars) == 2 and c not in excluded:
                assert d < 64 and i < 1024
                # the composition lookup leaves early for a second character below U+0300
                assert chars[1] >= 0x300
                entries.append((chars[0], chars[1], i << 6 | d))
    entries.sort()
    return [e[2] for e in entries]


def build_combining_classes(ccc):
    # the lookups answer without the tables below these code points
    assert not any(ccc[c] for c in range(0x300))
    last = max(c for c in range(MAX_CP) if ccc[c])
    end = last + 1
    data = bytearray()
    blocks = []  # (code point, byte offset)
    c = 0
    while c < end:
        v = ccc[c]
        n_const = 1
        while c + n_const < end and ccc[c + n_const] == v:
            n_const += 1
        n_inc = 1
        while c + n_inc < end and ccc[c + n_inc] == v + n_inc and v != 0:
            n_inc += 1
        if not blocks or len(data) - blocks[-1][1] >= 32:
            blocks.append((c, len(data)))
        if v == 0:
            kind, n = 2, n_const
        elif v == 230:
            kind, n = 3, n_const
        elif n_inc > n_const:
            kind, n = 1, n_inc
        else:
            kind, n = 0, n_const
        x = n - 1
        if x < 48:
            data.append(kind << 6 | x)
        elif x < 48 + (8 << 8):
            x -= 48
            data.extend((kind << 6 | (48 + (x >> 8)), x & 0xFF))
        else:
            x -= 48 + (8 << 8)
            assert x < (8 << 16)
            data.extend((kind << 6 | (56 + (x >> 16)), (x >> 8) & 0xFF, x & 0xFF))
        if kind <= 1:
            data.append(v)
        c += n
    index = []
    for cp, off in blocks:
        assert off < (1 << 11) and cp < (1 << 21)
        index.append(off << 21 | cp)
    # check: the run boundaries and a sample in between
    probe = set(range(0, MAX_CP, 61))
    for c in range(1, end + 1):
        if ccc[c] != ccc[c - 1]:
            probe.update((c - 1, c))
    for c in sorted(probe):
        if cc_lookup(data, index, end, c) != ccc[c]:
            raise SystemExit('combining class wrong at U+%04X' % c)
    return bytes(data), index, end


def cc_lookup(data, index, end, c):
    if c >= end:
        return 0
    k = bisect.bisect_right([e & 0x1FFFFF for e in index], c) - 1
    cp, pos = index[k] & 0x1FFFFF, index[k] >> 21
    while True:
        b = data[pos]
        pos += 1
        kind, x = b >> 6, b & 63
        if x >= 56:
            x = ((x - 56) << 16 | data[pos] << 8 | data[pos + 1]) + 48 + (8 << 8)
            pos += 2
        elif x >= 48:
            x = ((x - 48) << 8 | data[pos]) + 48
            pos += 1
        n = x + 1
        v = 0
        if kind <= 1:
            v = data[pos]
            pos += 1
        if c < cp + n:
            if kind == 0:
                return v
            if kind == 1:
                return v + c - cp
            return 0 if kind == 2 else 230
        cp += n


# ---- categories and scripts ----------------------------------------------------------------

def build_gc(gc):
    cat = {name: i for i, name in enumerate(GC_SINGLE)}
    data = bytearray()
    c = 0
    while c < MAX_CP:
        v = gc[c]
        if v == 'Lu' and c + 1 < MAX_CP and gc[c + 1] == 'Ll':
            n = 2
            while c + n < MAX_CP and gc[c + n] == ('Lu' if n % 2 == 0 else 'Ll'):
                n += 1
            code = GC_ALT_LU_LL
        else:
            n = 1
            while c + n < MAX_CP and gc[c + n] == v:
                n += 1
            code = cat[v]
        x = n - 1
        if x <= 6:
            data.append(x << 5 | code)
        elif x - 7 < 0x80:
            data.extend((7 << 5 | code, x - 7))
        elif x - 135 < (0x40 << 8):
            x -= 135
            data.extend((7 << 5 | code, 0x80 + (x >> 8), x & 0xFF))
        else:
            x -= 16519
            assert x < (0x40 << 16)
            data.extend((7 << 5 | code, 0xC0 + (x >> 16), (x >> 8) & 0xFF, x & 0xFF))
        c += n
    # check
    pos, c = 0, 0
    while pos < len(data):
        b = data[pos]
        pos += 1
        code, x = b & 31, b >> 5
        if x == 7:
            b = data[pos]
            pos += 1
            if b < 0x80:
                x = b + 7
            elif b < 0xC0:
                x = ((b - 0x80) << 8 | data[pos]) + 135
                pos += 1
            else:
                x = ((b - 0xC0) << 16 | data[pos] << 8 | data[pos + 1]) + 16519
                pos += 2
        if code < 30:
            ok = gc[c:c + x + 1].count(GC_SINGLE[code]) == x + 1
        else:
            ok = (gc[c:c + x + 1:2].count('Lu') == (x + 2) // 2 and
                  gc[c + 1:c + x + 1:2].count('Ll') == (x + 1) // 2)
        assert ok, 'general category wrong in U+%04X..U+%04X' % (c, c + x)
        c += x + 1
    assert c == MAX_CP
    return bytes(data)


def build_scripts(scripts):
    assert all(scripts[c] == 0 for c in range(SCRIPT_TABLE_END, MAX_CP))
    data = bytearray()
    c = 0
    while c < SCRIPT_TABLE_END:
        v = scripts[c]
        n = 1
        while c + n < SCRIPT_TABLE_END and scripts[c + n] == v:
            n += 1
        flag = 0x80 if v else 0
        x = n - 1
        if x < 96:
            data.append(flag | x)
        elif x - 96 < (16 << 8):
            x -= 96
            data.extend((flag | (96 + (x >> 8)), x & 0xFF))
        else:
            x -= 4192
            assert x < (16 << 16)
            data.extend((flag | (112 + (x >> 16)), (x >> 8) & 0xFF, x & 0xFF))
        if v:
            data.append(v)
        c += n
    # check
    pos, c = 0, 0
    while pos < len(data):
        b = data[pos]
        pos += 1
        x = b & 0x7F
        if x >= 112:
            x = ((x - 112) << 16 | data[pos] << 8 | data[pos + 1]) + 4192
            pos += 2
        elif x >= 96:
            x = ((x - 96) << 8 | data[pos]) + 96
            pos += 1
        v = 0
        if b & 0x80:
            v = data[pos]
            pos += 1
        assert scripts[c:c + x + 1].count(v) == x + 1, 'script wrong in U+%04X..U+%04X' % (c, c + x)
        c += x + 1
    assert c == SCRIPT_TABLE_END
    return bytes(data)


def build_script_ext(scx):
    data = bytearray()
    keys = sorted(c for c, v in scx.items() if v)
    c, k = 0, 0  # keys[k]: the first code point at or after c with a list
    while c < MAX_CP:
        while k < len(keys) and keys[k] < c:
            k += 1
        if k < len(keys) and keys[k] == c:
            v = scx[c]
            n = 1
            while c + n < MAX_CP and scx.get(c + n, ()) == v:
                n += 1
        else:
            v = ()
            n = (keys[k] if k < len(keys) else MAX_CP) - c
        x = n - 1
        if x < 128:
            data.append(x)
        elif x - 128 < (64 << 8):
            x -= 128
            data.extend((128 + (x >> 8), x & 0xFF))
        else:
            x -= 16512
            assert x < (64 << 16)
            data.extend((192 + (x >> 16), (x >> 8) & 0xFF, x & 0xFF))
        data.append(len(v))
        data.extend(v)
        c += n
    # check: the runs with a list give back exactly the code points with one
    decoded = {}
    pos, c = 0, 0
    while pos < len(data):
        b = data[pos]
        pos += 1
        if b < 128:
            x = b
        elif b < 192:
            x = ((b - 128) << 8 | data[pos]) + 128
            pos += 1
        else:
            x = ((b - 192) << 16 | data[pos] << 8 | data[pos + 1]) + 16512
            pos += 2
        n = data[pos]
        v = tuple(data[pos + 1:pos + 1 + n])
        pos += 1 + n
        if v:
            for d in range(x + 1):
                decoded[c + d] = v
        c += x + 1
    assert c == MAX_CP
    assert decoded == {c: v for c, v in scx.items() if v}
    return bytes(data)


# ---- binary properties ---------------------------------------------------------------------

def prop_source(db, name):
    for key in ('proplist', 'core', 'emoji', 'binary'):
        if name in db[key]:
            return db[key][name]
    raise SystemExit('no source for the property ' + name)


def build_bit_tables(db, case_table):
    gc = db['gc']
    by_gc = collections.defaultdict(set)
    for c in range(MAX_CP):
        by_gc[gc[c]].add(c)

    def cats(*names):
        out = set()
        for n in names:
            out |= by_gc[n]
        return out

    pl, core, norm = db['proplist'], db['core'], db['norm']
    tables = [set() for _ in range(50)]
    tables[1] = pl['Other_Math']
    tables[2] = pl['Other_Alphabetic']
    tables[3] = pl['Other_Lowercase']
    tables[4] = pl['Other_Uppercase']
    tables[5] = pl['Other_Grapheme_Extend']
    tables[7] = pl['Other_ID_Start']
    tables[8] = pl['Other_ID_Continue']
    id_start, id_continue = core['ID_Start'], core['ID_Continue']
    assert id_start <= id_continue
    tables[10] = id_continue - id_start
    pattern = pl['Pattern_Syntax'] | pl['Pattern_White_Space']
    xs_base = (cats('Lu', 'Ll', 'Lt', 'Lm', 'Lo', 'Nl') | pl['Other_ID_Start']) - pattern
    xc_base = (cats('Lu', 'Ll', 'Lt', 'Lm', 'Lo', 'Mn', 'Mc', 'Nd', 'Nl', 'Pc') |
               pl['Other_ID_Start'] | pl['Other_ID_Continue']) - pattern
    assert core['XID_Start'] <= xs_base and core['XID_Continue'] <= xc_base
    tables[11] = xs_base - core['XID_Start']
    tables[12] = xc_base - core['XID_Continue']
    set_u = case_change_set(case_table, True, False, False)
    set_l = case_change_set(case_table, False, True, False)
    set_f = case_change_set(case_table, False, False, True)
    set_ulf = case_change_set(case_table, True, True, True)
    if set_u != core['Changes_When_Uppercased'] or set_l != core['Changes_When_Lowercased'] or \
            set_ulf != core['Changes_When_Casemapped']:
        raise SystemExit('case-change sets differ from the derived properties')
    tables[13] = core['Changes_When_Titlecased'] ^ set_u
    tables[14] = core['Changes_When_Casefolded'] ^ set_f
    tables[15] = norm['Changes_When_NFKC_Casefolded'] ^ set_f
    for i in range(TABLE_PROPS):
        tables[16 + i] = prop_source(db, BINARY_PROPS[i][0])
    names = list(SUPPLEMENT_TABLES) + [BINARY_PROPS[i][0] for i in range(TABLE_PROPS)]
    encoded = []
    for i, cps in enumerate(tables):
        if names[i] is None:
            encoded.append((None, b'', b''))
            continue
        data, index = encode_bits(cps)
        if decode_bits(data) != set(cps):
            raise SystemExit('bit table %s does not decode' % names[i])
        encoded.append((names[i], data, index))
    return encoded


def check_index(data, index, cps):
    entries = [index[i] | index[i + 1] << 8 | index[i + 2] << 16 for i in range(0, len(index), 3)]
    probe = set(range(0, MAX_CP, 97))
    for a, b in intervals(cps):
        probe.update((a - 1, a, b - 1, b))
    for c in sorted(probe):
        if lookup_bits(data, entries, c) != (c in cps):
            raise SystemExit('block index lookup wrong at U+%04X' % c)


# ---- output --------------------------------------------------------------------------------

def c_array(ctype, name, values, per_line, fmt):
    out = ['static const %s %s[%d] = {' % (ctype, name, len(values))]
    for i in range(0, len(values), per_line):
        out.append('  ' + ' '.join((fmt % v) + ',' for v in values[i:i + per_line]))
    out.append('};')
    return out


def c_bytes(name, data):
    return c_array('uint8_t', name, list(data), 16, '0x%02x')


def name_list(entries):
    lines, line = [], ''
    for e in entries:
        piece = ','.join(e) + '\\0'
        if len(line) + len(piece) > 88:
            lines.append('  "%s"' % line)
            line = ''
        line += piece
    lines.append('  "%s\\0"' % line)
    return lines


def generate(ucd_dir):
    ucd = Ucd(ucd_dir)
    db = load(ucd)
    case_table, ext = build_case_table(db)
    decomp = Decomp(db)
    decomp.build()
    comp = build_composition(db, decomp)
    cc_data, cc_index, cc_end = build_combining_classes(db['ccc'])
    gc_data = build_gc(db['gc'])
    sc_data = build_scripts(db['script'])
    scx_data = build_script_ext(db['scx'])
    bit_tables = build_bit_tables(db, case_table)
    in_runs = set()
    for start, length, _, _ in case_table:
        in_runs.update(range(start, start + length))
    cased = db['core']['Cased']
    if not in_runs <= cased:
        raise SystemExit('a case-table code point is not cased')
    cased1_data, cased1_index = encode_bits(cased - in_runs)
    check_index(cased1_data, cased1_index, cased - in_runs)
    indexed = {'ID_Start': None, 'ID_Continue1': None, 'Case_Ignorable': None}
    for i, (name, data, index) in enumerate(bit_tables):
        if name in indexed:
            check_index(data, index, decode_bits(data))

    out = ['// Generated by tools/unicode/gen_js_unicode_tables.py from the Unicode %s' % ucd.version(),
           '// character database; do not edit. Read by js_unicode.cpp, which describes the layouts.',
           '']
    out.append('#define UNICODE_TABLES_VERSION "%s"' % ucd.version())
    out.append('')
    out.append('// case conversion: runs (first code point << 15 | length << 8 | kind << 4 |')
    out.append('// data >> 8), the low byte of each data value, and the extension characters')
    out += c_array('uint32_t', 'case_conv_table1', [s << 15 | n << 8 | k << 4 | d >> 8
                                                   for s, n, k, d in case_table], 6, '0x%08x')
    out += c_array('uint8_t', 'case_conv_table2', [d & 0xFF for _, _, _, d in case_table], 16, '0x%02x')
    out += c_array('uint16_t', 'case_conv_ext', ext, 10, '0x%04x')
    out.append('')
    out.append('// cased code points outside the case-conversion runs')
    out += c_bytes('unicode_prop_Cased1_table', cased1_data)
    out += c_bytes('unicode_prop_Cased1_index', cased1_index)
    out.append('')
    out.append('// decomposition runs (first code point << 14 | length << 7 | kind << 1 |')
    out.append('// compatibility), their values or data offsets, the data, and the short codes 208..255')
    out += c_array('uint32_t', 'unicode_decomp_table1', decomp.table1, 6, '0x%08x')
    out += c_array('uint16_t', 'unicode_decomp_table2', decomp.table2, 10, '0x%04x')
    out += c_bytes('unicode_decomp_data', decomp.data)
    out += c_array('uint16_t', 'unicode_short_table', decomp.short_table, 10, '0x%04x')
    out.append('')
    out.append('// primary composites (decomposition run << 6 | offset), by their decomposition')
    out += c_array('uint16_t', 'unicode_comp_table', comp, 10, '0x%04x')
    out.append('')
    out.append('// combining classes: runs, and the block index (byte offset << 21 | code point)')
    out += c_bytes('unicode_cc_table', cc_data)
    out += c_array('uint32_t', 'unicode_cc_index', cc_index, 6, '0x%08x')
    out.append('static const uint32_t unicode_cc_end = 0x%05x;' % cc_end)
    out.append('')
    out.append('// general categories, scripts and script extensions')
    out += c_bytes('unicode_gc_table', gc_data)
    out += c_bytes('unicode_script_table', sc_data)
    out += c_bytes('unicode_script_ext_table', scx_data)
    out.append('')
    out.append('// binary-property bit tables')
    for name, data, index in bit_tables:
        if name is None:
            continue
        out += c_bytes('unicode_prop_%s_table' % name, data)
        if name in indexed:
            out += c_bytes('unicode_prop_%s_index' % name, index)
    out.append('static const uint8_t* const unicode_prop_table[50] = {')
    for name, _, _ in bit_tables:
        out.append('  %s,' % ('nullptr' if name is None else 'unicode_prop_%s_table' % name))
    out.append('};')
    out += c_array('uint16_t', 'unicode_prop_len', [len(d) for _, d, _ in bit_tables], 10, '%d')
    out.append('')
    out.append('// name lists: zero-terminated entries of comma-separated names, an empty entry last')
    out.append('static const char unicode_gc_name_table[] =')
    out += name_list(GC_NAMES)
    out[-1] += ';'
    out.append('static const char unicode_script_name_table[] =')
    out += name_list(SCRIPT_NAMES)
    out[-1] += ';'
    out.append('static const char unicode_prop_name_table[] =')
    out += name_list(BINARY_PROPS)
    out[-1] += ';'
    out.append('')
    return '\n'.join(out) + '\n'


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--ucd', default='/usr/share/unicode')
    ap.add_argument('--output')
    args = ap.parse_args()
    text = generate(args.ucd)
    if args.output:
        with open(args.output, 'w', encoding='utf-8') as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == '__main__':
    main()
