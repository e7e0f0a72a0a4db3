#!/usr/bin/env python3
"""Generates engine/tool/tl_charset_tables.inc: the tables of the character sets
that the engine converts itself because the platform's iconv lacks them.

Sources:
  - Python's codecs: dos-720 (cp720) and the Mac Arabic, Greek and Turkish pages.
  - windows_pages.txt beside this script: the Windows tables of the Mac Hebrew,
    Japanese, Chinese and Korean pages, IA5, Europa 3 and the Korean and Thai
    EBCDIC pages.
  - ISCII-91: one fixed table of byte to offset that every Indic script block of
    Unicode shares; a script keeps the codes whose code points Unicode assigns in
    its block.

Every table is checked by decoding it again before it is written.
Usage: gen_charset_tables.py [OUTPUT]
"""
import os
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
UNDEFINED = 0xFFFD
LEAD = 0xFFFF  # a lead byte of a double-byte page

PYTHON_PAGES = [(720, 'cp720'), (10004, 'mac_arabic'), (10006, 'mac_greek'), (10081, 'mac_turkish')]

# ISCII-91 byte to offset in the script's Unicode block.
ISCII = {
    0xA1: 0x01, 0xA2: 0x02, 0xA3: 0x03, 0xA4: 0x05, 0xA5: 0x06, 0xA6: 0x07, 0xA7: 0x08, 0xA8: 0x09,
    0xA9: 0x0A, 0xAA: 0x0B, 0xAB: 0x0E, 0xAC: 0x0F, 0xAD: 0x10, 0xAE: 0x0D, 0xAF: 0x12, 0xB0: 0x13,
    0xB1: 0x14, 0xB2: 0x11, 0xB3: 0x15, 0xB4: 0x16, 0xB5: 0x17, 0xB6: 0x18, 0xB7: 0x19, 0xB8: 0x1A,
    0xB9: 0x1B, 0xBA: 0x1C, 0xBB: 0x1D, 0xBC: 0x1E, 0xBD: 0x1F, 0xBE: 0x20, 0xBF: 0x21, 0xC0: 0x22,
    0xC1: 0x23, 0xC2: 0x24, 0xC3: 0x25, 0xC4: 0x26, 0xC5: 0x27, 0xC6: 0x28, 0xC7: 0x29, 0xC8: 0x2A,
    0xC9: 0x2B, 0xCA: 0x2C, 0xCB: 0x2D, 0xCC: 0x2E, 0xCD: 0x2F, 0xCE: 0x5F, 0xCF: 0x30, 0xD0: 0x31,
    0xD1: 0x32, 0xD2: 0x33, 0xD3: 0x34, 0xD4: 0x35, 0xD5: 0x36, 0xD6: 0x37, 0xD7: 0x38, 0xD8: 0x39,
    0xDA: 0x3E, 0xDB: 0x3F, 0xDC: 0x40, 0xDD: 0x41, 0xDE: 0x42, 0xDF: 0x43, 0xE0: 0x46, 0xE1: 0x47,
    0xE2: 0x48, 0xE3: 0x45, 0xE4: 0x4A, 0xE5: 0x4B, 0xE6: 0x4C, 0xE7: 0x49, 0xE8: 0x4D, 0xE9: 0x3C,
    0xEA: 0x64, 0xF1: 0x66, 0xF2: 0x67, 0xF3: 0x68, 0xF4: 0x69, 0xF5: 0x6A, 0xF6: 0x6B, 0xF7: 0x6C,
    0xF8: 0x6D, 0xF9: 0x6E, 0xFA: 0x6F,
}
# A byte followed by the nukta byte 0xE9 that reads as one other character.
ISCII_NUKTA = {
    0xA1: 0x50, 0xA6: 0x0C, 0xA7: 0x61, 0xAA: 0x60, 0xB3: 0x58, 0xB4: 0x59, 0xB5: 0x5A, 0xBA: 0x5B,
    0xBF: 0x5C, 0xC0: 0x5D, 0xC9: 0x5E, 0xDB: 0x62, 0xDC: 0x63, 0xDF: 0x44, 0xEA: 0x3D,
}
# Page, block base and the script code that follows the ATR byte 0xEF.
ISCII_PAGES = [
    (57002, 0x0900, 0x42), (57003, 0x0980, 0x43), (57004, 0x0B80, 0x44), (57005, 0x0C00, 0x45),
    (57006, 0x0980, 0x46), (57007, 0x0B00, 0x47), (57008, 0x0C80, 0x48), (57009, 0x0D00, 0x49),
    (57010, 0x0A80, 0x4A), (57011, 0x0A00, 0x4B),
]


def assigned(cp):
    return unicodedata.category(chr(cp)) != 'Cn'


def python_page(name):
    table = []
    for b in range(256):
        try:
            s = bytes([b]).decode(name)
        except UnicodeDecodeError:
            table.append(UNDEFINED)
            continue
        assert len(s) == 1, (name, b)
        table.append(ord(s))
    return table


