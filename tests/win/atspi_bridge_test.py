#!/usr/bin/python3
"""dvapp's windows on the desktop's accessibility bus, read and driven as a
screen reader reads and drives them (pyatspi), on a private X server and a
private session bus whose accessibility bus and registry at-spi2-core starts.

Usage: atspi_bridge_test.py --dvapp PATH --source ROOT [--part all|orca|others] [unittest arguments]
(--part orca: the cases that listen to Orca; others: the rest.)
Exits 77 (skipped) when Xvfb, dbus-daemon, xdotool or pyatspi is missing.
"""
import argparse
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import warnings

# The client library's own interface names are deprecated in its newer
# versions; that is not the engine's to answer.
warnings.filterwarnings('ignore', category=DeprecationWarning)

SKIP = 77
ARGS = None

# Imported once the private session bus is up: the client finds its
# accessibility bus through the session bus of its first use.
pyatspi = None
GLib = None


def wait_for(what, seconds=60.0, step=0.05):
    """Polls `what` (pumping the client's main loop) until it answers
    something true; that answer, or None after the time."""
    end = time.time() + seconds
    ctx = GLib.MainContext.default()
    while time.time() < end:
        while ctx.pending():
            ctx.iteration(False)
        try:
            got = what()
        except Exception:  # an object that went away meanwhile
            got = None
        if got:
            return got
        time.sleep(step)
    return None


def find(root, role, name=None, depth=0):
    """The first descendant with the role name (and name), depth first."""
    if depth > 60:
        return None
    for child in root:
        if child is None:
            continue
        if child.getRoleName() == role and (name is None or child.name == name):
            return child
        found = find(child, role, name, depth + 1)
        if found is not None:
            return found
    return None


def pin_world(home):
    """The world of the engine's test programs (tests/support/test_world.h),
    which dvapp and the desktop's services started here inherit: UTC, C.UTF-8
    and no other locale variable, no input method or desktop name, and a new
    empty home with the XDG base folders at their defaults, so that neither
    the user's settings nor a session's reach the test."""
    os.makedirs(home, exist_ok=True)
    os.environ.update(TZ='UTC', LANG='C.UTF-8', HOME=home)
    for name in ('LANGUAGE', 'LC_ALL', 'LC_CTYPE', 'LC_NUMERIC', 'LC_TIME', 'LC_COLLATE', 'LC_MONETARY',
                 'LC_MESSAGES', 'LC_PAPER', 'LC_NAME', 'LC_ADDRESS', 'LC_TELEPHONE', 'LC_MEASUREMENT',
                 'LC_IDENTIFICATION', 'WAYLAND_DISPLAY', 'XDG_RUNTIME_DIR', 'XMODIFIERS', 'GTK_IM_MODULE',
                 'QT_IM_MODULE', 'XDG_CURRENT_DESKTOP', 'XDG_SESSION_DESKTOP', 'XDG_SESSION_TYPE', 'DESKTOP_SESSION',
                 'GTK_THEME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_STATE_HOME',
                 'XDG_CONFIG_DIRS', 'XDG_DATA_DIRS'):
        os.environ.pop(name, None)


class Desktop:
    """Xvfb, a session bus, and dvapp runs on copies of samples."""

    def __init__(self, inherit=False):
        self.dir = tempfile.mkdtemp(prefix='dravin-atspi-')
        self.procs = []
        if inherit:
            return
        # The server picks a free display itself and writes its number once
        # it listens: no race with other servers starting at the same time.
        # It never resets: a server resets when its last client leaves, and
        # refuses a client that connects meanwhile (the next page's dvapp,
        # then ended with no display).
        ready, told = os.pipe()
        xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(told), '-screen', '0', '1024x768x24', '-nolisten', 'tcp',
                                 '-noreset'],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(told,))
        os.close(told)
        self.procs.append(xvfb)
        with os.fdopen(ready) as f:
            number = f.readline().strip()
        if not number.isdigit():
            raise RuntimeError('Xvfb did not start (exit %r)' % xvfb.poll())
        display = ':' + number
        self.display = display
        # The accessibility bus's launcher puts its socket in the runtime
        # folder (the cache folder without one), under a name every launcher
        # of the same user takes: a run of its own would replace another
        # run's bus under its clients. The session bus (and the launcher it
        # starts) gets a folder of this desktop's own.
        runtime = os.path.join(self.dir, 'run')
        os.mkdir(runtime, 0o700)
        os.environ['XDG_RUNTIME_DIR'] = runtime
        bus = subprocess.Popen(['dbus-daemon', '--session', '--nofork', '--nopidfile', '--print-address=1'],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.procs.append(bus)
        self.bus_address = bus.stdout.readline().strip()
        pin_world(os.path.join(self.dir, 'home'))
        os.environ['DISPLAY'] = display
        os.environ['DBUS_SESSION_BUS_ADDRESS'] = self.bus_address
        os.environ.pop('AT_SPI_BUS_ADDRESS', None)
        os.environ['NO_AT_BRIDGE'] = '1'

    def run(self, sample, page='index.htm', extra=()):
        copy = os.path.join(self.dir, sample + '-%d' % len(self.procs))
        shutil.copytree(os.path.join(ARGS.source, 'samples', sample), copy)
        env = dict(os.environ)
        env.setdefault('ASAN_OPTIONS', 'detect_leaks=0')
        with open(os.path.join(copy, 'stderr.txt'), 'w') as err:
            p = subprocess.Popen([ARGS.dvapp, os.path.join(copy, page)] + list(extra), env=env,
                                 stdout=subprocess.DEVNULL, stderr=err, start_new_session=True)
        p.errors = os.path.join(copy, 'stderr.txt')
        self.procs.append(p)
        return p

    def run_page(self, name, markup):
        """dvapp on a page of the test's own, in a folder of its own."""
        folder = os.path.join(self.dir, name)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, 'index.htm'), 'w', encoding='utf-8') as f:
            f.write(markup)
        env = dict(os.environ)
        env.setdefault('ASAN_OPTIONS', 'detect_leaks=0')
        with open(os.path.join(folder, 'stderr.txt'), 'w') as err:
            p = subprocess.Popen([ARGS.dvapp, os.path.join(folder, 'index.htm')], env=env,
                                 stdout=subprocess.DEVNULL, stderr=err, start_new_session=True)
        p.errors = os.path.join(folder, 'stderr.txt')
        self.procs.append(p)
        return p

    def a11y_address(self):
        """The accessibility bus's address, from the session bus (which
        starts the bus launcher when it does not run yet)."""
        out = subprocess.run(['dbus-send', '--session', '--print-reply=literal', '--dest=org.a11y.Bus', '/org/a11y/bus',
                              'org.a11y.Bus.GetAddress'], capture_output=True, text=True, check=True).stdout
        return out.strip()

    @staticmethod
    def stop(p):
        """Ends a run; what the sanitizers reported meanwhile, if anything."""
        p.terminate()
        p.wait(10)
        with open(p.errors, errors='replace') as f:
            text = f.read()
        return [line for line in text.splitlines() if 'AddressSanitizer' in line or 'runtime error:' in line]

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(self.dir, ignore_errors=True)


DESKTOP = None


def application(proc, seconds=90):
    """The accessible application of a dvapp process, once it shows a frame.
    A loaded machine starts the bus launcher, the registry and a Debug dvapp
    slowly: waits up to `seconds` for it, but stops at once when dvapp ended,
    with what it wrote."""
    def look():
        if proc.poll() is not None:
            return 'ended'
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == proc.pid and app.childCount > 0:
                frame = app[0]
                if frame is not None and frame.getRoleName() == 'frame':
                    return app
        return None
    found = wait_for(look, seconds=seconds)
    if found == 'ended':
        with open(proc.errors, errors='replace') as f:
            said = f.read()[-2000:]
        raise AssertionError('dvapp ended (exit %d) before it showed up on the accessibility bus: %s' %
                             (proc.returncode, said))
    assert found is not None, 'dvapp did not show up on the accessibility bus in %d s' % seconds
    return found


def find_labelled(root, role, label, depth=0):
    """The first descendant with the role whose labelled-by targets are
    named `label` (a drop-down is named by its choice, labelled by its
    label)."""
    if depth > 60:
        return None
    for child in root:
        if child is None:
            continue
        if child.getRoleName() == role and label in labels_of(child):
            return child
        found = find_labelled(child, role, label, depth + 1)
        if found is not None:
            return found
    return None


def labels_of(obj):
    return [t.name for r in obj.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for t in [r.getTarget(i) for i in range(r.getNTargets())]]


def related(obj, kind):
    return [t for r in obj.getRelationSet() if r.getRelationType() == kind
            for t in [r.getTarget(i) for i in range(r.getNTargets())]]


def xdotool(*args):
    subprocess.run(['xdotool'] + list(args), check=True, stdout=subprocess.DEVNULL)


def x_window(name):
    """The X window of a top-level window by its caption."""
    out = subprocess.run(['xdotool', 'search', '--name', '^%s$' % name], capture_output=True, text=True).stdout
    return out.split()[0] if out.split() else None


class Events:
    """Collects the events of the given kinds from a source application."""

    def __init__(self, *kinds):
        self.seen = []
        self.kinds = kinds
        pyatspi.Registry.registerEventListener(self.on_event, *kinds)

    def on_event(self, event):
        try:
            # The states as the source reports them when its event comes.
            states = set(event.source.getState().getStates()) if event.type.startswith('object:state') else set()
            self.seen.append((event.type, event.source.getRoleName(), event.source.name, event.detail1,
                              event.any_data, states))
        except Exception:
            pass

    def focused(self):
        """The objects that took the focus, in order, as (role, name)."""
        return [(e[1], e[2]) for e in self.seen if e[0] == 'object:state-changed:focused' and e[3] == 1]

    def close(self):
        pyatspi.Registry.deregisterEventListener(self.on_event, *self.kinds)


class FormSample(unittest.TestCase):
    """The sign-up form: the window by name, fields by their labels."""

    @classmethod
    def setUpClass(cls):
        cls.proc = DESKTOP.run('form')
        cls.app = application(cls.proc)
        cls.frame = wait_for(lambda: next((w for w in cls.app if w.name.startswith('form: no address')), None))
        assert cls.frame is not None, 'no window named by its caption'

    @classmethod
    def tearDownClass(cls):
        reports = DESKTOP.stop(cls.proc)
        assert not reports, reports

    def test_tree_has_the_form_controls_named_by_their_labels(self):
        self.assertEqual(self.app.name, 'dvapp')
        self.assertEqual(self.frame[0].getRoleName(), 'document web')
        for role, name in [('text', 'Name'), ('password text', 'Password'), ('spin button', 'Age'),
                           ('combo box', 'Germany'), ('radio button', 'Free'), ('radio button', 'Pro'),
                           ('check box', 'news'), ('check box', 'terms'), ('text', 'About'),
                           ('push button', 'Sign up'), ('push button', 'Reset'), ('heading', 'Sign up')]:
            self.assertIsNotNone(find(self.frame, role, name), '%s %r' % (role, name))
        name = find(self.frame, 'text', 'Name')
        labels = [t for r in name.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for t in [r.getTarget(i) for i in range(r.getNTargets())]]
        self.assertEqual([(t.getRoleName(), t.name) for t in labels], [('label', 'Name')])
        # An entry is named by its label, never by what it holds.
        password = find(self.frame, 'password text', 'Password')
        self.assertIn(pyatspi.STATE_EDITABLE, password.getState().getStates())
        extents = find(self.frame, 'push button', 'Sign up').queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertGreater(extents.width, 20)
        self.assertGreater(extents.height, 10)

    def test_text_input_is_read_and_set(self):
        name = find(self.frame, 'text', 'Name')
        text = name.queryText()
        self.assertEqual(text.getText(0, -1), 'Ann')
        self.assertEqual(text.characterCount, 3)
        self.assertTrue(name.queryEditableText().setTextContents('Bérénice'))
        self.assertEqual(wait_for(lambda: text.getText(0, -1) == 'Bérénice' and 'ok'), 'ok')
        self.assertTrue(name.queryEditableText().insertText(0, 'Dr x', 3))
        self.assertEqual(wait_for(lambda: text.getText(0, -1) if text.getText(0, -1) != 'Bérénice' else None),
                         'Dr Bérénice')
        self.assertTrue(name.queryEditableText().deleteText(0, 3))
        self.assertEqual(wait_for(lambda: text.getText(0, -1) if not text.getText(0, -1).startswith('Dr') else None),
                         'Bérénice')
        self.assertEqual(text.getTextAtOffset(2, pyatspi.TEXT_BOUNDARY_CHAR)[0], 'r')
        # The caret and a selection, placed as the keys place them.
        self.assertTrue(text.setCaretOffset(2))
        self.assertEqual(wait_for(lambda: text.caretOffset == 2 and 'ok'), 'ok', text.caretOffset)
        self.assertTrue(text.setSelection(0, 1, 5))
        self.assertEqual(wait_for(lambda: text.getNSelections() == 1 and text.getSelection(0)), (1, 5))
        self.assertTrue(text.removeSelection(0))
        self.assertEqual(wait_for(lambda: text.getNSelections() == 0 and 'ok'), 'ok')
        self.assertEqual(text.getTextAtOffset(3, pyatspi.TEXT_BOUNDARY_WORD_START)[0], 'Bérénice')
        # The field's length limit (maxlength 12) holds as for typing.
        self.assertTrue(name.queryEditableText().setTextContents('Bérénice Quintana'))
        self.assertEqual(wait_for(lambda: text.getText(0, -1) if text.getText(0, -1) != 'Bérénice' else None),
                         'Bérénice Qui')
        # A password answers its masks only.
        password = find(self.frame, 'password text', 'Password')
        self.assertTrue(password.queryEditableText().setTextContents('secret'))
        masks = wait_for(lambda: password.queryText().getText(0, -1) or None)
        self.assertEqual(len(masks), 6)
        self.assertNotIn('secret', masks)

    def test_check_box_toggles_through_its_action(self):
        news = find(self.frame, 'check box', 'news')
        self.assertNotIn(pyatspi.STATE_CHECKED, news.getState().getStates())
        action = news.queryAction()
        self.assertEqual(action.getName(0), 'toggle')
        self.assertTrue(action.doAction(0))
        self.assertTrue(wait_for(lambda: pyatspi.STATE_CHECKED in news.getState().getStates()))
        self.assertTrue(action.doAction(0))
        self.assertTrue(wait_for(lambda: pyatspi.STATE_CHECKED not in news.getState().getStates()))

    def test_select_option_is_chosen_through_selection(self):
        country = find_labelled(self.frame, 'combo box', 'Country')
        selection = country.querySelection()
        self.assertEqual(selection.nSelectedChildren, 1)
        self.assertEqual(selection.getSelectedChild(0).name, 'Germany')
        self.assertTrue(selection.selectChild(3))
        self.assertEqual(wait_for(lambda: selection.getSelectedChild(0).name == 'Spain' and 'ok'), 'ok')
        self.assertEqual(selection.nSelectedChildren, 1)
        spain = selection.getSelectedChild(0)
        self.assertIn(pyatspi.STATE_SELECTED, spain.getState().getStates())

    def test_button_press_reaches_the_page(self):
        reset = find(self.frame, 'push button', 'Reset')
        self.assertEqual(reset.queryAction().getName(0), 'press')
        self.assertTrue(reset.queryAction().doAction(0))
        caption = wait_for(lambda: self.frame.name if self.frame.name.startswith('form: reset') else None)
        self.assertIsNotNone(caption, self.frame.name)
        self.assertIn('name=Ann', caption)

    def test_focus_follows_tab(self):
        events = Events('object:state-changed:focused', 'focus:')
        try:
            name = find(self.frame, 'text', 'Name')
            self.assertTrue(name.queryComponent().grabFocus())
            self.assertTrue(wait_for(lambda: pyatspi.STATE_FOCUSED in name.getState().getStates()))
            del events.seen[:]
            xdotool('key', 'Tab')
            got = wait_for(lambda: [e for e in events.seen if e[0] == 'object:state-changed:focused' and e[3] == 1])
            self.assertTrue(got, events.seen)
            self.assertEqual(got[0][1:3], ('text', 'User name'))
            xdotool('key', 'Tab')
            got = wait_for(lambda: [e for e in events.seen if e[0] == 'object:state-changed:focused' and e[3] == 1
                                    and e[2] == 'Password'])
            self.assertTrue(got, events.seen)
            self.assertTrue(any(e[0].startswith('focus') for e in events.seen), events.seen)
        finally:
            events.close()

    def test_typing_tells_text_and_caret(self):
        events = Events('object:text-changed:insert', 'object:text-caret-moved')
        try:
            about = find(self.frame, 'text', 'About')
            self.assertTrue(about.queryComponent().grabFocus())
            self.assertTrue(wait_for(lambda: pyatspi.STATE_FOCUSED in about.getState().getStates()))
            xdotool('type', '--delay', '20', 'hi')
            # What was typed between two steps of the loop is told at once.
            inserted = lambda: ''.join(e[4] for e in events.seen if e[0] == 'object:text-changed:insert')
            self.assertEqual(wait_for(lambda: inserted() if inserted() == 'hi' else None), 'hi', events.seen)
            self.assertTrue(wait_for(lambda: [e for e in events.seen if e[0] == 'object:text-caret-moved' and
                                              e[3] == 2]), events.seen)
        finally:
            events.close()


