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
# folder. The folders are one library, stacked from the bottom up in the
# order of HTML_FOLDERS: a folder includes the folders below it; base
# includes no other folder, and no folder includes the controls of
# behaviors/ (what the folders below need of behaviors is an interface of
# their own: the behavior and the selection in dom/, the scroll bar in
# layout/). A sub-folder (behaviors/editing, layout/text) is part of its
# folder.
HTML = 'engine/html/'
HTML_FOLDERS = ['base', 'dom', 'resources', 'css', 'markup', 'style', 'layout', 'paint', 'view', 'events',
                'behaviors']

# The includes that still go up, each pair of folders with its reason and
# the headers (in the upper folder) that the lower one may include. An
# include up to a folder not listed beside it, or to a header not listed,
# is a new upward edge and fails. The list only shrinks: an interface
# moves below its users, and its line goes.
HTML_UPWARD = {
    ('dom', 'resources'): (
        'the document keeps its URL, its requests, the trust of what it loads and the images its elements show',
        ['html_image_map.h', 'html_image_rec.h', 'html_request.h', 'html_trust.h', 'html_url.h']),
    ('dom', 'css'): (
        'the document holds its style sheets and the element its inline style, and attributes are read as CSS '
        'values (selectors for the query methods too)',
        ['html_css_definitions.h', 'html_css_escape.h', 'html_css_keywords.h', 'html_css_values.h',
         'html_enum_value.h', 'html_selector_query.h', 'html_style_bag.h', 'html_style_def.h',
         'html_style_parser.h', 'html_style_prop_list.h']),
    ('dom', 'style'): (
        'the element holds its resolved style record and the document its master styles',
        ['html_first_style_wait.h', 'html_length.h', 'html_master_styles.h', 'html_style_record.h',
         'html_used_style.h', 'html_value_readers.h']),
    ('dom', 'layout'): (
        'the document is a block, and the element\'s class holds its layout members (the .inc) and record',
        ['html_block.h', 'html_block_table_body.h', 'html_element_layout_members.inc', 'html_floats_ctx.h',
         'html_layout_data.h', 'html_layout_pass.h', 'html_svg_root.h', 'text/html_text_block.h']),
    ('dom', 'view'): (
        'a document lives in a view: changes to the tree ask it to update, animate and post',
        ['html_airborn.h', 'html_animation.h', 'html_view.h', 'html_view_types.h', 'html_window.h']),
    ('dom', 'events'): (
        'the element keeps its event handlers and targets and dispatches to them; tree changes and editing '
        'commands are sent as events',
        ['html_edit_commands.h', 'html_event_dispatch.h', 'html_event_target.h', 'html_events.h']),
    ('resources', 'view'): (
        'requests, the image cache and the picture decoders work for a view and answer on its thread (its poster)',
        ['html_view.h', 'html_view_poster.h']),
    ('css', 'style'): (
        'the cascade resolves declarations into style records, their lengths and font values, through the '
        'style pool and the matched-style cache; the style bag keeps the declaration maps elements share',
        ['html_element_context.h', 'html_font_values.h', 'html_length.h', 'html_matched_style_cache.h',
         'html_shared_declarations.h', 'html_style_pool.h', 'html_style_record.h', 'html_style_setter.h']),
    ('css', 'view'): (
        'media conditions, at-rules, selectors and the parser read the view they style (its media, the registry)',
        ['html_view.h', 'html_view_registry.h']),
    ('markup', 'view'): (
        'the parser builds into a document of a view and asks it to update',
        ['html_view.h', 'html_view_types.h']),
    ('style', 'layout'): (
        'percentages and intrinsic bounds read the layout record, a style change releases its scroll bars, '
        'and a float\'s style change is counted against the painted extents its floats context keeps',
        ['html_floats_ctx.h', 'html_layout_data.h']),
    ('style', 'view'): (
        'resolution reads the view\'s media and starts transitions and animations',
        ['html_animation.h', 'html_view.h', 'html_view_types.h']),
    ('style', 'events'): (
        'a change of behaviors by style is sent as an event',
        ['html_events.h']),
    ('layout', 'paint'): (
        'the SVG flows fill and stroke with the gradient brushes of painting',
        ['html_gradient_brush.h']),
    ('layout', 'view'): (
        'layout runs in a view: its update queue, timers, poster and popups',
        ['html_airborn.h', 'html_timers.h', 'html_update_queue.h', 'html_view.h', 'html_view_poster.h']),
    ('layout', 'events'): (
        'size, scroll and image notifications are sent as events',
        ['html_events.h']),
    ('paint', 'view'): (
        'painting runs in a view: its highlighter, animators, callbacks and the application object',
        ['html_airborn.h', 'html_animation.h', 'html_application.h', 'html_element_highlighter.h',
         'html_image_animator.h', 'html_scroll_animator.h', 'html_view.h', 'html_view_callback.h']),
    ('view', 'events'): (
        'the view dispatches its window\'s input as events: their records, names, the clipboard and the window '
        'frame\'s parts',
        ['html_clipboard.h', 'html_event_dispatch.h', 'html_event_names.h', 'html_events.h', 'html_frame_parts.h']),
}

