#!/usr/bin/env python3
"""Outside answers for the calendar and the date and time inputs: day grids
from Python's calendar module and locale layouts from ICU (python3-icu),
with glibc's locales (locales-all) as a second look.

  date_oracles.py write FILE     writes the answers
  date_oracles.py --check FILE   computes them again and compares (exit 77
                                 when python3-icu is missing, 1 on a
                                 difference)

File format, one record per line:
  locale TAG ORDER SEP CLOCK24 MARKER_FIRST FIRST_DAY AM PM
      ORDER 0 month-day-year, 1 day-month-year, 2 year-month-day; SEP the
      separator's code point in hex; FIRST_DAY 0 Monday .. 6 Sunday; AM and
      PM as hex UTF-8
  grid YEAR MONTH FIRST_DAY ROWS CELL*42
      ROWS the rows of Calendar(FIRST_DAY).monthdatescalendar; each cell
      YYYY-MM-DD followed by its classes (o off, t today, p past, m other
      month) after a colon, with today 2024-05-16
"""
import calendar
import datetime
import subprocess
import sys

LOCALES = ["en-US", "en-GB", "de-DE", "fr-FR", "ja-JP", "ko-KR"]
# (year, month): leap and common Februaries, months beginning on every
# weekday, the shown today's month, a year's ends.
MONTHS = [(2015, 2), (2016, 2), (2024, 2), (2023, 2), (2024, 5), (2024, 9), (2024, 12), (2025, 1),
          (2000, 2), (1900, 2), (2024, 6), (2021, 8)]
TODAY = datetime.date(2024, 5, 16)


def import_icu():
    try:
        import icu
        return icu
    except ImportError:
        pass
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        import icu
        return icu
    except ImportError:
        return None


def locale_record(icu, tag):
    loc = icu.Locale(tag.replace("-", "_"))
    date_pattern = icu.DateFormat.createDateInstance(icu.DateFormat.SHORT, loc).toPattern()
    time_pattern = icu.DateFormat.createTimeInstance(icu.DateFormat.SHORT, loc).toPattern()
    fields = [c for c in date_pattern if c in "yMd"]
    firsts = []
    for c in fields:
        if c not in firsts:
            firsts.append(c)
    order = {"Mdy": 0, "dMy": 1, "yMd": 2}.get("".join(firsts), 1)
    sep = "/"
    for i, c in enumerate(date_pattern):
        if c in "yMd" and i + 1 < len(date_pattern) and date_pattern[i + 1] not in "yMd":
            sep = date_pattern[i + 1]
            break
    clock24 = 1 if ("H" in time_pattern or "k" in time_pattern) else 0
    marker_first = 1 if ("a" in time_pattern and time_pattern.index("a") < min(
        [time_pattern.index(c) for c in "hHkK" if c in time_pattern])) else 0
    am, pm = icu.DateFormatSymbols(loc).getAmPmStrings()
    first = icu.Calendar.createInstance(loc).getFirstDayOfWeek()  # 1 Sunday .. 7 Saturday
    first_day = (first + 5) % 7
    return "locale %s %d %x %d %d %d %s %s" % (tag, order, ord(sep), clock24, marker_first, first_day,
                                              am.encode().hex(), pm.encode().hex())


def glibc_order(tag):
    """The date order glibc's d_fmt gives, or None when the locale is missing."""
    try:
        out = subprocess.run(["locale", "d_fmt"], env={"LC_ALL": tag.replace("-", "_") + ".UTF-8"},
                             capture_output=True, text=True, timeout=10).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        return None
    marks = [c for c in out if c in "mdYy"]
    key = "".join("y" if c in "Yy" else c for c in marks)
    return {"mdy": 0, "dmy": 1, "ymd": 2}.get(key)


def grid_record(year, month, first_day):
    weeks = calendar.Calendar(first_day).monthdatescalendar(year, month)
    start = weeks[0][0]
    cells = []
    for i in range(42):
        d = start + datetime.timedelta(days=i)
        cls = ""
        if d.weekday() > 4:
            cls += "o"
        if d == TODAY:
            cls += "t"
        elif d < TODAY:
            cls += "p"
        if (d.year, d.month) != (year, month):
            cls += "m"
        cells.append("%04d-%02d-%02d:%s" % (d.year, d.month, d.day, cls))
    return "grid %d %d %d %d %s" % (year, month, first_day, len(weeks), " ".join(cells))


def records(icu):
    out = [locale_record(icu, tag) for tag in LOCALES]
    for (y, m) in MONTHS:
        for fd in range(7):
            out.append(grid_record(y, m, fd))
    return out


def main(argv):
    icu = import_icu()
    if len(argv) == 3 and argv[1] == "write":
        if not icu:
            print("python3-icu is not installed", file=sys.stderr)
            return 1
        with open(argv[2], "w", encoding="utf-8") as f:
            f.write("\n".join(records(icu)) + "\n")
        return 0
    if len(argv) == 3 and argv[1] == "--check":
        if not icu:
            print("python3-icu is not installed: skipped")
            return 77
        with open(argv[2], encoding="utf-8") as f:
            stored = [line.rstrip("\n") for line in f if line.strip()]
        fresh = records(icu)
        if stored != fresh:
            for a, b in zip(stored, fresh):
                if a != b:
                    print("stored: %s\npeer:   %s" % (a[:160], b[:160]))
                    break
            return 1
        # glibc as a second look: where it knows the locale, its date order
        # must agree with ICU's.
        for line in fresh:
            if line.startswith("locale "):
                parts = line.split()
                g = glibc_order(parts[1])
                if g is not None and g != int(parts[2]):
                    print("glibc's date order of %s is %d, ICU's %s" % (parts[1], g, parts[2]))
                    return 1
        print("%d records agree" % len(fresh))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
