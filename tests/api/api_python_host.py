#!/usr/bin/env python3
"""A host of the engine in Python, through ctypes alone: no header is read.

It finds each entry of the main table by its slot (docs/EMBEDDING.md,
"Hosts without the headers"), makes a window, gives the page a native
function, shows the page and runs the loop until the page closes its
window, then ends the engine. It prints "name=value" lines for the test that
starts it (tests/api/api_python_x11_test.cpp) and exits 0 when every step
answered.

    api_python_host.py LIBRARY     (the path of libdravin.so.1)
"""
import ctypes
import sys

# The slots this host calls: the table's version word fills the first
# 8 bytes, then slot n lies at 8 + 8 * n.
SLOT = {
    'api_get_version': 1,
    'api_load_html': 7,
    'api_set_callback': 8,
    'api_call_function': 16,
    'api_eval': 17,
    'api_create_window': 30,
    'api_value_init': 128,
    'api_value_clear': 129,
    'api_value_type': 133,
    'api_value_string_data': 134,
    'api_value_int_data': 136,
    'api_value_int_data_set': 137,
    'api_value_native_functor_set': 154,
    'api_set_variable': 176,
    'api_app_exec': 183,
    'api_window_command': 184,
}
DV_VERSION_TABLE, DV_VERSION_SLOTS = 5, 6
DV_WINDOW_MAIN, DV_WINDOW_TITLEBAR = 0x80, 0x2
DV_APP_RUN, DV_APP_SHUTDOWN = 1, 8
DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN = 1, 1
DV_T_UNDEFINED, DV_T_INT, DV_T_STRING = 0, 3, 5
DV_ENGINE_DESTROYED = 5
DV_SIZE_VALUE = 16


class Value(ctypes.Structure):
    """The 16-byte value record (dv_value)."""
    _fields_ = [('t', ctypes.c_uint32), ('u', ctypes.c_uint32), ('d', ctypes.c_uint64)]


class Rect(ctypes.Structure):
    _fields_ = [('left', ctypes.c_int32), ('top', ctypes.c_int32), ('right', ctypes.c_int32),
                ('bottom', ctypes.c_int32)]


class Notification(ctypes.Structure):
    """The header of every notification record: the code and the window."""
    _fields_ = [('code', ctypes.c_uint32), ('window', ctypes.c_void_p)]


# A native function: invoke(tag, argc, argv, result), and its release(tag).
INVOKE = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_uint32, ctypes.POINTER(Value), ctypes.POINTER(Value))
RELEASE = ctypes.CFUNCTYPE(None, ctypes.c_void_p)
# The host's callback: procedure(record, parameter).
HOST_CALLBACK = ctypes.CFUNCTYPE(ctypes.c_uint32, ctypes.c_void_p, ctypes.c_void_p)

SIGNATURES = {
    'api_get_version': (ctypes.c_uint32, [ctypes.c_uint32]),
    'api_load_html': (ctypes.c_int32, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_void_p]),
    'api_set_callback': (None, [ctypes.c_void_p, HOST_CALLBACK, ctypes.c_void_p]),
    'api_call_function': (ctypes.c_int32, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_uint32,
                                           ctypes.POINTER(Value), ctypes.POINTER(Value)]),
    'api_eval': (ctypes.c_int32, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_uint32, ctypes.POINTER(Value)]),
    'api_create_window': (ctypes.c_void_p, [ctypes.c_uint32, ctypes.POINTER(Rect), ctypes.c_void_p,
                                            ctypes.c_void_p, ctypes.c_void_p]),
    'api_value_init': (ctypes.c_uint32, [ctypes.POINTER(Value)]),
    'api_value_clear': (ctypes.c_uint32, [ctypes.POINTER(Value)]),
    'api_value_type': (ctypes.c_uint32, [ctypes.POINTER(Value), ctypes.POINTER(ctypes.c_uint32),
                                         ctypes.POINTER(ctypes.c_uint32)]),
    'api_value_string_data': (ctypes.c_uint32, [ctypes.POINTER(Value), ctypes.POINTER(ctypes.c_void_p),
                                                ctypes.POINTER(ctypes.c_uint32)]),
    'api_value_int_data': (ctypes.c_uint32, [ctypes.POINTER(Value), ctypes.POINTER(ctypes.c_int32)]),
    'api_value_int_data_set': (ctypes.c_uint32, [ctypes.POINTER(Value), ctypes.c_int32, ctypes.c_uint32,
                                                 ctypes.c_uint32]),
    'api_value_native_functor_set': (ctypes.c_uint32, [ctypes.POINTER(Value), INVOKE, RELEASE, ctypes.c_void_p]),
    'api_set_variable': (ctypes.c_int32, [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(Value)]),
    'api_app_exec': (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_size_t, ctypes.c_size_t]),
    'api_window_command': (ctypes.c_int32, [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_size_t, ctypes.c_size_t]),
}


