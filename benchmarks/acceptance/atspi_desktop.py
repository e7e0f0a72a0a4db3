"""The private desktop of the accessibility benchmarks (atspi_walk.py,
atspi_caret.py, atspi_list.py): an Xvfb and a session bus of their own, on
which at-spi2-core starts the accessibility bus and its registry when a
client first asks, and the end of every program a run started.

start(work) starts both and points this process's environment at them
(DISPLAY, DBUS_SESSION_BUS_ADDRESS, a runtime folder inside `work`); it
returns the list of processes, to which the run adds its own programs;
stop(procs, work) ends them, last first, and removes `work`; read_whole(proc)
asks a program the cache answer, as a reader's client library asks it of
an application it meets.
"""
import os
import shutil
import subprocess


def start(work):
    procs = []
    # The server picks a free display and writes its number once it
    # listens, and never resets (a reset when its last client leaves
    # refuses a client that connects meanwhile); the accessibility bus's
    # launcher puts its socket in a runtime folder of this run's own (the
    # shared default would hand another run's clients this bus, or this
    # run's clients theirs).
    ready, told = os.pipe()
    procs.append(subprocess.Popen(['Xvfb', '-displayfd', str(told), '-screen', '0', '1024x768x24', '-nolisten', 'tcp',
                                   '-noreset'],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(told,)))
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
    return procs


def stop(procs, work):
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
    shutil.rmtree(work, ignore_errors=True)


def pump(seconds):
    """Runs the client's main loop for the time given, so that the events
    the program sends meanwhile reach their listeners."""
    import time
    from gi.repository import GLib
    end = time.perf_counter() + seconds
    ctx = GLib.MainContext.default()
    while time.perf_counter() < end:
        while ctx.pending():
            ctx.iteration(False)
        time.sleep(0.0005)


def read_whole(proc, seconds=60):
    """The count of objects in the cache answer of the program's
    connection on the accessibility bus (found by its process)."""
    from gi.repository import Gio, GLib
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync('org.a11y.Bus', '/org/a11y/bus', 'org.a11y.Bus', 'GetAddress', None,
                                GLib.VariantType('(s)'), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
    a11y = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)

    def call(dest, path, iface, member, args=None, reply=None):
        return a11y.call_sync(dest, path, iface, member, args, GLib.VariantType(reply) if reply else None,
                              Gio.DBusCallFlags.NONE, int(seconds * 1000), None)

    names = call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'ListNames',
                 reply='(as)').unpack()[0]
    owner = next(n for n in names if n.startswith(':') and call(
        'org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'GetConnectionUnixProcessID',
        GLib.Variant('(s)', (n,)), '(u)').unpack()[0] == proc.pid)
    count = call(owner, '/org/a11y/atspi/cache', 'org.a11y.atspi.Cache', 'GetItems').get_child_value(0).n_children()
    a11y.close_sync(None)
    return count
