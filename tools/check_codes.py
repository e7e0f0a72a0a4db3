#!/usr/bin/env python3
"""Checks that the engine's codes have one home each: every enumerator of the
event, key and mouse code enumerations in engine/html/events/html_events.h
and html_key_codes.h, and of the control types in
engine/html/dom/html_control_types.h, is defined there and nowhere else in
the engine, the platform layer, the host, the SDK, the tools or the tests. A
second definition of one of those names (an enumerator, a constant, whether
constexpr, const or static const, a macro), even with the same value, is a
copy that can drift. So is a control type defined outside its home under a
name of its own (CTL_... or ..._CTL_TYPE), and a code given as a number
where its name belongs: a behavior answering its control type
(get_ctl_type) with a number (bare or behind a cast), or a scroll event made with its source
(event_scroll's fifth argument) as a number or a constant of the file's
own.

The files of test fixtures (folders named "fixture") are not checked: they
hold planted faults.

Usage: check_codes.py [ROOT]   (default: the checkout this script is in)
Exit status 0 when every code has its one home, 1 with one line per fault
otherwise.
"""
import os
import re
import sys

HOMES = ['engine/html/events/html_events.h', 'engine/html/events/html_key_codes.h',
         'engine/html/dom/html_control_types.h']
CONTROL_TYPES = 'engine/html/dom/html_control_types.h'
CHECKED = ['engine/', 'platform/', 'host/', 'sdk/', 'tools/', 'tests/']
SOURCE_ENDINGS = ('.h', '.hh', '.hpp', '.hxx', '.c', '.cc', '.cpp', '.cxx', '.inc')

COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)
# "enum", "enum class" or "enum struct", attributes ([[...]]), a name, an
# underlying type of one or more words ("unsigned int", "std::uint8_t")
ENUM = re.compile(r'\benum\b(?:\s+class|\s+struct)?(?:\s*\[\[[^\]]*\]\])*\s*\w*\s*'
                  r'(?:\[\[[^\]]*\]\]\s*)*(?::\s*[\w:\s]+?\s*)?\{([^{}]*)\}', re.S)
ENUMERATOR = re.compile(r'^\s*([A-Za-z_]\w*)\s*(?:=|$)')
# constexpr, const and static const definitions ("const int A = 1",
# "static const uint32_t B{2}", "inline constexpr int C = 3", "const int
# D(4);": a parenthesised value closed by ";", so that a declaration of a
# function taking parameters is none)
CONSTANT = re.compile(r'(?:^|[;{}])\s*(?:(?:static|inline|extern)\s+)*(?:constexpr|const)\b'
                      r'(?:\s+(?:static|inline|const|constexpr))*\s+[\w:<>,\s*&]*?\b([A-Za-z_]\w*)\s*'
                      r'(?:\[[^\]]*\]\s*)?(?:=|\{|\((?![^()]*\b[A-Za-z_][\w:<>]*[\s*&]+[A-Za-z_]\w*\s*[,)])[^()]*\)\s*;)',
                      re.M)
MACRO = re.compile(r'^\s*#\s*define\s+([A-Za-z_]\w*)', re.M)
CODE_NAME = re.compile(r'^[A-Z][A-Z0-9_]*$')
CONTROL_TYPE_NAME = re.compile(r'^(?:CTL_\w+|\w+_CTL_TYPE)$')
NUMBER = re.compile(r'^[-+]?(?:0[xX][0-9a-fA-F]+|\d+)[uUlL]*$')
# whatever stands between the empty parameter list and the body (const,
# noexcept, override, final, a trailing return type)
CTL_TYPE_NUMBER = re.compile(r'\bget_ctl_type\s*\(\s*\)[^{};()]*(?:\([^()]*\)[^{};()]*)*\{\s*return\s+([^;]+);')
# a cast around a value: "(int)2", "int(2)", "static_cast<int>(2)", "(2)"
CAST = re.compile(r'^\(\s*[\w:\s]+\)\s*(.+)$|^(?:static_cast\s*<[^<>]*>|[\w:]+)?\s*\((.*)\)$', re.S)
SCROLL_EVENT = re.compile(r'\bevent_scroll\s+\w+\s*\(')


def without_comments(text):
    return COMMENT.sub(lambda m: '\n' * m.group(0).count('\n'), text)


def line_of(text, offset):
    return text.count('\n', 0, offset) + 1


def definitions(text):
    """(name, line) of every enumerator, constant and macro of a text
    without comments."""
    for m in ENUM.finditer(text):
        offset = m.start(1)
        for item in m.group(1).split(','):
            e = ENUMERATOR.match(item)
            if e:
                yield e.group(1), line_of(text, offset + e.start(1))
            offset += len(item) + 1
    for m in CONSTANT.finditer(text):
        yield m.group(1), line_of(text, m.start(1))
    for m in MACRO.finditer(text):
        yield m.group(1), line_of(text, m.start(1))


def is_number(expr):
    """Whether an expression is a number, bare or through casts and
    parentheses."""
    expr = expr.strip()
    while not NUMBER.match(expr):
        m = CAST.match(expr)
        if not m:
            return False
        expr = (m.group(1) if m.group(1) is not None else m.group(2)).strip()
    return True


def call_arguments(text, open_paren):
    """The top-level arguments of the call whose "(" is at open_paren."""
    depth, start, args = 0, open_paren + 1, []
    for i in range(open_paren, len(text)):
        c = text[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
            if depth == 0:
                args.append(text[start:i].strip())
                return args
        elif c == ',' and depth == 1:
            args.append(text[start:i].strip())
            start = i + 1
    return args


def numbers_for_names(text, own):
    """(line, what) of each code given as a number (or as a constant of the
    file's own, `own`) where its name belongs."""
    for m in CTL_TYPE_NUMBER.finditer(text):
        if is_number(m.group(1)):
            yield line_of(text, m.start(1)), 'answers its control type as the number %s' % m.group(1).strip()
    for m in SCROLL_EVENT.finditer(text):
        args = call_arguments(text, m.end() - 1)
        if len(args) >= 5:
            source = args[4]
            if is_number(source) or source in own:
                yield line_of(text, m.start()), 'makes a scroll event whose source is %s, not a SCROLL_SOURCE_ name' % source


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


def check(root):
    homes = {}
    for home in HOMES:
        full = os.path.join(root, home)
        if os.path.isfile(full):
            for name, _ in definitions(without_comments(read(full))):
                # the codes are named in capitals; a local of an inline
                # function there is none of them
                if CODE_NAME.match(name):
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
                text = without_comments(read(os.path.join(dirpath, fname)))
                own = set()
                for name, line in definitions(text):
                    own.add(name)
                    if name in homes:
                        problems.append('%s:%d: defines %s again (its home is %s)' % (rel, line, name, homes[name]))
                    elif CONTROL_TYPE_NAME.match(name):
                        problems.append('%s:%d: defines the control type %s outside its home (%s)' %
                                        (rel, line, name, CONTROL_TYPES))
                for line, what in numbers_for_names(text, own):
                    problems.append('%s:%d: %s' % (rel, line, what))
    return homes, problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    homes, problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print('%d code(s) away from their home' % len(problems))
        return 1
    print('codes: %d names, each defined once' % len(homes))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
