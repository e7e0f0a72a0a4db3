#!/usr/bin/env python3
"""Writes the engine's built-in icon list (engine/builtin/files/dravin-icons.txt).

One icon a line: "name;x y width height;path data". The artwork is built from
a few primitives: closed polygons, rectangles, circles and rings. Shapes never
overlap, and holes wind against their outline, so an icon draws the same
under the non-zero and the even-odd fill rule. Coordinates stay inside the
icon's box and are never negative (negative coordinates count from the far
edge of the box in path data).

  python3 tools/resources/make_icons.py > engine/builtin/files/dravin-icons.txt
"""
import math

ICONS = []


def n(v):
    v = round(v, 1)
    return str(int(v)) if v == int(v) else str(v)


def poly(*pts):
    pts = list(pts)
    s = "M" + n(pts[0][0]) + " " + n(pts[0][1])
    for x, y in pts[1:]:
        s += "L" + n(x) + " " + n(y)
    return s + "Z"


def rev(*pts):
    return poly(*reversed(pts))


def rect(x, y, w, h):
    return poly((x, y), (x + w, y), (x + w, y + h), (x, y + h))


def hole(x, y, w, h):
    return poly((x, y), (x, y + h), (x + w, y + h), (x + w, y))


def frame(x, y, w, h, t):
    return rect(x, y, w, h) + hole(x + t, y + t, w - 2 * t, h - 2 * t)


def circle(cx, cy, r, inner=False):
    # Two half arcs; sweep 1 runs clockwise on screen, 0 against it.
    sw = "0" if inner else "1"
    return ("M" + n(cx - r) + " " + n(cy) + "A" + n(r) + " " + n(r) + " 0 1 " + sw + " " + n(cx + r) + " " + n(cy) +
            "A" + n(r) + " " + n(r) + " 0 1 " + sw + " " + n(cx - r) + " " + n(cy) + "Z")


def ring(cx, cy, r_out, r_in):
    return circle(cx, cy, r_out) + circle(cx, cy, r_in, True)


def rotate(pts, cx, cy, deg):
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in pts]


def bar(x1, y1, x2, y2, t):
    """A straight stroke of thickness t as a polygon."""
    dx, dy = x2 - x1, y2 - y1
    d = math.hypot(dx, dy)
    nx, ny = -dy / d * t / 2, dx / d * t / 2
    return poly((x1 + nx, y1 + ny), (x2 + nx, y2 + ny), (x2 - nx, y2 - ny), (x1 - nx, y1 - ny))


def arrow(direction, cx=240, cy=240, length=360, shaft=80, head=200, head_len=160):
    """A one-piece arrow pointing right, turned to the direction."""
    x0, x1 = cx - length / 2, cx + length / 2
    xh = x1 - head_len
    pts = [(x0, cy - shaft / 2), (xh, cy - shaft / 2), (xh, cy - head / 2), (x1, cy), (xh, cy + head / 2),
           (xh, cy + shaft / 2), (x0, cy + shaft / 2)]
    deg = {"right": 0, "down": 90, "left": 180, "up": 270}[direction]
    return poly(*rotate(pts, cx, cy, deg))


def triangle(direction, cx, cy, size):
    pts = [(cx - size / 2, cy - size), (cx + size / 2, cy), (cx - size / 2, cy + size)]
    deg = {"right": 0, "down": 90, "left": 180, "up": 270}[direction]
    return poly(*rotate(pts, cx, cy, deg))


def chevron(direction, cx, cy, size, t):
    pts = [(cx - size / 2, cy - size), (cx - size / 2 + t, cy - size), (cx + size / 2 + t, cy),
           (cx - size / 2 + t, cy + size), (cx - size / 2, cy + size), (cx + size / 2, cy)]
    deg = {"right": 0, "down": 90, "left": 180, "up": 270}[direction]
    return poly(*rotate(pts, cx, cy, deg))


def plus_points(cx, cy, size, t):
    a, b = size / 2, t / 2
    return [(cx - b, cy - a), (cx + b, cy - a), (cx + b, cy - b), (cx + a, cy - b), (cx + a, cy + b),
            (cx + b, cy + b), (cx + b, cy + a), (cx - b, cy + a), (cx - b, cy + b), (cx - a, cy + b),
            (cx - a, cy - b), (cx - b, cy - b)]


def plus(cx, cy, size, t):
    return poly(*plus_points(cx, cy, size, t))


def cross(cx, cy, size, t, inner=False):
    pts = rotate(plus_points(cx, cy, size, t), cx, cy, 45)
    return rev(*pts) if inner else poly(*pts)


def spokes(cx, cy, count, length, t, start=0):
    """A star of `count` bars of thickness t from the centre, as one outline."""
    pts = []
    half = 180.0 / count
    inner = t / 2 / math.sin(math.radians(half))
    for k in range(count):
        a = math.radians(start + k * 360.0 / count)
        d = (math.cos(a), math.sin(a))
        q = (-d[1], d[0])
        b = a - math.radians(half)
        pts.append((cx + inner * math.cos(b), cy + inner * math.sin(b)))
        pts.append((cx + length * d[0] - t / 2 * q[0], cy + length * d[1] - t / 2 * q[1]))
        pts.append((cx + length * d[0] + t / 2 * q[0], cy + length * d[1] + t / 2 * q[1]))
    return poly(*pts)


