#!/usr/bin/env python3
"""Reference calendar for the date tests: random instants of years 1-9999.

Prints one line per instant:
    ticks year month day hour minute second microsecond weekday yday
where ticks counts 100 ns since 1601-01-01 00:00:00 (proleptic Gregorian),
weekday is 0 for Monday and yday counts from 0.
Usage: datetime_reference.py SEED COUNT
"""
import datetime
import random
import sys

EPOCH = datetime.datetime(1601, 1, 1)
FIXED = [
    datetime.datetime(1, 1, 1),
    datetime.datetime(1, 12, 31, 23, 59, 59, 999999),
    datetime.datetime(4, 2, 29, 12),
    datetime.datetime(100, 3, 1),
    datetime.datetime(400, 2, 29),
    datetime.datetime(1600, 12, 31, 23, 59, 59, 999999),
    datetime.datetime(1601, 1, 1),
    datetime.datetime(1900, 2, 28), datetime.datetime(1900, 3, 1),
    datetime.datetime(1970, 1, 1),
    datetime.datetime(2000, 2, 29), datetime.datetime(2000, 12, 31),
    datetime.datetime(2100, 3, 1),
    datetime.datetime(9999, 12, 31, 23, 59, 59, 999999),
]


def line(dt):
    d = dt - EPOCH
    ticks = ((d.days * 86400 + d.seconds) * 1000000 + d.microseconds) * 10
    return "%d %d %d %d %d %d %d %d %d %d" % (
        ticks, dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second,
        dt.microsecond, dt.weekday(), dt.timetuple().tm_yday - 1)


def main():
    rnd = random.Random(int(sys.argv[1]))
    count = int(sys.argv[2])
    lo = datetime.datetime(1, 1, 1)
    span = int((datetime.datetime(9999, 12, 31, 23, 59, 59, 999999) - lo) / datetime.timedelta(microseconds=1))
    out = [line(dt) for dt in FIXED]
    for _ in range(count):
        out.append(line(lo + datetime.timedelta(microseconds=rnd.randrange(span + 1))))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
