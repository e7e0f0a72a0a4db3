#!/usr/bin/python3
"""What a screen reader hears of dvapp on the journeys a keyboard user takes:
large rebuilds that must not leave the reader behind the keys, messages in
status lines, alerts and live regions, the names and states of menus and
forms, message boxes and windows, the places of rows a long document has
not laid out yet, and the samples walked by the keys alone. A reader's client (pyatspi) listens as Orca does, asking each
event's objects for their role, states and name, on the private Xvfb and
buses of atspi_bridge_test.py.

Usage: atspi_reader_test.py --dvapp PATH --source ROOT [unittest arguments]
Exits 77 (skipped) when Xvfb, dbus-daemon, xdotool or pyatspi is missing.
"""
import argparse
import os
import signal
import sys
import time
import unittest
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_bridge_test as base  # noqa: E402

warnings.filterwarnings('ignore', category=DeprecationWarning)

pyatspi = None


class ReaderClient(base.Events):
    """Listens to the kinds of events given as a reader does: each event's
    source and child are asked their states, role and name when it comes,
    so that a flood of events costs the client what it costs a reader."""

    def on_event(self, event):
        try:
            source = event.source
            states = set(source.getState().getStates())
            item = (event.type, source.getRoleName(), source.name, event.detail1, event.any_data, states,
                    time.time())
            child = event.any_data
            if isinstance(child, pyatspi.Accessible):
                item = item + ((child.getRoleName(), child.name, set(child.getState().getStates())),)
            self.seen.append(item)
        except Exception:
            pass

    def of(self, kind):
        return [e for e in self.seen if e[0].startswith(kind)]


def wait_for_caption(caption, seconds=60):
    """Waits for a window of the caption without handling the client's
    events meanwhile (they wait for the reader as they wait for Orca)."""
    end = time.time() + seconds
    while time.time() < end:
        if base.x_window(caption):
            return True
        time.sleep(0.05)
    return False


def focused_objects(root, depth=0):
    """The (role, name) of each object under the root whose state is
    focused."""
    found = []
    for c in root:
        if c is not None and depth < 30:
            if pyatspi.STATE_FOCUSED in c.getState().getStates():
                found.append((c.getRoleName(), c.name))
            found += focused_objects(c, depth + 1)
    return found


def find_all(root, role, depth=0):
    """Every object of the role under the root, in document order."""
    found = []
    for c in root:
        if c is not None and depth < 60:
            if c.getRoleName() == role:
                found.append(c)
            found += find_all(c, role, depth + 1)
    return found


class PageCase(unittest.TestCase):
    """dvapp on a page of the test's own, its window found by its title."""
    FOLDER = MARKUP = TITLE = None

    @classmethod
    def setUpClass(cls):
        cls.proc = base.DESKTOP.run_page(cls.FOLDER, cls.MARKUP)
        cls.app = base.application(cls.proc)
        cls.frame = base.wait_for(lambda: next((w for w in cls.app if w.name.startswith(cls.TITLE)), None))
        assert cls.frame is not None, 'no window named by its title'

    @classmethod
    def tearDownClass(cls):
        reports = base.DESKTOP.stop(cls.proc)
        assert not reports, reports

    def focus(self, role, name):
        """Gives the keys to the object and waits until the focus is told."""
        target = base.wait_for(lambda: base.find(self.frame, role, name))
        self.assertIsNotNone(target, (role, name))
        client = ReaderClient('object:state-changed:focused')
        self.addCleanup(client.close)
        self.assertTrue(target.queryComponent().grabFocus())
        self.assertTrue(base.wait_for(lambda: (role, name) in client.focused()), client.seen)
        return target


# A table of 2,000 rows whose body a button's script builds again; the
# window's caption counts the builds once each is done.
REBUILD_PAGE = """<html><head><title>rebuild 1</title></head><body>
<button id="go">Rebuild</button> <button id="next">Next</button> <button id="one">Add</button>
<table><thead><tr><th>#</th><th>name</th><th>city</th><th>amount</th></tr></thead><tbody id="rows"></tbody></table>
<script>
const body = document.$("#rows");
let builds = 0;
function fill() {
  ++builds;
  let html = "";
  for (let i = 1; i <= 2000; ++i)
    html += "<tr><td>" + i + "</td><td>build " + builds + " row " + i + "</td><td>c" + (i % 7) + "</td><td>" + i * 3 +
            "</td></tr>";
  body.innerHTML = html;
  setTimeout(() => { Window.this.caption = "rebuild " + builds; }, 0);
}
fill();
document.$("#go").on("click", fill);
document.$("#one").on("click", () => {
  body.insertAdjacentHTML("beforeend", "<tr><td>2001</td><td>added</td><td>c</td><td>0</td></tr>");
  Window.this.caption = "rebuild " + builds + " + 1";
});
</script></body></html>
"""


