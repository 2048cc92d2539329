#!/usr/bin/env python3
"""Writes the binary inputs of the resource scripts that are placeholders: the codec's logo, the
editor's palette, icon and cursor, and the small files of the resource compiler's tests. The hardware
library's FPGA images come from hardware/kestor/resources/make_rbf.py alone. Run from the repository
root when one of them has to change; the outputs are checked in, so the build does not need this
script."""

import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def bmp(width, height, bits, pixels, colors=()):
    """A .bmp file: pixels is a list of rows, top row first, of palette indices or (r, g, b)."""
    stride = (width * bits + 31) // 32 * 4
    body = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        if bits == 24:
            for r, g, b in row:
                line += bytes((b, g, r))
        elif bits == 8:
            line += bytes(row)
        line += bytes(stride - len(line))
        body += line
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colors)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(body), 2835, 2835,
                       len(colors), 0)
    offset = 14 + len(info) + len(table)
    head = struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset)
    return head + info + table + bytes(body)


def icon_image(size, bits, colors, xor_rows, and_rows):
    """The image of an icon or cursor: BITMAPINFOHEADER (double height), colours, XOR, AND."""
    def pack(rows, depth):
        stride = (size * depth + 31) // 32 * 4
        out = bytearray()
        for row in reversed(rows):
            line = bytearray()
            acc, n = 0, 0
            for v in row:
                acc = (acc << depth) | v
                n += depth
                if n == 8:
                    line.append(acc)
                    acc, n = 0, 0
            line += bytes(stride - len(line))
            out += line
        return bytes(out)
    xor = pack(xor_rows, bits)
    mask = pack(and_rows, 1)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(xor) + len(mask), 0, 0,
                       0, 0)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colors)
    return info + table + xor + mask


def icon_file(kind, size, image, hotspot=(0, 0)):
    """An .ico (kind 1) or .cur (kind 2) file holding one image."""
    a, b = (1, 4) if kind == 1 else hotspot
    head = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 16 if kind == 1 else 2, 0, a, b,
                        len(image), 6 + 16)
    return head + entry + image


VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
         (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
         (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def film_icon(size):
    """A strip of film: dark frame with light sprocket holes and a blue picture."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            edge = x < 4 or x >= size - 4
            if edge:
                row.append(15 if (y % 6) in (2, 3) and x in (1, 2, size - 3, size - 2) else 0)
            else:
                row.append(12 if 6 <= y < size - 6 else 8)
        rows.append(row)
    mask = [[0] * size for _ in range(size)]
    return icon_image(size, 4, VGA16, rows, mask)


def no_entry_icon(size):
    """A red disc crossed by a white bar (a page that cannot be edited), clear around it."""
    rows, mask = [], []
    c = (size - 1) / 2
    for y in range(size):
        row, bits = [], []
        for x in range(size):
            inside = (x - c) ** 2 + (y - c) ** 2 <= (size / 2 - 0.5) ** 2
            bar = abs(y - c) <= size / 10 and abs(x - c) <= size / 2 - 3
            row.append((15 if bar else 9) if inside else 0)
            bits.append(0 if inside else 1)
        rows.append(row)
        mask.append(bits)
    return icon_image(size, 4, VGA16, rows, mask)


def arrow_cursor(size):
    """A two-headed horizontal arrow (the ruler's cursor): black with a white outline."""
    mid = size // 2
    xor = [[0] * size for _ in range(size)]
    mask = [[1] * size for _ in range(size)]
    for x in range(4, size - 4):
        for dy in (-1, 0, 1):
            mask[mid + dy][x] = 0
            xor[mid + dy][x] = 1
        mask[mid][x] = 0
        xor[mid][x] = 0
    for d in range(1, 6):
        for x in (4 + d, size - 5 - d):
            for y in (mid - d, mid + d):
                mask[y][x] = 0
    colors = [(0, 0, 0), (255, 255, 255)]
    return icon_image(size, 1, colors, xor, mask)


class Pen:
    """A monochrome cursor drawn in black strokes with a white rim, on a transparent ground."""

    def __init__(self, size=32):
        self.size = size
        self.ink = [[0] * size for _ in range(size)]

    def dot(self, x, y):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.ink[y][x] = 1

    def box(self, x0, y0, x1, y1):
        """Fills x0..x1, y0..y1 (inclusive)."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y)

    def head(self, x, y, dx, dy, length=5):
        """A filled arrow head whose tip is (x, y), pointing along (dx, dy)."""
        for d in range(length):
            for s in range(-d, d + 1):
                self.dot(x - dx * d + dy * s, y - dy * d + dx * s)

    def arrow(self, x0, y0, x1, y1, start_head, end_head):
        """A straight horizontal or vertical shaft with heads at either end."""
        if y0 == y1:
            self.box(min(x0, x1), y0, max(x0, x1), y0)
            step = 1 if x1 > x0 else -1
            if start_head:
                self.head(x0, y0, -step, 0)
            if end_head:
                self.head(x1, y1, step, 0)
        else:
            self.box(x0, min(y0, y1), x0, max(y0, y1))
            step = 1 if y1 > y0 else -1
            if start_head:
                self.head(x0, y0, 0, -step)
            if end_head:
                self.head(x1, y1, 0, step)

    def image(self):
        """XOR and AND rows: ink black, a one-pixel white rim around it, the rest transparent."""
        n = self.size
        xor = [[0] * n for _ in range(n)]
        mask = [[1] * n for _ in range(n)]
        for y in range(n):
            for x in range(n):
                if self.ink[y][x]:
                    mask[y][x] = 0
                    continue
                near = any(self.ink[y + j][x + i] for j in (-1, 0, 1) for i in (-1, 0, 1)
                           if 0 <= y + j < n and 0 <= x + i < n)
                if near:
                    mask[y][x] = 0
                    xor[y][x] = 1
        return icon_image(n, 1, [(0, 0, 0), (255, 255, 255)], xor, mask)


# The hot spot of every editing cursor: the edge, cut or envelope point it acts on.
HOT = (16, 16)


def edge_cursor(bars, left, right):
    """A trim cursor: one bar (a clip's edge) or two (a cut between clips) at the hot spot, with a
    horizontal arrow each way the edge may still move and a stop mark on a side at its limit.
    left and right are "arrow" or "stop"."""
    pen = Pen()
    x, y = HOT
    xs = [x] if bars == 1 else [x - 2, x + 2]
    for bx in xs:
        pen.box(bx, y - 10, bx, y + 10)
    inner_left, inner_right = min(xs) - 2, max(xs) + 2
    for side, inner, outer, step in (("l", inner_left, 4, -1), ("r", inner_right, 27, 1)):
        kind = left if side == "l" else right
        if kind == "arrow":
            pen.arrow(inner, y, outer, y, False, True)
        else:
            # A short shaft ending at a tall stop bar: the limit is reached on this side.
            stop = inner + step * 5
            pen.box(min(inner, stop), y, max(inner, stop), y)
            pen.box(min(stop, stop + step), y - 5, max(stop, stop + step), y + 5)
    return pen.image()


def move_cursor():
    """A four-headed arrow: a selected clip can be dragged to another place."""
    pen = Pen()
    x, y = HOT
    pen.arrow(x, y, x - 12, y, False, True)
    pen.arrow(x, y, x + 12, y, False, True)
    pen.arrow(x, y, x, y - 12, False, True)
    pen.arrow(x, y, x, y + 12, False, True)
    return pen.image()


def envelope_cursor():
    """The volume line: a level that moves up and down, and a plus for the point a drag adds."""
    pen = Pen()
    x, y = HOT
    pen.box(x - 13, y, x + 13, y)
    pen.arrow(x, y - 12, x, y + 12, True, True)
    pen.box(x + 8, y - 10, x + 14, y - 10)
    pen.box(x + 11, y - 13, x + 11, y - 7)
    return pen.image()


def envelope_point_cursor():
    """A point of the volume line: a square handle that moves in time and in level."""
    pen = Pen()
    x, y = HOT
    pen.box(x - 3, y - 3, x + 3, y + 3)
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        pen.arrow(x + dx * 5, y + dy * 5, x + dx * 13, y + dy * 13, False, True)
    return pen.image()


# The track's editing cursors (resource id, file) of the common library.
EDITING_CURSORS = [
    (151, "move.cur", move_cursor),
    (152, "trim_upper.cur", lambda: edge_cursor(1, "arrow", "stop")),
    (153, "trim_lower.cur", lambda: edge_cursor(1, "stop", "arrow")),
    (154, "trim.cur", lambda: edge_cursor(1, "arrow", "arrow")),
    (155, "cut_upper.cur", lambda: edge_cursor(2, "arrow", "stop")),
    (156, "cut_lower.cur", lambda: edge_cursor(2, "stop", "arrow")),
    (157, "cut_fixed.cur", lambda: edge_cursor(2, "stop", "stop")),
    (160, "envelope.cur", envelope_cursor),
    (161, "envelope_point.cur", envelope_point_cursor),
    (162, "cut.cur", lambda: edge_cursor(2, "arrow", "arrow")),
]


# Nominal skin colours of the editor's windows; the palette holds each of them exactly.
SKIN = [(194, 115, 255), (255, 255, 255), (128, 128, 128), (142, 186, 186), (206, 231, 229),
        (102, 143, 151), (221, 174, 254), (232, 232, 232), (100, 100, 100), (0, 255, 0),
        (255, 0, 0), (255, 255, 0), (255, 206, 148), (87, 96, 98), (8, 60, 60), (0, 0, 0),
        (192, 192, 192), (79, 104, 96), (0, 64, 0), (128, 0, 128), (0, 0, 128), (179, 226, 226),
        (191, 240, 240), (0, 255, 255), (167, 189, 189), (204, 210, 214), (255, 188, 3),
        (54, 123, 214), (192, 220, 192), (176, 176, 163), (165, 194, 194), (170, 218, 190),
        (235, 230, 237), (255, 178, 184), (120, 204, 255), (159, 249, 196), (96, 96, 96),
        (143, 90, 184), (210, 210, 210)]

STATIC_LOW = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
              (0, 128, 128), (192, 192, 192), (192, 220, 192), (166, 202, 240)]
STATIC_HIGH = [(255, 251, 240), (160, 160, 164), (128, 128, 128), (255, 0, 0), (0, 255, 0),
               (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def palette():
    """256 entries: the 20 static colours at both ends, the skin colours, a colour cube, greys."""
    middle = []
    taken = set(STATIC_LOW) | set(STATIC_HIGH)
    def add(c):
        if c not in taken and len(middle) < 236:
            taken.add(c)
            middle.append(c)
    for c in SKIN:
        add(c)
    levels = (0, 51, 102, 153, 204, 255)
    for r in levels:
        for g in levels:
            for b in levels:
                add((r, g, b))
    v = 8
    while len(middle) < 236:
        add((v, v, v))
        v = (v + 7) % 256
    return STATIC_LOW + middle + STATIC_HIGH




def logo():
    """The codec's about-box picture: 353 by 125, 8 bits, a blue ramp with a light frame."""
    colors = [(0, 0, 32 + i // 2) for i in range(128)] + [(i, i, 255) for i in range(128, 256)]
    rows = []
    for y in range(125):
        row = []
        for x in range(353):
            if x < 3 or y < 3 or x >= 350 or y >= 122:
                row.append(255)
            else:
                row.append((x * 127) // 352)
        rows.append(row)
    return bmp(353, 125, 8, rows, colors)


def main():
    write("codec/resources/logo.bmp", logo())
    pal = palette()
    write("outside/resources/K400ResCom/palette.bmp",
          bmp(16, 16, 8, [[y * 16 + x for x in range(16)] for y in range(16)], pal))
    write("outside/resources/K400ResCom/program.ico", icon_file(1, 32, film_icon(32)))
    write("outside/resources/K400ResCom/ruler.cur", icon_file(2, 32, arrow_cursor(32), (16, 16)))
    for _, name, draw in EDITING_CURSORS:
        write("outside/resources/K400ResCom/" + name, icon_file(2, 32, draw(), HOT))
    write("outside/resources/V400ResUs/program.ico", icon_file(1, 32, film_icon(32)))
    write("outside/resources/V400ResUs/no_entry.ico", icon_file(1, 16, no_entry_icon(16)))

    # The compiler's test files.
    write("tools/rc/tests/data/small.bmp",
          bmp(2, 2, 24, [[(255, 0, 0), (0, 255, 0)], [(0, 0, 255), (255, 255, 255)]]))
    write("tools/rc/tests/data/test.rbf", bytes((i * 7 + 3) % 256 for i in range(300)))
    write("tools/rc/tests/data/test.ico", icon_file(1, 16, film_icon(16)))
    write("tools/rc/tests/data/test.cur", icon_file(2, 32, arrow_cursor(32), (16, 16)))


if __name__ == "__main__":
    main()
