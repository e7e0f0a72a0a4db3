#!/usr/bin/env python3
"""Random track-sizing systems of the grid layout, solved by an outside
Cassowary solver (python3-kiwisolver) as the oracle of the engine's own.

  grid_systems.py generate OUT [--seed N] [--count N] [--tracks N --spans M]
      writes OUT: each system's inputs and the values the peer gives
      (--tracks / --spans: every system that large, for the benchmark)
  grid_systems.py --check FILE
      solves the stored systems again with the peer and compares (exit 77
      when the peer is not installed, 1 on a difference)
  grid_systems.py --time FILE [--repeat N]
      prints the peer's time (constraint building and update) in seconds

A system is what the grid's sizing hands to the solver: entries with a
gap (fixed or flexible) and, but for the trailing sentinel, a track (rigid
or flexible, with a minimum and an optional maximum), the required total,
and spanning requirements with a minimum and an optional maximum. The
constraints are added in the grid's own order with its strengths.

File format, one record per line:
  system AVAILABLE ENTRIES SPANS
  entry GAP GAP_FLEX MIN MAX FLEX      (MAX -1: none; the last entry is the sentinel)
  span FIRST LAST MIN MAX
  refused I...                          (indexes of spans whose minimum was refused)
  values U G0 S0 G1 S1 ... GN           (the peer's values, GN the sentinel's gap)
"""
import random
import sys
import time


def import_peer():
    try:
        import kiwisolver
        return kiwisolver
    except ImportError:
        pass
    # The Debian package installs for the system interpreter.
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        import kiwisolver
        return kiwisolver
    except ImportError:
        return None


def make_system(rnd, tracks=None, spans=None):
    n = tracks if tracks is not None else rnd.randint(1, 8)
    entries = []
    for i in range(n + 1):
        gap = rnd.choice([0, 0, 4, 10, 15])
        gap_flex = rnd.choice([0, 0, 0, 500, 1000])
        if i == n:
            entries.append((gap, gap_flex, 0, -1, 0))
            break
        flex = rnd.choice([0, 0, 1000, 2000, 3000, 500])
        mn = rnd.choice([0, 10, 20, 50, 80, 100, 120])
        mx = rnd.choice([-1, -1, -1, mn + rnd.choice([0, 30, 100])])
        entries.append((gap, gap_flex, mn, mx, flex))
    reqs = []
    for _ in range(spans if spans is not None else rnd.randint(0, 3)):
        if n < 2:
            break
        f = rnd.randint(0, n - 2)
        l = rnd.randint(f + 1, n - 1)
        mn = rnd.choice([50, 150, 300, 600, 1200])
        mx = rnd.choice([-1, -1, mn + 200])
        reqs.append((f, l, mn, mx))
    available = rnd.choice([0, 100, 300, 450, 800, 1500])
    return available, entries, reqs


def solve(kiwi, available, entries, reqs):
    """The peer's values with the refused spanning minimums left out.

    After refusing a constraint the peer keeps part of it in its tableau, so
    the system is built again without every minimum refused so far until a
    build refuses nothing new: the values are those of the constraints that
    were accepted, and nothing else."""
    skip = set()
    while True:
        refused, values = build(kiwi, available, entries, reqs, skip)
        if set(refused) == skip:
            return sorted(skip), values
        skip |= set(refused)