class LargeRebuild(PageCase):
    """A script that replaces a table's 2,000 rows: the reader hears the
    next key at once and finds the new rows where they are."""
    FOLDER, MARKUP, TITLE = 'rebuild', REBUILD_PAGE, 'rebuild 1'

    def test_the_next_tab_is_heard_at_once_after_a_rebuild(self):
        table = base.find(self.frame, 'table')
        self.assertEqual(table.queryTable().getAccessibleAt(0, 1).name, 'build 1 row 1')
        self.focus('push button', 'Rebuild')
        client = ReaderClient('object:children-changed', 'object:state-changed:focused')
        self.addCleanup(client.close)
        base.xdotool('key', 'space')
        # The user hears of the rebuild and presses the next key once the
        # window shows it done (its caption, read from the X server): what
        # the bridge sent meanwhile waits in the reader's queue.
        self.assertTrue(wait_for_caption('rebuild 2'))
        pressed = time.time()
        base.xdotool('key', 'Tab')
        heard = base.wait_for(lambda: [e for e in client.seen if e[0] == 'object:state-changed:focused' and e[3] == 1
                                       and e[2] == 'Next'], seconds=60)
        self.assertTrue(heard, client.focused())
        # A reader that handles each child's coming and going in turn was a
        # minute behind the key.
        self.assertLess(heard[0][6] - pressed, 3.0, len(client.of('object:children-changed')))
        # The table went and came back in one change; its new rows are read.
        changes = client.of('object:children-changed')
        self.assertLess(len(changes), 20, [c[:3] for c in changes[:30]])
        self.assertEqual(table.queryTable().getAccessibleAt(0, 1).name, 'build 2 row 1')
        self.assertEqual(table.queryTable().getAccessibleAt(1999, 1).name, 'build 2 row 2000')
        self.assertEqual(table.childCount, 8004)

        # A row added alone is told cell by cell, at the cells' places.
        del client.seen[:]
        self.focus('push button', 'Add')
        base.xdotool('key', 'space')
        self.assertTrue(base.wait_for(lambda: self.frame.name == 'rebuild 2 + 1'), self.frame.name)
        added = base.wait_for(lambda: len(client.of('object:children-changed:add')) >= 4 and
                              client.of('object:children-changed:add'))
        self.assertEqual([(e[1], e[3], e[7][0], e[7][1]) for e in added],
                         [('table', 8004 + i, 'table cell', name) for i, name in
                          enumerate(['2001', 'added', 'c', '0'])])


# Four messages a script writes while the focus stays on a button: into a
# status line, an alert, a polite live block, and an alert it adds.
MESSAGES_PAGE = """<html><head><title>messages</title></head><body>
<button id="go">Delete</button> <button>Other</button>
<div role="status" id="status">Ready</div>
<div role="alert" id="alert"></div>
<div aria-live="polite" id="polite"></div>
<div id="holder"></div>
<script>
document.$("#go").on("click", () => {
  document.$("#status").innerText = "3 entries";
  setTimeout(() => { document.$("#alert").innerText = "Disk almost full"; }, 100);
  setTimeout(() => { document.$("#polite").innerText = "Copied 2 files"; }, 200);
  setTimeout(() => {
    const box = document.createElement("div");
    box.setAttribute("role", "alert");
    box.innerText = "delete failed: directory not empty";
    document.$("#holder").append(box);
  }, 300);
});
</script></body></html>
"""


class Messages(PageCase):
    """Status lines, alerts and live regions are heard wherever the focus
    is, as a reader of web pages hears them: each region has the role and
    the live attributes browsers give, what it says is told as its text
    changes, and a region that comes tells that it shows."""
    FOLDER, MARKUP, TITLE = 'messages', MESSAGES_PAGE, 'messages'

    def test_every_message_is_announced(self):
        attributes = lambda o: dict(a.split(':', 1) for a in o.getAttributes())
        status = base.find(self.frame, 'status bar')
        self.assertIsNotNone(status, [(c.getRoleName(), c.name) for c in self.frame[0][0]])
        self.assertEqual(status.queryText().getText(0, -1), 'Ready')
        self.assertEqual((attributes(status)['live'], attributes(status)['xml-roles']), ('polite', 'status'))
        self.focus('push button', 'Delete')
        client = ReaderClient('object:state-changed:showing', 'object:text-changed:insert')
        self.addCleanup(client.close)
        base.xdotool('key', 'space')
        messages = ['3 entries', 'Disk almost full', 'Copied 2 files', 'delete failed: directory not empty']
        # Each message is told as the text its region holds now, from the
        # region itself, in the order the script wrote them.
        inserted = lambda: [e[4] for e in client.of('object:text-changed:insert') if e[4] in messages]
        self.assertTrue(base.wait_for(lambda: len(inserted()) >= 4), (inserted(), client.seen))
        self.assertEqual(inserted(), messages)
        # Each region tells that it shows what it says (a reader's default
        # presentation speaks what shows): the status line, the alert, the
        # polite block and the alert the script added, with its live
        # attributes.
        shown = [e[1] for e in client.of('object:state-changed:showing') if e[3] == 1]
        self.assertEqual(shown, ['status bar', 'notification', 'static', 'notification'], client.seen)
        alerts = [o for o in find_all(self.frame, 'notification') if o.queryText().getText(0, -1) == messages[3]]
        self.assertEqual(len(alerts), 1, [(o.getRoleName(), o.name) for o in find_all(self.frame, 'notification')])
        self.assertEqual((attributes(alerts[0])['live'], attributes(alerts[0])['container-live']),
                         ('assertive', 'assertive'))


# A menu bar as a ledger has it: a command with its shortcut, a rule,
# a check item the engine marks and items a page marks with WAI-ARIA; and
# a button whose caption is two elements.
MENUS_PAGE = """<html><head><title>menus</title>
<style>ul.bar { behavior: menu-bar; flow: horizontal; } li > kbd { float: right; margin-left: 2em; }
button span { display: inline-block; margin-right: 4px; }</style></head><body>
<ul class="bar">
  <li>File<menu class="popup">
    <li accesskey="^KeyN">New entry<kbd>Ctrl+N</kbd></li>
    <li>Export<kbd>Ctrl+Shift+E</kbd></li>
    <hr>
    <li checked>Show grid</li>
    <li>Wrap</li>
    <li role="menuitemradio" aria-checked="true">By date</li>
    <li role="menuitemradio" aria-checked="false">By amount</li>
    <li role="menuitemcheckbox" aria-checked="true">Totals</li>
    <li class="radio">Small</li>
    <li class="radio" checked>Large</li>
  </menu></li>
</ul>
<button id="save"><span>Save</span><span>Quantity</span></button>
</body></html>
"""