# Includes down the order that stay out all the same, with their reason.
HTML_APART = {
    'paint': (['markup', 'resources'], 'painting reads laid-out boxes; it neither parses nor loads'),
    'behaviors': (['markup'], 'a control builds its content through the tree, never the parser'),
}

# The folders whose files are checked.
CHECKED = ['platform/', 'engine/', 'sdk/', 'host/']
SOURCE_ENDINGS = ('.h', '.hh', '.hpp', '.hxx', '.c', '.cc', '.cpp', '.cxx', '.inc')
# An include names its header in quotes, in angle brackets (the project's
# own when its path starts at one of the project's top folders, since the
# source root is on the include path), or through a macro.
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>|([A-Za-z_]\w*))')
HEADER_MACRO = re.compile(r'^\s*#\s*define\s+([A-Za-z_]\w*)\s+(?:"([^"]+)"|<([^>]+)>)', re.M)
PROJECT_TOPS = ('engine/', 'platform/', 'sdk/', 'host/', 'tools/', 'tests/')


def resolve(root, rel, target):
    """The path from the root that an include names, found as the compiler
    finds a quoted include: beside the including file first, then from the
    root. A name without a slash always names the file beside (a generated
    one may not exist yet)."""
    beside = os.path.normpath(os.path.join(os.path.dirname(rel), target)).replace(os.sep, '/')
    if '/' not in target or os.path.isfile(os.path.join(root, beside)):
        return beside
    return target


def header_macros(root):
    """The macros the checked files define as a header's name, each with
    the name in quotes or in angle brackets, and where the first is."""
    macros = {}
    for top in CHECKED:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for fname in sorted(filenames):
                if fname.endswith(SOURCE_ENDINGS):
                    with open(os.path.join(dirpath, fname), encoding='utf-8', errors='replace') as f:
                        for m in HEADER_MACRO.finditer(f.read()):
                            macros.setdefault(m.group(1), (m.group(2), m.group(3)))
    return macros


def included(root, rel, m, macros):
    """The path from the root that an include line names, or None for a
    header outside the project (a system header, or one named by a macro
    that no checked file defines, as a library's own headers do)."""
    quoted, angled, macro = m.group(1), m.group(2), m.group(3)
    if macro is not None:
        if macro not in macros:
            return None
        quoted, angled = macros[macro]
    if quoted is not None:
        return resolve(root, rel, quoted)
    if angled.startswith(PROJECT_TOPS):
        return os.path.normpath(angled).replace(os.sep, '/')
    return None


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
    if mine is None or theirs is None or mine == theirs or mine not in HTML_FOLDERS:
        return
    if theirs not in HTML_FOLDERS:
        problems.append('%s:%d: includes "%s", which is in no concept folder of engine/html' % (rel, number, target))
    elif HTML_FOLDERS.index(theirs) > HTML_FOLDERS.index(mine):
        recorded = HTML_UPWARD.get((mine, theirs))
        header = target[len(HTML) + len(theirs) + 1:]
        if recorded is None:
            problems.append('%s:%d: html/%s may not include html/%s, which stands above it ("%s")' %
                            (rel, number, mine, theirs, target))
        elif header not in recorded[1]:
            problems.append('%s:%d: html/%s may include only the recorded headers of html/%s ("%s" is none)' %
                            (rel, number, mine, theirs, target))
    elif theirs in HTML_APART.get(mine, ((), ''))[0]:
        problems.append('%s:%d: html/%s may not include html/%s ("%s")' % (rel, number, mine, theirs, target))


def check(root):
    allowed = {name: set(uses) | {name} for name, _, uses in LAYERS}
    macros = header_macros(root)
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
                        target = included(root, rel, m, macros)
                        if target is None:
                            continue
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
