#!/usr/bin/python3
"""How soon a screen reader hears the caret move after a key: the time from
a key sent to the X server (xdotool, Right in a multi-line text field) to
the "object:text-caret-moved" event arriving at a client of the
accessibility bus, for dvapp's text area and for the same field of the
desktop's own toolkit (GTK 3's text view, tests/win/data/gtk_peer.py), in
one run on a private Xvfb and session bus. Prints the median of ROUNDS keys
(default 40) for each and their ratio; the goal is dvapp within the peer's
time.

Usage: atspi_caret.py DVAPP [ROUNDS]   (a Release dvapp measures the engine;
needs Xvfb, dbus-daemon, xdotool, pyatspi, python3-gi and GTK 3)
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

warnings.filterwarnings('ignore', category=DeprecationWarning)
HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(HERE, '..', '..', 'tests', 'win', 'data', 'gtk_peer.py')
TEXT = '\n'.join('Line %d of the story.' % i for i in range(1, 6))
PAGE = ('<html><head><title>caret</title></head><body><label for="s">Story</label>'
        '<textarea id="s" style="width: 300px; height: 120px">%s</textarea></body></html>' % TEXT)


def main():
    dvapp = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    work = tempfile.mkdtemp(prefix='dravin-atspi-caret-')
    procs = []
    try:
        ready, told = os.pipe()
        procs.append(subprocess.Popen(['Xvfb', '-displayfd', str(told), '-screen', '0', '1024x768x24', '-nolisten',
                                       'tcp'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(told,)))
        os.close(told)
        with os.fdopen(ready) as f:
            os.environ['DISPLAY'] = ':' + f.readline().strip()
        runtime = os.path.join(work, 'run')
        os.mkdir(runtime, 0o700)
        os.environ['XDG_RUNTIME_DIR'] = runtime
        bus = subprocess.Popen(['dbus-daemon', '--session', '--nofork', '--nopidfile', '--print-address=1'],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        procs.append(bus)
        os.environ['DBUS_SESSION_BUS_ADDRESS'] = bus.stdout.readline().strip()
        os.environ.pop('AT_SPI_BUS_ADDRESS', None)
        os.environ.pop('NO_AT_BRIDGE', None)
        with open(os.path.join(work, 'index.htm'), 'w') as f:
            f.write(PAGE)
        import pyatspi
        from gi.repository import GLib
        arrived = []
        pyatspi.Registry.registerEventListener(lambda e: arrived.append((time.perf_counter(), e.detail1)),
                                               'object:text-caret-moved')

        def pump(seconds):
            end = time.perf_counter() + seconds
            ctx = GLib.MainContext.default()
            while time.perf_counter() < end:
                while ctx.pending():
                    ctx.iteration(False)
                time.sleep(0.0005)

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

        def measure(label, command, env):
            proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            procs.append(proc)
            field = field_of(proc)
            if field is None:
                print('atspi_caret: %s did not show its text on the accessibility bus' % label)
                return None
            window = subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(proc.pid)],
                                    capture_output=True, text=True).stdout.split()
            subprocess.run(['xdotool', 'windowfocus', '--sync', window[0]], check=True)
            field.queryComponent().grabFocus()
            field.queryText().setCaretOffset(0)
            pump(1.0)
            delays = []
            for k in range(rounds):
                # Right to the end of the first line and back with Left.
                key = 'Right' if (k // 10) % 2 == 0 else 'Left'
                del arrived[:]
                sent = time.perf_counter()
                subprocess.run(['xdotool', 'key', key], check=True)
                while not arrived and time.perf_counter() - sent < 2:
                    pump(0.0005)
                if arrived:
                    delays.append(arrived[0][0] - sent)
                pump(0.05)
            proc.terminate()
            proc.wait(10)
            return statistics.median(delays) if delays else None

        ours = measure('dvapp', [dvapp, os.path.join(work, 'index.htm')], dict(os.environ, ASAN_OPTIONS='detect_leaks=0'))
        peer = measure('the GTK peer', ['/usr/bin/python3', PEER, 'text'], dict(os.environ))
        if ours is None or peer is None:
            return 1
        print('atspi_caret: key to caret event, median of %d keys: dvapp %.1f ms, GTK %.1f ms (ratio %.2f)' %
              (rounds, ours * 1000, peer * 1000, ours / peer))
        return 0
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