class Menus(PageCase):
    """Menus read as the desktop's: an item named by its caption with its
    shortcut as its key binding, check and radio items with their state,
    separators; elements side by side named as separate words."""
    FOLDER, MARKUP, TITLE = 'menus', MENUS_PAGE, 'menus'

    def test_items_names_states_and_separators(self):
        menu = base.wait_for(lambda: base.find(self.frame, 'menu', 'File'))
        items = [(c.getRoleName(), c.name) for c in menu]
        self.assertEqual(items, [('menu item', 'New entry'), ('menu item', 'Export'), ('separator', ''),
                                 ('check menu item', 'Show grid'), ('menu item', 'Wrap'),
                                 ('radio menu item', 'By date'), ('radio menu item', 'By amount'),
                                 ('check menu item', 'Totals'),
                                 # a group the page marks by its class, checked or not
                                 ('radio menu item', 'Small'), ('radio menu item', 'Large')])
        checked = [pyatspi.STATE_CHECKED in c.getState().getStates() for c in menu]
        self.assertEqual(checked, [False, False, False, True, False, True, False, True, False, True])
        self.assertIn(pyatspi.STATE_CHECKABLE, menu[6].getState().getStates())
        # The shortcut is the first action's key binding, in the notation
        # readers turn into "Ctrl+N".
        self.assertEqual(menu[0].queryAction().getKeyBinding(0), ';;<Control>n')
        self.assertEqual(menu[1].queryAction().getKeyBinding(0), ';;<Control><Shift>e')
        self.assertEqual(menu[4].queryAction().getKeyBinding(0), '')
        self.assertEqual(base.find(self.frame, 'push button').name, 'Save Quantity')


# A form laid out in a table without headers: a date, a check box inside
# its label, and radios in a fieldset.
FORMS_PAGE = """<html><head><title>forms</title></head><body>
<table><tr><td><label for="b">Birthday</label></td><td><input type="date" id="b" value="2000-05-16"></td></tr>
<tr><td colspan="2"><label><input type="checkbox" id="n"> news</label></td></tr>
<tr><td colspan="2"><fieldset><legend>Plan</legend>
<input type="radio" name="plan" id="free" checked><label for="free">Free</label>
<input type="radio" name="plan" id="pro"><label for="pro">Pro</label>
<input type="radio" name="plan" id="team"><label for="team">Team</label>
</fieldset></td></tr></table>
</body></html>
"""


class Forms(PageCase):
    """Forms read as a sighted user reads them and answer the keys the
    guide gives them."""
    FOLDER, MARKUP, TITLE = 'forms', FORMS_PAGE, 'forms'

    def test_names_groups_and_layout(self):
        date = base.find(self.frame, 'date editor')
        self.assertEqual(date.name, 'Birthday')
        self.assertEqual([c.name for c in date], ['Birthday month', 'Birthday day', 'Birthday year'])
        news = base.find(self.frame, 'check box', 'news')
        self.assertEqual(news.parent.getRoleName(), 'panel')
        self.assertEqual(news.parent.name, '')
        self.assertIsNone(base.find(self.frame, 'label', 'news'))
        # A fieldset is a panel labelled by its legend, as the desktop's
        # frames are: the reader names a radio's group by it.
        plan = base.find(self.frame, 'panel', 'Plan')
        self.assertIsNotNone(plan)
        self.assertEqual([(t.getRoleName(), t.name) for t in base.related(plan, pyatspi.RELATION_LABELLED_BY)],
                         [('label', 'Plan')])
        self.assertEqual([c.name for c in plan if c.getRoleName() == 'radio button'], ['Free', 'Pro', 'Team'])
        # A table that lays out a form is no data table.
        self.assertIsNone(base.find(self.frame, 'table'))
        self.assertIsNone(base.find(self.frame, 'table cell'))

    def test_arrows_move_and_check_within_a_radio_group(self):
        self.focus('radio button', 'Free')
        client = ReaderClient('object:state-changed:focused')
        self.addCleanup(client.close)
        checked = lambda name: pyatspi.STATE_CHECKED in base.find(self.frame, 'radio button', name).getState().getStates()
        for key, name in [('Down', 'Pro'), ('Down', 'Team'), ('Down', 'Free'), ('Up', 'Team'), ('Left', 'Pro'),
                          ('Right', 'Team')]:
            base.xdotool('key', key)
            self.assertTrue(base.wait_for(lambda: client.focused()[-1:] == [('radio button', name)]),
                            (key, client.focused()))
            self.assertTrue(base.wait_for(lambda: checked(name)), (key, name))
            self.assertEqual([n for n in ('Free', 'Pro', 'Team') if checked(n)], [name])


class OrcaPage(PageCase):
    """A page of the test's own read by Orca (its speech log, HOME the
    class's folder)."""
    HOME = None

    @classmethod
    def setUpClass(cls):
        base.start_orca(cls, cls.HOME)
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        base.stop_orca(cls.orca)
        super().tearDownClass()

    said = classmethod(base.speech_of)

    def settle(self):
        """Waits until Orca has said what it had to say."""
        settled = [None]
        base.wait_for(lambda: settled.__setitem__(0, self.said()) or (time.sleep(0.4) or self.said() == settled[0]))

    def speak(self, key, expect):
        """What Orca says after the key (its words on one line), once
        `expect` is among them."""
        start = len(self.said())
        base.xdotool('key', key)
        heard = base.wait_for(lambda: expect in self.said()[start:] and self.said()[start:])
        self.assertTrue(heard, (key, expect, self.said()[start:]))
        time.sleep(0.5)  # what follows the expected words
        return ' '.join(self.said()[start:].split())


