#!/usr/bin/python3
"""A full walk of a window of ELEMENTS elements (default 10,000) on the
accessibility bus, on a private Xvfb and session bus (at-spi2-core starts the
accessibility bus and its registry). Three figures, each the median of ROUNDS
runs (default 5), and dvapp's idle load after them:

- the cache answer: what a screen reader's client library asks when an
  application appears, every object's references, name, role, states and
  child count in one answer (org.a11y.atspi.Cache.GetItems), timed from the
  call to the reply's arrival through the bus;
- a screen reader's walk (pyatspi inside its main loop, as a reader runs
  it): name, role, states and children of every object, from the
  application down, served from that answer and the events since;
- a walk that asks the application for each of those, one round trip per
  read (pyatspi outside its main loop: its cache is off), bound by the
  round trips of the client library and the bus more than by dvapp (its
  own processor time per walk is printed beside each figure).

- dvapp's processor time over IDLE_SECONDS with no client asking anything,
  after the walks (what the records of what clients were told cost while
  nothing changes).

The goal is the cache answer and the screen reader's walk under 1 s each, at
100,000 elements too, and an idle dvapp idle.

Usage: atspi_walk.py DVAPP [ROUNDS] [ELEMENTS]   (a Release dvapp measures
the engine; a Debug one with the sanitizers is an upper bound; ELEMENTS is
rounded to the rows of five elements the page is made of)
"""
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

import atspi_desktop  # noqa: E402

warnings.filterwarnings('ignore', category=DeprecationWarning)
ELEMENTS_PER_ROW = 5
IDLE_SECONDS = 3
ROUND_TRIP_WALK_MOST = 20000


def page(rows_count):
    rows = []
    for n in range(rows_count):
        rows.append('<div class="row"><label>Item %d</label><span>%d units</span><button>Open</button>'
                    '<input type="checkbox"></div>' % (n, n * 7))
    return ('<html><head><title>Ten thousand</title><style>div.row { height: 20px; }</style></head>'
            '<body>%s</body></html>' % ''.join(rows))