class EditorSample(unittest.TestCase):
    """The rich-text editor: its menus and its text."""

    @classmethod
    def setUpClass(cls):
        cls.proc = DESKTOP.run('editor')
        cls.app = application(cls.proc)
        cls.frame = cls.app[0]

    @classmethod
    def tearDownClass(cls):
        reports = DESKTOP.stop(cls.proc)
        assert not reports, reports

    def test_menu_bar_and_rich_text(self):
        bar = wait_for(lambda: find(self.frame, 'menu bar'))
        self.assertIsNotNone(bar)
        # The bar's items open menus: each is a menu, as the desktop's are.
        items = [c.name for c in bar if c.getRoleName() == 'menu']
        self.assertIn('File', ' '.join(items))
        editor = wait_for(lambda: find(self.frame, 'text'))
        self.assertIsNotNone(editor)
        self.assertIn(pyatspi.STATE_MULTI_LINE, editor.getState().getStates())
        text = editor.queryText()
        before = wait_for(lambda: text.getText(0, -1) or None)
        self.assertTrue(before)
        self.assertTrue(editor.queryEditableText().insertText(0, 'Hello ', 6))
        self.assertTrue(wait_for(lambda: text.getText(0, 6) == 'Hello ' and 'ok'))
        self.assertEqual(text.getText(6, 6 + 10), before[:10])


    def test_open_menus_tell_each_current_item(self):
        events = Events('object:state-changed:focused', 'object:state-changed:expanded',
                        'object:state-changed:selected')
        try:
            bar = wait_for(lambda: find(self.frame, 'menu bar'))
            file_menu = next(c for c in bar if c.name == 'File')
            self.assertEqual(file_menu.getRoleName(), 'menu')
            # The sub-menu's items stand under the item that opens it.
            self.assertEqual([c.name for c in file_menu], ['Open...', 'Save as...'])
            self.assertNotIn(pyatspi.STATE_SHOWING, file_menu[0].getState().getStates())
            xdotool('key', 'F10')
            self.assertTrue(wait_for(lambda: ('menu', 'File') in events.focused()), events.seen)
            for key, expected in [('Down', ('menu item', 'Open...')), ('Down', ('menu item', 'Save as...')),
                                  ('Right', ('menu item', 'Undo'))]:
                xdotool('key', key)
                self.assertTrue(wait_for(lambda: events.focused()[-1:] == [expected]), (key, events.seen))
            # Each took the focus with the states a reader checks, and File's
            # sub-menu told it opened and closed.
            took = [e for e in events.seen if e[0] == 'object:state-changed:focused' and e[3] == 1
                    and e[1] in ('menu', 'menu item')]
            self.assertEqual([e[2] for e in took], ['File', 'Open...', 'Save as...', 'Undo'])
            self.assertTrue(all(pyatspi.STATE_FOCUSED in e[5] and pyatspi.STATE_SELECTED in e[5] for e in took),
                            took)
            expanded = [e[3] for e in events.seen if e[0] == 'object:state-changed:expanded' and e[2] == 'File']
            self.assertEqual(expanded, [1, 0])
            self.assertTrue([e for e in events.seen if e[0] == 'object:state-changed:expanded' and e[2] == 'Edit'
                             and e[3] == 1], events.seen)
            xdotool('key', 'Escape')
            self.assertTrue(wait_for(lambda: [e for e in events.seen if e[0] == 'object:state-changed:focused'
                                              and e[2] == 'Undo' and e[3] == 0]), events.seen)
            xdotool('key', 'Escape')
        finally:
            events.close()


class TableViewerSample(unittest.TestCase):
    """A table of 2,000 rows: cells by row and column, and a full walk."""

    @classmethod
    def setUpClass(cls):
        cls.proc = DESKTOP.run('table-viewer')
        cls.app = application(cls.proc)
        cls.frame = cls.app[0]

    @classmethod
    def tearDownClass(cls):
        reports = DESKTOP.stop(cls.proc)
        assert not reports, reports

    def test_cells_are_read_by_row_and_column(self):
        table = wait_for(lambda: find(self.frame, 'table'))
        self.assertIsNotNone(table)
        t = table.queryTable()
        # The body's rows are the rows; the two-row head gives the columns
        # their headers (its lower row's cells, or the cell spanning down).
        self.assertTrue(wait_for(lambda: t.nRows == 2000 and 'ok'), t.nRows)
        self.assertEqual(t.nColumns, 4)
        self.assertEqual(table.name, '2000 rows by id, rising')
        heads = [t.getColumnHeader(c) for c in range(4)]
        self.assertEqual([(h.getRoleName(), h.name) for h in heads],
                         [('table column header', n) for n in ('#', 'name', 'city', 'amount')])
        self.assertIn('sort:ascending', heads[0].getAttributes())
        self.assertNotIn('sort:ascending', heads[1].getAttributes())
        first = [t.getAccessibleAt(0, c).queryText().getText(0, -1) for c in range(4)]
        self.assertEqual(first[0], '1')
        self.assertTrue(all(first), first)
        # A cell's index among the table's objects gives its row and column
        # back, and the cell tells its place and headers itself.
        cell = t.getAccessibleAt(4, 1)
        self.assertEqual(cell.getRoleName(), 'table cell')
        self.assertEqual(cell.parent, table)
        index = cell.getIndexInParent()
        self.assertEqual((t.getRowAtIndex(index), t.getColumnAtIndex(index), t.getIndexAt(4, 1)), (4, 1, index))
        self.assertEqual(cell.queryTableCell().get_position(), (True, 4, 1))
        self.assertEqual([h.name for h in cell.queryTableCell().get_columnHeaderCells()], ['name'])

    def test_keys_move_the_reader_row_by_row(self):
        table = wait_for(lambda: find(self.frame, 'table'))
        t = table.queryTable()
        events = Events('object:state-changed:focused')
        try:
            self.assertTrue(table.queryComponent().grabFocus())
            # The table keeps the keys and names its current row's first
            # cell: the first row before any is selected.
            self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('table cell', '1')]), events.seen)
            xdotool('key', 'Down')
            self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('table cell', '2')]), events.seen)
            cell = t.getAccessibleAt(1, 0)
            self.assertEqual(cell.name, '2')
            self.assertIn(pyatspi.STATE_SELECTED, cell.getState().getStates())
            self.assertEqual(list(t.getSelectedRows()), [1])
            xdotool('key', 'Up')
            self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('table cell', '1')]), events.seen)
        finally:
            events.close()


class PageCase(unittest.TestCase):
    """dvapp on a page of the test's own (MARKUP in a folder named FOLDER),
    its window found by its title (TITLE)."""
    FOLDER = MARKUP = TITLE = None

    @classmethod
    def setUpClass(cls):
        cls.proc = DESKTOP.run_page(cls.FOLDER, cls.MARKUP)
        cls.app = application(cls.proc)
        cls.frame = wait_for(lambda: next((w for w in cls.app if w.name == cls.TITLE), None))
        assert cls.frame is not None, 'no window named by its title'

    @classmethod
    def tearDownClass(cls):
        reports = DESKTOP.stop(cls.proc)
        assert not reports, reports


# Values, a drop-down and a script that edits the tree a moment after a
# button is pressed (apart from the press's own notices): a list item
# added, the button's own text and a field disabled.
CHANGES_PAGE = """<html><head><title>changes</title></head><body>
<label for="n">Count</label> <input type="number" id="n" value="5" min="0" max="10">
<label for="r">Level</label> <input type="hslider" id="r" value="20" min="0" max="50">
<progress id="p" value="30" max="100">30</progress>
<label for="c">Colour</label> <select id="c"><option>Red</option><option>Green</option></select>
<input type="checkbox" id="k"><label for="k">keep</label>
<label for="t">Note</label> <input type="text" id="t">
<ul id="list"><li>first</li></ul>
<button id="add">Add one</button> <button id="open">Open</button>
<script>
const list = document.$("#list");
document.$("#add").on("click", () => setTimeout(() => {
  const li = document.createElement("li");
  li.innerText = "item " + list.children.length;
  list.append(li);
  document.$("#add").innerText = "Added " + list.children.length;
  document.$("#t").setAttribute("disabled", "");
}, 200));
document.$("#open").on("click", () => {
  globalThis.second = new Window({x: 500, y: 300, width: 200, height: 120,
                                  html: "<html><head><title>second</title></head><body><button>Two</button></body></html>"});
});
</script></body></html>
"""


