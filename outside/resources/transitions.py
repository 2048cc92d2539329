#!/usr/bin/env python3
"""Draws what the transitions take from the resource libraries and the program folder: the
thumbnails of the plain transitions (bitmaps whose ids are the transitions' name ids), the two
"emf" shapes of the shape wipes, and a few grey pictures for the extra-wipes folder. The build runs
it (python3 transitions.py <output folder>) and writes transitions.rc2 beside the pictures; nothing
it writes is checked in.

The thumbnails are frozen half way, in the colours of the pattern wipes' thumbnails: black is still
the first picture, green already the second, white arrows say which way the pictures move."""

import math
import os
import struct
import sys

from placeholders import bmp

W, H = 80, 60
BLACK = (0, 0, 0)
GREEN = (159, 249, 196)
WHITE = (255, 255, 255)


class Canvas:
    def __init__(self, w=W, h=H, color=BLACK):
        self.w, self.h = w, h
        self.rows = [[color] * w for _ in range(h)]

    def fill(self, x0, y0, x1, y1, color):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.rows[y][x] = color

    def arrow(self, x0, y0, x1, y1, color=WHITE):
        """A shaft three pixels wide from (x0, y0) to (x1, y1) with a head at the end."""
        length = math.hypot(x1 - x0, y1 - y0)
        ux, uy = (x1 - x0) / length, (y1 - y0) / length
        head = 7
        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5 - x0, y + 0.5 - y0
                along = px * ux + py * uy
                across = -px * uy + py * ux
                if 0 <= along <= length - head and abs(across) <= 1.5:
                    self.rows[y][x] = color
                elif length - head <= along <= length and abs(across) <= (length - along) * 0.8:
                    self.rows[y][x] = color


