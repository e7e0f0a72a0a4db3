#!/usr/bin/python3
"""How soon a screen reader can speak the next cell of a large grid after
Down: dvapp's page of a `role=grid` table of COLUMNS x ROWS cells (default
100 x 10,000) whose script moves `aria-activedescendant`, and the desktop's
own (GTK 3's tree view of as many rows and columns,
tests/win/data/gtk_peer.py), in one run on a private Xvfb and session bus,
each read first through the cache answer as a screen reader reads a window
it meets. For each of ROUNDS keys (default 30):

- key to event: from the key sent to the X server (xdotool) to the event
  that tells the new cell (its focus, or the grid's active descendant)
  arriving at a client of the accessibility bus;
- key to spoken: to the end of what a screen reader asks of the cell it is
  told before it speaks it (its name, role, states, place in its parent,
  the parent's child count, its row and column, its column's header, its
  attributes and relations, each one round trip: the client's cache is
  cleared before each question).

Then dvapp's script builds the grid again (the key R) and the same keys
are timed after it: a rebuild must not leave the keys slower. The goal is
dvapp within twice the peer's key to event.

Usage: atspi_grid.py DVAPP [ROUNDS] [ROWS] [COLUMNS]   (a Release dvapp
measures the engine; needs Xvfb, dbus-daemon, xdotool, pyatspi, python3-gi
and GTK 3)
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

import atspi_desktop  # noqa: E402

warnings.filterwarnings('ignore', category=DeprecationWarning)
HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(HERE, '..', '..', 'tests', 'win', 'data', 'gtk_peer.py')


def page(rows, columns):
    heads = ''.join('<th>C%d</th>' % (c + 1) for c in range(columns))
    return """<html><head><title>grid 1</title>