def build(kiwi, available, entries, reqs, skip, stop=True):
    s = kiwi.Solver()
    u = kiwi.Variable()
    s.addEditVariable(u, 1.0)
    total = 0
    gaps, sizes = [], []
    last = len(entries) - 1
    for i, (gap, gap_flex, mn, mx, flex) in enumerate(entries):
        g = kiwi.Variable()
        gaps.append(g)
        total = total + g
        s.addEditVariable(g, 1.0)
        if gap_flex <= 0:
            s.addConstraint(g == gap)
        else:
            s.addConstraint((g >= gap) | 0.9)
            s.addConstraint((gap_flex * u == g) | 0.6)
        if i == last:
            break
        v = kiwi.Variable()
        sizes.append(v)
        total = total + v
        s.addEditVariable(v, 1.0)
        if flex <= 0:
            s.addConstraint((v == mn) | 0.96)
        else:
            s.addConstraint((v >= mn) | 0.9)
            s.addConstraint((flex * u == v) | 0.6)
        if mx >= 0:
            s.addConstraint((v <= mx) | 0.93)
    s.addConstraint(total == available)
    refused = []
    for k, (f, l, mn, mx) in enumerate(reqs):
        if k in skip:
            refused.append(k)
            continue
        x = sizes[f] + 0
        for i in range(f + 1, l + 1):
            x = x + sizes[i] + gaps[i]
        try:
            s.addConstraint(x >= mn)
        except kiwi.UnsatisfiableConstraint:
            refused.append(k)
            if stop:
                break
            continue
        if mx >= 0:
            s.addConstraint((x <= mx) | 0.5)
    s.updateVariables()
    values = [u.value()]
    for i in range(len(entries)):
        values.append(gaps[i].value())
        if i < last:
            values.append(sizes[i].value())
    return refused, values


def write(out, systems, results):
    with open(out, "w") as f:
        for (available, entries, reqs), (refused, values) in zip(systems, results):
            f.write("system %d %d %d\n" % (available, len(entries), len(reqs)))
            for e in entries:
                f.write("entry %d %d %d %d %d\n" % e)
            for r in reqs:
                f.write("span %d %d %d %d\n" % r)
            f.write("refused" + "".join(" %d" % k for k in refused) + "\n")
            f.write("values" + "".join(" %r" % v for v in values) + "\n")


def read(path):
    systems, results = [], []
    cur = None
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] == "system":
            cur = [int(w[1]), [], []]
            systems.append(cur)
        elif w[0] == "entry":
            cur[1].append(tuple(int(x) for x in w[1:]))
        elif w[0] == "span":
            cur[2].append(tuple(int(x) for x in w[1:]))
        elif w[0] == "refused":
            results.append([[int(x) for x in w[1:]], None])
        elif w[0] == "values":
            results[-1][1] = [float(x) for x in w[1:]]
    return [tuple(s) for s in systems], results


def main(argv):
    kiwi = import_peer()
    if kiwi is None:
        print("python3-kiwisolver is not installed: skipped")
        return 77
    if len(argv) >= 2 and argv[0] == "generate":
        seed = int(argv[argv.index("--seed") + 1]) if "--seed" in argv else 1
        count = int(argv[argv.index("--count") + 1]) if "--count" in argv else 200
        rnd = random.Random(seed)
        if "--tracks" in argv:
            tracks = int(argv[argv.index("--tracks") + 1])
            spans = int(argv[argv.index("--spans") + 1]) if "--spans" in argv else 0
            systems = [make_system(rnd, tracks=tracks, spans=spans) for _ in range(count)]
        else:
            systems = [make_system(rnd) for _ in range(count)]
            # A few large ones: many tracks, many spanning children.
            systems += [make_system(rnd, tracks=60, spans=12) for _ in range(3)]
        results = [solve(kiwi, *s) for s in systems]
        write(argv[1], systems, results)
        return 0
    if len(argv) == 2 and argv[0] == "--check":
        systems, stored = read(argv[1])
        bad = 0
        for n, (sysm, (refused, values)) in enumerate(zip(systems, stored)):
            r, v = solve(kiwi, *sysm)
            if r != refused or len(v) != len(values) or any(
                    abs(a - b) > 1e-6 for a, b in zip(v, values)):
                print("system %d differs: %s %s / %s %s" % (n, r, v, refused, values))
                bad += 1
        print("%d systems, %d differ" % (len(systems), bad))
        return 1 if bad else 0
    if len(argv) >= 2 and argv[0] == "--time":
        repeat = int(argv[argv.index("--repeat") + 1]) if "--repeat" in argv else 20
        systems, _ = read(argv[1])
        start = time.perf_counter()
        # One build per system, as the grid does it: the rebuilds that
        # make the stored values sound are not the peer's own work.
        for _ in range(repeat):
            for sysm in systems:
                build(kiwi, *sysm, set(), stop=False)
        print("%.9f" % ((time.perf_counter() - start) / repeat))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
