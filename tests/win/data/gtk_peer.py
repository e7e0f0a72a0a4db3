"""A GTK 3 program with the controls of the engine's pages that the
accessibility suite walks with the screen reader (a form, a text area,
rich text, a tree, a table, a long list and a large grid), so that the
test hears what the reader says of the desktop's own toolkit for the same
keys, and a benchmark times it.
Usage: gtk_peer.py CONTROL [ROWS [COLUMNS]]   (form, text, rich, tree, table,
list or grid; ROWS is the list's count of rows, 100,000 by default, or the
grid's, 10,000 by default, of COLUMNS columns, 100 by default)"""
import sys

import gi

gi.require_version('Gtk', '3.0')
from gi.repository import Gtk, Pango  # noqa: E402

LINES = ['Line %d of the story.' % i for i in range(1, 6)]


def form(box):
    grid = Gtk.Grid(column_spacing=6, row_spacing=6)
    name, age = Gtk.Entry(text='Ann'), Gtk.SpinButton.new_with_range(0, 120, 1)
    age.set_value(30)
    for row, (label, field) in enumerate([('Name', name), ('Age', age)]):
        caption = Gtk.Label(label=label, xalign=0)
        caption.set_mnemonic_widget(field)
        grid.attach(caption, 0, row, 1, 1)
        grid.attach(field, 1, row, 1, 1)
    box.add(grid)
    box.add(Gtk.Button(label='Sign up'))


def text(box, rich=False):
    caption = Gtk.Label(label='Story', xalign=0)
    view = Gtk.TextView()
    caption.set_mnemonic_widget(view)
    buffer = view.get_buffer()
    if rich:
        bold = buffer.create_tag('bold', weight=Pango.Weight.BOLD)
        buffer.insert(buffer.get_end_iter(), 'One ')
        buffer.insert_with_tags(buffer.get_end_iter(), 'bold', bold)
        buffer.insert(buffer.get_end_iter(), ' word.\n' + '\n'.join(LINES))
    else:
        buffer.set_text('\n'.join(LINES))
    buffer.place_cursor(buffer.get_start_iter())
    box.add(caption)
    box.add(view)


def tree(box):
    store = Gtk.TreeStore(str)
    fruit = store.append(None, ['Fruit'])
    store.append(fruit, ['Apple'])
    citrus = store.append(fruit, ['Citrus'])
    for name in ('Lemon', 'Lime'):
        store.append(citrus, [name])
    vegetables = store.append(None, ['Vegetables'])
    for name in ('Leek', 'Kale'):
        store.append(vegetables, [name])
    view = Gtk.TreeView(model=store, headers_visible=False)
    view.append_column(Gtk.TreeViewColumn('Food', Gtk.CellRendererText(), text=0))
    view.expand_row(store.get_path(fruit), True)
    box.add(view)


def table(box, rows=200):
    store = Gtk.ListStore(str, str, str)
    for i in range(1, rows + 1):
        store.append([str(i), 'name %d' % i, 'city %d' % (i % 7)])
    view = Gtk.TreeView(model=store)
    for k, title in enumerate(['#', 'name', 'city']):
        view.append_column(Gtk.TreeViewColumn(title, Gtk.CellRendererText(), text=k))
    scroll = Gtk.ScrolledWindow(min_content_height=300)
    scroll.add(view)
    box.add(scroll)


def long_list(box, rows=100000):
    store = Gtk.ListStore(str)
    for i in range(1, rows + 1):
        store.append(['Record %d' % i])
    view = Gtk.TreeView(model=store, headers_visible=False)
    view.append_column(Gtk.TreeViewColumn('', Gtk.CellRendererText(), text=0))
    scroll = Gtk.ScrolledWindow(min_content_height=100)
    scroll.add(view)
    box.add(scroll)


def grid(box, rows=10000, columns=100):
    # The cells read as the engine's grid page writes them ("R2 C3").
    store = Gtk.ListStore(*([str] * columns))
    for r in range(1, rows + 1):
        store.append(['R%d C%d' % (r, c) for c in range(1, columns + 1)])
    view = Gtk.TreeView(model=store)
    for k in range(columns):
        view.append_column(Gtk.TreeViewColumn('C%d' % (k + 1), Gtk.CellRendererText(), text=k))
    scroll = Gtk.ScrolledWindow(min_content_height=300)
    scroll.add(view)
    box.add(scroll)


def main():
    what = sys.argv[1]
    window = Gtk.Window(title='peer ' + what)
    window.set_default_size(400, 400)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
    window.add(box)
    {'form': form, 'text': text, 'rich': lambda b: text(b, rich=True), 'tree': tree, 'table': table,
     'list': lambda b: long_list(b, int(sys.argv[2])) if len(sys.argv) > 2 else long_list(b),
     'grid': lambda b: grid(b, *[int(a) for a in sys.argv[2:4]])}[what](box)
    window.connect('destroy', Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == '__main__':
    main()