<style>td, th { padding: 0 4px; white-space: nowrap; } td[aria-selected] { background: #cde; }</style></head><body>
<table role="grid" id="g" tabindex="0" aria-label="Sheet"><thead><tr>%s</tr></thead><tbody id="rows"></tbody></table>
<script>
const rows = %d, columns = %d, body = document.$("#rows"), grid = document.$("#g");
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
  else if (e.code === "ArrowUp" || e.code === "KeyUP") move(row - 1, column);
  else if (e.code === "ArrowRight" || e.code === "KeyRIGHT") move(row, column + 1);
  else if (e.code === "ArrowLeft" || e.code === "KeyLEFT") move(row, column - 1);
  else if (e.code === "KeyR") build();
  else return;
  return true;
});
build();
</script></body></html>""" % (heads, rows, columns)


def main():
    dvapp = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    rows = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    columns = int(sys.argv[4]) if len(sys.argv) > 4 else 100
    work = tempfile.mkdtemp(prefix='dravin-atspi-grid-')
    procs = atspi_desktop.start(work)
    try:
        with open(os.path.join(work, 'index.htm'), 'w') as f:
            f.write(page(rows, columns))
        import pyatspi
        # Reading a window of a million cells takes longer than the
        # client's 0.8 s.
        pyatspi.setTimeout(120000, 120000)
        arrived = []

        def on_event(e):
            if e.type.startswith('object:state-changed:focused') and e.detail1:
                arrived.append((time.perf_counter(), e.source))
            elif e.type.startswith('object:active-descendant-changed'):
                arrived.append((time.perf_counter(), e.any_data))
        pyatspi.Registry.registerEventListener(on_event, 'object:state-changed:focused',
                                               'object:active-descendant-changed')
        pump = atspi_desktop.pump

        def grid_of(proc):
            roles = (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE)
            for _ in range(6000):
                pump(0.05)
                if proc.poll() is not None:
                    return None
                for app in pyatspi.Registry.getDesktop(0):
                    if app is None or app.get_process_id() != proc.pid:
                        continue
                    found = pyatspi.findDescendant(app, lambda o: o.getRole() in roles)
                    if found is not None and found.childCount >= rows * columns:
                        return found
            return None

        def fresh(o):
            o.clear_cache()
            return o

        def cell_place(cell):
            table_cell = fresh(cell).queryTableCell()
            return table_cell.position, [h.name for h in table_cell.columnHeaderCells]

        # What a reader asks of the cell it is told, each a round trip.
        questions = [('name', lambda cell: fresh(cell).name),
                     ('role', lambda cell: fresh(cell).getRole()),
                     ('states', lambda cell: fresh(cell).getState()),
                     ('index in parent', lambda cell: fresh(cell).getIndexInParent()),
                     ('parent', lambda cell: fresh(cell).parent),
                     ('parent child count', lambda cell: fresh(fresh(cell).parent).childCount),
                     ('row, column, header', cell_place),
                     ('attributes', lambda cell: fresh(cell).getAttributes()),
                     ('relations', lambda cell: fresh(cell).getRelationSet())]

        def keys(count):
            to_event, to_spoken = [], []
            cell = None
            for _ in range(count):
                del arrived[:]
                sent = time.perf_counter()
                subprocess.run(['xdotool', 'key', 'Down'], check=True)
                while not arrived and time.perf_counter() - sent < 30:
                    pump(0.0005)
                if not arrived:
                    continue
                at, cell = arrived[-1]
                to_event.append(at - sent)
                for _, ask in questions:
                    ask(cell)
                to_spoken.append(time.perf_counter() - sent)
                pump(0.05)
            return to_event, to_spoken, cell

        def caption(proc, text):
            for _ in range(6000):
                found = subprocess.run(['xdotool', 'search', '--pid', str(proc.pid), '--name', '^%s$' % text],
                                       capture_output=True, text=True).stdout.split()
                if found:
                    return True
                pump(0.05)
            return False

        def measure(label, command, env, rebuild):
            proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            procs.append(proc)
            grid = grid_of(proc)
            if grid is None:
                print('atspi_grid: %s did not show its grid on the accessibility bus' % label)
                return None
            try:
                told = atspi_desktop.read_whole(proc, 600)
            except Exception as e:  # a window larger than the answer holds
                told = str(e).split(':')[-1].strip()
            print('atspi_grid: %s: the cache answer: %s' % (label, told))
            window = subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(proc.pid)],
                                    capture_output=True, text=True).stdout.split()
            subprocess.run(['xdotool', 'windowfocus', '--sync', window[0]], check=True)
            grid.queryComponent().grabFocus()
            pump(1.0)
            # The first key puts the peer's cursor on its first row.
            keys(1)
            to_event, to_spoken, cell = keys(rounds)
            costs = []
            for name, ask in questions:
                took = []
                for _ in range(20):
                    start = time.perf_counter()
                    ask(cell)
                    took.append(time.perf_counter() - start)
                costs.append((name, statistics.median(took)))
            after = None
            if rebuild:
                subprocess.run(['xdotool', 'key', 'r'], check=True)
                if not caption(proc, 'grid 2'):
                    print('atspi_grid: %s did not build its grid again' % label)
                    return None
                pump(1.0)
                after = keys(rounds)
            proc.terminate()
            proc.wait(10)
            if not to_event:
                print('atspi_grid: %s told no cell the keys reached' % label)
                return None
            return to_event, to_spoken, costs, after

        ours = measure('dvapp', [dvapp, os.path.join(work, 'index.htm')], dict(os.environ, ASAN_OPTIONS='detect_leaks=0'),
                       True)
        peer = measure('the GTK peer', ['/usr/bin/python3', PEER, 'grid', str(rows), str(columns)], dict(os.environ),
                       False)
        if ours is None or peer is None:
            return 1
        median_ms = lambda values: statistics.median(values) * 1000 if values else float('nan')
        print('atspi_grid: %d x %d cells, median of %d keys' % (columns, rows, rounds))
        print('atspi_grid: key to event: dvapp %.1f ms, GTK %.1f ms (%.2fx)' %
              (median_ms(ours[0]), median_ms(peer[0]), median_ms(ours[0]) / median_ms(peer[0])))
        print('atspi_grid: key to spoken: dvapp %.1f ms, GTK %.1f ms' % (median_ms(ours[1]), median_ms(peer[1])))
        if ours[3]:
            first = lambda values: values[0] * 1000 if values else float('nan')
            print('atspi_grid: after a rebuild: key to event %.1f ms (first key %.1f ms), key to spoken %.1f ms '
                  '(first key %.1f ms)' % (median_ms(ours[3][0]), first(ours[3][0]), median_ms(ours[3][1]),
                                           first(ours[3][1])))
        for (name, mine), (_, theirs) in zip(ours[2], peer[2]):
            print('atspi_grid: %-19s dvapp %.3f ms, GTK %.3f ms' % (name, mine * 1000, theirs * 1000))
        return 0
    finally:
        atspi_desktop.stop(procs, work)


if __name__ == '__main__':
    sys.exit(main())