class ScriptedChanges(PageCase):
    """Values, a drop-down's action, and the events of what a script changes."""
    FOLDER, MARKUP, TITLE = 'changes', CHANGES_PAGE, 'changes'

    def test_numbers_sliders_and_progress_answer_value(self):
        for role, name, now, low, high in [('spin button', 'Count', 5, 0, 10), ('slider', 'Level', 20, 0, 50),
                                           ('progress bar', None, 30, 0, 100)]:
            o = find(self.frame, role, name)
            self.assertIsNotNone(o, role)
            v = o.queryValue()
            self.assertEqual((v.currentValue, v.minimumValue, v.maximumValue), (now, low, high), role)
        events = Events('object:property-change:accessible-value')
        try:
            count = find(self.frame, 'spin button', 'Count').queryValue()
            count.currentValue = 7
            self.assertEqual(wait_for(lambda: count.currentValue == 7 and 'ok'), 'ok', count.currentValue)
            self.assertTrue(wait_for(lambda: [e for e in events.seen if e[2] == 'Count']), events.seen)
            # Out of range is kept in range, as the arrow keys keep it.
            count.currentValue = 99
            self.assertEqual(wait_for(lambda: count.currentValue != 7 and count.currentValue), 10)
            level = find(self.frame, 'slider', 'Level').queryValue()
            level.currentValue = 35
            self.assertEqual(wait_for(lambda: level.currentValue == 35 and 'ok'), 'ok', level.currentValue)
        finally:
            events.close()

    def test_drop_down_opens_and_closes_through_its_action(self):
        colour = find_labelled(self.frame, 'combo box', 'Colour')
        action = colour.queryAction()
        self.assertEqual(action.getName(0), 'open')
        self.assertTrue(action.doAction(0))
        self.assertTrue(wait_for(lambda: colour.queryAction().getName(0) == 'close'))
        self.assertTrue(colour.queryAction().doAction(0))
        self.assertTrue(wait_for(lambda: colour.queryAction().getName(0) == 'open'))

    def test_script_edits_are_told(self):
        # The page's own list, not the drop-down's.
        items = next(c for c in find(self.frame, 'push button', 'Add one').parent if c.getRoleName() == 'list')
        button = find(self.frame, 'push button', 'Add one')
        note = find(self.frame, 'text', 'Note')
        keep = find(self.frame, 'check box', 'keep')
        self.assertEqual([c.name for c in items], ['first'])
        self.assertIn(pyatspi.STATE_ENABLED, note.getState().getStates())
        self.assertNotIn(pyatspi.STATE_CHECKED, keep.getState().getStates())
        events = Events('object:children-changed', 'object:property-change:accessible-name', 'object:state-changed')
        try:
            self.assertTrue(keep.queryAction().doAction(0))
            self.assertTrue(wait_for(lambda: [e for e in events.seen if e[0] == 'object:state-changed:checked'
                                              and e[2] == 'keep' and e[3] == 1]), events.seen)
            self.assertTrue(button.queryAction().doAction(0))
            added = wait_for(lambda: [e for e in events.seen if e[0] == 'object:children-changed:add'
                                      and e[1] == 'list'])
            self.assertTrue(added, events.seen)
            self.assertEqual(added[0][3], 1)
            self.assertEqual(added[0][4].name, 'item 1')
            self.assertTrue(wait_for(lambda: [e for e in events.seen if e[0] == 'object:property-change:accessible-name'
                                              and e[2] == 'Added 2']), events.seen)
            self.assertTrue(wait_for(lambda: [e for e in events.seen if e[0] == 'object:state-changed:enabled'
                                              and e[2] == 'Note' and e[3] == 0]), events.seen)
            self.assertEqual([c.name for c in items], ['first', 'item 1'])
            self.assertNotIn(pyatspi.STATE_ENABLED, note.getState().getStates())
        finally:
            events.close()

    def test_windows_tell_activation(self):
        events = Events('window:activate', 'window:deactivate', 'object:children-changed')
        told = lambda kind, name: [e for e in events.seen if e[0] == kind and e[2] == name]
        try:
            self.assertTrue(find(self.frame, 'push button', 'Open').queryAction().doAction(0))
            self.assertTrue(wait_for(lambda: told('window:activate', 'second')), events.seen)
            self.assertTrue(told('window:deactivate', 'changes'), events.seen)
            self.assertTrue(wait_for(lambda: [e for e in events.seen if e[0] == 'object:children-changed:add'
                                              and e[1] == 'application']), events.seen)
            self.assertEqual([w.name for w in self.app], ['changes', 'second'])
            self.assertIn(pyatspi.STATE_ACTIVE, self.app[1].getState().getStates())
            del events.seen[:]
            # Back to the first window through a button's focus.
            self.assertTrue(find(self.frame, 'push button', 'Open').queryComponent().grabFocus())
            self.assertTrue(wait_for(lambda: told('window:activate', 'changes')), events.seen)
            self.assertTrue(told('window:deactivate', 'second'), events.seen)
            self.assertNotIn(pyatspi.STATE_ACTIVE, self.app[1].getState().getStates())
        finally:
            events.close()


# Names as a sighted user reads them, states of the markup, a date, list
# boxes and a drop-down, driven by keys.
CONTROLS_PAGE = """<html><head><title>controls</title>
<style>menu { display: none; } menu:popup { display: block; }</style></head><body>
<label>City <input type="text" value="Kiel"></label>
<label>Count <input type="number" id="count" value="7" min="1" max="9" step="2"></label>
<label>Plain label</label><button>Send</button>
<fieldset><legend>Colours</legend><input type="radio" name="c" value="r"> Red <input type="radio" name="c" value="g"> Green</fieldset>
<input type="radio" name="other" value="x"> Other
<input type="checkbox" aria-checked="mixed"> half
<label for="req">Needed</label><input id="req" type="text" required>
<label for="born">Born</label><input id="born" type="date" value="2000-05-16" lang="en-GB" timezone="UTC">
<label for="pick">Pick</label><select id="pick" size="4"><option>one</option><option>two</option><option>three</option></select>
<label for="many">Many</label><select id="many" multiple size="3"><option>red</option><option>green</option><option>blue</option></select>
<label for="land">Country</label><select id="land"><option>France</option><option selected>Germany</option><option>Italy</option></select>
<label for="note">Note</label><input id="note" type="text" value="ab">
<menu id="context"><li>Cut</li><li>Copy</li></menu>
</body></html>
"""


class ControlsPage(PageCase):
    """Names, states and values of controls as a sighted user reads them,
    and the focus as the keys move it inside lists, dates and drop-downs."""
    FOLDER, MARKUP, TITLE = 'controls', CONTROLS_PAGE, 'controls'

    def focus(self, role, label):
        o = find_labelled(self.frame, role, label)
        self.assertIsNotNone(o, label)
        self.assertTrue(o.queryComponent().grabFocus())
        self.assertTrue(wait_for(lambda: pyatspi.STATE_FOCUSED in o.getState().getStates()), label)
        return o

    def test_names_are_what_a_sighted_user_reads(self):
        for role, name, labels in [
                # a wrapping label without the field's value
                ('text', 'City', ['City']),
                ('spin button', 'Count', ['Count']),
                ('label', 'City', []),
                # a label before a button is not the button's name
                ('push button', 'Send', []),
                ('label', 'Plain label', []),
                # a fieldset is named by its legend
                ('panel', 'Colours', ['Colours']),
                # a drop-down by its choice, labelled by its label
                ('combo box', 'Germany', ['Country'])]:
            o = find(self.frame, role, name)
            self.assertIsNotNone(o, (role, name))
            self.assertEqual(labels_of(o), labels, (role, name))
        legend = find(self.frame, 'label', 'Colours')
        self.assertEqual([(t.getRoleName(), t.name) for t in related(legend, pyatspi.RELATION_LABEL_FOR)],
                         [('panel', 'Colours')])
        # Each radio is a member of its group, and of that group only.
        red, green, other = (find(self.frame, 'radio button', n) for n in ('Red', 'Green', 'Other'))
        for radio in (red, green):
            self.assertEqual([t.name for t in related(radio, pyatspi.RELATION_MEMBER_OF)], ['Red', 'Green'])
        self.assertEqual([t.name for t in related(other, pyatspi.RELATION_MEMBER_OF)], ['Other'])

    def test_states_and_values_of_the_markup(self):
        half = find(self.frame, 'check box', 'half')
        states = half.getState().getStates()
        self.assertIn(pyatspi.STATE_INDETERMINATE, states)
        self.assertNotIn(pyatspi.STATE_CHECKED, states)
        self.assertIn(pyatspi.STATE_REQUIRED, find(self.frame, 'text', 'Needed').getState().getStates())
        self.assertNotIn(pyatspi.STATE_REQUIRED, find(self.frame, 'text', 'City').getState().getStates())
        count = find(self.frame, 'spin button', 'Count')
        # A number's text is its number, without a line break.
        self.assertEqual(count.queryText().getText(0, -1), '7')
        v = count.queryValue()
        self.assertEqual((v.currentValue, v.minimumValue, v.maximumValue, v.minimumIncrement), (7, 1, 9, 2))

    def test_date_reads_as_it_shows(self):
        born = find_labelled(self.frame, 'date editor', 'Born')
        self.assertEqual(born.queryText().getText(0, -1), '16/05/2000')
        self.assertEqual(born.queryValue().currentValue, 11093)  # days since 1970-01-01
        self.assertEqual(born.queryAction().getName(0), 'open')
        fields = [(c.getRoleName(), c.name, c.queryText().getText(0, -1), c.queryValue().currentValue,
                   c.queryValue().minimumValue, c.queryValue().maximumValue) for c in born]
        self.assertEqual(fields, [('spin button', 'Born day', '16', 16, 1, 31),
                                  ('spin button', 'Born month', '05', 5, 1, 12),
                                  ('spin button', 'Born year', '2000', 2000, 0, 9999)])
        self.assertEqual(born[1].parent.name, 'Born')
        events = Events('object:state-changed:focused', 'object:property-change:accessible-value',
                        'object:text-changed')
        try:
            self.focus('text', 'Needed')
            xdotool('key', 'Tab')
            # The keys edit the day: it takes the focus, and Up tells its value.
            self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('spin button', 'Born day')]), events.seen)
            xdotool('key', 'Up')
            self.assertTrue(wait_for(lambda: [e for e in events.seen if e[0] == 'object:property-change:accessible-value'
                                              and e[2] == 'Born day']), events.seen)
            self.assertEqual(wait_for(lambda: born.queryText().getText(0, -1) == '17/05/2000' and 'ok'), 'ok')
            self.assertEqual(born[0].queryValue().currentValue, 17)
            xdotool('key', 'Right')
            self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('spin button', 'Born month')]), events.seen)
            self.assertEqual(born.queryText().caretOffset, 3)
        finally:
            events.close()

    def test_list_boxes_move_the_focus_to_their_options(self):
        events = Events('object:state-changed:focused', 'object:selection-changed')
        try:
            for label, first, second in [('Pick', 'one', 'two'), ('Many', 'red', 'green')]:
                self.focus('list', label)
                del events.seen[:]
                xdotool('key', 'Down')
                self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('list item', first)]), events.seen)
                xdotool('key', 'Down')
                self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('list item', second)]), events.seen)
                took = [e for e in events.seen if e[0] == 'object:state-changed:focused' and e[3] == 1]
                self.assertTrue(all(pyatspi.STATE_FOCUSED in e[5] for e in took), took)
        finally:
            events.close()

    def test_drop_down_tells_its_choice_and_hides_its_closed_list(self):
        land = find_labelled(self.frame, 'combo box', 'Country')
        menu = land[0]
        self.assertEqual(menu.getRoleName(), 'menu')
        for o in [menu, menu[0]]:
            states = o.getState().getStates()
            self.assertNotIn(pyatspi.STATE_SHOWING, states)
            self.assertNotIn(pyatspi.STATE_VISIBLE, states)
        # A closed menu (display: none) is not showing either.
        context = find(self.frame, 'menu', '')
        self.assertNotIn(pyatspi.STATE_SHOWING, context.getState().getStates())
        events = Events('object:property-change:accessible-name', 'object:selection-changed')
        try:
            self.focus('combo box', 'Country')
            xdotool('key', 'Down')
            self.assertTrue(wait_for(lambda: [e for e in events.seen if e[0] == 'object:property-change:accessible-name'
                                              and e[1] == 'combo box' and e[4] == 'Italy']), events.seen)
            self.assertEqual(wait_for(lambda: land.name == 'Italy' and 'ok'), 'ok', land.name)
            self.assertEqual(land.querySelection().getSelectedChild(0).name, 'Italy')
        finally:
            events.close()
            xdotool('key', 'Up')

    def test_keys_reach_the_registry_and_a_consumed_key_is_dropped(self):
        # A listener of its own process, as a screen reader's is: it ends
        # with the test, and its registration with it.
        heard = os.path.join(DESKTOP.dir, 'keys.txt')
        listener = subprocess.Popen(['/usr/bin/python3', os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                      'data', 'key_listener.py'), heard, 'x'],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            self.assertEqual(listener.stdout.readline().strip(), 'ready')
            keys = lambda: [line.split('\t') for line in open(heard).read().splitlines()] if os.path.exists(heard) else []
            note = self.focus('text', 'Note')
            xdotool('key', 'End')
            xdotool('type', '--delay', '40', 'yxz')
            xdotool('key', 'Home')
            # The field never saw the consumed key; it saw the others.
            self.assertEqual(wait_for(lambda: note.queryText().getText(0, -1) == 'abyz' and 'ok'), 'ok',
                             note.queryText().getText(0, -1))
            self.assertEqual(wait_for(lambda: note.queryText().caretOffset == 0 and 'ok'), 'ok')
            pressed = lambda: [(k[1], k[2]) for k in keys() if k[0] == 'pressed']
            self.assertTrue(wait_for(lambda: pressed()[-5:] == [('End', 'False'), ('y', 'True'), ('x', 'True'),
                                                                ('z', 'True'), ('Home', 'False')]), keys())
            released = lambda: [k[1] for k in keys() if k[0] == 'released'][-5:]
            self.assertTrue(wait_for(lambda: released() == ['End', 'y', 'x', 'z', 'Home']), keys())
        finally:
            listener.terminate()
            listener.wait(10)


# Text to read by sentence and word, names a sighted user reads, and the
# WAI-ARIA widgets a page draws itself.
READING_PAGE = """<html><head><title>reading</title></head><body>
<label for="area">Story</label>
<textarea id="area">The quick brown fox.
Line two. Still two!
end</textarea>
<button id="step" title="Copies one more file">Step</button>
<p id="age">Age <input type="number" id="n" value="5"></p>
<div role="tablist" aria-label="Views">
  <div role="tab" id="t1" aria-selected="true" tabindex="0">Map</div>
  <div role="tab" id="t2" aria-selected="false" tabindex="-1">List</div>
</div>
<div role="tabpanel" aria-label="Map view">a map</div>
<div role="status" id="status">3 files</div>
<div role="switch" aria-checked="true" tabindex="0">Wi-Fi</div>
<div role="button" aria-pressed="true" aria-disabled="true">Bold</div>
<div role="treeitem" aria-expanded="false" aria-haspopup="menu">Node</div>
<div role="alert">Disk full</div>
<div role="navigation" aria-label="Site">links</div>
<div role="textbox" aria-readonly="true" aria-label="Code">x</div>
<button id="more">More</button>
<popup id="details" aria-label="Details"><button>Apply</button></popup>
<script>document.$("#more").on("click", (evt, button) => button.popup(document.$("#details")));</script>
</body></html>
"""