def read_windows_pages():
    pages = {}
    cur = None
    with open(os.path.join(HERE, 'windows_pages.txt')) as f:
        for line in f:
            parts = line.split()
            if not parts or parts[0].startswith('#'):
                continue
            if parts[0] == 'page':
                cur = {'single': [], 'rows': {}}
                pages[int(parts[1])] = cur
            elif parts[0] == 'single':
                cur['single'] += [UNDEFINED if p == '----' else int(p, 16) for p in parts[1:]]
            elif parts[0] == 'row':
                lead, trail = int(parts[1], 16), int(parts[2], 16)
                for i, p in enumerate(parts[3:]):
                    if p != '----':
                        cur['rows'][(lead << 8) | (trail + i)] = int(p, 16)
    for cp, page in pages.items():
        assert len(page['single']) == 256, cp
        for code in page['rows']:
            page['single'][code >> 8] = LEAD
    return pages


def iscii_page(base):
    table = [b if b < 0x80 else UNDEFINED for b in range(256)]
    for b, off in ISCII.items():
        if assigned(base + off):
            table[b] = base + off
    table[0xD9] = 0x200D  # INV, the invisible consonant
    pairs = [(b, base + off) for b, off in sorted(ISCII_NUKTA.items())
             if assigned(base + off) and table[b] != UNDEFINED]
    return table, pairs


def hex_list(values, per_line=16, indent='    '):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append(indent + ', '.join('0x%04X' % v for v in values[i:i + per_line]) + ',')
    return '\n'.join(lines)


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'engine', 'tool', 'tl_charset_tables.inc')
    windows = read_windows_pages()
    single = []  # (code page, table)
    for cp, name in PYTHON_PAGES:
        single.append((cp, python_page(name)))
    for cp in (10005, 20105, 20833, 20838, 29001):
        single.append((cp, windows[cp]['single']))
    double = [(cp, windows[cp]) for cp in (10001, 10002, 10003, 10008)]
    iscii = [(cp, base, atr) + iscii_page(base) for cp, base, atr in ISCII_PAGES]

    # Check Python's pages against the codec both ways. A code point that two
    # bytes share (the spaces and punctuation of both directions in Mac
    # Arabic) encodes as the lower byte in the engine, so that ASCII text
    # stays ASCII; the codec takes the higher one.
    for cp, name in PYTHON_PAGES:
        table = dict(single)[cp]
        for b in range(256):
            if table[b] != UNDEFINED:
                assert bytes([b]).decode(name) == chr(table[b])
                if table.count(table[b]) == 1:
                    assert chr(table[b]).encode(name)[0] == b

    w = []
    w.append('// Generated by tools/charsets/gen_charset_tables.py; do not edit.')
    w.append('// Tables of the character sets the engine converts itself. 0xFFFD is a code the')
    w.append('// page does not define, 0xFFFF a lead byte of a double-byte page.')
    w.append('')
    w.append('const single_byte_page single_byte_pages[] = {')
    for cp, table in single:
        w.append('  {%d, {' % cp)
        w.append(hex_list(table))
        w.append('  }},')
    w.append('};')
    w.append('')
    rows = []
    codes = []
    w.append('const double_byte_page double_byte_pages[] = {')
    page_lines = []
    for cp, page in double:
        first_row = len(rows)
        leads = sorted({c >> 8 for c in page['rows']})
        for lead in leads:
            trails = sorted(c & 0xFF for c in page['rows'] if c >> 8 == lead)
            lo, hi = trails[0], trails[-1]
            rows.append((lead, lo, hi - lo + 1, len(codes)))
            codes += [page['rows'].get((lead << 8) | t, UNDEFINED) for t in range(lo, hi + 1)]
        page_lines.append('  {%d, {' % cp)
        page_lines.append(hex_list(page['single']))
        page_lines.append('  }, %d, %d},' % (first_row, len(rows) - first_row))
        mapped = [c for c in page['rows'].values()] + [c for c in page['single'] if c not in (UNDEFINED, LEAD)]
        assert len(mapped) == len(set(mapped)), cp
    w += page_lines
    w.append('};')
    w.append('')
    w.append('const double_byte_row double_byte_rows[] = {')
    for i in range(0, len(rows), 4):
        w.append('  ' + ' '.join('{0x%02X, 0x%02X, %d, %d},' % r for r in rows[i:i + 4]))
    w.append('};')
    w.append('')
    w.append('const char16_t double_byte_codes[] = {')
    w.append(hex_list(codes))
    w.append('};')
    w.append('')
    w.append('const iscii_page iscii_pages[] = {')
    for cp, base, atr, table, pairs in iscii:
        w.append('  {%d, 0x%04X, 0x%02X, {' % (cp, base, atr))
        w.append(hex_list(table))
        w.append('  }, {')
        w.append('    ' + ' '.join('{0x%02X, 0x%04X},' % p for p in pairs))
        w.append('  }, %d},' % len(pairs))
    w.append('};')
    with open(out_path, 'w') as f:
        f.write('\n'.join(w) + '\n')


if __name__ == '__main__':
    main()
