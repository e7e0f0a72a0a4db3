#!/usr/bin/env python3
"""The path data oracle: python3-svgelements (a test-only Debian package)
reads a corpus of SVG path data into absolute segments, one line per path:
the data, a tab, then the segments as "M x,y", "L x,y", "C x,y x,y x,y",
"Q x,y x,y", "A s x,y" (s: 1 when the arc turns the positive way) and "Z".
Lines and moves, horizontal and vertical lines alike, are written with
their end points only.

  svg_path_oracle.py OUT          writes the answers
  svg_path_oracle.py --check OUT  computes them again and compares

Exit status 77 (skipped) when svgelements is not installed."""
import sys

CORPUS = [
    "M10 10 20 20",
    "m10 10 20 20",
    "M10,10L20,10L20,20z",
    "M10,10L20,10L20,20z m5 5 l1 1",
    "M0 0 C0 10 10 10 10 0 S20 -10 20 0",
    "M0 0 Q 5 10 10 0 T 20 0 t 10 0",
    "M0 0 L10 0 S20 10 30 0",
    "M0 0 H10 T20 0",
    "M5 5 h10 v10 H0 V0 z",
    "M5 5 c1 1 2 2 3 3 s1 1 2 2 s-1 3 4 4",
    "M5 5 q1 1 2 2 t2 2 t-1 3",
    "M10-5-5-10",
    "M.5.5.5.5",
    "M1e1 2E-1L-.5e1+3",
    "M0,0 10,0 10,10 0,10z M20 20 30 20 30 30z",
    "M 100 100 L 300 100 L 200 300 z",
    "M0 0 A 10 10 0 0 0 20 0",
    "M0 0 A 10 10 0 0 1 20 0",
    "M0 0 A 25 25 0 1 0 20 0",
    "M0 0 A 25 25 0 1 1 20 0",
    "M0 0 a 10 5 30 0 1 20 10 a 10 5 -30 1 0 -20 -10",
    "M0 0 A10 10 0 1110 10",
    "M0 0 A10 10 0 0,1 10,10 L 20 20",
    "M 10 10 C 20 20, 40 20, 50 10 C 60 0 70 0 80 10",
    "M2,3c1.5-2.5,4-3,6-1s3.5,4.5,6,2",
    "m 0,0 c 10,0 10,10 0,10 z m 20,0 q 5,-10 10,0 z",
    "M 0 0 L 10 10 Z L 20 0",
    "M0 0 C1 2 3 4 5 6 T 10 10",
    "M0 0 Q1 2 3 4 S 10 10 12 12",
]


def fmt(v):
    r = round(v, 6)
    if r == int(r):
        return str(int(r))
    return ("%.6f" % r).rstrip("0").rstrip(".")


def pt(p):
    return "%s,%s" % (fmt(p.x), fmt(p.y))


def segments(data, svg):
    out = []
    for seg in svg.Path(data):
        name = type(seg).__name__
        if name == "Move":
            out.append("M " + pt(seg.end))
        elif name == "Line":
            out.append("L " + pt(seg.end))
        elif name == "CubicBezier":
            out.append("C %s %s %s" % (pt(seg.control1), pt(seg.control2), pt(seg.end)))
        elif name == "QuadraticBezier":
            out.append("Q %s %s" % (pt(seg.control), pt(seg.end)))
        elif name == "Arc":
            out.append("A %d %s" % (1 if seg.sweep > 0 else 0, pt(seg.end)))
        elif name == "Close":
            out.append("Z")
        else:
            raise SystemExit("unknown segment " + name)
    return " ".join(out)


def main():
    try:
        import svgelements as svg
    except ImportError:
        print("python3-svgelements is not installed: skipped")
        return 77
    args = sys.argv[1:]
    check = args[:1] == ["--check"]
    path = args[-1]
    lines = ["%s\t%s" % (d, segments(d, svg)) for d in CORPUS]
    text = "\n".join(lines) + "\n"
    if not check:
        with open(path, "w") as f:
            f.write(text)
        return 0
    with open(path) as f:
        stored = f.read()
    if stored != text:
        print("the stored answers differ from svgelements' reading:")
        for a, b in zip(stored.splitlines(), lines):
            if a != b:
                print("  stored:", a)
                print("  now:   ", b)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