def arc_points(cx, cy, r, a0, a1, step=10):
    count = max(1, int(abs(a1 - a0) / step))
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * k / count)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * k / count))) for k in range(count + 1)]


def arc_arrow(cx, cy, r_out, r_in, a0, a1, head=30):
    """A ring segment from angle a0 to a1 (degrees, on screen) with an arrow
    head at a1 pointing on along the way."""
    sign = 1 if a1 > a0 else -1
    mid, wing = (r_out + r_in) / 2, (r_out - r_in)
    at = lambda r, a: (cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
    pts = arc_points(cx, cy, r_out, a0, a1)
    pts += [at(r_out + wing, a1), at(mid, a1 + sign * head), at(r_in - wing, a1)]
    pts += arc_points(cx, cy, r_in, a1, a0)
    return poly(*pts)


def gear(cx, cy, r_root, r_tip, teeth, r_hole):
    pts = []
    step = 360.0 / teeth
    for k in range(teeth):
        a = k * step
        for da, r in ((-0.25, r_root), (-0.12, r_tip), (0.12, r_tip), (0.25, r_root)):
            pts.append((cx + r * math.cos(math.radians(a + da * step)), cy + r * math.sin(math.radians(a + da * step))))
    return poly(*pts) + circle(cx, cy, r_hole, True)


def tick(cx, cy, size, t):
    s = size / 2
    return poly((cx - s, cy), (cx - s + t, cy - t), (cx - s / 3, cy + s / 3), (cx + s - t, cy - s + t / 2),
                (cx + s, cy - s + t * 1.5), (cx - s / 3, cy + s / 3 + t * 1.2))


def lines(widths, x, y, gap, t, align="left", full=400):
    out = ""
    for i, w in enumerate(widths):
        xx = x if align == "left" else (x + full - w if align == "right" else x + (full - w) / 2)
        out += rect(xx, y + i * gap, w, t)
    return out


def add(name, data, w=480, box=None):
    if box is None:
        box = (0, 0, w, 480)
    ICONS.append((name, box, data))


# --- the icons, in the list's order ------------------------------------------------------
add("above", arrow("up", 240, 170, 260, 70, 180, 120) + rect(60, 350, 360, 60))
add("align-center", lines([400, 240, 400, 240], 40, 70, 100, 50, "center"))
add("align-left", lines([400, 240, 400, 240], 40, 70, 100, 50, "left"))
add("align-right", lines([400, 240, 400, 240], 40, 70, 100, 50, "right"))
add("arrow-down", arrow("down"))
add("arrow-left", arrow("left"))
add("arrow-right", arrow("right"))
add("arrow-up", arrow("up"))
add("at", ring(240, 240, 200, 150) + ring(240, 240, 80, 40))
add("attach", frame(170, 40, 140, 400, 40) + rect(230, 120, 20, 240), 480)
add("audio-description", frame(20, 100, 440, 280, 30) + rect(90, 180, 60, 120) + triangle("right", 220, 240, 80) +
    rect(300, 180, 30, 120) + rect(360, 160, 30, 160))
add("audio", poly((40, 180), (140, 180), (260, 60), (260, 420), (140, 300), (40, 300)) + rect(310, 200, 40, 80) +
    rect(390, 140, 40, 200))
add("ban", ring(240, 240, 200, 150) + bar(140, 140, 340, 340, 50))
add("bars", lines([400, 400, 400], 40, 90, 130, 50))
add("below", rect(60, 70, 360, 60) + arrow("down", 240, 310, 260, 70, 180, 120))
add("bold", poly((100, 60), (300, 60), (360, 110), (360, 190), (330, 230), (380, 270), (380, 370), (320, 420), (100, 420)) +
    rev((160, 110), (280, 110), (300, 140), (300, 170), (280, 200), (160, 200)) +
    rev((160, 250), (300, 250), (320, 280), (320, 340), (300, 370), (160, 370)))
add("bookmark", poly((100, 40), (380, 40), (380, 440), (240, 320), (100, 440)))
add("box-cross-o", frame(40, 40, 400, 400, 40) + cross(240, 240, 240, 50))
add("box-cross", rect(40, 40, 400, 400) + cross(240, 240, 240, 50, True))
add("box-full", rect(40, 40, 400, 400))
add("box-minus-o", frame(40, 40, 400, 400, 40) + rect(120, 215, 240, 50))
add("box-minus", rect(40, 40, 400, 400) + hole(120, 215, 240, 50))
add("box-plus-o", frame(40, 40, 400, 400, 40) + plus(240, 240, 240, 50))
add("box-plus", rect(40, 40, 400, 400) + rev(*plus_points(240, 240, 240, 50)))
add("box-tick-o", frame(40, 40, 400, 400, 40) + tick(240, 250, 240, 50))
add("box-tick", rect(40, 40, 400, 400) + rev((130, 250), (170, 210), (220, 270), (320, 150), (360, 190), (220, 350)))
add("box", frame(40, 40, 400, 400, 40))
add("calendar", frame(40, 80, 400, 360, 30) + rect(70, 110, 340, 60) + rect(120, 30, 40, 50) + rect(320, 30, 40, 50) +
    rect(110, 220, 60, 60) + rect(210, 220, 60, 60) + rect(310, 220, 60, 60) + rect(110, 320, 60, 60) + rect(210, 320, 60, 60))
add("cancel", ring(240, 240, 200, 150) + cross(240, 240, 200, 50))
add("captions", frame(20, 80, 440, 320, 30) + rect(90, 220, 120, 40) + rect(250, 220, 140, 40) + rect(90, 300, 200, 40))
add("caret-down", triangle("down", 135, 200, 120), 270)
add("caret-up", triangle("up", 135, 280, 120), 270)
add("caret", rect(115, 40, 40, 400), 270)
add("chapters", lines([80, 80, 80], 40, 90, 130, 60) + lines([280, 280, 280], 160, 90, 130, 60))
add("chart-area", rect(40, 40, 30, 400) + rect(70, 410, 370, 30) +
    poly((90, 390), (90, 260), (190, 170), (290, 240), (420, 100), (420, 390)))
add("chart-bar", rect(40, 40, 30, 400) + rect(70, 410, 370, 30) + rect(110, 240, 60, 150) + rect(210, 120, 60, 270) +
    rect(310, 180, 60, 210))
add("chart-line", rect(40, 40, 30, 400) + rect(70, 410, 370, 30) +
    poly((90, 330), (190, 200), (290, 270), (420, 110), (420, 170), (290, 330), (190, 260), (90, 390)))
add("chart-pie", poly((230, 250), *arc_points(230, 250, 190, -90, 180)) +
    poly((205, 225), *arc_points(205, 225, 190, 180, 270)))
add("chart-scatter", rect(40, 40, 30, 400) + rect(70, 410, 370, 30) + circle(140, 300, 35) + circle(220, 190, 35) +
    circle(300, 280, 35) + circle(380, 120, 35))
add("chat", poly((40, 60), (440, 60), (440, 340), (200, 340), (100, 430), (100, 340), (40, 340)) +
    rev((80, 100), (400, 100), (400, 300), (80, 300)))
add("clock", ring(240, 240, 200, 160) + rect(220, 110, 40, 150) + rect(260, 220, 90, 40))
add("cloud", poly((110, 380), (370, 380), *arc_points(370, 300, 80, 90, -80), *arc_points(250, 220, 120, -20, -170),
                 *arc_points(120, 290, 90, -110, -270)))
add("code", poly((40, 240), (170, 110), (210, 150), (120, 240), (210, 330), (170, 370)) +
    poly((440, 240), (310, 370), (270, 330), (360, 240), (270, 150), (310, 110)))
add("cog", gear(240, 240, 160, 215, 8, 70))
add("columns", rect(40, 60, 180, 360) + rect(260, 60, 180, 360))
add("contract", poly((60, 160), (160, 160), (160, 60), (200, 60), (200, 200), (60, 200)) +
    poly((420, 160), (420, 200), (280, 200), (280, 60), (320, 60), (320, 160)) +
    poly((60, 280), (200, 280), (200, 420), (160, 420), (160, 320), (60, 320)) +
    poly((280, 280), (420, 280), (420, 320), (320, 320), (320, 420), (280, 420)))
add("copy", frame(4, 14, 26, 30, 3) + poly((14, 4), (40, 4), (40, 34), (34, 34), (34, 10), (14, 10)), box=(-4, -4, 48, 48))
add("delete", rect(80, 80, 320, 40) + rect(200, 40, 80, 40) + poly((110, 140), (370, 140), (340, 440), (140, 440)) +
    hole(170, 180, 30, 220) + hole(280, 180, 30, 220))
add("difference", rect(40, 40, 260, 260) + hole(180, 180, 120, 120) + rect(300, 180, 140, 260) + rect(180, 300, 120, 140))
add("down", chevron("down", 240, 240, 200, 70))
add("download", arrow("down", 240, 180, 300, 80, 220, 140) + rect(60, 390, 360, 50))
add("drive", frame(40, 140, 400, 200, 30) + rect(320, 220, 60, 40) + rect(250, 220, 40, 40))
add("edit", poly(*rotate([(90, 210), (390, 210), (390, 270), (90, 270)], 240, 240, -45)) + poly((60, 420), (80, 330), (150, 400)))
add("expand", poly((40, 40), (180, 40), (180, 80), (80, 80), (80, 180), (40, 180)) +
    poly((300, 40), (440, 40), (440, 180), (400, 180), (400, 80), (300, 80)) +
    poly((40, 300), (80, 300), (80, 400), (180, 400), (180, 440), (40, 440)) +
    poly((400, 300), (440, 300), (440, 440), (300, 440), (300, 400), (400, 400)))
add("external", poly((40, 100), (220, 100), (220, 150), (90, 150), (90, 390), (330, 390), (330, 260), (380, 260), (380, 440), (40, 440)) +
    poly((260, 40), (440, 40), (440, 220), (390, 170), (250, 310), (210, 270), (350, 130), (260, 40)))
add("fail", cross(240, 240, 360, 70))
add("file", poly((80, 40), (300, 40), (400, 140), (400, 440), (80, 440)) + rev((120, 80), (280, 80), (280, 160), (360, 160), (360, 400), (120, 400)))
add("flag", rect(70, 40, 40, 400) + poly((110, 60), (410, 60), (340, 150), (410, 240), (110, 240)))
add("folder", poly((40, 80), (200, 80), (240, 130), (440, 130), (440, 400), (40, 400)))
add("grid", "".join(rect(40 + i * 140, 40 + j * 140, 120, 120) for i in range(3) for j in range(3)))
add("group", circle(160, 150, 70) + poly((40, 380), (40, 320), (90, 250), (230, 250), (280, 320), (280, 380)) +
    circle(340, 170, 60) + poly((300, 380), (300, 320), (270, 270), (300, 260), (400, 260), (440, 320), (440, 380)))
add("hash", rect(60, 150, 360, 40) + rect(60, 290, 360, 40) +
    "".join(rect(x, y, 40, h) for x in (160, 280) for y, h in ((40, 110), (190, 100), (330, 110))))
add("hd", frame(20, 80, 500, 320, 30) + rect(90, 150, 40, 180) + rect(130, 220, 60, 40) + rect(190, 150, 40, 180) +
    poly((290, 150), (380, 150), (440, 200), (440, 280), (380, 330), (290, 330)) + rev((330, 190), (370, 190), (400, 215), (400, 265), (370, 290), (330, 290)), 540)
add("heart", poly((240, 430), (60, 250), (40, 170), (70, 100), (140, 60), (200, 70), (240, 120), (280, 70), (340, 60), (410, 100), (440, 170), (420, 250)))
add("hide", poly((20, 240), (100, 150), (240, 100), (380, 150), (460, 240), (380, 330), (240, 380), (100, 330)) +
    circle(240, 240, 120, True) + bar(60, 60, 420, 420, 40))
add("home", poly((240, 40), (460, 240), (400, 240), (400, 440), (290, 440), (290, 310), (190, 310), (190, 440), (80, 440), (80, 240), (20, 240)))
add("i-asterisk", spokes(160, 240, 6, 120, 40, 90), 320)
add("i-bullet", circle(160, 240, 80), 320)
add("i-cross", cross(160, 240, 260, 50), 320)
add("i-divide", rect(40, 220, 240, 40) + circle(160, 140, 35) + circle(160, 340, 35), 320)
add("i-down", triangle("down", 160, 220, 110), 320)
add("i-equal", rect(40, 170, 240, 40) + rect(40, 270, 240, 40), 320)
add("i-left", triangle("left", 180, 240, 110), 320)
add("i-minus", rect(40, 220, 240, 40), 320)
add("i-plus", plus(160, 240, 240, 40), 320)
add("i-right", triangle("right", 140, 240, 110), 320)
add("i-tick", tick(160, 250, 240, 50), 320)
add("i-up", triangle("up", 160, 260, 110), 320)
add("image", frame(20, 60, 440, 360, 30) + poly((60, 380), (170, 230), (250, 320), (320, 260), (420, 380)) + circle(340, 150, 40))
add("indent", rect(40, 50, 400, 40) + rect(200, 150, 240, 40) + rect(200, 250, 240, 40) + rect(40, 350, 400, 40) + triangle("right", 80, 220, 60))
add("info", ring(240, 240, 200, 160) + rect(215, 200, 50, 160) + circle(240, 140, 32))
add("internal", poly((40, 100), (220, 100), (220, 150), (90, 150), (90, 390), (330, 390), (330, 260), (380, 260), (380, 440), (40, 440)) +
    poly((170, 340), (170, 170), (215, 215), (400, 40), (440, 80), (255, 255), (300, 340)))
add("intersect", frame(40, 40, 260, 260, 30) + rect(410, 180, 30, 260) + rect(180, 410, 230, 30) + rect(300, 180, 110, 30) +
    rect(180, 300, 30, 110) + rect(180, 180, 90, 90))
add("italic", rect(180, 60, 220, 50) + rect(80, 370, 220, 50) + poly((250, 110), (300, 110), (230, 370), (180, 370)))
add("justify-center", lines([400, 400, 400, 240], 40, 70, 100, 50, "center"))
add("justify-left", lines([400, 400, 400, 240], 40, 70, 100, 50, "left"))
add("justify-right", lines([400, 400, 400, 240], 40, 70, 100, 50, "right"))
add("landscape", frame(20, 100, 440, 280, 30))
add("left", chevron("left", 240, 240, 200, 70))
add("link", frame(30, 180, 200, 120, 35) + frame(250, 180, 200, 120, 35) + rect(120, 222, 75, 36) + rect(230, 222, 20, 36) +
    rect(285, 222, 75, 36))
add("list", lines([60, 60, 60], 40, 90, 130, 60) + lines([300, 300, 300], 140, 90, 130, 60))
add("lock", poly((130, 220), (130, 60), (350, 60), (350, 220), (310, 220), (310, 100), (170, 100), (170, 220)) +
    rect(80, 220, 320, 220) + hole(220, 300, 40, 80))
add("mail", rect(40, 100, 400, 280) + rev((80, 150), (240, 270), (400, 150), (400, 340), (80, 340)) + rev((100, 140), (380, 140), (240, 240)))
add("matrix", "".join(circle(100 + i * 140, 100 + j * 140, 45) for i in range(3) for j in range(3)))
add("max", frame(40, 40, 400, 400, 40) + rect(80, 80, 320, 40))
add("menu", lines([400, 400, 400], 40, 100, 120, 40))
add("microphone", poly((180, 40), (300, 40), (300, 280), (180, 280)) + poly((100, 220), (140, 220), (140, 280), (180, 320), (300, 320), (340, 280), (340, 220), (380, 220), (380, 300), (320, 360), (260, 360), (260, 400), (340, 400), (340, 440), (140, 440), (140, 400), (220, 400), (220, 360), (160, 360), (100, 300)))
add("min", rect(40, 380, 400, 50))
add("minus", rect(40, 215, 400, 50))
add("move-alt", poly((240, 20), (320, 120), (260, 120), (260, 220), (360, 220), (360, 160), (460, 240), (360, 320), (360, 260), (260, 260), (260, 360), (320, 360), (240, 460), (160, 360), (220, 360), (220, 260), (120, 260), (120, 320), (20, 240), (120, 160), (120, 220), (220, 220), (220, 120), (160, 120)))
add("move", poly((240, 20), (300, 100), (260, 100), (260, 220), (380, 220), (380, 180), (460, 240), (380, 300), (380, 260), (260, 260), (260, 380), (300, 380), (240, 460), (180, 380), (220, 380), (220, 260), (100, 260), (100, 300), (20, 240), (100, 180), (100, 220), (220, 220), (220, 100), (180, 100)))
add("next", triangle("right", 200, 240, 180) + rect(360, 60, 50, 360))
add("opts-h", rect(20, 220, 120, 40) + circle(190, 240, 50) + rect(240, 220, 220, 40))
add("opts-v", rect(130, 0, 40, 150) + circle(150, 200, 50) + rect(130, 250, 40, 270), box=(-90, -50, 480, 580))
add("outdent", rect(40, 50, 400, 40) + rect(200, 150, 240, 40) + rect(200, 250, 240, 40) + rect(40, 350, 400, 40) + triangle("left", 100, 220, 60))
add("outline", frame(40, 40, 400, 400, 20) + frame(100, 100, 280, 280, 20))
add("panel-left", frame(40, 60, 400, 360, 30) + rect(70, 90, 120, 300))
add("panel-right", frame(40, 60, 400, 360, 30) + rect(290, 90, 120, 300))
add("paragraph", poly((180, 60), (400, 60), (400, 110), (350, 110), (350, 440), (300, 440), (300, 110), (260, 110), (260, 440), (210, 440), (210, 280), (180, 280), (100, 240), (80, 170), (100, 100)))
add("pass", ring(240, 240, 200, 160) + tick(240, 250, 220, 45))
add("pause", rect(110, 60, 90, 360) + rect(280, 60, 90, 360))
add("pipette", poly(*rotate([(210, 30), (270, 30), (270, 150), (300, 150), (300, 190), (260, 190), (260, 400), (240, 440), (220, 400), (220, 190), (180, 190), (180, 150), (210, 150)], 240, 240, 45)))
add("play", triangle("right", 200, 240, 200))
add("plus", plus(240, 240, 400, 60))
add("portrait", frame(100, 20, 280, 440, 30))
add("power", rect(220, 30, 40, 200) +
    poly(*[(240 + 190 * math.cos(math.radians(a)), 260 + 190 * math.sin(math.radians(a))) for a in range(-60, 241, 15)],
         *[(240 + 150 * math.cos(math.radians(a)), 260 + 150 * math.sin(math.radians(a))) for a in range(240, -61, -15)]))
add("prev", triangle("left", 280, 240, 180) + rect(70, 60, 50, 360))
add("print", rect(120, 40, 240, 100) + poly((40, 160), (440, 160), (440, 360), (380, 360), (380, 300), (100, 300), (100, 360), (40, 360)) + rect(120, 320, 240, 120))
add("radio-full", circle(240, 240, 200))
add("radio-off", ring(240, 240, 200, 160))
add("radio-on", ring(240, 240, 200, 160) + circle(240, 240, 100))
add("redo", poly(*[(240 + 170 * math.cos(math.radians(a)), 260 + 170 * math.sin(math.radians(a))) for a in range(180, 331, 15)],
                 (440, 100), (440, 260), (290, 260),
                 *[(240 + 120 * math.cos(math.radians(a)), 260 + 120 * math.sin(math.radians(a))) for a in range(330, 179, -15)]) +
    rect(70, 260, 50, 120))
add("refresh", arc_arrow(240, 250, 180, 130, -60, 225))
add("replay", arc_arrow(240, 250, 180, 130, 240, -45))
add("right", chevron("right", 240, 240, 200, 70))
add("rss", circle(100, 380, 50) +
    poly(*[(60 + 200 * math.cos(math.radians(a)), 420 + 200 * math.sin(math.radians(a))) for a in range(-90, 1, 10)],
         *[(60 + 150 * math.cos(math.radians(a)), 420 + 150 * math.sin(math.radians(a))) for a in range(0, -91, -10)]) +
    poly(*[(60 + 360 * math.cos(math.radians(a)), 420 + 360 * math.sin(math.radians(a))) for a in range(-90, 1, 10)],
         *[(60 + 310 * math.cos(math.radians(a)), 420 + 310 * math.sin(math.radians(a))) for a in range(0, -91, -10)]))
add("scale-h", poly((20, 240), (120, 140), (120, 210), (360, 210), (360, 140), (460, 240), (360, 340), (360, 270), (120, 270), (120, 340)))
add("scale-v", poly((240, 20), (340, 120), (270, 120), (270, 360), (340, 360), (240, 460), (140, 360), (210, 360), (210, 120), (140, 120)))
add("scale", poly((40, 40), (200, 40), (140, 100), (380, 340), (440, 280), (440, 440), (280, 440), (340, 380), (100, 140), (40, 200)))
add("search", ring(200, 200, 160, 110) + bar(317, 317, 440, 440, 60))
add("server", frame(60, 40, 360, 120, 30) + frame(60, 180, 360, 120, 30) + frame(60, 320, 360, 120, 30) + circle(340, 100, 20) + circle(340, 240, 20) + circle(340, 380, 20))
add("share", circle(360, 100, 60) + circle(120, 240, 60) + circle(360, 380, 60) +
    bar(170, 210, 310, 130, 30) + bar(170, 270, 310, 350, 30))
add("show", poly((20, 240), (100, 150), (240, 100), (380, 150), (460, 240), (380, 330), (240, 380), (100, 330)) +
    circle(240, 240, 120, True) + circle(240, 240, 60))
add("shuffle", poly((20, 120), (120, 120), (300, 320), (360, 320), (360, 270), (450, 340), (360, 410), (360, 360), (280, 360), (100, 160), (20, 160)) +
    poly((20, 320), (100, 320), (150, 265), (175, 293), (120, 360), (20, 360)) +
    poly((230, 187), (280, 120), (360, 120), (360, 70), (450, 140), (360, 210), (360, 160), (300, 160), (257, 215)))
add("sort-asc", arrow("up", 120, 240, 400, 40, 140, 110) + lines([120, 200, 280], 200, 80, 130, 50))
add("sort-desc", arrow("down", 120, 240, 400, 40, 140, 110) + lines([280, 200, 120], 200, 80, 130, 50))
add("star", poly(*[(240 + (200 if i % 2 == 0 else 80) * math.sin(math.radians(i * 36)),
                    250 - (200 if i % 2 == 0 else 80) * math.cos(math.radians(i * 36))) for i in range(10)]))
add("strikeout", rect(40, 215, 400, 40) + poly((120, 60), (360, 60), (360, 110), (170, 110), (170, 195), (120, 195)) +
    poly((310, 275), (360, 275), (360, 420), (120, 420), (120, 370), (310, 370)))
add("sub", poly((40, 60), (90, 60), (170, 180), (250, 60), (300, 60), (195, 215), (300, 370), (250, 370), (170, 250), (90, 370), (40, 370), (145, 215)) + rect(330, 340, 110, 100))
add("subtitles", frame(20, 80, 440, 320, 30) + rect(70, 260, 200, 40) + rect(300, 260, 110, 40) + rect(70, 320, 120, 40) + rect(220, 320, 190, 40))
add("sup", poly((40, 110), (90, 110), (170, 230), (250, 110), (300, 110), (195, 265), (300, 420), (250, 420), (170, 300), (90, 420), (40, 420), (145, 265)) + rect(330, 40, 110, 100))
add("swap", poly((40, 140), (340, 140), (340, 80), (440, 170), (340, 260), (340, 200), (40, 200)) +
    poly((140, 220), (140, 280), (440, 280), (440, 340), (140, 340), (140, 400), (40, 310)))
add("text-size", poly((40, 60), (300, 60), (300, 120), (200, 120), (200, 420), (140, 420), (140, 120), (40, 120)) +
    poly((260, 220), (440, 220), (440, 270), (375, 270), (375, 420), (325, 420), (325, 270), (260, 270)))
add("text-unstyle", poly((80, 60), (400, 60), (400, 120), (270, 120), (270, 260), (210, 320), (210, 120), (80, 120)) + bar(80, 440, 420, 100, 30))
add("text", poly((80, 60), (400, 60), (400, 120), (270, 120), (270, 420), (210, 420), (210, 120), (80, 120)))
add("translate", frame(20, 40, 240, 240, 25) + poly((90, 220), (125, 100), (155, 100), (190, 220), (160, 220), (150, 185), (130, 185), (120, 220)) +
    poly((290, 160), (460, 160), (460, 440), (180, 440), (180, 300), (210, 300), (210, 410), (430, 410), (430, 190), (290, 190)))
add("underline", rect(60, 410, 360, 40) + poly((100, 40), (160, 40), (160, 230), (190, 300), (240, 320), (290, 300), (320, 230), (320, 40), (380, 40), (380, 240), (340, 330), (240, 370), (140, 330), (100, 240)))
add("undo", poly(*[(240 + 170 * math.cos(math.radians(a)), 260 + 170 * math.sin(math.radians(a))) for a in range(360, 209, -15)],
                 (40, 100), (40, 260), (190, 260),
                 *[(240 + 120 * math.cos(math.radians(a)), 260 + 120 * math.sin(math.radians(a))) for a in range(210, 361, 15)]) +
    rect(360, 260, 50, 120))
add("unite", poly((40, 40), (300, 40), (300, 180), (440, 180), (440, 440), (180, 440), (180, 300), (40, 300)))
add("unknown", ring(240, 240, 200, 160) + poly((170, 170), (200, 120), (280, 120), (310, 170), (310, 220), (260, 260), (260, 300), (220, 300), (220, 240), (270, 200), (270, 170), (250, 160), (230, 160), (210, 180)) + circle(240, 350, 28))
add("up", chevron("up", 240, 240, 200, 70))
add("upload", arrow("up", 240, 200, 300, 80, 220, 140) + rect(60, 390, 360, 50))
add("user", circle(240, 140, 100) + poly((60, 440), (60, 360), (120, 280), (360, 280), (420, 360), (420, 440)))
add("video-camera", rect(20, 120, 340, 240) + poly((380, 220), (520, 130), (520, 350), (380, 260)), 540)
add("video", frame(20, 80, 440, 320, 30) + triangle("right", 220, 240, 100))
add("vol-high", poly((40, 180), (130, 180), (240, 70), (240, 410), (130, 300), (40, 300)) + rect(280, 200, 30, 80) + rect(340, 150, 30, 180) + rect(400, 100, 30, 280))
add("vol-low", poly((40, 180), (130, 180), (240, 70), (240, 410), (130, 300), (40, 300)) + rect(280, 200, 30, 80))
add("vol-mid", poly((40, 180), (130, 180), (240, 70), (240, 410), (130, 300), (40, 300)) + rect(280, 200, 30, 80) + rect(340, 150, 30, 180))
add("vol-mute", poly((40, 180), (130, 180), (240, 70), (240, 410), (130, 300), (40, 300)) + cross(360, 240, 160, 35))
add("warn", poly((240, 30), (460, 430), (20, 430)) + rev((215, 160), (265, 160), (255, 310), (225, 310)) + circle(240, 360, 25, True))
add("web", ring(240, 240, 200, 170) + plus(240, 240, 338, 30))
add("wifi", circle(240, 400, 40) +
    "".join(poly(*[(240 + r * math.cos(math.radians(a)), 400 + r * math.sin(math.radians(a))) for a in range(-135, -44, 9)],
                 *[(240 + (r - 40) * math.cos(math.radians(a)), 400 + (r - 40) * math.sin(math.radians(a))) for a in range(-45, -136, -9)])
            for r in (150, 240, 330)))
add("zoom-in", ring(200, 200, 160, 110) + plus(200, 200, 140, 30) + bar(317, 317, 440, 440, 60))
add("zoom-out", ring(200, 200, 160, 110) + rect(130, 185, 140, 30) + bar(317, 317, 440, 440, 60))
add("drag-grip", "".join(circle(380 + i * 200, 276 + j * 200, 60) for i in range(2) for j in range(3)), box=(-20, 76, 1000, 1000))
add("tag", poly((80, 140), (460, 140), (900, 580), (520, 960), (80, 520)) + circle(260, 320, 60, True), box=(-60, 36, 1080, 1080))
add("book", poly((80, 140), (460, 140), (520, 200), (580, 140), (960, 140), (960, 900), (580, 900), (520, 960), (460, 900), (80, 900)) +
    rev((140, 200), (460, 200), (490, 230), (490, 840), (140, 840)) + rev((550, 230), (580, 200), (900, 200), (900, 840), (550, 840)), box=(-60, 36, 1080, 1080))
add("list-ol", rect(60, 60, 40, 90) + rect(40, 200, 80, 30) + rect(40, 250, 80, 30) + rect(40, 330, 80, 100) + lines([280, 280, 280], 160, 80, 150, 50))
add("list-ul", circle(80, 105, 35) + circle(80, 255, 35) + circle(80, 405, 35) + lines([300, 300, 300], 140, 80, 150, 50))
add("list-check", tick(80, 110, 100, 25) + tick(80, 260, 100, 25) + tick(80, 410, 100, 25) + lines([280, 280, 280], 160, 80, 150, 50))
add("list-dl", lines([260, 260], 40, 70, 200, 50) + lines([300, 300], 140, 140, 200, 40))
add("quote", poly((120, 280), (200, 200), (420, 200), (420, 520), (120, 520)) + poly((560, 280), (640, 200), (860, 200), (860, 520), (560, 520)) +
    poly((200, 520), (420, 520), (300, 760), (220, 760)) + poly((640, 520), (860, 520), (740, 760), (660, 760)), box=(-20, 76, 1000, 1000))
add("table", frame(40, 40, 400, 400, 30) + rect(70, 140, 340, 30) + rect(70, 260, 340, 30) + rect(225, 170, 30, 90) + rect(225, 290, 30, 120) + rect(225, 70, 30, 70))
add("delete-column", frame(40, 40, 400, 400, 30) + rect(150, 70, 30, 340) + rect(300, 70, 30, 340) + cross(240, 240, 110, 24))
add("delete-row", frame(40, 40, 400, 400, 30) + rect(70, 150, 340, 30) + rect(70, 300, 340, 30) + cross(240, 240, 110, 24))
add("insert-column-after", frame(40, 40, 260, 400, 30) + rect(155, 70, 30, 340) + plus(380, 240, 100, 30))
add("insert-column-before", frame(180, 40, 260, 400, 30) + rect(295, 70, 30, 340) + plus(100, 240, 100, 30))
add("insert-row-after", frame(40, 40, 400, 260, 30) + rect(70, 155, 340, 30) + plus(240, 380, 100, 30))
add("insert-row-before", frame(40, 180, 400, 260, 30) + rect(70, 295, 340, 30) + plus(240, 100, 100, 30))
add("merge-cells", frame(40, 40, 400, 400, 30) + triangle("right", 150, 240, 60) + triangle("left", 330, 240, 60))
add("split-cells", frame(40, 40, 400, 400, 30) + rect(225, 70, 30, 340) + triangle("left", 140, 240, 50) + triangle("right", 340, 240, 50))
add("cut", ring(10, 34, 7, 4) + ring(30, 34, 7, 4) + poly((8, 4), (11, 2), (21, 18), (18, 22)) + poly((32, 4), (29, 2), (13, 27), (16, 29)),
    box=(-4, -4, 48, 48))
add("paste", rect(6, 8, 28, 34) + hole(10, 16, 20, 22) + rect(14, 2, 12, 6), box=(-4, -4, 48, 48))
add("unlink", frame(30, 180, 160, 120, 35) + frame(290, 180, 160, 120, 35) + bar(190, 60, 230, 130, 25) + bar(290, 60, 250, 130, 25) +
    bar(190, 420, 230, 350, 25) + bar(290, 420, 250, 350, 25))
add("line-break", poly((380, 60), (430, 60), (430, 300), (160, 300), (160, 360), (60, 280), (160, 200), (160, 250), (380, 250)))
add("save", poly((80, 100), (780, 100), (900, 220), (900, 980), (80, 980)) + rev((160, 180), (240, 180), (240, 400), (680, 400), (680, 180), (740, 180), (820, 260), (820, 900), (160, 900)) +
    hole(540, 220, 80, 140), box=(-20, 76, 1000, 1000))
add("save-as", poly((80, 100), (540, 100), (640, 200), (640, 900), (80, 900)) +
    rev((150, 170), (210, 170), (210, 360), (510, 360), (510, 170), (540, 170), (570, 230), (570, 830), (150, 830)) +
    hole(400, 200, 70, 120) + bar(710, 940, 940, 710, 80), box=(-20, 76, 1000, 1000))
add("window-minimize", rect(60, 330, 360, 40))
add("window-maximize", frame(60, 60, 360, 360, 40))
add("window-restore", frame(60, 160, 260, 260, 35) + poly((160, 60), (420, 60), (420, 320), (355, 320), (355, 285), (385, 285), (385, 95), (195, 95), (195, 125), (160, 125)))
add("window-close", cross(240, 240, 420, 40))

if __name__ == "__main__":
    assert len(ICONS) == 191, len(ICONS)
    for name, (x, y, w, h), data in ICONS:
        import re
        nums = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", data)]
        assert min(nums) >= 0, name  # a negative coordinate would count from the far edge
    for name, (x, y, w, h), data in ICONS:
        print("%s;%d %d %d %d;%s" % (name, x, y, w, h, data))