def main():
    dvapp = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    rows_count = max(1, (int(sys.argv[3]) if len(sys.argv) > 3 else 10000) // ELEMENTS_PER_ROW)
    work = tempfile.mkdtemp(prefix='dravin-atspi-walk-')
    procs = []
    try:
        with open(os.path.join(work, 'index.htm'), 'w') as f:
            f.write(page(rows_count))
        procs += atspi_desktop.start(work)
        env = dict(os.environ, ASAN_OPTIONS='detect_leaks=0')
        app_proc = subprocess.Popen([dvapp, os.path.join(work, 'index.htm')], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        procs.append(app_proc)
        import pyatspi
        from gi.repository import GLib

        def find_app():
            for _ in range(1200):  # a minute: a loaded machine starts the bus launcher slowly
                while GLib.MainContext.default().pending():
                    GLib.MainContext.default().iteration(False)
                for app in pyatspi.Registry.getDesktop(0):
                    if app is not None and app.get_process_id() == app_proc.pid and app.childCount:
                        return app
                time.sleep(0.05)
            return None

        app = find_app()
        if app is None:
            print('atspi_walk: dvapp did not show up on the accessibility bus')
            return 1

        def walk(o):
            if os.environ.get('ATSPI_WALK_TRACE'):
                walk.n = getattr(walk, 'n', 0) + 1
                if walk.n % 500 == 0:
                    print('walked', walk.n, time.perf_counter(), flush=True)
            count = 1
            o.name
            o.getRole()
            o.getState()
            for c in o:
                count += walk(c)
            return count

        from gi.repository import Gio
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync('org.a11y.Bus', '/org/a11y/bus', 'org.a11y.Bus', 'GetAddress', None,
                                    GLib.VariantType('(s)'), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        a11y = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

        def call(dest, path, iface, member, args=None, reply=None, unpack=True):
            answer = a11y.call_sync(dest, path, iface, member, args, GLib.VariantType(reply) if reply else None,
                                    Gio.DBusCallFlags.NONE, 60000, None)
            return answer.unpack() if unpack else answer

        names = call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'ListNames',
                     reply='(as)')[0]
        owner = next(n for n in names if n.startswith(':') and call(
            'org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'GetConnectionUnixProcessID',
            GLib.Variant('(s)', (n,)), '(u)')[0] == app_proc.pid)

        # The cache answer is asked through libdbus, as the desktop's client
        # library asks it: GDBus would spend more time taking the reply apart
        # into GVariants than dvapp spends making it (its count of items is
        # read once, apart).
        libdbus = ctypes.CDLL('libdbus-1.so.3')
        libdbus.dbus_connection_open_private.restype = ctypes.c_void_p
        libdbus.dbus_connection_open_private.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
        libdbus.dbus_bus_register.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        libdbus.dbus_message_new_method_call.restype = ctypes.c_void_p
        libdbus.dbus_message_new_method_call.argtypes = [ctypes.c_char_p] * 4
        libdbus.dbus_connection_send_with_reply_and_block.restype = ctypes.c_void_p
        libdbus.dbus_connection_send_with_reply_and_block.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int,
                                                                     ctypes.c_void_p]
        libdbus.dbus_message_unref.argtypes = [ctypes.c_void_p]
        libdbus.dbus_message_get_type.argtypes = [ctypes.c_void_p]
        raw = libdbus.dbus_connection_open_private(address.encode(), None)
        libdbus.dbus_bus_register(raw, None)
        items_count = call(owner, '/org/a11y/atspi/cache', 'org.a11y.atspi.Cache', 'GetItems',
                           unpack=False).get_child_value(0).n_children()

        def cache_answer():
            request = libdbus.dbus_message_new_method_call(owner.encode(), b'/org/a11y/atspi/cache',
                                                           b'org.a11y.atspi.Cache', b'GetItems')
            started = time.perf_counter()
            reply = libdbus.dbus_connection_send_with_reply_and_block(raw, request, 60000, None)
            took = time.perf_counter() - started
            ok = reply and libdbus.dbus_message_get_type(reply) == 2  # a method return
            libdbus.dbus_message_unref(request)
            if reply:
                libdbus.dbus_message_unref(reply)
            return took, items_count if ok else 0

        def timed_walk():
            started = time.perf_counter()
            count = walk(app)
            return time.perf_counter() - started, count

        def in_main_loop():
            got = []

            def step():
                got.append(timed_walk())
                pyatspi.Registry.stop()
                return False

            GLib.timeout_add(10, step)
            pyatspi.Registry.start()
            return got[0]

        def cpu_seconds():
            # dvapp's own processor time (user and system), from its stat line.
            with open('/proc/%d/stat' % app_proc.pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')

        figures = []
        runs_of = [('cache answer', cache_answer), ("screen reader's walk", in_main_loop)]
        # A round trip per read takes minutes past some tens of thousands of
        # objects, all of it the client's and the bus's: left out there.
        if rows_count * ELEMENTS_PER_ROW <= ROUND_TRIP_WALK_MOST:
            runs_of.append(('walk, a round trip per read', timed_walk))
        else:
            print('atspi_walk: the walk of a round trip per read is left out above %d elements' %
                  ROUND_TRIP_WALK_MOST)
        for label, run in runs_of:
            before = cpu_seconds()
            runs = [run() for _ in range(rounds)]
            busy = (cpu_seconds() - before) / rounds
            median = statistics.median(t for t, _ in runs)
            figures.append((label, median, runs[0][1], busy))
        before = cpu_seconds()
        time.sleep(IDLE_SECONDS)
        idle = (cpu_seconds() - before) / IDLE_SECONDS
        print('atspi_walk: %d elements in the page' % (rows_count * ELEMENTS_PER_ROW))
        for label, median, count, busy in figures:
            print('atspi_walk: %-28s %6d objects  median of %d: %7.3f s  (ratio to 1 s: %.2f), dvapp busy %.2f s' %
                  (label, count, rounds, median, median, busy))
        print('atspi_walk: idle afterwards: dvapp busy %.0f%% of a core' % (idle * 100))
        return 0
    finally:
        atspi_desktop.stop(procs, work)

if __name__ == '__main__':
    sys.exit(main())