@unittest.skipUnless(base.orca_installed(), 'Orca is not installed: what it speaks of the form is not heard')
class FormsSpoken(OrcaPage):
    """What Orca speaks of the form: a radio's group by its fieldset's
    legend and the radio's name once, a date's field by its date."""
    FOLDER, MARKUP, TITLE, HOME = 'forms-spoken', FORMS_PAGE, 'forms', 'orca-forms'

    def test_groups_and_dates_are_spoken_as_the_keys_reach_them(self):
        base.xdotool('windowfocus', '--sync', base.x_window('forms'))
        self.focus('check box', 'news')
        self.settle()
        words = self.speak('Tab', expect='radio button')
        self.assertIn('Plan panel. Free.', words)
        self.assertEqual(words.count('Free'), 1, words)
        # Down reads on past the group, as in any page read in browse mode
        # (the arrows that choose a radio are Forms' keys).
        self.speak('shift+Tab', expect='news')
        # Back into the date, its first field, named by its date.
        self.assertIn('Birthday month 05 spin button', self.speak('shift+Tab', expect='spin button'))


# An owner that opens a message box of one button, under a menu bar.
BOXES_PAGE = """<html><head><title>boxes</title>
<style>ul.bar { behavior: menu-bar; flow: horizontal; }</style></head><body>
<ul class="bar"><li>File<menu class="popup"><li>Quit</li></menu></li></ul>
<label for="who">Who</label> <input type="text" id="who">
<button id="tell">Tell</button>
<script>
document.$("#tell").on("click", () => {
  const answer = Window.this.modal(<information>Saved to disk.</information>);
  Window.this.caption = "boxes: " + answer;
});
</script></body></html>
"""


class Boxes(PageCase):
    """A message box of one button is read as the desktop's: its text no Tab stop, Escape closes it, and its
    owner has no focused object while it runs."""
    FOLDER, MARKUP, TITLE = 'boxes', BOXES_PAGE, 'boxes'

    def test_a_message_box_of_one_button(self):
        self.focus('push button', 'Tell')
        client = ReaderClient('object:state-changed:focused', 'window:activate')
        self.addCleanup(client.close)
        base.xdotool('key', 'space')
        box = base.wait_for(lambda: next((w for w in self.app if w.getRoleName() == 'alert'), None))
        self.assertIsNotNone(box)
        self.assertTrue(base.wait_for(lambda: client.focused()[-1:] == [('push button', 'OK')]), client.seen)
        self.assertIsNotNone(base.find(box, 'static', 'Saved to disk.'))
        base.xdotool('key', 'Tab')
        time.sleep(0.5)
        self.assertTrue(base.wait_for(lambda: client.focused()[-1:] == [('push button', 'OK')]), client.seen)
        self.assertEqual(focused_objects(self.frame), [])
        base.xdotool('key', 'Escape')
        self.assertTrue(base.wait_for(lambda: self.frame.name == 'boxes: ok'), self.frame.name)


# A window under a menu bar with a tree whose keys are on no item yet.
WINDOWS_PAGE = """<html><head><title>windows</title>
<style>ul.bar { behavior: menu-bar; flow: horizontal; }</style></head><body>
<ul class="bar"><li>File<menu class="popup"><li>Quit</li></menu></li></ul>
<label for="who">Who</label> <input type="text" id="who">
<label for="food">Food</label>
<select type="tree" id="food">
<option expanded><caption>Fruit</caption><option>Apple</option><option>Lemon</option></option>
<option><caption>Vegetables</caption><option>Leek</option></option>
</select>
<button>After</button>
</body></html>
"""


class Windows(PageCase):
    """A window's first focus is its first control, not the menu bar above
    it; Tab into a tree names the item its keys are on."""
    FOLDER, MARKUP, TITLE = 'windows', WINDOWS_PAGE, 'windows'

    def test_first_focus_and_the_current_item_of_a_tree(self):
        base.xdotool('windowfocus', '--sync', base.x_window('windows'))
        focused = base.wait_for(lambda: focused_objects(self.frame))
        self.assertEqual(focused, [('text', 'Who')])
        client = ReaderClient('object:state-changed:focused')
        self.addCleanup(client.close)
        for key, told in [('Tab', ('tree item', 'Fruit')), ('Down', ('tree item', 'Apple')),
                          ('Tab', ('push button', 'After')), ('shift+Tab', ('tree item', 'Apple'))]:
            base.xdotool('key', key)
            self.assertTrue(base.wait_for(lambda: client.focused()[-1:] == [told]), (key, client.focused()))


# A body of 5,000 rows: the layout makes the rows in sight and near them,
# the rest wait (html_block_deferred.h). A button's script tells the
# places script geometry gives two rows, in the caption.
LONG_PAGE = ("""<html><head><title>long</title>
<style>body { margin: 0; } p { margin: 0; height: 20px; padding: 0 8px; } button { height: 24px; }</style></head>
<body><button id="measure">Measure</button>%s
<script>
document.$("#measure").on("click", () => {
  const at = (id) => { const r = document.$("#" + id).getBoundingClientRect();
                       return [r.left, r.top, r.width, r.height].map(Math.round).join(","); };
  Window.this.caption = "long " + at("r100") + " " + at("r5000");
});
</script></body></html>
""" % ''.join('<p id="r%d">row %d</p>' % (i, i) for i in range(1, 5001)))