class ReadingPage(PageCase):
    """What a reader asks of text (sentence and word spans), names and
    descriptions, the roles and states of the WAI-ARIA widgets, and the
    selection's events."""
    FOLDER, MARKUP, TITLE = 'reading', READING_PAGE, 'reading'

    def test_sentences_and_lines_cover_the_text_once(self):
        text = find(self.frame, 'text', 'Story').queryText()
        whole = text.getText(0, -1)
        self.assertEqual(whole, 'The quick brown fox.\nLine two. Still two!\nend')
        for boundary, spans in [
                (pyatspi.TEXT_BOUNDARY_SENTENCE_START, ['The quick brown fox.\n', 'Line two. ', 'Still two!\n', 'end']),
                (pyatspi.TEXT_BOUNDARY_LINE_START, ['The quick brown fox.\n', 'Line two. Still two!\n', 'end'])]:
            # A reader's say-all: each span from where the last one ended.
            read, offset = [], 0
            while offset < len(whole) and len(read) < 10:
                got, start, end = text.getTextAtOffset(offset, boundary)
                self.assertEqual(start, offset if read else 0, (boundary, read, got))
                read.append(got)
                offset = end
            self.assertEqual(read, spans, boundary)
            # At a line break's own offset: the span the break ends.
            self.assertEqual(text.getTextAtOffset(20, boundary)[0], spans[0], boundary)
        # The newer call answers the same spans.
        self.assertEqual(text.getStringAtOffset(21, pyatspi.TEXT_GRANULARITY_SENTENCE)[0], 'Line two. ')
        self.assertEqual(text.getStringAtOffset(6, pyatspi.TEXT_GRANULARITY_WORD)[0], 'quick ')

    def test_words_take_their_trailing_space(self):
        text = find(self.frame, 'text', 'Story').queryText()
        at, before, after = text.getTextAtOffset, text.getTextBeforeOffset, text.getTextAfterOffset
        START, END = pyatspi.TEXT_BOUNDARY_WORD_START, pyatspi.TEXT_BOUNDARY_WORD_END
        for call, offset, boundary, expected in [
                (at, 4, START, ('quick ', 4, 10)), (at, 8, START, ('quick ', 4, 10)),
                (at, 0, START, ('The ', 0, 4)), (after, 0, START, ('quick ', 4, 10)),
                (after, 4, START, ('brown ', 10, 16)), (before, 10, START, ('quick ', 4, 10)),
                (before, 3, START, ('', 0, 0)), (at, 4, END, (' quick', 3, 9)),
                (after, 0, END, (' quick', 3, 9)), (at, 17, START, ('fox.\n', 16, 21)),
                (at, 43, START, ('end', 42, 45)), (after, 43, START, ('', 45, 45))]:
            self.assertEqual(tuple(call(offset, boundary)), expected, (call.__name__, offset, boundary))

    def test_content_names_and_titles_describe(self):
        step = find(self.frame, 'push button', 'Step')
        self.assertIsNotNone(step, 'a button is named by what it shows')
        self.assertEqual(step.description, 'Copies one more file')
        age = find(self.frame, 'paragraph')
        self.assertEqual(age.name, '', 'a paragraph is read through its children')
        self.assertEqual([c.getRoleName() for c in age], ['static', 'spin button'])
        # A title names what shows nothing else, and then describes nothing.
        self.assertEqual(find(self.frame, 'spin button').description, '')

    def test_aria_widgets_read_as_their_roles(self):
        tabs = find(self.frame, 'page tab list', 'Views')
        self.assertIsNotNone(tabs)
        self.assertEqual([(c.getRoleName(), c.name) for c in tabs], [('page tab', 'Map'), ('page tab', 'List')])
        S = pyatspi
        for role, name, present, absent in [
                ('page tab', 'Map', {S.STATE_SELECTED, S.STATE_SELECTABLE, S.STATE_FOCUSABLE}, set()),
                ('page tab', 'List', {S.STATE_SELECTABLE}, {S.STATE_SELECTED}),
                ('scroll pane', 'Map view', set(), set()),
                ('status bar', None, set(), set()),
                ('toggle button', 'Wi-Fi', {S.STATE_CHECKED}, set()),
                ('toggle button', 'Bold', {S.STATE_PRESSED, S.STATE_CHECKED}, {S.STATE_ENABLED, S.STATE_SENSITIVE}),
                ('tree item', 'Node', {S.STATE_EXPANDABLE, S.STATE_COLLAPSED, S.STATE_HAS_POPUP}, {S.STATE_EXPANDED}),
                ('notification', None, set(), set()),
                ('landmark', 'Site', set(), set()),
                ('entry', 'Code', {S.STATE_READ_ONLY}, {S.STATE_EDITABLE})]:
            o = find(self.frame, role, name)
            self.assertIsNotNone(o, (role, name))
            states = set(o.getState().getStates())
            self.assertTrue(present <= states, (role, name, present - states))
            self.assertFalse(absent & states, (role, name, absent & states))
        self.assertEqual(find(self.frame, 'status bar').queryText().getText(0, -1), '3 files')
        # A popup that shows is a dialog by its name, not an unnamed menu.
        self.assertTrue(find(self.frame, 'push button', 'More').queryAction().doAction(0))
        details = wait_for(lambda: [o for o in [find(self.frame, 'dialog', 'Details')]
                                    if o and pyatspi.STATE_SHOWING in o.getState().getStates()])
        self.assertTrue(details, 'the popup shows as a dialog')
        self.assertEqual([(c.getRoleName(), c.name) for c in details[0]], [('push button', 'Apply')])
        self.assertIsNone(find(self.frame, 'menu'))

    def test_selection_changes_are_told_with_the_key(self):
        area = find(self.frame, 'text', 'Story')
        text = area.queryText()
        self.assertTrue(area.queryComponent().grabFocus())
        self.assertTrue(wait_for(lambda: pyatspi.STATE_FOCUSED in area.getState().getStates()))
        self.assertTrue(text.setCaretOffset(0))
        self.assertTrue(wait_for(lambda: text.caretOffset == 0 and 'ok'))
        events = Events('object:text-selection-changed', 'object:text-caret-moved')
        try:
            def step(key, selection):
                del events.seen[:]
                xdotool('key', key)
                told = wait_for(lambda: [e for e in events.seen if e[0] == 'object:text-selection-changed'])
                self.assertTrue(told, (key, events.seen))
                self.assertEqual(told[0][1:3], ('text', 'Story'))
                got = (text.getNSelections(), text.getSelection(0) if text.getNSelections() else None)
                self.assertEqual(got, selection, key)
            step('shift+Right', (1, (0, 1)))
            step('shift+Right', (1, (0, 2)))
            step('shift+Left', (1, (0, 1)))
            # The last character unselected is told with its own key.
            step('shift+Left', (0, None))
            step('ctrl+a', (1, (0, 45)))
            step('Right', (0, None))
            # A caret move that leaves no selection behind tells none.
            del events.seen[:]
            xdotool('key', 'Left')
            self.assertTrue(wait_for(lambda: [e for e in events.seen if e[0] == 'object:text-caret-moved']))
            time.sleep(0.3)
            self.assertFalse([e for e in events.seen if e[0] == 'object:text-selection-changed'], events.seen)
        finally:
            events.close()


# A tree three levels deep, a node folded at the start.
TREE_PAGE = """<html><head><title>tree</title></head><body>
<label for="t">Food</label>
<select type="tree" id="t">
<option expanded><caption>Fruit</caption>
  <option>Apple</option>
  <option expanded><caption>Citrus</caption><option>Lemon</option><option>Lime</option></option>
</option>
<option><caption>Vegetables</caption><option>Leek</option><option>Kale</option></option>
</select>
</body></html>
"""


class TreePage(PageCase):
    """A tree as a reader walks it: items by level and place, folded and
    unfolded as the keys fold them, the focus on the node itself."""
    FOLDER, MARKUP, TITLE = 'tree', TREE_PAGE, 'tree'

    def test_tree_items_by_level_and_place(self):
        tree = find_labelled(self.frame, 'tree', 'Food')
        self.assertIsNotNone(tree, 'a tree is a tree')
        shape = lambda o: [(c.getRoleName(), c.name, shape(c)) for c in o]
        self.assertEqual(shape(tree), [
            ('tree item', 'Fruit', [('tree item', 'Apple', []),
                                    ('tree item', 'Citrus', [('tree item', 'Lemon', []), ('tree item', 'Lime', [])])]),
            ('tree item', 'Vegetables', [])])
        lemon = find(tree, 'tree item', 'Lemon')
        attributes = dict(a.split(':', 1) for a in lemon.getAttributes())
        self.assertEqual((attributes.get('level'), attributes.get('posinset'), attributes.get('setsize')), ('3', '1', '2'))
        citrus = find(tree, 'tree item', 'Citrus')
        self.assertEqual([t.name for t in related(lemon, pyatspi.RELATION_NODE_CHILD_OF)], ['Citrus'])
        self.assertEqual([t.getRoleName() for t in related(find(tree, 'tree item', 'Fruit'), pyatspi.RELATION_NODE_CHILD_OF)],
                         ['tree'])
        self.assertEqual([t.name for t in related(citrus, pyatspi.RELATION_NODE_PARENT_OF)], ['Lemon', 'Lime'])
        states = set(find(tree, 'tree item', 'Vegetables').getState().getStates())
        self.assertTrue({pyatspi.STATE_EXPANDABLE, pyatspi.STATE_COLLAPSED} <= states, states)
        self.assertNotIn(pyatspi.STATE_EXPANDABLE, set(lemon.getState().getStates()))

    def test_keys_move_fold_and_unfold_the_nodes(self):
        tree = find_labelled(self.frame, 'tree', 'Food')
        events = Events('object:state-changed:focused', 'object:state-changed:expanded', 'object:children-changed')
        try:
            self.assertTrue(tree.queryComponent().grabFocus())
            self.assertTrue(wait_for(lambda: events.focused()), events.seen)
            # The node takes the focus, not its caption.
            for key, focus in [('Home', 'Fruit'), ('Down', 'Apple'), ('Down', 'Citrus'), ('Down', 'Lemon'), ('End', 'Vegetables')]:
                xdotool('key', key)
                self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('tree item', focus)]), (key, events.seen))
            vegetables = find(tree, 'tree item', 'Vegetables')
            expanded = lambda on: [e for e in events.seen if e[0] == 'object:state-changed:expanded'
                                   and e[2] == 'Vegetables' and e[3] == on]
            xdotool('key', 'Right')
            self.assertTrue(wait_for(lambda: expanded(1)), events.seen)
            self.assertEqual([c.name for c in vegetables], ['Leek', 'Kale'])
            xdotool('key', 'Left')
            self.assertTrue(wait_for(lambda: expanded(0)), events.seen)
            # Folded, the node keeps its own name and hides its items.
            self.assertEqual(vegetables.name, 'Vegetables')
            self.assertEqual(vegetables.childCount, 0)
            self.assertIn(pyatspi.STATE_COLLAPSED, vegetables.getState().getStates())
            # The node is what the tree has chosen.
            self.assertEqual(tree.querySelection().getSelectedChild(0).name, 'Vegetables')
            # The action unfolds it as Right does.
            action = vegetables.queryAction()
            self.assertIn('expand', [action.getName(i) for i in range(action.nActions)])
            self.assertTrue(action.doAction([action.getName(i) for i in range(action.nActions)].index('expand')))
            self.assertTrue(wait_for(lambda: len(expanded(1)) == 2), events.seen)
            xdotool('key', 'Left')
            self.assertTrue(wait_for(lambda: len(expanded(0)) == 2), events.seen)
        finally:
            events.close()


# A list whose current option Delete removes, and a button that removes
# itself when pressed.
EDITS_PAGE = """<html><head><title>edits</title></head><body>
<select id="files" size="6" aria-label="Files"><option>one</option><option>two</option><option>three</option>
<option>four</option><option>five</option></select>
<button>First</button> <button id="gone">Remove me</button> <button>After</button>
<script>
const files = document.$("#files");
files.on("keydown", (e) => {
  if (e.code !== "Delete" && e.code !== "KeyDELETE") return;
  const current = files.$("option:current");
  if (current) current.remove();
  return true;
});
document.$("#gone").on("click", () => document.$("#gone").remove());
</script></body></html>
"""


class ScriptRemovals(PageCase):
    """What a script takes away leaves no object behind in a reader, and
    the focus goes on from where it was."""
    FOLDER, MARKUP, TITLE = 'edits', EDITS_PAGE, 'edits'

    def test_a_removed_option_is_told_with_itself_and_its_place_stays_current(self):
        files = find(self.frame, 'list', 'Files')
        two = files[1]
        self.assertEqual(two.name, 'two')
        events = Events('object:children-changed', 'object:state-changed:focused')
        try:
            self.assertTrue(files.queryComponent().grabFocus())
            for key, focus in [('Home', 'one'), ('Down', 'two')]:
                xdotool('key', key)
                self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('list item', focus)]), (key, events.seen))
            xdotool('key', 'Delete')
            removed = wait_for(lambda: [e for e in events.seen if e[0] == 'object:children-changed:remove'])
            self.assertTrue(removed, events.seen)
            self.assertEqual((removed[0][1], removed[0][3]), ('list', 1))
            self.assertEqual(removed[0][4], two, 'the removal names the child it took')
            self.assertEqual([c.name for c in files], ['one', 'three', 'four', 'five'])
            # The option after it is current now, and has the focus.
            self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('list item', 'three')]), events.seen)
            xdotool('key', 'Down')
            self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('list item', 'four')]), events.seen)
        finally:
            events.close()

    def test_focus_goes_on_from_a_button_that_removed_itself(self):
        gone = find(self.frame, 'push button', 'Remove me')
        events = Events('object:state-changed:focused')
        try:
            self.assertTrue(gone.queryComponent().grabFocus())
            self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('push button', 'Remove me')]), events.seen)
            xdotool('key', 'space')
            # The document keeps the focus, as a browser tells it.
            self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('document web', 'edits')]), events.seen)
            self.assertIsNone(find(self.frame, 'push button', 'Remove me'))
            xdotool('key', 'Tab')
            self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('push button', 'After')]), events.seen)
            xdotool('key', 'shift+Tab')
            self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('push button', 'First')]), events.seen)
        finally:
            events.close()


# A terminal with a prompt, and a button that writes more output to it.
TERMINAL_PAGE = """<html><head><title>term</title><style>terminal { font-family: "DejaVu Sans Mono"; }</style></head>
<body><terminal id="t" rows="4" columns="20" tabindex="0" aria-label="Shell"></terminal><button id="more">More</button>
<script>
const t = document.$("#t");
t.terminal.write("$ ls\\r\\nfile  two\\r\\n$ ");
document.$("#more").on("click", () => t.terminal.write("echo hi"));
</script></body></html>
"""


