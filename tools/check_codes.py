#!/usr/bin/env python3
"""Checks that the engine's event, key and mouse codes have one home: every
enumerator of the code enumerations in engine/html/events/html_events.h and
html_key_codes.h is defined there and nowhere else in the engine, the
platform layer, the host, the back ends or the tests. A second definition of
one of those names (an enumerator, a constant, a macro), even with the same
value, is a copy that can drift.

The files of test fixtures (folders named "fixture") are not checked: they
hold planted faults.

Usage: check_codes.py [ROOT]   (default: the checkout this script is in)
Exit status 0 when no name is defined twice, 1 with one line per second
definition otherwise.
"""
import os
import re
import sys

HOMES = ['engine/html/events/html_events.h', 'engine/html/events/html_key_codes.h']
CHECKED = ['engine/', 'platform/', 'host/', 'xgl/', 'tests/']
SOURCE_ENDINGS = ('.h', '.hpp', '.c', '.cc', '.cpp', '.inc')

COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)
ENUM = re.compile(r'\benum\b(?:\s+class|\s+struct)?\s*\w*\s*(?::\s*[\w:]+\s*)?\{([^{}]*)\}', re.S)
ENUMERATOR = re.compile(r'^\s*([A-Za-z_]\w*)\s*(?:=|$)')
CONSTANT = re.compile(r'\bconstexpr\b[^;{}()]*?\b([A-Za-z_]\w*)\s*(?:=|\{)')
MACRO = re.compile(r'^\s*#\s*define\s+([A-Za-z_]\w*)', re.M)


def without_comments(text):
    return COMMENT.sub(lambda m: '\n' * m.group(0).count('\n'), text)


def definitions(text):
    """(name, line) of every enumerator, constexpr constant and macro."""
    text = without_comments(text)
    for m in ENUM.finditer(text):
        offset = m.start(1)
        for item in m.group(1).split(','):
            e = ENUMERATOR.match(item)
            if e:
                yield e.group(1), text.count('\n', 0, offset + e.start(1)) + 1
            offset += len(item) + 1
    for m in CONSTANT.finditer(text):
        yield m.group(1), text.count('\n', 0, m.start(1)) + 1
    for m in MACRO.finditer(text):
        yield m.group(1), text.count('\n', 0, m.start(1)) + 1


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


def check(root):
    homes = {}
    for home in HOMES:
        full = os.path.join(root, home)
        if os.path.isfile(full):
            for name, _ in definitions(read(full)):
                homes.setdefault(name, home)
    problems = []
    for top in CHECKED:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if d != 'fixture')
            for fname in sorted(filenames):
                if not fname.endswith(SOURCE_ENDINGS):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, fname), root).replace(os.sep, '/')
                if rel in HOMES:
                    continue
                for name, line in definitions(read(os.path.join(dirpath, fname))):
                    if name in homes:
                        problems.append('%s:%d: defines %s again (its home is %s)' % (rel, line, name, homes[name]))
    return homes, problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    homes, problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print('%d second definition(s) of the event, key and mouse codes' % len(problems))
        return 1
    print('codes: %d names, each defined once' % len(homes))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
