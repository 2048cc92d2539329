#!/usr/bin/env python3
"""Draws the title designer's window pictures into the language library: the toolbar strips, the
main window's background tile and caption, the caption's accept and cancel buttons, the palette
picture and the program cursors, with a pictures.rc2 that names them. The build runs it (python3 pictures.py <output
folder>); nothing it writes is checked in."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from placeholders import Pen, bmp, icon_file  # noqa: E402

FACE = (192, 192, 192)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
NAVY = (0, 0, 128)
BLUE = (40, 96, 200)
YELLOW = (255, 224, 64)
RED = (200, 32, 32)
GREEN = (32, 150, 60)


class Canvas:
    def __init__(self, width, height, ground):
        self.w, self.h = width, height
        self.px = [[ground] * width for _ in range(height)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                self.put(ox + x, oy + y, other.px[y][x])

    def file(self):
        return bmp(self.w, self.h, 24, self.px)


# ---- toolbar images, 16 by 15 each ----

def glyph(draw):
    c = Canvas(16, 15, FACE)
    draw(c)
    return c


def page(c, x=3, y=1):
    c.fill(x, y, x + 8, y + 12, WHITE)
    c.frame(x, y, x + 8, y + 12, BLACK)
    c.line(x + 6, y, x + 8, y + 2, BLACK)


def new(c):
    page(c)
    for y in (5, 7, 9):
        c.line(5, y, 9, y, GREY)


def open_(c):
    c.fill(1, 4, 13, 12, YELLOW)
    c.frame(1, 4, 13, 12, BLACK)
    c.fill(2, 2, 6, 4, YELLOW)
    c.frame(2, 2, 6, 4, BLACK)


def save(c):
    c.fill(2, 1, 13, 13, NAVY)
    c.fill(4, 2, 11, 6, WHITE)
    c.fill(5, 9, 10, 13, GREY)


def cut(c):
    c.line(4, 1, 10, 9, BLACK)
    c.line(10, 1, 4, 9, BLACK)
    c.frame(2, 9, 5, 12, BLACK)
    c.frame(9, 9, 12, 12, BLACK)


def copy(c):
    page(c, 1, 0)
    page(c, 6, 2)


def paste(c):
    c.fill(2, 2, 11, 13, (160, 110, 50))
    c.frame(2, 2, 11, 13, BLACK)
    c.fill(5, 1, 8, 3, GREY)
    page(c, 7, 5)


def arrow(c, left):
    for i in range(5):
        x = 3 + i if left else 12 - i
        c.line(x, 7 - i, x, 7 + i, BLUE)
    if left:
        c.fill(8, 5, 13, 9, BLUE)
    else:
        c.fill(2, 5, 7, 9, BLUE)


def move_mode(c):
    # 34047: the arrows and handles move the selection: a cross of four arrowheads.
    c.line(7, 1, 7, 13, BLACK)
    c.line(1, 7, 13, 7, BLACK)
    for i in range(3):
        c.line(7 - i, 1 + i, 7 + i, 1 + i, BLACK)
        c.line(7 - i, 13 - i, 7 + i, 13 - i, BLACK)
        c.line(1 + i, 7 - i, 1 + i, 7 + i, BLACK)
        c.line(13 - i, 7 - i, 13 - i, 7 + i, BLACK)


def rotate_mode(c):
    # 34044: the arrows rotate and skew the selection: a ring with an arrowhead.
    for x, y in ((5, 2), (6, 2), (7, 2), (8, 2), (9, 2), (4, 3), (10, 3), (3, 4), (11, 4), (2, 5), (2, 6),
                 (2, 7), (2, 8), (2, 9), (3, 10), (11, 10), (4, 11), (10, 11), (5, 12), (6, 12), (7, 12),
                 (8, 12), (9, 12), (12, 9), (12, 8)):
        c.put(x, y, NAVY)
    c.line(10, 5, 14, 5, NAVY)
    c.line(12, 5, 12, 7, NAVY)
    c.line(11, 6, 13, 6, NAVY)
    c.line(5, 9, 9, 5, RED)
    c.line(5, 8, 8, 5, RED)


def kern_mode(c):
    # 34045: the arrows kern the letters and space the rows: two letters with an arrow between,
    # two rows with an arrow between.
    c.fill(1, 1, 2, 7, BLACK)
    c.fill(12, 1, 13, 7, BLACK)
    c.line(4, 4, 10, 4, RED)
    for i in range(1, 3):
        c.line(4 + i, 4 - i, 4 + i, 4 + i, RED)
        c.line(10 - i, 4 - i, 10 - i, 4 + i, RED)
    c.line(1, 9, 13, 9, GREY)
    c.line(1, 14, 13, 14, GREY)
    c.line(7, 10, 7, 13, RED)
    c.line(6, 11, 8, 11, RED)
    c.line(6, 12, 8, 12, RED)


def new_rectangle(c):
    # 34040: a new rectangle.
    c.fill(2, 3, 13, 11, BLUE)
    c.frame(2, 3, 13, 11, BLACK)


def new_ellipse(c):
    # 34041: a new ellipse (a circle).
    for y in range(15):
        for x in range(16):
            d = ((x - 7.5) ** 2 + (y - 7) ** 2) ** 0.5
            if d <= 5.5:
                c.put(x, y, BLUE)
            elif d <= 6.5:
                c.put(x, y, BLACK)


def picture_rectangle(c):
    # 34001: a rectangle holding a picture (a sun over hills) put on the title.
    c.fill(2, 3, 13, 12, WHITE)
    c.frame(2, 3, 13, 12, BLACK)
    c.fill(9, 5, 11, 6, (230, 180, 0))
    c.fill(3, 10, 12, 11, GREEN)
    c.fill(5, 8, 8, 9, GREEN)


def background_button(c):
    # 34000: the title's background, a ramp of colour behind a letter.
    for y in range(2, 13):
        c.line(2, y, 13, y, (40 + y * 12, 96, 200 - y * 8))
    c.frame(1, 1, 14, 13, BLACK)
    c.line(5, 11, 8, 4, WHITE)
    c.line(8, 4, 11, 11, WHITE)


def strip(draws):
    c = Canvas(16 * len(draws), 15, FACE)
    for i, d in enumerate(draws):
        c.blit(glyph(d), 16 * i, 0)
    return c


# ---- caption and buttons ----

def caption(active):
    top, bottom = ((0, 40, 120), (40, 110, 210)) if active else ((70, 70, 80), (130, 130, 140))
    c = Canvas(64, 18, top)
    for y in range(18):
        t = y / 17
        colour = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
        c.fill(0, y, 63, y, colour)
    c.frame(0, 0, 63, 17, (20, 20, 40))
    return c


def caption_button(kind, state):
    face = {"U": FACE, "D": (160, 160, 160), "O": (220, 230, 250), "X": FACE}[state]
    ink = GREY if state == "X" else (GREEN if kind == "ACCEPT" else RED)
    c = Canvas(16, 14, face)
    light, dark = (GREY, WHITE) if state == "D" else (WHITE, GREY)
    c.line(0, 0, 15, 0, light)
    c.line(0, 0, 0, 13, light)
    c.line(0, 13, 15, 13, dark)
    c.line(15, 0, 15, 13, dark)
    if kind == "ACCEPT":
        c.line(4, 7, 7, 10, ink)
        c.line(7, 10, 12, 3, ink)
        c.line(4, 8, 7, 11, ink)
        c.line(7, 11, 12, 4, ink)
    else:
        for d in (0, 1):
            c.line(4 + d, 3, 11 + d, 10, ink)
            c.line(11 + d, 3, 4 + d, 10, ink)
    return c


def background():
    c = Canvas(32, 32, (96, 112, 128))
    for y in range(32):
        for x in range(32):
            if (x + y) % 16 == 0:
                c.put(x, y, (104, 120, 136))
    return c


def placeholder():
    """The browser's picture of an item not rendered yet: a pale card with a dotted frame."""
    c = Canvas(64, 48, (236, 236, 236))
    for x in range(4, 60, 2):
        c.put(x, 4, GREY)
        c.put(x, 43, GREY)
    for y in range(4, 44, 2):
        c.put(4, y, GREY)
        c.put(59, y, GREY)
    for i in range(3):
        c.fill(24 + 7 * i, 23, 25 + 7 * i, 24, GREY)
    return c


