#!/usr/bin/python3
"""A keystroke listener on the desktop's accessibility bus, as a screen
reader registers one: every key event the registry forwards is written to
FILE as a line "pressed|released<TAB>event string<TAB>is text", and a
press or release of the key whose string is CONSUMED is consumed (the
application must drop it). Prints "ready" once registered; runs until it is
ended. Usage: key_listener.py FILE CONSUMED
"""
import sys
import warnings

warnings.filterwarnings('ignore', category=DeprecationWarning)

import pyatspi  # noqa: E402


def main():
    out, consumed = sys.argv[1], sys.argv[2]

    def on_key(event):
        kind = 'pressed' if event.type == pyatspi.KEY_PRESSED_EVENT else 'released'
        with open(out, 'a', encoding='utf-8') as f:
            f.write('%s\t%s\t%s\n' % (kind, event.event_string, bool(event.is_text)))
        return event.event_string == consumed

    pyatspi.Registry.registerKeystrokeListener(on_key, mask=pyatspi.allModifiers(),
                                               kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
                                               synchronous=True, preemptive=True)
    print('ready', flush=True)
    pyatspi.Registry.start()


if __name__ == '__main__':
    main()
