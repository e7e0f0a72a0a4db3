"""Starts the screen reader Orca as its own launcher starts it, without the
launcher's watch over other instances: that one ends every other Orca of the
user (with --replace) or refuses to start beside one, and a test's reader
runs beside those of other runs and the user's own.
Usage: orca_alone.py PREFS_FOLDER [--debug-file FILE]"""
import sys
import warnings

warnings.filterwarnings('ignore', category=DeprecationWarning)

from orca import debug, orca  # noqa: E402


def main():
    prefs = sys.argv[1]
    if sys.argv[2:3] == ['--debug-file']:
        debug.debugLevel = debug.LEVEL_ALL
        debug.eventDebugLevel = debug.LEVEL_OFF
        debug.debugFile = open(sys.argv[3], 'w')
    manager = orca.getSettingsManager()
    manager.activate(prefs, {})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == '__main__':
    sys.exit(main())