# ---- cursors ----

def cursor(draw):
    pen = Pen(32)
    draw(pen)
    return icon_file(2, 32, pen.image(), (16, 16))


def cross(pen):
    pen.box(16, 6, 16, 26)
    pen.box(6, 16, 26, 16)


def marker(kind):
    def draw(pen):
        cross(pen)
        if kind % 2:
            pen.box(20, 20, 24, 24)
        else:
            pen.box(8, 20, 12, 24)
    return draw


def picker(pen):
    for i in range(12):
        pen.box(16 + i, 16 - i, 17 + i, 17 - i)
    pen.box(14, 14, 17, 17)


# ---- the program's palette: a small 8-bit picture whose colour table is the palette ----

def palette():
    """The twenty static colours at both ends, a 6 x 6 x 6 colour cube and a ramp of twenty greys
    between them; the picture shows each entry once."""
    low = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (192, 220, 192), (166, 202, 240)]
    high = [(255, 251, 240), (160, 160, 164), (128, 128, 128), (255, 0, 0), (0, 255, 0),
            (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
    cube = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    greys = [(v, v, v) for v in (round(255 * (i + 1) / 21) for i in range(20))]
    colors = low + cube + greys + high
    assert len(colors) == 256
    rows = [[y * 16 + x for x in range(16)] for y in range(16)]
    return bmp(16, 16, 8, rows, colors)


def main(out):
    os.makedirs(out, exist_ok=True)
    pictures = {
        "209": strip([lambda c: arrow(c, True), lambda c: arrow(c, False)]),
        "208": strip([new, open_, save, cut, copy, paste]),
        "206": strip([move_mode, rotate_mode, kern_mode, new_rectangle, new_ellipse]),
        "210": strip([picture_rectangle, background_button]),
        "211": placeholder(),
        "213": background(),
        "215": caption(False),
        "216": caption(True),
    }
    for kind in ("CANCEL", "ACCEPT"):
        for state in "UDOX":
            pictures["DIALOG_%s_%s" % (kind, state)] = caption_button(kind, state)
    lines = ["// Written by pictures.py: the title designer's window pictures and cursors."]
    for name, picture in pictures.items():
        with open(os.path.join(out, "v_%s.bmp" % name.lower()), "wb") as f:
            f.write(picture.file())
        lines.append('%s BITMAP "v_%s.bmp"' % (name, name.lower()))
    with open(os.path.join(out, "v_222.bmp"), "wb") as f:
        f.write(palette())
    lines.append('222 BITMAP "v_222.bmp"')
    cursors = {n: marker(n) for n in range(2001, 2014) if n != 2011}
    cursors[2014] = picker
    cursors[2015] = cross
    cursors[2016] = cross
    for n, draw in cursors.items():
        with open(os.path.join(out, "c_%d.cur" % n), "wb") as f:
            f.write(cursor(draw))
        lines.append('%d CURSOR "c_%d.cur"' % (n, n))
    with open(os.path.join(out, "pictures.rc2"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