def say(name, value):
    print(f'{name}={value}', flush=True)


def utf16(text):
    """A text as the engine takes it: UTF-16LE units, a zero unit after them."""
    return (text + '\0').encode('utf-16-le')


class Engine:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.lib.api_get_table.restype = ctypes.c_void_p
        self.lib.api_get_table.argtypes = []
        self.table = self.lib.api_get_table()
        self.version = ctypes.c_uint32.from_address(self.table).value
        self.entries = {}

    def entry(self, name):
        if name not in self.entries:
            restype, argtypes = SIGNATURES[name]
            address = ctypes.c_void_p.from_address(self.table + 8 + 8 * SLOT[name]).value
            if not address:
                raise RuntimeError(f'slot {SLOT[name]} ({name}) is empty')
            self.entries[name] = ctypes.CFUNCTYPE(restype, *argtypes)(address)
        return self.entries[name]

    def __getattr__(self, name):
        return self.entry(name)

    def text_of(self, value):
        units = ctypes.c_void_p()
        count = ctypes.c_uint32()
        if self.api_value_string_data(ctypes.byref(value), ctypes.byref(units), ctypes.byref(count)) != 0:
            return None
        return ctypes.string_at(units.value, 2 * count.value).decode('utf-16-le')

    def int_of(self, value):
        out = ctypes.c_int32()
        return out.value if self.api_value_int_data(ctypes.byref(value), ctypes.byref(out)) == 0 else None


PAGE = b"""<html><body><p id=p>x</p><script>
function twice(n) { return host_add(n, n); }
const thrown = host_throws();
globalThis.thrownType = typeof thrown;
setTimeout(() => Window.this.close(), 50);
</script></body></html>"""


def main():
    engine = Engine(sys.argv[1])
    say('version', engine.version)
    say('table_version', engine.api_get_version(DV_VERSION_TABLE))
    say('slots', engine.api_get_version(DV_VERSION_SLOTS))
    say('value_size', ctypes.sizeof(Value))

    # The native functions live until their release is called: the ctypes
    # objects are kept here for the process's life.
    released = []

    def add(tag, argc, argv, result):
        total = sum(engine.int_of(argv[i]) or 0 for i in range(argc))
        engine.api_value_int_data_set(result, total, DV_T_INT, 0)

    def throws(tag, argc, argv, result):
        raise ValueError('a host exception')

    def release(tag):
        released.append(tag)

    kept = [INVOKE(add), INVOKE(throws), RELEASE(release)]
    for name, invoke in (('host_add', kept[0]), ('host_throws', kept[1])):
        fn = Value()
        engine.api_value_init(ctypes.byref(fn))
        engine.api_value_native_functor_set(ctypes.byref(fn), invoke, kept[2], None)
        say('set_' + name, engine.api_set_variable(None, name.encode(), ctypes.byref(fn)))
        engine.api_value_clear(ctypes.byref(fn))

    frame = Rect(0, 0, 240, 160)
    window = engine.api_create_window(DV_WINDOW_MAIN | DV_WINDOW_TITLEBAR, ctypes.byref(frame), None, None, None)
    say('window', int(bool(window)))
    if not window:
        return 1
    destroyed = []

    def on_notification(record, param):
        if Notification.from_address(record).code == DV_ENGINE_DESTROYED:
            destroyed.append(1)
        return 0

    callback = HOST_CALLBACK(on_notification)
    engine.api_set_callback(window, callback, None)
    say('load', engine.api_load_html(window, PAGE, len(PAGE), None))

    arg, out = Value(), Value()
    engine.api_value_init(ctypes.byref(arg))
    engine.api_value_init(ctypes.byref(out))
    engine.api_value_int_data_set(ctypes.byref(arg), 21, DV_T_INT, 0)
    say('call', engine.api_call_function(window, b'twice', 1, ctypes.byref(arg), ctypes.byref(out)))
    say('twice', engine.int_of(out))
    engine.api_value_clear(ctypes.byref(out))
    script = utf16("document.$('#p').textContent + thrownType")
    say('eval', engine.api_eval(window, script, len(script) // 2 - 1, ctypes.byref(out)))
    say('text', engine.text_of(out))
    engine.api_value_clear(ctypes.byref(out))
    engine.api_value_clear(ctypes.byref(arg))

    engine.api_window_command(window, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0)
    say('run', engine.api_app_exec(DV_APP_RUN, 0, 0))
    say('destroyed', len(destroyed))
    say('shutdown', engine.api_app_exec(DV_APP_SHUTDOWN, 0, 0))
    say('released', len(released))
    return 0


if __name__ == '__main__':
    sys.exit(main())