class TerminalPage(PageCase):
    """A terminal reads as a terminal: its rows without their padding, its
    cursor as the caret, its output told as it comes."""
    FOLDER, MARKUP, TITLE = 'term', TERMINAL_PAGE, 'term'

    def test_rows_caret_and_output(self):
        term = find(self.frame, 'terminal', 'Shell')
        self.assertIsNotNone(term, 'a terminal is a terminal')
        self.assertNotIn('org.a11y.atspi.EditableText', term.get_interfaces())
        text = term.queryText()
        self.assertEqual(wait_for(lambda: text.getText(0, -1) == '$ ls\nfile  two\n$ ' and 'ok'), 'ok',
                         repr(text.getText(0, -1)))
        self.assertEqual(text.caretOffset, 17)
        self.assertEqual(text.getTextAtOffset(6, pyatspi.TEXT_BOUNDARY_LINE_START), ('file  two\n', 5, 15))
        events = Events('object:text-changed:insert', 'object:text-caret-moved')
        try:
            self.assertTrue(term.queryComponent().grabFocus())
            self.assertTrue(wait_for(lambda: pyatspi.STATE_FOCUSED in term.getState().getStates()))
            self.assertTrue(find(self.frame, 'push button', 'More').queryAction().doAction(0))
            inserted = lambda: ''.join(e[4] for e in events.seen if e[0] == 'object:text-changed:insert')
            self.assertEqual(wait_for(lambda: inserted() == 'echo hi' and inserted()), 'echo hi', events.seen)
            self.assertTrue(wait_for(lambda: [e for e in events.seen if e[0] == 'object:text-caret-moved'
                                              and e[3] == 24]), events.seen)
            self.assertEqual(text.getText(0, -1), '$ ls\nfile  two\n$ echo hi')
        finally:
            events.close()


# Live regions a script fills, and a progress bar it moves, while the
# focus stays on a button.
LIVE_PAGE = """<html><head><title>live</title></head><body>
<button id="go">Copy</button>
<div id="polite" aria-live="polite">Ready</div>
<div id="loud" aria-live="assertive" aria-atomic="true"></div>
<div role="status" id="status">0 files</div>
<progress id="p" value="0" max="100"></progress>
<script>
let step = 0;
document.$("#go").on("click", () => {
  ++step;
  document.$("#polite").innerText = "Copied " + step;
  document.$("#loud").innerText = "Disk almost full";
  document.$("#status").innerText = step + " files";
  document.$("#p").value = 10 * step;
});
</script></body></html>
"""


class LiveRegions(PageCase):
    """What a script says in live regions and a progress bar it moves are
    told wherever the focus is, with the regions' live attributes."""
    FOLDER, MARKUP, TITLE = 'live', LIVE_PAGE, 'live'

    def test_live_changes_are_told(self):
        attributes = lambda o: dict(a.split(':', 1) for a in o.getAttributes())
        regions = [c for c in self.frame[0][0] if c is not None and 'live' in attributes(c)]
        self.assertEqual([(c.getRoleName(), attributes(c)['live']) for c in regions],
                         [('static', 'polite'), ('section', 'assertive'), ('status bar', 'polite')])
        self.assertEqual(attributes(regions[1]).get('container-atomic'), 'true')
        self.assertEqual(attributes(regions[0]).get('container-live'), 'polite')
        progress = find(self.frame, 'progress bar').queryValue()
        self.assertEqual(progress.currentValue, 0)
        events = Events('object:text-changed:insert', 'object:text-changed:delete',
                        'object:property-change:accessible-value')
        try:
            go = find(self.frame, 'push button', 'Copy')
            self.assertTrue(go.queryComponent().grabFocus())
            for step in (1, 2):
                del events.seen[:]
                xdotool('key', 'space')
                said = lambda kind: [e[4] for e in events.seen if e[0] == kind]
                self.assertTrue(wait_for(lambda: len(said('object:text-changed:insert')) >= (3 if step == 1 else 2)
                                         and said('object:property-change:accessible-value')), events.seen)
                inserted = said('object:text-changed:insert')
                # Each region tells what changed in it (the first step's
                # polite region all it says, the status its count).
                self.assertIn(str(step) if step > 1 else 'Copied 1', inserted)
                self.assertEqual(inserted.count(str(step)), 2 if step > 1 else 1, inserted)
                if step == 1:
                    self.assertIn('Disk almost full', inserted)
                    self.assertIn('Ready', said('object:text-changed:delete'))
                else:
                    self.assertNotIn('Disk almost full', inserted, 'nothing changed there')
                self.assertEqual([e[1] for e in events.seen if e[0] == 'object:property-change:accessible-value'],
                                 ['progress bar'], events.seen)
                self.assertEqual(progress.currentValue, 10.0 * step)
        finally:
            events.close()


# Rich text with runs of their own and a link, in a font of the test's own.
RICH_PAGE = """<html><head><title>rich</title>
<style>richtext { font-family: "DejaVu Sans"; font-size: 10pt; color: #000; background: #fff; }</style></head><body>
<richtext id="r" aria-label="Letter"><p>One <b>bold</b> word and <a href="https://example.org/x">a link</a>.</p>
<p lang="de">Zweite <i>Zeile</i>.</p></richtext>
</body></html>
"""


class RichTextAttributes(PageCase):
    """Rich text tells the attributes of each run and its links."""
    FOLDER, MARKUP, TITLE = 'rich', RICH_PAGE, 'rich'

    def test_runs_tell_their_attributes(self):
        text = find(self.frame, 'text', 'Letter').queryText()
        self.assertEqual(text.getText(0, -1), 'One bold word and a link.\nZweite Zeile.')
        base = {'family-name': 'DejaVu Sans', 'size': '10', 'weight': '400', 'style': 'normal',
                'underline': 'none', 'strikethrough': 'false', 'fg-color': '0,0,0', 'bg-color': '255,255,255'}
        self.assertEqual(text.getDefaultAttributeSet(), base)
        for offset, span, changed in [(0, (0, 4), {}), (5, (4, 8), {'weight': '700'}), (10, (8, 18), {}),
                                      (20, (18, 24), {'underline': 'single', 'fg-color': '0,0,255'}),
                                      (24, (24, 26), {}), (30, (26, 33), {'language': 'de'}),
                                      (35, (33, 38), {'style': 'italic', 'language': 'de'})]:
            attributes, start, end = text.getAttributeRun(offset, True)
            expected = dict(base, **changed)
            self.assertEqual(dict(a.split(':', 1) for a in attributes), expected, offset)
            self.assertEqual((start, end), span, offset)
        self.assertEqual(text.getAttributeValue(5, 'weight'), '700')

    def test_links_are_objects_with_their_span(self):
        rich = find(self.frame, 'text', 'Letter')
        links = rich.queryHypertext()
        self.assertEqual(links.getNLinks(), 1)
        self.assertEqual([links.getLinkIndex(i) for i in (17, 18, 23, 24)], [-1, 0, 0, -1])
        link = links.getLink(0)
        self.assertEqual((link.startIndex, link.endIndex, link.nAnchors), (18, 24, 1))
        self.assertEqual(link.getURI(0), 'https://example.org/x')
        # The anchor is the link's own object (the client library hands it
        # out as the hyperlink it met first): its role and name, asked on
        # the bus.
        anchor = link.getObject(0)
        ask = lambda member: subprocess.run(
            ['dbus-send', '--bus=' + DESKTOP.a11y_address(), '--print-reply=literal', '--dest=' + anchor.app.bus_name,
             anchor.path, 'org.a11y.atspi.Accessible.' + member], capture_output=True, text=True, check=True).stdout.strip()
        self.assertEqual(ask('GetRoleName'), 'link')
        self.assertIn('org.a11y.atspi.Hyperlink', ask('GetInterfaces'))


# A virtual list over 100,000 records, made as the list asks for them.
VLIST_PAGE = """<html><head><title>vlist</title>
<style>#c { behavior: virtual-list; height: 100px; overflow: scroll; } #c > div { height: 20px; }</style></head><body>
<div id="c" aria-label="Records"></div>
<script>
const total = 100000, list = document.$("#c");
const record = (i) => "<div>Record " + (i + 1) + "</div>";
list.on("contentrequired", (evt) => {
  const {length, start, where} = evt.data;
  let html = "";
  if (where > 0) {
    const from = start === undefined ? 0 : start;
    for (let i = from; i < Math.min(total, from + length); ++i) html += record(i);
    list.insertAdjacentHTML("beforeend", html);
  } else if (where < 0) {
    const last = start === undefined ? total - 1 : start;
    for (let i = Math.max(0, last - length + 1); i <= last; ++i) html += record(i);
    list.insertAdjacentHTML("afterbegin", html);
  } else {
    for (let i = start; i < Math.min(total, start + length); ++i) html += record(i);
    list.innerHTML = html;
  }
  const first = parseInt(list.children[0].innerText.slice(7)) - 1;
  const d = evt.data;
  d.morebefore = first;
  d.moreafter = total - first - list.children.length;
  evt.data = d;
  return true;
});
</script></body></html>
"""


class VirtualList(PageCase):
    """A virtual list reads as a table of its whole data set, as the
    desktop's long lists do: the record a reader is on takes the focus as
    the keys scroll, and tells its row among all the records."""
    FOLDER, MARKUP, TITLE = 'vlist', VLIST_PAGE, 'vlist'

    def test_keys_move_the_reader_through_the_data_set(self):
        records = wait_for(lambda: find(self.frame, 'table', 'Records'))
        self.assertIsNotNone(records)
        self.assertTrue(wait_for(lambda: records.childCount > 0 and 'ok'))
        table = records.queryTable()
        self.assertEqual((table.nRows, table.nColumns), (100000, 1))
        self.assertEqual((records[0].getRoleName(), records[0].name), ('table cell', 'Record 1'))
        self.assertNotIn('org.a11y.atspi.Selection', records.get_interfaces())
        # A record's index among the records held gives its row in the set.
        row_of = lambda cell: table.getRowAtIndex(cell.getIndexInParent())
        events = Events('object:state-changed:focused', 'object:children-changed:remove')
        try:
            self.assertTrue(records.queryComponent().grabFocus())
            self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('table cell', 'Record 1')]), events.seen)
            # The first record wholly in view as the keys scroll, the last
            # at the data set's end (a line up from there leaves the first
            # of the last page the first wholly in view).
            for key, name in [('Down', 'Record 2'), ('End', 'Record 100000'), ('Up', 'Record 99996'),
                              ('Home', 'Record 1')]:
                xdotool('key', key)
                self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('table cell', name)]), (key, events.seen))
            xdotool('key', 'End')
            self.assertTrue(wait_for(lambda: events.focused()[-1:] == [('table cell', 'Record 100000')]), events.seen)
            last = next(c for c in records if c is not None and c.name == 'Record 100000')
            self.assertEqual(row_of(last), 99999)
            self.assertEqual(last.queryTableCell().get_position(), (True, 99999, 0))
            self.assertEqual(table.getAccessibleAt(99999, 0), last)
            self.assertIsNone(table.getAccessibleAt(5, 0), 'a record the list does not hold')
            # The records the list dropped were told gone, each by itself.
            removed = [e for e in events.seen if e[0] == 'object:children-changed:remove']
            self.assertTrue(removed and all(e[4] is not None for e in removed), removed[:3])
        finally:
            events.close()


class DesktopFocus(unittest.TestCase):
    """Another program taking the focus and giving it back (the desktop's
    focus, as a window manager moves it)."""

    @classmethod
    def setUpClass(cls):
        cls.proc = DESKTOP.run_page('first', '<html><head><title>first</title></head><body>'
                                    '<label for="t">Field</label><input id="t" type="text">'
                                    '<button id="open">Open</button><script>document.$("#open").on("click", () => {'
                                    'globalThis.later = new Window({x: 400, y: 300, width: 200, height: 100, html: '
                                    '"<html><head><title>later</title></head><body><button>Late</button></body></html>"});'
                                    '});</script></body></html>')
        cls.other = DESKTOP.run_page('other', '<html><head><title>other</title></head><body>'
                                     '<button>Elsewhere</button></body></html>')
        cls.app = application(cls.proc)
        application(cls.other)
        cls.frame = wait_for(lambda: next((w for w in cls.app if w.name == 'first'), None))

    @classmethod
    def tearDownClass(cls):
        reports = DESKTOP.stop(cls.proc) + DESKTOP.stop(cls.other)
        assert not reports, reports

    def test_leaving_and_coming_back_is_told(self):
        field = find(self.frame, 'text', 'Field')
        first, other = x_window('first'), x_window('other')
        self.assertTrue(first and other)
        xdotool('windowfocus', '--sync', first)
        self.assertTrue(field.queryComponent().grabFocus())
        self.assertTrue(wait_for(lambda: pyatspi.STATE_FOCUSED in field.getState().getStates()))
        events = Events('window:activate', 'window:deactivate', 'object:state-changed:focused')
        mine = lambda: [e for e in events.seen if e[2] in ('first', 'Field')]
        try:
            xdotool('windowfocus', '--sync', other)
            self.assertTrue(wait_for(lambda: [e for e in mine() if e[0] == 'window:deactivate']), events.seen)
            self.assertTrue(wait_for(lambda: [e for e in mine() if e[0] == 'object:state-changed:focused'
                                              and e[3] == 0]), events.seen)
            self.assertNotIn(pyatspi.STATE_ACTIVE, self.frame.getState().getStates())
            self.assertNotIn(pyatspi.STATE_FOCUSED, field.getState().getStates())
            del events.seen[:]
            xdotool('windowfocus', '--sync', first)
            self.assertTrue(wait_for(lambda: [e for e in mine() if e[0] == 'window:activate']), events.seen)
            # The field has the keys again and says so, after its window.
            self.assertTrue(wait_for(lambda: ('text', 'Field') in events.focused()), events.seen)
            kinds = [e[0] for e in mine()]
            self.assertLess(kinds.index('window:activate'), kinds.index('object:state-changed:focused'))
            self.assertIn(pyatspi.STATE_ACTIVE, self.frame.getState().getStates())
        finally:
            events.close()

    def test_a_window_made_while_another_program_has_the_focus_waits_for_it(self):
        first, other = x_window('first'), x_window('other')
        xdotool('windowfocus', '--sync', first)
        self.assertTrue(wait_for(lambda: pyatspi.STATE_ACTIVE in self.frame.getState().getStates()))
        xdotool('windowfocus', '--sync', other)
        self.assertTrue(wait_for(lambda: pyatspi.STATE_ACTIVE not in self.frame.getState().getStates()))
        events = Events('window:activate', 'window:deactivate')
        try:
            # Opened through the bridge's action, which leaves the desktop's
            # focus where it is.
            self.assertTrue(find(self.frame, 'push button', 'Open').queryAction().doAction(0))
            later = wait_for(lambda: next((w for w in self.app if w.name == 'later'), None))
            self.assertIsNotNone(later)
            self.assertNotIn(pyatspi.STATE_ACTIVE, later.getState().getStates())
            time.sleep(0.5)
            self.assertFalse([e for e in events.seen if e[0] == 'window:activate'], events.seen)
            # The desktop gives it the focus: it is active now, and says so.
            xdotool('windowfocus', '--sync', x_window('later'))
            self.assertTrue(wait_for(lambda: [e for e in events.seen if e[0] == 'window:activate'
                                              and e[2] == 'later']), events.seen)
            self.assertIn(pyatspi.STATE_ACTIVE, later.getState().getStates())
        finally:
            events.close()


