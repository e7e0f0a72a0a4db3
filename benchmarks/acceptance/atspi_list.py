#!/usr/bin/python3
"""How soon a screen reader can speak the next row of a long list after Down:
dvapp's list box of ROWS options (default 10,000) and the desktop's own
(GTK 3's tree view of as many rows, tests/win/data/gtk_peer.py), in one run
on a private Xvfb and session bus. For each of ROUNDS keys (default 40):

- key to event: from the key sent to the X server (xdotool) to the focus
  event of the new row arriving at a client of the accessibility bus;
- key to spoken: to the end of what a screen reader asks of the row it is
  told before it speaks it (its name, role, states, place in its list, the
  list's child count, its attributes and relations, each one round trip:
  the client's cache is cleared before each question);

and the median cost of each of those questions alone, asked of the row
and the list 50 times once the keys stopped, so that the question that
dominates is seen. The goal is dvapp within the peer's times.

Usage: atspi_list.py DVAPP [ROUNDS] [ROWS]   (a Release dvapp measures the
engine; needs Xvfb, dbus-daemon, xdotool, pyatspi, python3-gi and GTK 3)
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
QUESTIONS_ROUNDS = 50


def page(rows):
    options = ''.join('<option>Record %d</option>' % n for n in range(1, rows + 1))
    return ('<html><head><title>list</title></head><body><label for="l">Records</label>'
            '<select id="l" size="10" style="width: 300px">%s</select></body></html>' % options)


def main():
    dvapp = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    rows = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    work = tempfile.mkdtemp(prefix='dravin-atspi-list-')
    procs = atspi_desktop.start(work)
    try:
        with open(os.path.join(work, 'index.htm'), 'w') as f:
            f.write(page(rows))
        import pyatspi
        # A Debug build answers a question of a long list slower than the
        # client's 0.8 s.
        pyatspi.setTimeout(20000, 15000)
        arrived = []

        def on_event(e):
            if e.type.startswith('object:state-changed:focused') and e.detail1:
                arrived.append((time.perf_counter(), e.source))
            elif e.type.startswith('object:active-descendant-changed'):
                arrived.append((time.perf_counter(), e.any_data))
        pyatspi.Registry.registerEventListener(on_event, 'object:state-changed:focused',
                                               'object:active-descendant-changed')

        pump = atspi_desktop.pump

        def list_of(proc):
            roles = (pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST)
            for _ in range(1200):
                pump(0.05)
                for app in pyatspi.Registry.getDesktop(0):
                    if app is None or app.get_process_id() != proc.pid:
                        continue
                    found = pyatspi.findDescendant(app, lambda o: o.getRole() in roles and o.childCount >= rows)
                    if found is not None:
                        return found
            return None

        def fresh(o):
            o.clear_cache()
            return o

        # What a reader asks of the row it is told, each a round trip.
        questions = [('name', lambda row: fresh(row).name),
                     ('role', lambda row: fresh(row).getRole()),
                     ('states', lambda row: fresh(row).getState()),
                     ('index in parent', lambda row: fresh(row).getIndexInParent()),
                     ('parent', lambda row: fresh(row).parent),
                     ('list child count', lambda row: fresh(fresh(row).parent).childCount),
                     ('attributes', lambda row: fresh(row).getAttributes()),
                     ('relations', lambda row: fresh(row).getRelationSet())]

        def measure(label, command, env, keys_to_focus=()):
            proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            procs.append(proc)
            box = list_of(proc)
            if box is None:
                print('atspi_list: %s did not show its list on the accessibility bus' % label)
                return None
            window = subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(proc.pid)],
                                    capture_output=True, text=True).stdout.split()
            subprocess.run(['xdotool', 'windowfocus', '--sync', window[0]], check=True)
            box.queryComponent().grabFocus()
            for key in keys_to_focus:
                subprocess.run(['xdotool', 'key', key], check=True)
            pump(1.0)
            to_event, to_spoken = [], []
            row = None
            for _ in range(rounds):
                del arrived[:]
                sent = time.perf_counter()
                subprocess.run(['xdotool', 'key', 'Down'], check=True)
                while not arrived and time.perf_counter() - sent < 3:
                    pump(0.0005)
                if not arrived:
                    continue
                at, row = arrived[-1]
                to_event.append(at - sent)
                for _, ask in questions:
                    ask(row)
                to_spoken.append(time.perf_counter() - sent)
                pump(0.05)
            costs = []
            for name, ask in questions:
                took = []
                for _ in range(QUESTIONS_ROUNDS):
                    start = time.perf_counter()
                    ask(row)
                    took.append(time.perf_counter() - start)
                costs.append((name, statistics.median(took)))
            proc.terminate()
            proc.wait(10)
            if not to_event:
                print('atspi_list: %s told no row the keys reached' % label)
                return None
            return statistics.median(to_event), statistics.median(to_spoken), costs

        ours = measure('dvapp', [dvapp, os.path.join(work, 'index.htm')], dict(os.environ, ASAN_OPTIONS='detect_leaks=0'))
        peer = measure('the GTK peer', ['/usr/bin/python3', PEER, 'list', str(rows)], dict(os.environ), ('Down',))
        if ours is None or peer is None:
            return 1
        print('atspi_list: %d rows, median of %d keys' % (rows, rounds))
        print('atspi_list: key to event: dvapp %.1f ms, GTK %.1f ms' % (ours[0] * 1000, peer[0] * 1000))
        print('atspi_list: key to spoken: dvapp %.1f ms, GTK %.1f ms' % (ours[1] * 1000, peer[1] * 1000))
        for (name, mine), (_, theirs) in zip(ours[2], peer[2]):
            print('atspi_list: %-17s dvapp %.3f ms, GTK %.3f ms' % (name, mine * 1000, theirs * 1000))
        return 0
    finally:
        atspi_desktop.stop(procs, work)

if __name__ == '__main__':
    sys.exit(main())