def halves(first, second, vertical, first_first=True):
    """The first picture on one side of the middle, the second on the other."""
    c = Canvas()
    if vertical:
        c.fill(0, 0, W, H // 2, first if first_first else second)
        c.fill(0, H // 2, W, H, second if first_first else first)
    else:
        c.fill(0, 0, W // 2, H, first if first_first else second)
        c.fill(W // 2, 0, W, H, second if first_first else first)
    return c


def thumbnails():
    pics = {}
    # Fade: through black; dissolve: one picture into the other.
    fade = Canvas()
    for x in range(W):
        t = abs(x - W / 2) / (W / 2)
        fade.fill(x, 0, x + 1, H, tuple(int(v * t) for v in GREEN))
    pics[6300] = fade
    dissolve = Canvas()
    for x in range(W):
        t = x / (W - 1)
        dissolve.fill(x, 0, x + 1, H, tuple(int(v * t) for v in GREEN))
    pics[6301] = dissolve
    # Slides: the first picture moves out and uncovers the second.
    mx, my = W // 2, H // 2
    s = halves(BLACK, GREEN, False)
    s.arrow(mx - 8, my, 6, my)
    pics[6305] = s  # left
    s = halves(BLACK, GREEN, True)
    s.arrow(mx, my - 6, mx, 4)
    pics[6307] = s  # up
    s = halves(BLACK, GREEN, False, False)
    s.arrow(mx + 8, my, W - 6, my)
    pics[6309] = s  # right
    s = halves(BLACK, GREEN, True, False)
    s.arrow(mx, my + 6, mx, H - 4)
    pics[6303] = s  # down
    # Corner slides: the second picture opens at a corner.
    for name, (cx, cy) in {6306: (1, 1), 6308: (0, 1), 6304: (1, 0), 6302: (0, 0)}.items():
        c = Canvas()
        x0, x1 = (mx, W) if cx else (0, mx)
        y0, y1 = (my, H) if cy else (0, my)
        c.fill(x0, y0, x1, y1, GREEN)
        c.arrow(W - 6 if cx else 6, H - 5 if cy else 5, mx + (6 if cx else -6), my + (5 if cy else -5), BLACK)
        pics[name] = c
    # Pushes: both pictures move.
    for name, (dx, dy) in {6331: (-1, 0), 6329: (0, -1), 6328: (1, 0), 6330: (0, 1)}.items():
        vertical = dy != 0
        c = halves(BLACK, GREEN, vertical, (dx or dy) < 0)
        if vertical:
            c.arrow(W // 4, my - 12 * dy, W // 4, my + 12 * dy, WHITE)
            c.arrow(3 * W // 4, my - 12 * dy, 3 * W // 4, my + 12 * dy, WHITE)
        else:
            c.arrow(mx - 20 * dx, H // 4, mx + 20 * dx, H // 4, WHITE)
            c.arrow(mx - 20 * dx, 3 * H // 4, mx + 20 * dx, 3 * H // 4, WHITE)
        pics[name] = c
    return pics


def emf(points_list):
    """An enhanced metafile of filled polygons on a 1000 by 1000 pixel frame of 1000 by 1000 mm.
    A red pen is created and selected first: the wipe ignores it and paints in its own grey."""
    records = []

    def record(kind, body):
        records.append(struct.pack("<II", kind, 8 + len(body)) + body)

    record(38, struct.pack("<IIiiI", 1, 0, 1, 0, 0x0000FF))  # EMR_CREATEPEN, handle 1, red
    record(37, struct.pack("<I", 1))  # EMR_SELECTOBJECT
    for points in points_list:
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        body = struct.pack("<iiiiI", min(xs), min(ys), max(xs), max(ys), len(points))
        body += b"".join(struct.pack("<ii", x, y) for x, y in points)
        record(3, body)  # EMR_POLYGON
    record(40, struct.pack("<I", 1))  # EMR_DELETEOBJECT
    record(14, struct.pack("<III", 0, 0, 20))  # EMR_EOF
    size = 108 + sum(len(r) for r in records)
    header = struct.pack("<II", 1, 108)
    header += struct.pack("<iiii", 0, 0, 999, 999)  # bounds, device pixels
    header += struct.pack("<iiii", 0, 0, 99999, 99999)  # frame, 0.01 mm
    header += struct.pack("<IIII", 0x464D4520, 0x10000, size, len(records) + 1)
    header += struct.pack("<HHII", 2, 0, 0, 0)  # handles, reserved, description
    header += struct.pack("<I", 0)  # palette entries
    header += struct.pack("<ii", 1000, 1000)  # device pixels
    header += struct.pack("<ii", 1000, 1000)  # device millimetres
    header += struct.pack("<III", 0, 0, 0)  # pixel format, OpenGL
    header += struct.pack("<ii", 1000000, 1000000)  # device micrometres
    assert len(header) == 108
    return header + b"".join(records)


def star():
    points = []
    for i in range(10):
        r = 480 if i % 2 == 0 else 190
        a = math.pi * i / 5
        points.append((round(500 + r * math.sin(a)), round(520 - r * math.cos(a))))
    return emf([points])


def heart():
    points = []
    for i in range(96):
        t = 2 * math.pi * i / 96
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        points.append((round(500 + x * 29), round(470 - y * 29)))
    return emf([points])


def grey(pixels):
    return bmp(len(pixels[0]), len(pixels), 8, pixels, [(i, i, i) for i in range(256)])


def folder_wipes():
    """Grey pictures for the extra-wipes folder: their dark parts change first."""
    w, h = 160, 120
    pics = {}
    # Sunrise: from the middle of the bottom edge outwards.
    pics["01_Sunrise.bmp"] = grey([[min(255, int(math.hypot(x - w / 2, y - h) * 255 / 200))
                                    for x in range(w)] for y in range(h)])
    # Waves: diagonal bands that sway.
    pics["02_Waves.bmp"] = grey([[int(255 * ((x + 20 * math.sin(y / 9.0)) % 40) / 40)
                                  for x in range(w)] for y in range(h)])
    # Stars: five-pointed from the centre.
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            dx, dy = x - w / 2, y - h / 2
            r = math.hypot(dx, dy)
            a = math.atan2(dy, dx)
            row.append(min(255, int(r * (1.6 + 0.6 * math.cos(5 * a)) * 255 / 230)))
        rows.append(row)
    pics["03_Stars.bmp"] = grey(rows)
    return pics


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "wipes"), exist_ok=True)
    lines = ["// Made by transitions.py: thumbnails of the plain transitions and the shape wipes' shapes.", ""]
    for name, canvas in sorted(thumbnails().items()):
        with open(os.path.join(out, "t%d.bmp" % name), "wb") as f:
            f.write(bmp(canvas.w, canvas.h, 24, canvas.rows))
        lines.append('%d BITMAP "t%d.bmp"' % (name, name))
    for number, data in ((103, star()), (107, heart())):
        with open(os.path.join(out, "shape%d.emf" % number), "wb") as f:
            f.write(data)
        lines.append('%d EMF "shape%d.emf"' % (number, number))
    with open(os.path.join(out, "transitions.rc2"), "w") as f:
        f.write("\n".join(lines) + "\n")
    for name, data in folder_wipes().items():
        with open(os.path.join(out, "wipes", name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
