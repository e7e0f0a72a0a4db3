# The message box icons of engine/builtin/files: python3 tools/msgbox_icons.py engine/builtin/files
# Draws the message box's four icons (70 x 70, antialiased by 4 x 4
# supersampling) and writes them as PNG files.
import math, struct, sys, zlib

N = 70
S = 4

def png(path, pixels):
    raw = b''.join(b'\0' + bytes(row) for row in pixels)
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', N, N, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)

def render(shapes):
    rows = []
    for y in range(N):
        row = []
        for x in range(N):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(S):
                for sx in range(S):
                    px, py = x + (sx + 0.5) / S, y + (sy + 0.5) / S
                    col = None
                    for inside, c in shapes:
                        if inside(px, py):
                            col = c
                    if col:
                        for i in range(3):
                            acc[i] += col[i]
                        acc[3] += 255
            n = S * S
            a = acc[3] / n
            row += [int(acc[i] / (acc[3] / 255) if acc[3] else 0) for i in range(3)] + [int(a)]
        rows.append(row)
    return rows

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1

def ring_arc(cx, cy, r0, r1, a0, a1):
    def f(x, y):
        d = math.hypot(x - cx, y - cy)
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return r0 <= d <= r1 and (a0 <= a <= a1 if a0 <= a1 else a >= a0 or a <= a1)
    return f

def bar(x0, y0, x1, y1, w):
    def f(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0, min(1, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= w / 2
    return f

def triangle(x, y):
    # apex (35, 4), base from (2, 64) to (68, 64)
    if y < 4 or y > 64:
        return False
    half = (y - 4) / 60 * 33
    return 35 - half <= x <= 35 + half

white, black = (255, 255, 255), (30, 30, 30)
out = sys.argv[1]
png(out + '/icon-information.png', render([(circle(35, 35, 33), (38, 110, 200)),
                                          (circle(35, 18, 5), white), (rect(30.5, 27, 39.5, 56), white)]))
png(out + '/icon-alert.png', render([(triangle, (240, 180, 20)),
                                    (rect(31.5, 22, 38.5, 46), black), (circle(35, 55, 4.5), black)]))
png(out + '/icon-error.png', render([(circle(35, 35, 33), (200, 40, 40)),
                                    (bar(22, 22, 48, 48, 8), white), (bar(48, 22, 22, 48, 8), white)]))
png(out + '/icon-question.png', render([(circle(35, 35, 33), (40, 150, 90)),
                                       (ring_arc(35, 26, 6, 13, 150, 90), white), (rect(31, 32, 39, 44), white),
                                       (circle(35, 53, 5), white)]))
