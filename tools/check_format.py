#!/usr/bin/env python3
"""Checks that the tree's C and C++ sources are in the house style
(.clang-format at the root), or puts them in it.

Usage: check_format.py [--fix] [ROOT]   (default: the checkout this script is in)

Every tracked .c, .cpp, .h and .inc file is checked but for two kinds that
are not written by hand: files a generator wrote (their first lines say "do
not edit"; the generator owns their layout, and rerunning it must not make
the check fail) and the files of a test fixture (folders named "fixture",
whose exact text is what their tests read). Exit status 0 when every checked
file is formatted, 1 with one line per file that is not. With --fix the
files are formatted in place instead.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys

SUFFIXES = ('.c', '.cpp', '.h', '.inc')


def tracked_sources(root):
    out = subprocess.run(['git', '-C', root, 'ls-files', '-z'], capture_output=True, check=True).stdout
    for name in out.decode().split('\0'):
        if name.endswith(SUFFIXES) and '/fixture/' not in '/' + name:
            yield name


def generated(path):
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            head = ''.join(f.readline() for _ in range(3))
    except OSError:
        return True
    return 'do not edit' in head.lower()


def unformatted(clang_format, root, names):
    """The names among `names` that clang-format would change."""
    run = subprocess.run([clang_format, '--dry-run', '--Werror', *names], cwd=root, capture_output=True, text=True)
    if run.returncode == 0:
        return []
    bad = set()
    for line in run.stderr.splitlines():
        # "path:line:col: error: code should be clang-formatted [-Wclang-format-violations]"
        if 'clang-format-violations' in line:
            bad.add(line.split(':', 1)[0])
    if not bad:
        raise RuntimeError(run.stderr.strip() or 'clang-format failed')
    return sorted(bad)


def main(argv):
    fix = '--fix' in argv
    args = [a for a in argv if a != '--fix']
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), '..'))
    clang_format = shutil.which('clang-format')
    if not clang_format:
        print('check_format: clang-format is not installed', file=sys.stderr)
        return 2
    names = [n for n in tracked_sources(root) if not generated(os.path.join(root, n))]
    batches = [names[i:i + 40] for i in range(0, len(names), 40)]
    if fix:
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
            list(pool.map(lambda b: subprocess.run([clang_format, '-i', *b], cwd=root, check=True), batches))
        return 0
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        bad = [n for found in pool.map(lambda b: unformatted(clang_format, root, b), batches) for n in found]
    for name in bad:
        print(f'{name}: not in the house style (python3 tools/check_format.py --fix formats it)')
    if bad:
        print(f'{len(bad)} file(s) to format')
        return 1
    print(f'{len(names)} files in the house style')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