class LongDocument(PageCase):
    """Rows a long document has not laid out yet are where the layout
    will put them: a magnifier, "where am I" and a reader's review find
    them where script geometry finds them."""
    FOLDER, MARKUP, TITLE = 'long', LONG_PAGE, 'long'

    def test_rows_not_laid_out_yet_have_their_places(self):
        button = base.wait_for(lambda: base.find(self.frame, 'push button', 'Measure'))
        body = button.parent
        self.assertEqual(body.childCount, 5001)
        origin = self.frame[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        # The rows before the one asked are laid out as it is asked: a
        # Debug build with the sanitizers takes longer than the client's
        # 0.8 s for thousands of them.
        pyatspi.setTimeout(20000, 15000)
        self.addCleanup(pyatspi.setTimeout, 800, 15000)
        places = {}
        # The review reads the characters of a far row where they are.
        char = body[3000].queryText().getCharacterExtents(0, pyatspi.DESKTOP_COORDS)
        for n in (100, 5000):
            row = body[n]
            self.assertEqual(row.name if row.name else row.queryText().getText(0, -1), 'row %d' % n)
            e = row.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            places[n] = (e.x - origin.x, e.y - origin.y, e.width, e.height)
        # Each row is 20 pixels under the one before it, under the button.
        self.assertEqual(places[5000][1] - places[100][1], 4900 * 20, places)
        self.assertGreater(places[5000][2], 0, places)
        self.assertTrue(button.queryAction().doAction(0))
        told = base.wait_for(lambda: self.frame.name.startswith('long ') and self.frame.name)
        self.assertTrue(told, self.frame.name)
        script = [tuple(int(v) for v in part.split(',')) for part in told.split()[1:]]
        self.assertEqual([places[100], places[5000]], script)
        self.assertEqual(char[1] - origin.y, places[100][1] + 2900 * 20, char)
        self.assertEqual(char[0] - origin.x, 8, char)


# A grid of 20 x 500 cells whose script moves its current cell through
# "aria-activedescendant", and builds itself again on R (each build's cells
# read "b2 R1 C1" and so on).
GRID_PAGE = """<html><head><title>grid 0</title></head><body>
<table role="grid" id="g" tabindex="0" aria-label="Sheet"><thead><tr>%s</tr></thead><tbody id="rows"></tbody></table>
<script>
const rows = 500, columns = 20, body = document.$("#rows"), grid = document.$("#g");
let builds = 0, row = 0, column = 0, current = null;
function build() {
  ++builds;
  const prefix = builds > 1 ? "b" + builds + " " : "";
  let html = "";
  for (let r = 0; r < rows; ++r) {
    html += "<tr>";
    for (let c = 0; c < columns; ++c)
      html += "<td id='c" + r + "-" + c + "'>" + prefix + "R" + (r + 1) + " C" + (c + 1) + "</td>";
    html += "</tr>";
  }
  body.innerHTML = html;
  current = null;
  move(0, 0);
  setTimeout(() => { Window.this.caption = "grid " + builds; }, 0);
}
function move(r, c) {
  row = Math.max(0, Math.min(rows - 1, r));
  column = Math.max(0, Math.min(columns - 1, c));
  if (current) current.removeAttribute("aria-selected");
  current = body.children[row].children[column];
  current.setAttribute("aria-selected", "true");
  grid.setAttribute("aria-activedescendant", current.id);
}
grid.on("keydown", (e) => {
  if (e.code === "ArrowDown" || e.code === "KeyDOWN") move(row + 1, column);
  else if (e.code === "ArrowRight" || e.code === "KeyRIGHT") move(row, column + 1);
  else if (e.code === "End") move(rows - 1, column);
  else if (e.code === "KeyR") build();
  else return;
  return true;
});
build();
</script></body></html>""" % ''.join('<th>H%d</th>' % (c + 1) for c in range(20))


class LargeGrid(PageCase):
    """A grid whose current cell the keys move: the reader hears each cell
    the keys reach, at its row and column and its place among the table's
    children, through a rebuild of the whole grid as well."""
    FOLDER, MARKUP, TITLE = 'grid', GRID_PAGE, 'grid 1'

    def test_the_reader_follows_the_current_cell(self):
        table = base.wait_for(lambda: base.find(self.frame, 'table', 'Sheet'))
        self.assertIsNotNone(table)
        self.assertEqual(table.childCount, 20 * 501)
        client = ReaderClient('object:state-changed:focused')
        self.addCleanup(client.close)
        self.assertTrue(table.queryComponent().grabFocus())
        # Each key and the cell heard: its name, row and column.
        for key, name, row, column in [(None, 'R1 C1', 0, 0), ('Down', 'R2 C1', 1, 0), ('Right', 'R2 C2', 1, 1),
                                       ('End', 'R500 C2', 499, 1), ('r', 'b2 R1 C1', 0, 0),
                                       ('Down', 'b2 R2 C1', 1, 0), ('End', 'b2 R500 C1', 499, 0)]:
            if key:
                base.xdotool('key', key)
            self.assertTrue(base.wait_for(lambda: client.focused()[-1:] == [('table cell', name)]),
                            (key, name, client.focused()[-3:]))
            cell = base.find(self.frame, 'table cell', name)
            at = table.queryTable()
            index = cell.getIndexInParent()
            self.assertEqual(index, at.getIndexAt(row, column), (key, name))
            self.assertEqual((at.getRowAtIndex(index), at.getColumnAtIndex(index)), (row, column), (key, name))
            self.assertEqual(table[index].name, name)
            self.assertEqual(at.getColumnHeader(column).name, 'H%d' % (column + 1))
        self.assertEqual(table.childCount, 20 * 501)


# A page read as a web page: headings, paragraphs with a link and with
# controls side by side, a list.
DOCUMENT_PAGE = """<html lang="en"><head><title>Reading</title></head><body>
<h1>Rivers</h1>
<p>The <a href="#long">longest   river</a> runs
   north.</p>
<h2>Lakes</h2>
<p><button>Save</button> <label>Quantity</label> <input></p>
<ul><li>One</li><li>Two</li></ul>
</body></html>
"""


class DocumentReading(PageCase):
    """A window's document reads as browsers give a page: the document
    role, loaded; its text and its paragraphs' texts with a character
    for each object in them, each a hyperlink to its object; its headings
    found by a search of the document."""
    FOLDER, MARKUP, TITLE = 'document', DOCUMENT_PAGE, 'Reading'

    def test_document_text_and_its_objects(self):
        doc = self.frame[0]
        self.assertEqual((doc.getRoleName(), doc.name), ('document web', 'Reading'))
        self.assertNotIn(pyatspi.STATE_BUSY, doc.getState().getStates())
        self.assertIn('Document', pyatspi.listInterfaces(doc))
        self.assertEqual(doc.queryDocument().getLocale(), 'en')
        # Each object of a text: (its text, [(role, name, start, end) of
        # each object in it]).
        def objects(o):
            h = o.queryHypertext()
            out = []
            for i in range(h.getNLinks()):
                link = h.getLink(i)
                target = link.getObject(0)
                out.append((target.getRoleName(), target.name, link.startIndex, link.endIndex))
            return o.queryText().getText(0, -1), out
        # The document holds its body, which holds the blocks.
        self.assertEqual(objects(doc), ('\ufffc', [('section', '', 0, 1)]))
        body = doc.queryHypertext().getLink(0).getObject(0)
        body_text, blocks = objects(body)
        self.assertEqual([b[0] for b in blocks], ['heading', 'paragraph', 'heading', 'paragraph', 'list'])
        self.assertEqual(body_text, '\ufffc' * 5)
        self.assertEqual([(b[2], b[3]) for b in blocks], [(i, i + 1) for i in range(5)])
        first = body.queryHypertext().getLink(1).getObject(0)
        # White space as the page shows it; the link one character.
        self.assertEqual(objects(first), ('The \ufffc runs north.', [('link', 'longest river', 4, 5)]))
        link = first.queryHypertext().getLink(0).getObject(0)
        self.assertEqual(link.queryText().getText(0, -1), 'longest river')
        # Controls side by side keep the space between them.
        controls = body.queryHypertext().getLink(3).getObject(0)
        self.assertEqual(objects(controls), ('\ufffc \ufffc \ufffc', [('push button', 'Save', 0, 1),
                                                                      ('label', 'Quantity', 2, 3),
                                                                      ('text', 'Quantity', 4, 5)]))
        # A reader's keys that jump to the headings search the document.
        c = doc.queryCollection()
        rule = c.createMatchRule(pyatspi.StateSet(), c.MATCH_NONE, {}, c.MATCH_NONE, [pyatspi.ROLE_HEADING],
                                 c.MATCH_ANY, [], c.MATCH_NONE, False)
        found = c.getMatches(rule, c.SORT_ORDER_CANONICAL, 0, True)
        self.assertEqual([(h.name, dict(a.split(':', 1) for a in h.getAttributes())['level']) for h in found],
                         [('Rivers', '1'), ('Lakes', '2')])


# A page with nothing the Tab key reaches: it is read as a web page or
# not at all.
SPOKEN_PAGE = """<html><head><title>Spoken</title></head><body>
<h1>Tides</h1>
<p>The sea rises twice a day.</p>
<p>It falls between.</p>
<h2>Moons</h2>
<p>The moon pulls the water.</p>
</body></html>
"""


@unittest.skipUnless(base.orca_installed(), 'Orca is not installed: what it speaks of a page is not heard')
class DocumentSpoken(OrcaPage):
    """Orca reads a page as it reads the web: the whole page when it comes
    (told loaded as its window first has the keys),
    the next line on Down, the next heading on H."""
    FOLDER, MARKUP, TITLE, HOME = 'spoken', SPOKEN_PAGE, 'Spoken', 'orca-document'

    def test_page_is_read_by_lines_and_headings(self):
        base.xdotool('windowfocus', '--sync', base.x_window('Spoken'))
        # The page read as it comes, to its end.
        self.assertTrue(base.wait_for(lambda: 'The moon pulls the water.' in self.said()), self.said())
        for key, expect in [('ctrl+Home', 'Tides'), ('Down', 'The sea rises twice a day.'),
                            ('Down', 'It falls between.'), ('h', 'Moons'), ('shift+h', 'Tides')]:
            self.settle()
            self.assertIn(expect, self.speak(key, expect))


# A button, then a link the keys reach after it.
RING_PAGE = """<html><head><title>ring</title><style>body { background: white; } a { font-size: 20px; }</style>
</head><body><button id="first">First</button> <a href="#there">Go there</a></body></html>
"""


class LinkFocusRing(PageCase):
    """A link the keys reach shows the ring the other controls show."""
    FOLDER, MARKUP, TITLE = 'ring', RING_PAGE, 'ring'

    def test_a_link_reached_by_tab_shows_a_ring(self):
        client = ReaderClient('object:state-changed:focused')
        self.addCleanup(client.close)
        base.xdotool('windowfocus', '--sync', base.x_window('ring'))
        # The window gives its first control the keys.
        self.assertTrue(base.wait_for(lambda: focused_objects(self.frame) == [('push button', 'First')]),
                        focused_objects(self.frame))
        base.xdotool('key', 'Tab')
        self.assertTrue(base.wait_for(lambda: client.focused()[-1:] == [('link', 'Go there')]), client.focused())
        time.sleep(0.5)  # the next frame drawn
        link = base.find(self.frame, 'link', 'Go there')
        e = link.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        shot = os.path.join(base.DESKTOP.dir, 'ring.png')
        # The link's box and the few pixels round it, from the screen.
        base.subprocess.run(['import', '-window', 'root', '-crop', '%dx%d+%d+%d' % (e.width + 12, e.height + 12,
                             e.x - 6, e.y - 6), shot], check=True)
        from PIL import Image
        image = Image.open(shot).convert('RGB')
        w, h = image.size
        # The pixels of a frame 2 to 5 pixels outside the link's box: white
        # without a ring.
        frame = [image.getpixel((x, y)) for x in range(w) for y in range(h)
                 if min(x, y, w - 1 - x, h - 1 - y) in range(1, 5)]
        marked = [p for p in frame if p != (255, 255, 255)]
        self.assertGreater(len(marked), (e.width + e.height), 'no ring round the link')


# The page shows the media features a desktop setting changes in its
# window's caption, at load and at each change.
SETTINGS_PAGE = """<html><head><title>settings</title>
<script>
function show() {
  const v = (n) => Window.this.mediaVar(n);
  Window.this.caption = ["contrast", v("high-contrast"), v("prefers-contrast"), "motion",
                         v("menu-animation-supported"), v("prefers-reduced-motion"), "reader", v("screen-reader"),
                         "dpi", v("resolution")].join(" ");
}
Window.this.on("mediachange", show);
Window.this.on("resolutionchange", show);
document.ready = show;
</script></head><body><p>Settings</p></body></html>
"""


class DesktopSettings(unittest.TestCase):
    """The desktop's settings for low vision and motion reach the page, at
    start and while it runs: a high-contrast theme, animations off, a
    screen reader, the resolution of text (the settings manager's and the
    window scale)."""

    def setUp(self):
        self.conf = os.path.join(base.DESKTOP.dir, 'xsettings.conf')
        self.manager = None
        self.addCleanup(self.stop_manager)
        self.addCleanup(self.tell_reader, False)

    def settings(self, theme, animations, dpi):
        with open(self.conf, 'w') as f:
            f.write('Net/ThemeName "%s"\nGtk/EnableAnimations %d\nXft/DPI %d\n' % (theme, animations, dpi * 1024))
        if self.manager is None:
            self.manager = base.subprocess.Popen(['xsettingsd', '-c', self.conf], stdout=base.subprocess.DEVNULL,
                                                 stderr=base.subprocess.DEVNULL)
            # It owns the settings selection once it answers.
            time.sleep(0.5)
        else:
            self.manager.send_signal(signal.SIGHUP)

    def stop_manager(self):
        if self.manager is not None:
            self.manager.terminate()
            self.manager.wait(10)

    def tell_reader(self, running):
        """What a screen reader sets on the accessibility bus while it runs."""
        base.subprocess.run(['dbus-send', '--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
                             'org.freedesktop.DBus.Properties.Set', 'string:org.a11y.Status',
                             'string:ScreenReaderEnabled', 'variant:boolean:%s' % ('true' if running else 'false')],
                            check=True, stdout=base.subprocess.DEVNULL)

    def run_page(self, name):
        proc = base.DESKTOP.run_page(name, SETTINGS_PAGE)
        self.addCleanup(lambda: self.assertEqual(base.DESKTOP.stop(proc), []))
        window = base.wait_for(lambda: base.subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid',
                                                            str(proc.pid)], capture_output=True,
                                                           text=True).stdout.split())
        self.assertTrue(window)
        return window[0]

    def caption(self, window, expect):
        said = lambda: base.subprocess.run(['xdotool', 'getwindowname', window], capture_output=True,
                                           text=True).stdout.strip()
        self.assertTrue(base.wait_for(lambda: said() == expect), (said(), expect))

    def size(self, window):
        out = base.subprocess.run(['xdotool', 'getwindowgeometry', window], capture_output=True, text=True).stdout
        return tuple(int(v) for v in out.split('Geometry:')[1].split()[0].split('x'))

    def test_contrast_motion_reader_and_resolution_live(self):
        self.settings('HighContrast', 0, 192)
        self.tell_reader(True)
        window = self.run_page('settings')
        self.caption(window, 'contrast true more motion false reduce reader true dpi 192')
        large = self.size(window)
        # Each change while the page runs, and what the page sees then.
        for theme, animations, dpi, reader, expect in [
                ('Adwaita', 1, 192, True, 'contrast false no-preference motion true no-preference reader true dpi 192'),
                ('Adwaita', 1, 192, False,
                 'contrast false no-preference motion true no-preference reader false dpi 192'),
                ('HighContrastInverse', 0, 96, False, 'contrast true more motion false reduce reader false dpi 96')]:
            self.settings(theme, animations, dpi)
            self.tell_reader(reader)
            self.caption(window, expect)
        # The window follows the resolution: half the size at half of it.
        self.assertTrue(base.wait_for(lambda: self.size(window) == (large[0] // 2, large[1] // 2)),
                        (large, self.size(window)))

    def test_window_scale_doubles_the_resolution(self):
        os.environ['GDK_SCALE'] = '2'
        try:
            window = self.run_page('scaled')
        finally:
            del os.environ['GDK_SCALE']
        self.caption(window, 'contrast false no-preference motion true no-preference reader false dpi 192')


# The samples walked by the keys alone, each step a key (or text typed)
# and what a reader must hear then: the object that has the focus, the
# caption the sample sets (what it did), or a check box's state.
SAMPLE_WALKS = {
    'files': [('focus', 'push button', 'read'), ('key', 'space'), ('caption', 'files: read readme.txt'),
              ('key', 'Tab'), ('focus', 'push button', 'write'), ('key', 'Return'),
              ('caption', 'files: wrote log.txt, 1 lines'), ('key', 'Tab'), ('focus', 'push button', 'list'),
              ('key', 'space'), ('caption', 'files: 4 entries')],
    'notes': [('focus', 'text', 'New note'), ('type', 'first'), ('key', 'Return'), ('caption', 'notes: 1'),
              ('type', 'second'), ('key', 'Tab'), ('focus', 'push button', 'add'), ('key', 'space'),
              ('caption', 'notes: 2'), ('focus', 'text', 'New note'), ('key', 'Tab'), ('key', 'Tab'),
              ('focus', 'push button', 'first'), ('key', 'space'),
              ('caption', 'notes: 1'), ('focus', 'push button', 'second'), ('key', 'Return'),
              ('caption', 'notes: 0'), ('focus', 'text', 'New note')],
    'jsx-app': [('focus', 'text', 'New item'), ('type', 'keys'), ('key', 'Return'), ('caption', 'to-do: 2 left of 3'),
                ('key', 'Tab'), ('focus', 'push button', 'add'), ('key', 'Tab'),
                ('focus', 'check box', 'write the samples'), ('checked', 'write the samples', True), ('key', 'Tab'),
                ('focus', 'check box', 'run them'), ('key', 'space'), ('caption', 'to-do: 1 left of 3'),
                ('checked', 'run them', True), ('key', 'shift+Tab'), ('key', 'space'),
                ('caption', 'to-do: 2 left of 3'), ('checked', 'write the samples', False)],
    'table-viewer': [('key', 'Tab'), ('focus', 'table column header', '#'), ('key', 'Tab'), ('focus', 'table column header', 'amount'),
                     ('key', 'Return'), ('caption', 'table: amount up'), ('key', 'Tab'),
                     ('focus', 'table column header', 'name'), ('key', 'space'), ('caption', 'table: name up'),
                     ('key', 'Down'), ('caption', 'table: name up first='), ('selected cell',),
                     # End and Home from the body: the last and the first row, heard.
                     ('key', 'End'), ('selected cell',), ('key', 'Home'), ('selected cell',)],
    'editor': [('focus', 'text', 'Document'), ('key', 'F10'), ('focus', 'menu', 'File'), ('key', 'Escape'),
               # The context menu from the keys opens on its first item that
               # acts (Cut, Copy and Paste wait for a selection and a
               # clipboard), each time it opens.
               ('focus', 'text', 'Document'), ('key', 'shift+F10'), ('focus', 'menu item', 'Bold'), ('key', 'Down'),
               ('focus', 'menu item', 'Italic'), ('key', 'Escape'), ('focus', 'text', 'Document'), ('key', 'Menu'),
               ('focus', 'menu item', 'Bold'), ('key', 'Escape')],
    'terminal': [('focus', 'terminal', 'Program output')],
    'form': [('key', 'Tab'), ('focus', 'text', 'User name'), ('key', 'Tab'), ('focus', 'password text', 'Password')],
}


class SamplesByKeyboard(unittest.TestCase):
    """Every sample that takes input is used by the keys alone, and what
    has the focus has a name a reader says."""

    def walk(self, sample):
        proc = base.DESKTOP.run(sample)
        self.addCleanup(lambda: self.assertEqual(base.DESKTOP.stop(proc), []))
        client = ReaderClient('object:state-changed:focused')
        self.addCleanup(client.close)
        frame = base.application(proc)[0]
        found = lambda: base.subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(proc.pid)],
                                            capture_output=True, text=True).stdout.split()
        window = base.wait_for(found)
        self.assertTrue(window)
        base.xdotool('windowfocus', '--sync', window[0])
        for step in SAMPLE_WALKS[sample]:
            kind, rest = step[0], step[1:]
            if kind == 'key':
                base.xdotool('key', rest[0])
            elif kind == 'type':
                base.xdotool('type', '--delay', '40', rest[0])
            elif kind == 'focus':
                self.assertTrue(base.wait_for(lambda: client.focused()[-1:] == [rest] or
                                              (not client.focused() and focused_objects(frame) == [rest])),
                                (sample, step, client.focused()[-3:], focused_objects(frame)))
            elif kind == 'selected cell':
                # The row the caption says is selected is heard by its first
                # cell (its number).
                number = lambda: frame.name.split(' selected=')[-1].split(':')[0]
                self.assertTrue(base.wait_for(lambda: client.focused()[-1:] == [('table cell', number())]),
                                (sample, frame.name, client.focused()[-3:]))
            elif kind == 'caption':
                self.assertTrue(base.wait_for(lambda: frame.name.startswith(rest[0])), (sample, step, frame.name))
            else:
                box = base.find(frame, 'check box', rest[0])
                self.assertTrue(base.wait_for(lambda: (pyatspi.STATE_CHECKED in box.getState().getStates()) ==
                                              rest[1]), (sample, step))
        # Every object the keys reached had a name.
        self.assertEqual([f for f in client.focused() if not f[1]], [], (sample, client.focused()))

    def test_files(self):
        self.walk('files')

    def test_notes(self):
        self.walk('notes')

    def test_to_do(self):
        self.walk('jsx-app')

    def test_table_viewer(self):
        self.walk('table-viewer')

    def test_editor(self):
        self.walk('editor')

    def test_terminal(self):
        self.walk('terminal')

    def test_form(self):
        self.walk('form')

    def test_showcase_pictures_are_named(self):
        proc = base.DESKTOP.run('showcase')
        self.addCleanup(lambda: self.assertEqual(base.DESKTOP.stop(proc), []))
        frame = base.application(proc)[0]
        pictures = base.wait_for(lambda: len(find_all(frame, 'image')) == 4 and find_all(frame, 'image'))
        self.assertTrue(pictures)
        self.assertEqual([p.name for p in pictures],
                         ['A badge (PNG)', 'A sunset (JPEG)', 'Tiles (WebP)', 'A triangle (GIF)'])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--dvapp', required=True)
    parser.add_argument('--source', required=True)
    args, rest = parser.parse_known_args()
    missing = base.missing_tools()
    if missing:
        print('[  SKIPPED ] missing: ' + ', '.join(missing))
        return base.SKIP
    global pyatspi
    base.ARGS = argparse.Namespace(dvapp=args.dvapp, source=args.source, idle_probe=False)
    base.DESKTOP = base.Desktop()
    import pyatspi as client
    from gi.repository import GLib
    pyatspi = base.pyatspi = client
    base.GLib = GLib
    try:
        result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2, warnings=False).result
    finally:
        base.DESKTOP.close()
    return 0 if result.wasSuccessful() else 1


if __name__ == '__main__':
    sys.exit(main())
