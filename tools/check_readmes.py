#!/usr/bin/env python3
"""Checks that the source folders list their files: in the source trees
(engine/, platform/, host/, sdk/, tools/) every folder that holds a C or C++
source has a README.md, every README.md there keeps a table of its folder's
files ("| file | what it holds |"), and that table names in its first column
every source file and every sub-folder the folder holds, and nothing that is
not there. (The READMEs of test data describe their data and are not held
to a table: a folder named "fixture", and every folder below one, that holds
no source. One that holds a source is a source folder like any other, and
its parent's table names it.)

A first cell names one or more entries, separated by commas: a file
("html_node.h"), a file with its siblings of other endings
("html_node.h/.cpp", "xview.h/.cpp/.inc") or a sub-folder ("terminal/").

Usage: check_readmes.py [ROOT]   (default: the checkout this script is in)
Exit status 0 when every listed folder is complete, 1 with one line per
problem otherwise.
"""
import os
import re
import sys

# The source trees: each of their folders that holds a source file keeps a
# README.md listing it, and each README.md in them is held to its table.
CHECKED = ['engine/', 'platform/', 'host/', 'sdk/', 'tools/']
SOURCE_ENDINGS = ('.h', '.hh', '.hpp', '.hxx', '.c', '.cc', '.cpp', '.cxx', '.inc')
DATA_FOLDER = 'fixture'
TABLE_HEAD = re.compile(r'^\|\s*file\s*\|\s*what it holds\s*\|')
ENTRY = re.compile(r'^([\w.+-]+?)((?:\.\w+)(?:/\.\w+)*)$')


def listed_names(readme):
    """The names in the first column of the README's file table, or None when
    it keeps no such table."""
    names = None
    with open(readme, encoding='utf-8', errors='replace') as f:
        in_table = False
        for line in f:
            if TABLE_HEAD.match(line):
                in_table = True
                names = set() if names is None else names
                continue
            if not in_table:
                continue
            if not line.startswith('|'):
                in_table = False
                continue
            cell = line.split('|')[1].strip()
            if set(cell) <= set('-: '):
                continue  # the table's rule line
            for piece in cell.split(','):
                piece = piece.strip().strip('`')
                if piece.endswith('/'):
                    names.add(piece)
                    continue
                m = ENTRY.match(piece)
                if not m:
                    names.add(piece)
                    continue
                stem, endings = m.group(1), m.group(2).split('/')
                names.update(stem + e for e in endings)
    return names


def check(root):
    problems = []
    for top in CHECKED:
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            rel = os.path.relpath(dirpath, root).replace(os.sep, '/')
            sources = sorted(f for f in filenames if f.endswith(SOURCE_ENDINGS))
            if not sources and DATA_FOLDER in rel.split('/'):
                continue  # test data, described in words if at all
            readme = os.path.join(dirpath, 'README.md')
            names = listed_names(readme) if 'README.md' in filenames else None
            if names is None:
                if 'README.md' in filenames:
                    problems.append('%s/README.md keeps no table of its files' % rel)
                elif sources:
                    problems.append('%s/: no README.md with a table of its files' % rel)
                continue
            folders = [d + '/' for d in dirnames]
            for name in sources + folders:
                if name not in names:
                    problems.append('%s/%s: not in %s/README.md' % (rel, name, rel))
            for name in sorted(names - set(sources) - set(folders)):
                problems.append('%s/README.md names "%s", which is not in the folder' % (rel, name))
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print('%d problem(s) with the folder READMEs' % len(problems))
        return 1
    print('readmes: every folder lists its files')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
