#!/usr/bin/python3
"""How soon a screen reader hears the caret move after a key: the time from
a key sent to the X server (xdotool, in a multi-line text field) to the
"object:text-caret-moved" event arriving at a client of the accessibility
bus, for dvapp's text area and for the same field of the desktop's own
toolkit (GTK 3's text view, tests/win/data/gtk_peer.py), in one run on a
private Xvfb and session bus. Prints the median of ROUNDS keys (default
40) for each and their ratio, for caret moves (Right and Left) and for
typing (a character and BackSpace: the text changes with the caret), and
each program's processor time a key; the goal is dvapp within the peer's
time. With ELEMENTS, dvapp's page holds that many more elements after the
field (rows of five, as atspi_walk.py's page), read by the client first
through the cache answer as a screen reader reads a window it meets: what
a key costs must not grow with the rest of the window.

Usage: atspi_caret.py DVAPP [ROUNDS] [ELEMENTS]   (a Release dvapp measures
the engine; needs Xvfb, dbus-daemon, xdotool, pyatspi, python3-gi and GTK 3)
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
TEXT = '\n'.join('Line %d of the story.' % i for i in range(1, 6))
ELEMENTS_PER_ROW = 5
# The keys of each figure, by their count from 0.
KEYS = [('moves', lambda k: 'Right' if (k // 10) % 2 == 0 else 'Left'),
        ('typing', lambda k: 'x' if k % 2 == 0 else 'BackSpace')]


def page(rows_count):
    rows = ''.join('<div class="row"><label>Item %d</label><span>%d units</span><button>Open</button>'
                   '<input type="checkbox"></div>' % (n, n * 7) for n in range(rows_count))
    return ('<html><head><title>caret</title><style>div.row { height: 20px; }</style></head><body>'
            '<label for="s">Story</label><textarea id="s" style="width: 300px; height: 120px">%s</textarea>%s'
            '</body></html>' % (TEXT, rows))


def main():
    dvapp = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    rows_count = (int(sys.argv[3]) if len(sys.argv) > 3 else 0) // ELEMENTS_PER_ROW
    work = tempfile.mkdtemp(prefix='dravin-atspi-caret-')
    procs = atspi_desktop.start(work)
    try:
        with open(os.path.join(work, 'index.htm'), 'w') as f:
            f.write(page(rows_count))
        import pyatspi
        arrived = []
        pyatspi.Registry.registerEventListener(lambda e: arrived.append((time.perf_counter(), e.detail1)),
                                               'object:text-caret-moved')

        pump = atspi_desktop.pump

        def field_of(proc):
            for _ in range(1200):
                pump(0.05)
                for app in pyatspi.Registry.getDesktop(0):
                    if app is None or app.get_process_id() != proc.pid:
                        continue
                    found = pyatspi.findDescendant(app, lambda o: o.getRole() == pyatspi.ROLE_TEXT and
                                                   o.queryText().characterCount == len(TEXT))
                    if found is not None:
                        return found
            return None

        def cpu_seconds(proc):
            # The program's own processor time (user and system), from its stat line.
            with open('/proc/%d/stat' % proc.pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')

        def measure(label, command, env, whole=False):
            proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            procs.append(proc)
            field = field_of(proc)
            if field is None:
                print('atspi_caret: %s did not show its text on the accessibility bus' % label)
                return None
            if whole:
                print('atspi_caret: %s told %d objects in its cache answer' %
                      (label, atspi_desktop.read_whole(proc)))
            window = subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(proc.pid)],
                                    capture_output=True, text=True).stdout.split()
            subprocess.run(['xdotool', 'windowfocus', '--sync', window[0]], check=True)
            field.queryComponent().grabFocus()
            field.queryText().setCaretOffset(0)
            pump(1.0)
            # Right to the end of the first line and back with Left, then
            # a character typed and taken back (the text changes too).
            medians = []
            for label_of_keys, key_of in KEYS:
                before = cpu_seconds(proc)
                delays = []
                for k in range(rounds):
                    del arrived[:]
                    sent = time.perf_counter()
                    subprocess.run(['xdotool', 'key', key_of(k)], check=True)
                    while not arrived and time.perf_counter() - sent < 2:
                        pump(0.0005)
                    if arrived:
                        delays.append(arrived[0][0] - sent)
                    pump(0.05)
                busy = (cpu_seconds(proc) - before) / rounds
                print('atspi_caret: %s busy %.1f ms a key (%s)' % (label, busy * 1000, label_of_keys))
                medians.append(statistics.median(delays) if delays else None)
            proc.terminate()
            proc.wait(10)
            return medians

        ours = measure('dvapp', [dvapp, os.path.join(work, 'index.htm')], dict(os.environ, ASAN_OPTIONS='detect_leaks=0'),
                       rows_count > 0)
        peer = measure('the GTK peer', ['/usr/bin/python3', PEER, 'text'], dict(os.environ))
        if ours is None or peer is None or None in ours + peer:
            return 1
        for (label_of_keys, _), mine, theirs in zip(KEYS, ours, peer):
            print('atspi_caret: key to caret event (%s), median of %d keys: dvapp %.1f ms (%d more elements), '
                  'GTK %.1f ms (ratio %.2f)' % (label_of_keys, rounds, mine * 1000, rows_count * ELEMENTS_PER_ROW,
                                                theirs * 1000, mine / theirs))
        return 0
    finally:
        atspi_desktop.stop(procs, work)

if __name__ == '__main__':
    sys.exit(main())