MODAL_PAGE = """<html><head><title>owner</title></head><body>
<button id="settings">Settings</button> <button id="ask">Ask</button>
<script>
const settings = "<html><head><title>Settings</title></head><body><label for=n>Nick</label><input id=n type=text>" +
  "<button id=done>Done</button><script>document.$('#done').on('click', () => Window.this.close('done'));<" +
  "/script></body></html>";
document.$("#settings").on("click", () => {
  const answer = Window.this.modal({html: settings, width: 300, height: 160});
  Window.this.caption = "owner: " + answer;
});
document.$("#ask").on("click", () => {
  const answer = Window.this.modal(<question>Save changes?</question>);
  Window.this.caption = "owner: " + answer;
});
</script></body></html>
"""


class ModalDialog(PageCase):
    """A dialog run modally by the page's script: read while it runs, told
    as it comes (created, then active, with the focus inside), modal, and
    an alert for the message box."""
    FOLDER, MARKUP, TITLE = 'modal', MODAL_PAGE, 'owner'

    def run_dialog(self, button, role, name):
        events = Events('window:create', 'window:activate', 'object:state-changed:focused')
        self.addCleanup(events.close)
        self.assertTrue(find(self.frame, 'push button', button).queryAction().doAction(0))
        dialog = wait_for(lambda: next((w for w in self.app if w.getRoleName() == role), None))
        self.assertIsNotNone(dialog, [(w.getRoleName(), w.name) for w in self.app])
        self.assertTrue(wait_for(lambda: [e for e in events.seen if e[0] == 'window:activate' and e[1] == role]),
                        events.seen)
        kinds = [e[0] for e in events.seen if e[1] == role]
        self.assertLess(kinds.index('window:create'), kinds.index('window:activate'), events.seen)
        self.assertEqual(dialog.name, name)
        states = dialog.getState().getStates()
        self.assertIn(pyatspi.STATE_MODAL, states)
        self.assertIn(pyatspi.STATE_ACTIVE, states)
        self.assertNotIn(pyatspi.STATE_ACTIVE, self.frame.getState().getStates())
        self.assertNotIn(pyatspi.STATE_MODAL, self.frame.getState().getStates())
        return dialog, events

    def test_settings_dialog_is_read_while_it_runs(self):
        dialog, events = self.run_dialog('Settings', 'dialog', 'Settings')
        nick = find(dialog, 'text', 'Nick')
        self.assertIsNotNone(nick)
        # The keys go to the dialog's first field, and the focus says so.
        self.assertTrue(wait_for(lambda: ('text', 'Nick') in events.focused()), events.seen)
        self.assertTrue(nick.queryEditableText().setTextContents('Kim'))
        self.assertEqual(wait_for(lambda: nick.queryText().getText(0, -1) == 'Kim' and 'ok'), 'ok')
        self.assertTrue(find(dialog, 'push button', 'Done').queryAction().doAction(0))
        self.assertEqual(wait_for(lambda: self.frame.name == 'owner: done' and 'ok'), 'ok', self.frame.name)
        self.assertTrue(wait_for(lambda: [e for e in events.seen if e[0] == 'window:activate' and e[2] == 'owner: done'
                                          or (e[0] == 'window:activate' and e[1] == 'frame')]), events.seen)
        self.assertEqual([w.name for w in self.app], ['owner: done'])

    def test_message_box_is_an_alert(self):
        dialog, events = self.run_dialog('Ask', 'alert', 'question')
        # Its message is read as static text (what a reader speaks of an
        # alert), its buttons as buttons.
        message = find(dialog, 'static', 'Save changes?')
        self.assertIsNotNone(message)
        self.assertNotIn(pyatspi.STATE_EDITABLE, message.getState().getStates())
        self.assertEqual(message.queryText().getText(0, -1), 'Save changes?')
        self.assertTrue(find(dialog, 'push button', 'No').queryAction().doAction(0))
        self.assertEqual(wait_for(lambda: self.frame.name == 'owner: no' and 'ok'), 'ok', self.frame.name)


class RefusingBus(unittest.TestCase):
    """A session bus whose accessibility bus is not there: the bridge stays
    off and dvapp runs on."""

    def test_a_bus_that_refuses_leaves_the_bridge_off(self):
        bus = subprocess.Popen(['dbus-daemon', '--session', '--nofork', '--nopidfile', '--print-address=1'],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.stdout.readline().strip())
        launcher = subprocess.Popen(['/usr/bin/python3', os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                      'data', 'refusing_a11y_bus.py')],
                                    env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            self.assertEqual(launcher.stdout.readline().strip(), 'ready')
            saved = os.environ['DBUS_SESSION_BUS_ADDRESS']
            os.environ['DBUS_SESSION_BUS_ADDRESS'] = env['DBUS_SESSION_BUS_ADDRESS']
            try:
                proc = DESKTOP.run_page('refused', '<html><head><title>refused</title></head><body>'
                                        '<button>Still here</button></body></html>')
            finally:
                os.environ['DBUS_SESSION_BUS_ADDRESS'] = saved
            # The window shows and the process lives on after its bridge gave up.
            self.assertTrue(wait_for(lambda: x_window('refused'), seconds=60))
            time.sleep(2)
            self.assertIsNone(proc.poll())
            self.assertEqual(DESKTOP.stop(proc), [])
        finally:
            launcher.terminate()
            launcher.wait(10)
            bus.terminate()
            bus.wait(10)


LARGE_ROWS = 14000


def large_page():
    rows = ''.join('<div><label>Item %d</label><span>%d</span><button>Open</button><input type="checkbox">'
                   '</div>' % (n, n) for n in range(LARGE_ROWS))
    return '<html><head><title>large</title></head><body>%s</body></html>' % rows


def idle_probe():
    """Run as a process of its own (--idle-probe): dvapp on the large page,
    its cache answer asked through libdbus, then its processor time while
    nobody asks anything. Prints "items N busy F" (F: the share of a core).
    Apart from the test's process, whose client library would otherwise
    build its own copy of the 70,000 objects when dvapp appears."""
    proc = DESKTOP.run_page('large', large_page())
    bus = LibDBus(DESKTOP.a11y_address())
    try:
        end = time.time() + 120
        name = None
        while not name and time.time() < end:
            name = bus.name_of_pid(proc.pid)
            time.sleep(0.1)
        items = bus.count_items(name) if name else 0

        def cpu_seconds():
            with open('/proc/%d/stat' % proc.pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')

        time.sleep(1)
        before = cpu_seconds()
        time.sleep(3)
        busy = (cpu_seconds() - before) / 3
        print('items %d busy %.3f' % (items, busy), flush=True)
    finally:
        bus.close()
        reports = DESKTOP.stop(proc)
        if reports:
            print('reports %r' % reports, flush=True)


class LargePage(unittest.TestCase):
    """A page of 70,000 elements, more than the records of what clients were
    told that are kept before they are pruned: once a client read them all,
    dvapp is idle again."""

    def test_idle_after_a_full_read(self):
        out = subprocess.run(['/usr/bin/python3', os.path.abspath(__file__), '--idle-probe', '--dvapp', ARGS.dvapp,
                              '--source', ARGS.source], capture_output=True, text=True, timeout=240).stdout
        figures = dict(zip(out.split()[0::2], out.split()[1::2]))
        self.assertNotIn('reports', out, out)
        # Every object of the page was told (the cache answer).
        self.assertGreater(int(figures.get('items', 0)), LARGE_ROWS * 5, out)
        # Doing nothing costs next to nothing (a step that rebuilt the
        # records each time took a whole core).
        self.assertLess(float(figures['busy']), 0.25, out)


class LibDBus:
    """The few calls of libdbus the large page needs, through ctypes."""

    def __init__(self, address):
        import ctypes
        self.c = ctypes
        lib = ctypes.CDLL('libdbus-1.so.3')
        self.lib = lib
        vp, cp = ctypes.c_void_p, ctypes.c_char_p
        for name, res, args in [('dbus_connection_open_private', vp, [cp, vp]), ('dbus_bus_register', ctypes.c_int, [vp, vp]),
                                ('dbus_message_new_method_call', vp, [cp, cp, cp, cp]),
                                ('dbus_connection_send_with_reply_and_block', vp, [vp, vp, ctypes.c_int, vp]),
                                ('dbus_message_unref', None, [vp]), ('dbus_message_get_type', ctypes.c_int, [vp]),
                                ('dbus_message_iter_init', ctypes.c_int, [vp, vp]),
                                ('dbus_message_iter_recurse', None, [vp, vp]),
                                ('dbus_message_iter_next', ctypes.c_int, [vp]),
                                ('dbus_message_iter_get_arg_type', ctypes.c_int, [vp]),
                                ('dbus_message_iter_get_basic', None, [vp, vp]),
                                ('dbus_message_append_args', ctypes.c_int, None),
                                ('dbus_connection_close', None, [vp]), ('dbus_connection_unref', None, [vp])]:
            f = getattr(lib, name)
            f.restype = res
            if args is not None:
                f.argtypes = args
        self.conn = lib.dbus_connection_open_private(address.encode(), None)
        lib.dbus_bus_register(self.conn, None)

    def call(self, dest, path, iface, member, *strings):
        m = self.lib.dbus_message_new_method_call(dest.encode(), path.encode(), iface.encode(), member.encode())
        for text in strings:
            value = self.c.c_char_p(text.encode())
            self.lib.dbus_message_append_args(self.c.c_void_p(m), self.c.c_int(ord('s')), self.c.byref(value),
                                              self.c.c_int(0))
        reply = self.lib.dbus_connection_send_with_reply_and_block(self.conn, m, 120000, None)
        self.lib.dbus_message_unref(m)
        if reply and self.lib.dbus_message_get_type(reply) != 2:
            self.lib.dbus_message_unref(reply)
            return None
        return reply

    def first_of(self, reply):
        """The iterator over a reply's arguments (a buffer libdbus fills)."""
        it = self.c.create_string_buffer(128)
        self.lib.dbus_message_iter_init(reply, it)
        return it

    def name_of_pid(self, pid):
        names = self.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'ListNames')
        if not names:
            return None
        found = []
        it, inner = self.first_of(names), self.c.create_string_buffer(128)
        self.lib.dbus_message_iter_recurse(it, inner)
        while self.lib.dbus_message_iter_get_arg_type(inner) == ord('s'):
            text = self.c.c_char_p()
            self.lib.dbus_message_iter_get_basic(inner, self.c.byref(text))
            found.append(text.value.decode())
            self.lib.dbus_message_iter_next(inner)
        self.lib.dbus_message_unref(names)
        for name in (n for n in found if n.startswith(':')):
            answer = self.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                               'GetConnectionUnixProcessID', name)
            if not answer:
                continue
            number = self.c.c_uint32()
            self.lib.dbus_message_iter_get_basic(self.first_of(answer), self.c.byref(number))
            self.lib.dbus_message_unref(answer)
            if number.value == pid:
                return name
        return None

    def count_items(self, name):
        reply = self.call(name, '/org/a11y/atspi/cache', 'org.a11y.atspi.Cache', 'GetItems')
        if not reply:
            return 0
        it, inner = self.first_of(reply), self.c.create_string_buffer(128)
        self.lib.dbus_message_iter_recurse(it, inner)
        count = 0
        while self.lib.dbus_message_iter_get_arg_type(inner) == ord('r'):
            count += 1
            self.lib.dbus_message_iter_next(inner)
        self.lib.dbus_message_unref(reply)
        return count

    def close(self):
        self.lib.dbus_connection_close(self.conn)
        self.lib.dbus_connection_unref(self.conn)


