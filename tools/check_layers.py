#!/usr/bin/env python3
"""Checks that every #include of the engine, the platform layer, the SDK and
the host points down the layers: a file may include its own component and
the components the table below allows it, nothing else.

Usage: check_layers.py [ROOT]   (default: the checkout this script is in)
Exit status 0 when every include is allowed, 1 with one line per offending
include otherwise.
"""
import os
import re
import sys

# The one table of allowed edges: component, the folder it owns, and the
# components its files may include. The longest matching folder names a
# file's component; a component may always include itself. Folders whose
# code does not exist yet are listed so that it is checked when it arrives.
LAYERS = [
    ('sdk', 'sdk/include/', []),
    ('platform', 'platform/', []),
    ('tool', 'engine/tool/', ['platform', 'sdk']),
    ('gool', 'engine/gool/', ['tool', 'platform', 'sdk']),
    ('html', 'engine/html/', ['gool', 'tool', 'platform', 'sdk']),
    ('win', 'engine/win/', ['webgl', 'xdomjs', 'jsengine', 'storage', 'objstore', 'http', 'html', 'gool', 'tool', 'platform',
                            'sdk']),
    ('d2d', 'engine/d2d/', ['win', 'webgl', 'xdomjs', 'jsengine', 'storage', 'objstore', 'http', 'html', 'gool', 'tool',
                            'platform', 'sdk']),
    ('xgl', 'engine/xgl/', ['win', 'webgl', 'xdomjs', 'jsengine', 'storage', 'objstore', 'http', 'html', 'gool', 'tool', 'platform',
                     'sdk']),
    ('jsengine', 'engine/jsengine/', []),
    ('objstore', 'engine/jsengine/storage/objstore/', ['tool', 'platform', 'sdk']),
    ('storage', 'engine/jsengine/storage/', ['jsengine', 'objstore', 'tool', 'platform', 'sdk']),
    ('http', 'engine/http/', ['html', 'gool', 'tool', 'platform', 'sdk']),
    ('xdomjs', 'engine/xdomjs/', ['jsengine', 'storage', 'objstore', 'http', 'html', 'gool', 'tool', 'platform',
                                  'sdk']),
    ('webgl', 'engine/webgl/', ['xdomjs', 'jsengine', 'storage', 'objstore', 'http', 'html', 'gool', 'tool',
                                'platform', 'sdk']),
    ('api', 'engine/api/', ['webgl', 'xdomjs', 'http', 'win', 'd2d', 'xgl', 'storage', 'objstore', 'jsengine',
                           'html', 'gool', 'tool', 'platform', 'sdk']),
    ('host', 'host/', ['api', 'webgl', 'xdomjs', 'http', 'win', 'd2d', 'xgl', 'storage', 'objstore', 'jsengine',
                       'html', 'gool', 'tool', 'platform', 'sdk']),
]

# Inside the document engine (engine/html) every file lives in a concept
# folder. The folders are one library and may include each other, but for
# the edges below, which do not exist and must not grow unseen: a folder of
# the left column includes nothing of the folders beside it. base includes
# no other folder, and no folder includes the controls of behaviors/ (what
# the folders below need of behaviors is an interface of their own: the
# behavior and the selection in dom/, the scroll bar in layout/). The
# document is a block (dom uses layout), and every folder may reach the
# view; those are the recorded exceptions to the downward order base, dom,
# markup, css, style, layout, paint, view, events, resources, behaviors. A
# sub-folder (behaviors/editing, layout/text) is part of its folder.
HTML = 'engine/html/'
HTML_FOLDERS = ['base', 'dom', 'markup', 'css', 'style', 'layout', 'paint', 'view', 'events', 'resources',
                'behaviors']
HTML_ABSENT = {
    'base': [f for f in HTML_FOLDERS if f != 'base'],
    'css': ['markup', 'layout', 'paint', 'events', 'behaviors'],
    'markup': ['style', 'layout', 'paint', 'events', 'behaviors'],
    'resources': ['markup', 'css', 'style', 'layout', 'paint', 'events', 'behaviors'],
    'paint': ['markup', 'events', 'resources', 'behaviors'],
    'dom': ['markup', 'paint', 'behaviors'],
    'style': ['behaviors'],
    'layout': ['behaviors'],
    'view': ['behaviors'],
    'events': ['behaviors'],
    'behaviors': ['markup'],
}

# The folders whose files are checked.
CHECKED = ['platform/', 'engine/', 'sdk/', 'host/']
SOURCE_ENDINGS = ('.h', '.hpp', '.c', '.cc', '.cpp', '.inc')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def resolve(root, rel, target):
    """The path from the root that an include names, found as the compiler
    finds a quoted include: beside the including file first, then from the
    root. A name without a slash always names the file beside (a generated
    one may not exist yet)."""
    beside = os.path.normpath(os.path.join(os.path.dirname(rel), target)).replace(os.sep, '/')
    if '/' not in target or os.path.isfile(os.path.join(root, beside)):
        return beside
    return target


def component_of(path):
    best = None
    for name, folder, _ in LAYERS:
        if path.startswith(folder) and (best is None or len(folder) > len(best[1])):
            best = (name, folder)
    return best[0] if best else None


def html_folder_of(path):
    """The concept folder of a path inside engine/html, '' for a file directly
    in it, None for a path outside it."""
    if not path.startswith(HTML):
        return None
    rest = path[len(HTML):]
    return rest.split('/', 1)[0] if '/' in rest else ''


def check_html_folders(rel, number, target, problems):
    mine = html_folder_of(rel)
    theirs = html_folder_of(target)
    if mine is None or theirs is None or mine == theirs:
        return
    if theirs in HTML_ABSENT.get(mine, ()):
        problems.append('%s:%d: html/%s may not include html/%s ("%s")' % (rel, number, mine, theirs, target))
    elif theirs not in HTML_FOLDERS:
        problems.append('%s:%d: includes "%s", which is in no concept folder of engine/html' % (rel, number, target))


def check(root):
    allowed = {name: set(uses) | {name} for name, _, uses in LAYERS}
    problems = []
    for top in CHECKED:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for fname in sorted(filenames):
                if not fname.endswith(SOURCE_ENDINGS):
                    continue
                full = os.path.join(dirpath, fname)
                rel = os.path.relpath(full, root).replace(os.sep, '/')
                mine = component_of(rel)
                if mine is None:
                    problems.append('%s: the folder is not in the layer table of tools/check_layers.py' % rel)
                    continue
                if html_folder_of(rel) not in (None, *HTML_FOLDERS):
                    problems.append('%s: engine/html keeps its files in the concept folders of tools/check_layers.py'
                                    % rel)
                with open(full, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = resolve(root, rel, m.group(1))
                        theirs = component_of(target)
                        if theirs is None:
                            problems.append('%s:%d: includes "%s", which is in no layer' % (rel, number, target))
                        elif theirs not in allowed[mine]:
                            problems.append('%s:%d: %s may not include %s ("%s")' % (rel, number, mine, theirs, target))
                        else:
                            check_html_folders(rel, number, target, problems)
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print('%d problem(s) with the layers' % len(problems))
        return 1
    print('layers: every include points down')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