# Controls, tables, a hidden and a veiled block, a closed menu and rows
# below the first screen that wait out of the layout (the body lays out its
# first children and holds the rest back, unstyled inside), some of them
# veiled by a rule on their content; a script edits the page after its
# first layout, and again on a press. The mark (the body's first child)
# names each edit's end.
ITEMS_ROWS = 240
ROOT = '/org/a11y/atspi/accessible/root'
CACHE = '/org/a11y/atspi/cache'
ITEMS_PAGE = """<html><head><meta charset="utf-8"><title>items</title><style>
menu { display: none; } menu:popup { display: block; }
.away { display: none; } .veiled { visibility: hidden; }
div.row { height: 20px; } div.row.quiet span { visibility: hidden; }
</style></head><body>
<div id="mark">loading</div>
<h1>Items</h1>
<label for="t">Note</label> <input type="text" id="t" value="ab">
<label>City <input type="text" value="Kiel"></label>
<input type="checkbox" id="k" checked><label for="k">keep</label>
<fieldset><legend>Colours</legend><input type="radio" name="c"> Red <input type="radio" name="c" checked> Green</fieldset>
<label for="n">Count</label> <input type="number" id="n" value="5" min="0" max="10">
<progress value="30" max="100">30</progress>
<label for="pick">Pick</label><select id="pick" size="3"><option>one</option><option selected>two</option></select>
<label for="land">Country</label><select id="land"><option>France</option><option selected>Germany</option></select>
<label for="born">Born</label><input id="born" type="date" value="2000-05-16" lang="en-GB" timezone="UTC">
<a href="#x" title="somewhere">Go there</a>
<div role="switch" aria-checked="true" tabindex="0">Wifi</div> <button aria-pressed="true">Bold</button>
<button title="Grüße, 世界">Grüße</button>
<table id="data"><caption>Prices</caption><thead><tr><th>Fruit</th><th>Price</th></tr></thead>
<tbody id="prices"><tr><td>Apple</td><td>1</td></tr><tr><td>Pear</td><td>2</td></tr></tbody></table>
<table><tr><td>Name</td><td><input type="text" title="name field"></td></tr></table>
<div class="away"><button>Gone</button></div>
<div class="veiled"><button>Veiled</button><span>veiled text</span></div>
<p title="a hint">Some <b>bold</b> text</p>
<menu id="context"><li>Cut</li><li>Copy</li></menu>
<ul id="list"><li>first</li></ul>
<div id="live" role="status">Ready</div>
<button id="again">Again</button>
%s
<script>
const $ = (s) => document.$(s);
const rows = document.$$("div.row");
function cell(tr, text) { const td = document.createElement("td"); td.innerText = text; tr.append(td); }
// Once laid out: a change above the waiting rows and inside them.
setTimeout(() => {
  const li = document.createElement("li");
  li.innerText = "second";
  $("#list").append(li);
  $("#t").setAttribute("disabled", "");
  $("#live").innerText = "Saved";
  rows[152].className = "row quiet";
  rows[160].className = "row away";
  rows[173].$("span").innerText = "renamed";
  const late = document.createElement("div");
  late.className = "row quiet";
  late.innerHTML = "<span>late</span><button>Late</button>";
  document.body.append(late);
  $("#mark").innerText = "first edit";
}, 300);
$("#again").on("click", () => setTimeout(() => {
  const tr = document.createElement("tr");
  cell(tr, "Plum");
  cell(tr, "3");
  $("#prices").append(tr);
  $("#again").innerText = "Again done";
  $(".veiled").className = "";
  rows[152].className = "row";
  rows[200].className = "row veiled";
  rows[210].$("input").setAttribute("disabled", "");
  $("#mark").innerText = "second edit";
}, 100));
</script></body></html>
"""


def items_page():
    rows = ''.join('<div class="row%s"><span>%d units</span><input type="checkbox"></div>' %
                   (' quiet' if n % 7 == 3 else ' veiled' if n % 11 == 5 else '', n) for n in range(ITEMS_ROWS))
    return ITEMS_PAGE % rows


class CacheAnswer(unittest.TestCase):
    """Every item of the cache answer (a screen reader's client takes the
    whole tree from it) is what the object's own reads answer: the first
    answer, while rows wait out of the layout, and one after a script's
    edits. Asked through GDBus alone: the client library of this process
    would otherwise ask the first answer itself."""
    ACCESSIBLE = 'org.a11y.atspi.Accessible'

    @classmethod
    def setUpClass(cls):
        from gi.repository import Gio
        cls.Gio = Gio
        cls.proc = DESKTOP.run_page('items', items_page())
        cls.bus = Gio.DBusConnection.new_for_address_sync(
            DESKTOP.a11y_address(),
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        cls.name = None
        end = time.time() + 90
        while not cls.name and time.time() < end and cls.proc.poll() is None:
            cls.name = cls.owner()
            time.sleep(0.1)
        assert cls.name, 'dvapp did not show up on the accessibility bus'

    @classmethod
    def tearDownClass(cls):
        cls.bus.close_sync(None)
        reports = DESKTOP.stop(cls.proc)
        assert not reports, reports

    @classmethod
    def call(cls, path, iface, member, args=None, reply=None, name=None):
        answer = cls.bus.call_sync(name or cls.name, path, iface, member, args,
                                   GLib.VariantType(reply) if reply else None, cls.Gio.DBusCallFlags.NONE, 120000,
                                   None)
        return answer.unpack()

    @classmethod
    def owner(cls):
        """dvapp's name on the bus once its application holds its window."""
        bus = 'org.freedesktop.DBus'
        for n in cls.call('/org/freedesktop/DBus', bus, 'ListNames', reply='(as)', name=bus)[0]:
            try:
                if not n.startswith(':') or cls.call('/org/freedesktop/DBus', bus, 'GetConnectionUnixProcessID',
                                                     GLib.Variant('(s)', (n,)), '(u)', name=bus)[0] != cls.proc.pid:
                    continue
                return n if cls.prop(ROOT, 'ChildCount', n) > 0 else None
            except GLib.Error:  # not answering yet
                return None
        return None

    @classmethod
    def prop(cls, path, what, name=None):
        return cls.call(path, 'org.freedesktop.DBus.Properties', 'Get', GLib.Variant('(ss)', (cls.ACCESSIBLE, what)),
                        '(v)', name)[0]

    def children(self, path):
        return [p for _, p in self.call(path, self.ACCESSIBLE, 'GetChildren', reply='(a(so))')[0]]

    def mark(self):
        """The name of the page's mark, found down the first children alone
        (no list of the rows' content is made on the way)."""
        path = self.children(ROOT)[0]
        while True:
            kids = self.children(path)
            if not kids:
                return self.prop(path, 'Name')
            path = kids[0]

    def items(self):
        return self.call(CACHE, 'org.a11y.atspi.Cache', 'GetItems', reply='(a((so)(so)(so)iiassusau))')[0]

    def read(self, path):
        """The object's item as its own reads give it, in the cache's order."""
        return ((self.name, path), self.call(path, self.ACCESSIBLE, 'GetApplication', reply='((so))')[0],
                self.prop(path, 'Parent'), self.call(path, self.ACCESSIBLE, 'GetIndexInParent', reply='(i)')[0],
                self.prop(path, 'ChildCount'), self.call(path, self.ACCESSIBLE, 'GetInterfaces', reply='(as)')[0],
                self.prop(path, 'Name'), self.call(path, self.ACCESSIBLE, 'GetRole', reply='(u)')[0],
                self.prop(path, 'Description'), self.call(path, self.ACCESSIBLE, 'GetState', reply='(au)')[0])

    def assert_items_read_alike(self, items):
        fields = ('path', 'application', 'parent', 'index in parent', 'child count', 'interfaces', 'name', 'role',
                  'description', 'states')
        paths = [i[0][1] for i in items]
        self.assertEqual(len(paths), len(set(paths)), 'an object twice in the answer')
        for item in items:
            alone = self.read(item[0][1])
            for field, cached, read in zip(fields, item, alone):
                self.assertEqual(tuple(cached) if isinstance(cached, list) else cached,
                                 tuple(read) if isinstance(read, list) else read,
                                 '%s of %r (%s)' % (field, item[6], item[0][1]))
        return items

    def test_every_item_is_what_the_object_reads(self):
        self.assertEqual(wait_for(lambda: self.mark() == 'first edit' and 'ok'), 'ok', self.mark())
        first = self.items()
        found = self.assert_items_read_alike(first)
        # The page's own objects and its edits, each where it stands.
        has = lambda name, role: any(i[6] == name and i[7] == int(role) for i in found)
        states = lambda name: next(i[9][0] | i[9][1] << 32 for i in found if i[6] == name)
        showing = 1 << int(pyatspi.STATE_SHOWING)
        for name, role in [('Prices', pyatspi.ROLE_TABLE), ('Apple', pyatspi.ROLE_TABLE_CELL),
                           ('Fruit', pyatspi.ROLE_TABLE_COLUMN_HEADER), ('second', pyatspi.ROLE_LIST_ITEM),
                           ('renamed', pyatspi.ROLE_STATIC), ('Late', pyatspi.ROLE_PUSH_BUTTON),
                           ('Country', pyatspi.ROLE_LABEL), ('Wifi', pyatspi.ROLE_TOGGLE_BUTTON),
                           ('Grüße', pyatspi.ROLE_PUSH_BUTTON),
                           ('149 units', pyatspi.ROLE_STATIC), ('%d units' % (ITEMS_ROWS - 1), pyatspi.ROLE_STATIC)]:
            self.assertTrue(has(name, role), (name, role))
        # What is not displayed or not visible is no object (a row's
        # content veiled by a rule, in rows that waited too).
        gone = lambda *names: [i[6] for i in found if i[6] in names]
        self.assertFalse(gone('Gone', 'Veiled', '3 units', '152 units', '160 units', '173 units', 'late'))
        self.assertTrue(states('Again') & showing)
        again = next(i[0][1] for i in found if i[6] == 'Again')
        self.call(again, 'org.a11y.atspi.Action', 'DoAction', GLib.Variant('(i)', (0,)), '(b)')
        self.assertEqual(wait_for(lambda: self.mark() == 'second edit' and 'ok'), 'ok', self.mark())
        found = self.assert_items_read_alike(self.items())
        self.assertTrue(has('Plum', pyatspi.ROLE_TABLE_CELL))
        self.assertTrue(has('Again done', pyatspi.ROLE_PUSH_BUTTON))
        self.assertTrue(has('Veiled', pyatspi.ROLE_PUSH_BUTTON))
        self.assertTrue(has('152 units', pyatspi.ROLE_STATIC))
        self.assertFalse(gone('200 units'))


def orca_installed():
    import importlib.util
    return shutil.which('orca') is not None and importlib.util.find_spec('orca') is not None


def speech_of(cls):
    """What the test class's Orca has said so far (its speech log)."""
    try:
        with open(cls.log, encoding='utf-8') as f:
            return f.read()
    except FileNotFoundError:
        return ''


def stop_orca(proc):
    """Ends the reader; one that has not exited 10 s after its terminate
    (its shutdown on a loaded machine) is killed, since no case listens to it
    any more."""
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(10)


def start_orca(cls, home):
    """Starts Orca for a test class: its speech written to a log by a speech
    server of the test's own (cls.log), once it says it is on."""
    cls.home = os.path.join(DESKTOP.dir, home)
    prefs = os.path.join(cls.home, 'prefs')
    os.makedirs(prefs)
    cls.log = os.path.join(cls.home, 'speech.txt')
    general = {'speechServerFactory': 'speech_log_server', 'speechFactoryModules': ['speech_log_server'],
               'enableSpeech': True, 'enableBraille': False, 'firstStart': False, 'enableKeyEcho': True,
               'enableEchoByCharacter': False, 'enableEchoByWord': False, 'enableTutorialMessages': False}
    with open(os.path.join(prefs, 'user-settings.conf'), 'w') as f:
        json.dump({'general': general, 'profiles': {'default': {'profile': ['Default', 'default']}},
                   'pronunciations': {}, 'keybindings': {}}, f)
    env = dict(os.environ, HOME=cls.home, ORCA_SPEECH_LOG=cls.log,
               PYTHONPATH=os.path.join(os.path.dirname(os.path.abspath(__file__)), 'data'))
    # The reader's own toolkit bridge stays off: it reads, it is not read.
    env['NO_AT_BRIDGE'] = '1'
    # ATSPI_TEST_ORCA_DEBUG names a file for Orca's own trace, to see why
    # it said what it said.
    debug = ['--debug-file', os.environ['ATSPI_TEST_ORCA_DEBUG']] if os.environ.get('ATSPI_TEST_ORCA_DEBUG') else []
    # Orca's own launcher would end the readers of other runs (and the
    # user's); this one starts it beside them.
    launcher = os.path.join(env['PYTHONPATH'], 'orca_alone.py')
    cls.orca = subprocess.Popen(['/usr/bin/python3', launcher, prefs] + debug, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
    DESKTOP.procs.append(cls.orca)
    assert wait_for(lambda: 'Screen reader on' in speech_of(cls), seconds=60), 'Orca did not start'


@unittest.skipUnless(orca_installed(), 'Orca is not installed: its key and focus paths are not run')
class OrcaSpeech(unittest.TestCase):
    """What the screen reader Orca speaks (its speech written to a log by a
    speech server of the test's own) as the keys move through the form and
    the editor's menus: the paths a blind user takes."""

    @classmethod
    def setUpClass(cls):
        start_orca(cls, 'orca-home')
        cls.form = DESKTOP.run('form')
        cls.app = application(cls.form)
        assert wait_for(lambda: 'form: no address' in cls.said(), seconds=30), cls.said()

    @classmethod
    def tearDownClass(cls):
        stop_orca(cls.orca)
        reports = DESKTOP.stop(cls.form)
        assert not reports, reports

    said = classmethod(speech_of)

    def speak(self, *keys, expect):
        """The lines Orca speaks after the keys, once `expect` is among them."""
        # What the keys before said is said in full first.
        settled = [None]
        wait_for(lambda: settled.__setitem__(0, self.said()) or (time.sleep(0.4) or self.said() == settled[0]))
        start = len(self.said())
        for key in keys:
            xdotool('key', key)
            time.sleep(0.3)
        heard = wait_for(lambda: expect in self.said()[start:] and self.said()[start:])
        self.assertTrue(heard, (keys, expect, self.said()[start:]))
        time.sleep(0.5)  # what follows the expected words
        return self.said()[start:].splitlines()

    def test_form_is_heard_as_the_keys_move(self):
        name = find(self.app[0], 'text', 'Name')
        # Tab is echoed, then the field that took the focus is named.
        lines = self.speak('Tab', expect='Name text')
        self.assertEqual(lines[0], 'tab')
        self.assertIn('Ann', ' '.join(lines))
        # The caret's moves are spoken: Home reads the first letter.
        self.assertIn('A', ' '.join(self.speak('End', 'Home', expect='A')).split())
        # A reader's command is the reader's: Insert+T tells the time and
        # types nothing.
        lines = self.speak('Insert+t', expect=':')
        self.assertEqual(name.queryText().getText(0, -1), 'Ann', lines)
        # A number is read without a line break after it.
        lines = self.speak('Tab', 'Tab', 'Tab', expect='Age')
        self.assertIn('Age 30 spin button', ' '.join(lines))
        self.assertNotIn('return', ' '.join(lines))
        # A date is read field by field, and Up tells the new day.
        self.assertIn('day 16 spin button', ' '.join(self.speak('Tab', expect='day 16')))
        self.assertIn('17', ' '.join(self.speak('Up', expect='17')))
        # A drop-down tells each choice the arrows make.
        self.assertIn('Country combo box', ' '.join(self.speak('Tab', expect='Country')))
        self.assertIn('Italy', ' '.join(self.speak('Down', expect='Italy')))
        self.speak('Up', expect='Germany')

    def another_window(self, proc, heard):
        """A dvapp of its own, given the keys (as a window manager gives
        them to a new window), once Orca spoke `heard` of its window."""
        self.addCleanup(lambda: self.assertEqual(DESKTOP.stop(proc), []))
        application(proc)
        found = lambda: subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(proc.pid)],
                                       capture_output=True, text=True).stdout.split()
        window = wait_for(found)
        self.assertTrue(window)
        start = len(self.said())
        xdotool('windowfocus', '--sync', window[0])
        self.assertTrue(wait_for(lambda: heard in self.said()[start:]), self.said()[start:])

    def test_menus_are_heard_as_the_keys_open_them(self):
        self.another_window(DESKTOP.run('editor'), 'Document text')
        # The bar's item, then each item the arrows make current, and the
        # next menu's first item as Right opens it.
        self.speak('F10', expect='File menu')
        self.speak('Down', expect='Open...')
        self.speak('Down', expect='Save as...')
        lines = self.speak('Right', expect='Undo')
        self.assertIn('Edit menu', ' '.join(lines))

    def test_list_box_is_heard_option_by_option(self):
        # The window's focused list is told with its size; each Down tells
        # the option it makes current.
        self.another_window(DESKTOP.run_page('orca-list', ORCA_LIST_PAGE), 'List with 3 items')
        self.speak('Down', expect='one.')
        self.speak('Down', expect='two.')

    def test_modal_dialog_is_heard_as_it_comes(self):
        self.another_window(DESKTOP.run_page('orca-modal', MODAL_PAGE), 'Settings push button')
        # The dialog by its role and title, then the field that has the keys.
        lines = self.speak('Return', expect='Nick text')
        self.assertIn('Settings dialog.', ' '.join(lines))
        self.speak('Tab', expect='Done push button.')
        # Closed, the owner is heard again, its caption as the script set it.
        self.speak('Return', expect='owner: done frame.')
        # A message box is an alert: its title, its message, its button.
        lines = self.speak('Tab', 'Return', expect='Yes push button')
        self.assertIn('alert question.', ' '.join(lines))
        self.assertIn('Save changes?', ' '.join(lines))
        self.speak('Escape', expect='owner: no frame.')


# A list box alone on a page, for the reader.
ORCA_LIST_PAGE = """<html><head><title>pick</title></head><body>
<label for="pick">Pick</label>
<select id="pick" size="4"><option>one</option><option>two</option><option>three</option></select>
</body></html>
"""


def gtk_installed():
    """Whether the GTK 3 peer program can run (python3-gi with GTK 3)."""
    found = subprocess.run(['/usr/bin/python3', '-c', 'import gi; gi.require_version("Gtk", "3.0"); '
                            'from gi.repository import Gtk'], capture_output=True)
    return found.returncode == 0


# dvapp's pages of the controls the GTK peer shows (tests/win/data/gtk_peer.py),
# with the same texts: what the reader says of both must be the same.
PEER_PAGES = {
    'form': """<html><head><title>peer form</title></head><body>
<label for="n">Name</label> <input id="n" type="text" value="Ann"><br>
<label for="a">Age</label> <input id="a" type="number" value="30" min="0" max="120"><br>
<button>Sign up</button></body></html>""",
    'text': """<html><head><title>peer text</title></head><body><label for="s">Story</label>
<textarea id="s">%s</textarea></body></html>""" % '\n'.join('Line %d of the story.' % i for i in range(1, 6)),
    'rich': """<html><head><title>peer rich</title>
<style>richtext { font-family: Sans; font-size: 10pt; color: black; background: white; }</style></head><body>
<label for="r">Story</label><richtext id="r"><p>One <b>bold</b> word.</p><p>Line 1 of the story.</p></richtext>
</body></html>""",
    'tree': TREE_PAGE,
    'table': """<html><head><title>peer table</title></head><body>
<table tabindex="0"><thead><tr><th>#</th><th>name</th><th>city</th></tr></thead><tbody id="rows"></tbody></table>
<script>
const body = document.$("#rows"), table = document.$("table");
let html = "";
for (let i = 1; i <= 200; ++i) html += "<tr><td>" + i + "</td><td>name " + i + "</td><td>city " + (i % 7) + "</td></tr>";
body.innerHTML = html;
let row = 0;
function mark() {
  for (const c of document.$$("td#active")) c.removeAttribute("id");
  for (const r of document.$$("tr[aria-selected]")) r.removeAttribute("aria-selected");
  body.children[row].setAttribute("aria-selected", "true");
  body.children[row].firstElementChild.id = "active";
  table.setAttribute("aria-activedescendant", "active");
}
table.on("keydown", (e) => {
  if (e.code === "ArrowDown" || e.code === "KeyDOWN") row = Math.min(row + 1, 199);
  else if (e.code === "ArrowUp" || e.code === "KeyUP") row = Math.max(row - 1, 0);
  else return;
  mark();
  return true;
});
mark();
</script></body></html>""",
    'list': VLIST_PAGE.replace('<title>vlist</title>', '<title>peer list</title>'),
}


@unittest.skipUnless(orca_installed() and gtk_installed(),
                     'Orca or GTK 3 is not installed: the walks are not compared with the desktop toolkit')
class OrcaPeerWalks(unittest.TestCase):
    """The same keys over the same controls in dvapp and in a GTK 3 program
    give the screen reader the same words. Both windows give their first
    control the focus: no key is needed to reach a page's one control (a
    Tab there moves no focus, and the wait for one would only time out)."""

    @classmethod
    def setUpClass(cls):
        start_orca(cls, 'orca-peer-home')

    @classmethod
    def tearDownClass(cls):
        stop_orca(cls.orca)

    def heard(self, proc, keys, first=()):
        """What Orca says after each key, once the program's window has the
        desktop's focus (and the `first` keys brought the focus to the
        control), each key's lines with their spaces made one."""
        self.addCleanup(lambda: proc.poll() is None and (proc.terminate(), proc.wait(10)))
        application(proc)
        window = wait_for(lambda: subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(proc.pid)],
                                                 capture_output=True, text=True).stdout.split())
        before = len(self.said())
        xdotool('windowfocus', '--sync', window[0])
        settle = lambda: wait_for(lambda: (lambda was: time.sleep(0.8) or self.said() == was)(self.said()), seconds=20)
        # The reader's words for the window it was given come first (late on
        # a loaded machine: a quiet spell before them is no settling).
        wait_for(lambda: len(self.said()) > before, seconds=6)
        settle()
        focus = Events('object:state-changed:focused')
        self.addCleanup(focus.close)
        for key in first:
            # The focus the key moves, then what the reader says of it.
            del focus.seen[:]
            xdotool('key', key)
            wait_for(lambda: focus.focused(), seconds=20)
            settle()
        out = []
        for key in keys:
            start = len(self.said())
            xdotool('key', key)
            wait_for(lambda: len(self.said()) > start, seconds=8)
            settle()
            out.append((key, self.said()[start:].split('\n')[:-1]))
        return out

    said = classmethod(speech_of)

    def compare(self, control, keys, first=(), peer_first=()):
        env = dict(os.environ)
        env.pop('NO_AT_BRIDGE', None)
        peer = subprocess.Popen(['/usr/bin/python3', os.path.join(os.path.dirname(os.path.abspath(__file__)), 'data',
                                                                  'gtk_peer.py'), control], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        DESKTOP.procs.append(peer)
        theirs = self.heard(peer, keys, peer_first)
        ours = self.heard(DESKTOP.run_page('peer-' + control, PEER_PAGES[control]), keys, first)
        self.assertEqual(ours, theirs, control)
        return ours

    def test_form(self):
        heard = self.compare('form', ['Tab', 'shift+Tab'], first=['Tab'], peer_first=['Tab'])
        self.assertIn('Sign up push button.', heard[0][1])

    def test_text_area(self):
        heard = self.compare('text', ['Down', 'Down', 'End', 'Home', 'shift+Right', 'shift+Right', 'shift+Left'])
        self.assertEqual(heard[0][1], ['Line 2 of the story.'])

    def test_rich_text(self):
        heard = self.compare('rich', ['Right', 'Right', 'Insert+f', 'End', 'Insert+f'])
        self.assertIn('family name: Sans', heard[2][1])

    def test_tree(self):
        heard = self.compare('tree', ['Down'])
        self.assertEqual(heard[0][1], ['Apple.', 'tree level 2.'])

    def test_table(self):
        heard = self.compare('table', ['Down', 'Down', 'KP_Enter'])
        self.assertIn('column 1 of 3 row 3 of 200.', heard[2][1])

    def test_virtual_list(self):
        # Home first on both sides: the reader takes a while over a list of
        # 100,000 rows, and tells of it when its cursor first moves.
        heard = self.compare('list', ['Down', 'Down', 'KP_Enter'], first=['Home'], peer_first=['Home'])
        self.assertTrue([line for line in heard[2][1] if 'row 3 of 100000' in line], heard)


class NetworkDocument(unittest.TestCase):
    """A document from the network (in a frame of a local page) gets the
    same tree and the same actions as a local one."""

    @classmethod
    def setUpClass(cls):
        served = os.path.join(DESKTOP.dir, 'served')
        os.makedirs(served)
        with open(os.path.join(served, 'inner.htm'), 'w') as f:
            f.write('<html><head><title>inner</title></head><body><button id="b">Inside</button><script>'
                    'document.$("#b").on("click", () => { document.$("#b").innerText = "Pressed"; });'
                    '</script></body></html>')
        handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=served)
        handler.log_message = lambda *args: None
        cls.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.proc = DESKTOP.run_page('outer', '<html><head><title>outer</title></head><body><button>Out</button>'
                                    '<frame src="http://127.0.0.1:%d/inner.htm" style="width: 300px; height: 100px">'
                                    '</frame></body></html>' % cls.server.server_address[1])
        cls.app = application(cls.proc)
        cls.frame = wait_for(lambda: next((w for w in cls.app if w.name == 'outer'), None))

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        reports = DESKTOP.stop(cls.proc)
        assert not reports, reports

    def test_framed_network_document_is_read_and_pressed(self):
        inside = wait_for(lambda: find(self.frame, 'push button', 'Inside'))
        self.assertIsNotNone(inside)
        self.assertEqual(inside.parent.parent.getRoleName(), 'document web')
        self.assertEqual(inside.parent.parent.parent.getRoleName(), 'internal frame')
        self.assertTrue(inside.queryAction().doAction(0))
        self.assertTrue(wait_for(lambda: find(self.frame, 'push button', 'Pressed')))


def missing_tools():
    """What the suite needs and the machine lacks: the X server, the buses,
    xdotool, the client library and at-spi2-core."""
    import importlib.util
    missing = [tool for tool in ('Xvfb', 'dbus-daemon', 'xdotool') if not shutil.which(tool)]
    if importlib.util.find_spec('pyatspi') is None:
        missing.append('pyatspi')
    if not os.path.exists('/usr/libexec/at-spi-bus-launcher'):
        missing.append('at-spi2-core')
    return missing


# The cases that listen to Orca's speech.
ORCA_CASES = ('OrcaSpeech', 'OrcaPeerWalks')


def cases_of_part(part):
    """The test classes a part runs, by name (none for every class)."""
    if part == 'all':
        return []
    found = [name for name, value in sorted(globals().items())
             if isinstance(value, type) and issubclass(value, unittest.TestCase) and value.__module__ == __name__]
    return [name for name in found if (name in ORCA_CASES) == (part == 'orca')]


def main():
    global ARGS, DESKTOP
    parser = argparse.ArgumentParser()
    parser.add_argument('--dvapp', required=True)
    parser.add_argument('--source', required=True)
    parser.add_argument('--idle-probe', action='store_true')
    # The walks with Orca wait on its speech and take most of the time:
    # run apart, they overlap with the other cases.
    parser.add_argument('--part', choices=('all', 'orca', 'others'), default='all')
    ARGS, rest = parser.parse_known_args()
    global pyatspi, GLib
    missing = missing_tools()
    if missing:
        print('[  SKIPPED ] missing: ' + ', '.join(missing))
        return SKIP
    if ARGS.part == 'orca' and not orca_installed():
        print('[  SKIPPED ] missing: orca')
        return SKIP
    if ARGS.idle_probe:
        # Inside the test's desktop (its display and buses, from the
        # environment), without a client library of its own.
        DESKTOP = Desktop(inherit=True)
        try:
            idle_probe()
        finally:
            DESKTOP.close()
        return 0
    DESKTOP = Desktop()
    import pyatspi as client
    from gi.repository import GLib as loop
    pyatspi, GLib = client, loop
    try:
        # warnings=False keeps the filters above (the runner would put back
        # the default ones, and the client library's deprecations with them).
        result = unittest.main(argv=[sys.argv[0]] + rest + cases_of_part(ARGS.part), exit=False, verbosity=2,
                               warnings=False).result
    finally:
        DESKTOP.close()
    return 0 if result.wasSuccessful() else 1


if __name__ == '__main__':
    sys.exit(main())
