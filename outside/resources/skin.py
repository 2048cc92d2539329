#!/usr/bin/env python3
"""Draws the skin bitmaps of the narrow (800) and the wide (1024) screen libraries and, for each, a
skin.rc2 that names them: the same names in both, sized to the screen layout of that skin. The build
runs it (python3 skin.py <output folder>); nothing it writes is checked in.

One look for everything: teal-grey panels with a light top-left and a dark bottom-right bevel, light
button faces, dark teal fields for pictures and numbers, navy and blue for what is active. 8-bit
pictures use the application palette, so they blit without colour translation; the caliper's
pictures are 24-bit because they are composited through their keys."""

import math
import os
import sys

from placeholders import bmp, palette

PAL = palette()

PANEL = (165, 194, 194)
PANEL_DARK = (102, 143, 151)
PANEL_LIGHT = (192, 220, 192)
FACE = (206, 231, 229)
FACE_OVER = (191, 240, 240)
FACE_DOWN = (179, 226, 226)
FACE_CHECKED = (159, 249, 196)
FACE_DISABLED = (210, 210, 210)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
SHADOW = (87, 96, 98)
GREY = (128, 128, 128)
NAVY = (0, 0, 128)
BLUE = (54, 123, 214)
HOT = (120, 204, 255)
RED = (255, 0, 0)
GREEN = (0, 255, 0)
YELLOW = (255, 255, 0)
ORANGE = (255, 188, 3)
FIELD = (8, 60, 60)
FIELD_LINE = (79, 104, 96)
LCD = (192, 220, 192)  # the deck counters' field: their digits are black
PURPLE = (143, 90, 184)
LILAC = (221, 174, 254)

_cache = {}


def index(color):
    i = _cache.get(color)
    if i is None:
        if color in PAL:
            i = PAL.index(color)
        else:
            i = min(range(256), key=lambda k: sum((a - b) ** 2 for a, b in zip(PAL[k], color)))
        _cache[color] = i
    return i


# A 5 by 7 pixel font for the labels drawn into the skin.
FONT = {
    "A": "01110 10001 10001 11111 10001 10001 10001", "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01110 10001 10000 10000 10000 10001 01110", "D": "11110 10001 10001 10001 10001 10001 11110",
    "E": "11111 10000 10000 11110 10000 10000 11111", "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01110 10001 10000 10111 10001 10001 01111", "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "01110 00100 00100 00100 00100 00100 01110", "J": "00111 00010 00010 00010 00010 10010 01100",
    "K": "10001 10010 10100 11000 10100 10010 10001", "L": "10000 10000 10000 10000 10000 10000 11111",
    "M": "10001 11011 10101 10101 10001 10001 10001", "N": "10001 11001 10101 10011 10001 10001 10001",
    "O": "01110 10001 10001 10001 10001 10001 01110", "P": "11110 10001 10001 11110 10000 10000 10000",
    "Q": "01110 10001 10001 10001 10101 10010 01101", "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110", "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110", "V": "10001 10001 10001 10001 10001 01010 00100",
    "W": "10001 10001 10001 10101 10101 10101 01010", "X": "10001 10001 01010 00100 01010 10001 10001",
    "Y": "10001 10001 01010 00100 00100 00100 00100", "Z": "11111 00001 00010 00100 01000 10000 11111",
    "0": "01110 10001 10011 10101 11001 10001 01110", "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111", "3": "11111 00010 00100 00010 00001 10001 01110",
    "4": "00010 00110 01010 10010 11111 00010 00010", "5": "11111 10000 11110 00001 00001 10001 01110",
    "6": "00110 01000 10000 11110 10001 10001 01110", "7": "11111 00001 00010 00100 01000 01000 01000",
    "8": "01110 10001 10001 01110 10001 10001 01110", "9": "01110 10001 10001 01111 00001 00010 01100",
    " ": "00000 00000 00000 00000 00000 00000 00000", "-": "00000 00000 00000 11111 00000 00000 00000",
    ".": "00000 00000 00000 00000 00000 01100 01100", ":": "00000 01100 01100 00000 01100 01100 00000",
    "?": "01110 10001 00001 00010 00100 00000 00100",
    "%": "11000 11001 00010 00100 01000 10011 00011", "+": "00000 00100 00100 11111 00100 00100 00000",
}


class Picture:
    """Palette indices, row by row, top row first."""

    def __init__(self, width, height, color=PANEL):
        self.w, self.h = width, height
        c = index(color)
        self.rows = [bytearray([c]) * width for _ in range(height)]

    def fill(self, x0, y0, x1, y1, color):
        x0, x1 = max(0, x0), min(self.w, x1)
        if x1 <= x0:
            return
        run = bytes([index(color)]) * (x1 - x0)
        for y in range(max(0, y0), min(self.h, y1)):
            self.rows[y][x0:x1] = run

    def put(self, x, y, color):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.rows[y][x] = index(color)

    def frame(self, x0, y0, x1, y1, light, dark):
        self.fill(x0, y0, x1, y0 + 1, light)
        self.fill(x0, y0, x0 + 1, y1, light)
        self.fill(x0, y1 - 1, x1, y1, dark)
        self.fill(x1 - 1, y0, x1, y1, dark)

    def bevel(self, x0, y0, x1, y1, raised=True):
        """A two-pixel bevel: raised panels and buttons, or sunken fields."""
        if raised:
            self.frame(x0, y0, x1, y1, WHITE, SHADOW)
            self.frame(x0 + 1, y0 + 1, x1 - 1, y1 - 1, FACE, PANEL_DARK)
        else:
            self.frame(x0, y0, x1, y1, PANEL_DARK, WHITE)
            self.frame(x0 + 1, y0 + 1, x1 - 1, y1 - 1, SHADOW, FACE)

    def field(self, x0, y0, x1, y1, color=FIELD):
        self.fill(x0, y0, x1, y1, color)
        self.bevel(x0 - 2, y0 - 2, x1 + 2, y1 + 2, raised=False)

    def vgradient(self, x0, y0, x1, y1, top, bottom):
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            self.fill(x0, y, x1, y + 1, tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))

    def disc(self, cx, cy, r, color):
        for y in range(int(cy - r), int(cy + r) + 1):
            d = r * r - (y - cy) ** 2
            if d >= 0:
                dx = math.sqrt(d)
                self.fill(int(round(cx - dx)), y, int(round(cx + dx)) + 1, y + 1, color)

    def text(self, x, y, s, color, scale=1):
        for ch in s.upper():
            glyph = FONT.get(ch, FONT[" "]).split()
            for gy, row in enumerate(glyph):
                for gx, bit in enumerate(row):
                    if bit == "1":
                        self.fill(x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, color)
            x += 6 * scale

    def centred_text(self, s, color, scale=1, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        tw, th = (6 * len(s) - 1) * scale, 7 * scale
        self.text(x0 + (x1 - x0 - tw) // 2, y0 + (y1 - y0 - th) // 2, s, color, scale)

    def paste(self, other, x, y):
        for row in range(other.h):
            if 0 <= y + row < self.h:
                src = other.rows[row]
                a, b = max(0, -x), min(other.w, self.w - x)
                if b > a:
                    self.rows[y + row][x + a:x + b] = src[a:b]

    def eight(self):
        return bmp(self.w, self.h, 8, self.rows, PAL)

    def rgb(self):
        return bmp(self.w, self.h, 24, [[PAL[i] for i in row] for row in self.rows])


def texture(w, h, base=PANEL, dot=PANEL_LIGHT):
    """A panel with a faint diagonal weave, so that large areas do not look flat."""
    p = Picture(w, h, base)
    d = index(dot)
    for y in range(h):
        row = p.rows[y]
        for x in range((y * 3) % 8, w, 8):
            row[x] = d
    return p


def panel(w, h, title=None, scale=1):
    p = texture(w, h)
    p.bevel(0, 0, w, h)
    if title:
        p.text(8, 6, title, NAVY, scale)
    return p


# Buttons ----------------------------------------------------------------------------------------

def button(w, h, face, pressed=False, border=None):
    p = Picture(w, h, face)
    p.frame(0, 0, w, h, SHADOW, SHADOW)
    if pressed:
        p.frame(1, 1, w - 1, h - 1, SHADOW, WHITE)
    else:
        p.frame(1, 1, w - 1, h - 1, WHITE, GREY)
    if border:
        p.frame(2, 2, w - 2, h - 2, border, border)
    return p


STATES = {
    "U": (FACE, False, None), "D": (FACE_DOWN, True, None), "O": (FACE_OVER, False, HOT),
    "X": (FACE_DISABLED, False, None), "C": (FACE_CHECKED, True, None), "CO": (FACE_CHECKED, True, HOT),
    "CD": (FACE_DOWN, True, SHADOW), "CX": (FACE_DISABLED, True, None),
}


def button_set(w, h, states, glyph=None):
    """One image per state; glyph(picture, pressed, disabled) draws the symbol."""
    out = {}
    for s in states:
        face, pressed, border = STATES[s]
        p = button(w, h, face, pressed, border)
        if glyph:
            glyph(p, pressed, s.endswith("X"))
        out[s] = p
    return out


def sign(plus, color=BLACK):
    def draw(p, pressed, disabled):
        cx, cy = p.w // 2 + pressed, p.h // 2 + pressed
        c = GREY if disabled else color
        p.fill(cx - 3, cy, cx + 4, cy + 1, c)
        if plus:
            p.fill(cx, cy - 3, cx + 1, cy + 4, c)
    return draw


def arrow(direction):
    def draw(p, pressed, disabled):
        cx, cy = p.w // 2 + pressed, p.h // 2 + pressed
        c = GREY if disabled else NAVY
        n = min(p.w, p.h) // 3
        for i in range(n):
            if direction == "left":
                p.fill(cx - n // 2 + i, cy - i, cx - n // 2 + i + 1, cy + i + 1, c)
            elif direction == "right":
                p.fill(cx + n // 2 - i, cy - i, cx + n // 2 - i + 1, cy + i + 1, c)
            elif direction == "up":
                p.fill(cx - i, cy - n // 2 + i, cx + i + 1, cy - n // 2 + i + 1, c)
            else:
                p.fill(cx - i, cy + n // 2 - i, cx + i + 1, cy + n // 2 - i + 1, c)
    return draw


def cross(p, pressed, disabled):
    w, h = p.w, p.h
    for i in range(4, min(w, h) - 4):
        for dx in (0, 1):
            p.put(i + dx + (w - h) // 2 + pressed, i + pressed, BLACK)
            p.put(w - 1 - i - dx - (w - h) // 2 + pressed, i + pressed, BLACK)


# Controls ---------------------------------------------------------------------------------------

def caption(w, h, top, bottom):
    p = Picture(w, h)
    p.vgradient(0, 0, w, h, top, bottom)
    return p


def slider_channel(w, h, vertical, field=FIELD):
    p = texture(w, h)
    if vertical:
        x = w // 2 - 2
        p.field(x, 5, x + 4, h - 5, field)
    else:
        y = h // 2 - 2
        p.field(5, y, w - 5, y + 4, field)
    return p


def slider_thumb(w, h, vertical):
    p = button(w, h, FACE)
    if vertical:
        for y in (h // 2 - 2, h // 2, h // 2 + 2):
            p.fill(3, y, w - 3, y + 1, SHADOW)
    else:
        for x in (w // 2 - 2, w // 2, w // 2 + 2):
            p.fill(x, 3, x + 1, h - 3, SHADOW)
    return p


def scroll_thumb(w, length, vertical=True):
    """A proportional thumb's source: 2-pixel head, a tile at 2..6, a grip of 31 rows from 11, and a
    4-pixel tail (along y; transposed for horizontal thumbs)."""
    p = Picture(w, length, FACE)
    p.fill(0, 0, w, 2, SHADOW)
    p.fill(0, length - 1, w, length, SHADOW)
    p.fill(0, 0, 1, length, WHITE)
    p.fill(w - 1, 0, w, length, SHADOW)
    for y in range(11, 42, 4):
        p.fill(3, y + 1, w - 3, y + 2, SHADOW)
    if vertical:
        return p
    t = Picture(length, w)
    for y in range(w):
        for x in range(length):
            t.rows[y][x] = p.rows[x][y]
    return t


def progress(w, h, color, light=None):
    p = Picture(w, h, color)
    if light:
        p.fill(1, 1, w - 1, max(2, h // 3), light)
    p.frame(0, 0, w, h, SHADOW, WHITE)
    return p


def meter(w, h, lit):
    """A vertical level meter: green, then yellow, then red towards the top."""
    p = Picture(w, h, FIELD)
    for y in range(2, h - 2, 3):
        t = 1 - y / h
        c = (RED if t > 0.85 else YELLOW if t > 0.65 else GREEN) if lit else FIELD_LINE
        p.fill(2, y, w - 2, y + 2, c)
    p.frame(0, 0, w, h, SHADOW, WHITE)
    return p


def caliper(track, size):
    w, h = size
    left, top, right, bottom = track
    bgd = Picture(w, h, PANEL)
    bgd.frame(0, 0, w, h, WHITE, SHADOW)
    bgd.fill(left, top, right, bottom, FACE)
    bgd.frame(left - 1, top - 1, right + 1, bottom + 1, SHADOW, WHITE)
    for i in range(11):
        x = left + (right - left) * i // 10
        bgd.fill(x, bottom + 3, x + 1, bottom + (7 if i % 5 == 0 else 5), SHADOW)

    th = bottom - top + 4
    tw = 9 if th < 18 else 11
    thumb = Picture(tw, th, BLUE)
    thumb.frame(0, 0, tw, th, HOT, NAVY)
    thumb.fill(tw // 2, 3, tw // 2 + 1, th - 3, WHITE)

    mh = bottom - top + 12
    mw = 10 if mh < 26 else 12

    def marker(bar_left, flag_cols):
        pic = Picture(mw, mh, BLACK)
        key = [[0] * mw for _ in range(mh)]

        def put(x, y, c):
            if 0 <= x < mw and 0 <= y < mh:
                pic.put(x, y, c)
                key[y][x] = 255
        for y in range(mh):
            for x in (bar_left, bar_left + 1):
                put(x, y, RED)
        for y in range(0, 7):
            for x in flag_cols(y):
                put(x, y, RED if y in (0, 6) else (255, 178, 184))
        return pic, key

    # start: bar at column w-5 (drawn at X - w + 5), flag left of the bar; end: bar at column 2
    start, start_key = marker(mw - 5, lambda y: range(mw - 5 - (6 - abs(3 - y)), mw - 5))
    end, end_key = marker(2, lambda y: range(4, 4 + (6 - abs(3 - y))))

    def key_bmp(rows):
        return bmp(mw, mh, 8, rows, [(i, i, i) for i in range(256)])
    return {
        "TOOL_CALIPER_BGD": bgd.rgb(), "TOOL_CALIPER_THUMB": thumb.rgb(),
        "TOOL_CALIPER_START": start.rgb(), "TOOL_CALIPER_START_ALPHA": key_bmp(start_key),
        "TOOL_CALIPER_END": end.rgb(), "TOOL_CALIPER_END_ALPHA": key_bmp(end_key),
    }


# Pictures ---------------------------------------------------------------------------------------

def film_frame(w, h, selected=False, picture=None, label_band=None, color=FACE):
    """A snapshot frame: a light card with a dark picture well and a light band for its text."""
    p = Picture(w, h, FACE_CHECKED if selected else color)
    p.frame(0, 0, w, h, NAVY if selected else WHITE, NAVY if selected else SHADOW)
    if selected:
        p.frame(1, 1, w - 1, h - 1, BLUE, BLUE)
    if picture:
        x0, y0, x1, y1 = picture
        p.field(x0, y0, x1, y1)
    if label_band:
        x0, y0, x1, y1 = label_band
        p.fill(x0, y0, x1, y1, WHITE if not selected else HOT)
    return p


TAPE = (102, 51, 0)


def reel(pic, cx, cy, r, angle, pack):
    pic.disc(cx, cy, r, SHADOW)
    pic.disc(cx, cy, r - 2, GREY)
    pic.disc(cx, cy, r * pack, TAPE)
    pic.disc(cx, cy, r * 0.35, FACE)
    for k in range(3):
        a = angle + k * 2 * math.pi / 3
        hx, hy = cx + math.cos(a) * r * 0.62, cy + math.sin(a) * r * 0.62
        pic.disc(hx, hy, r * 0.18, FIELD)
    pic.disc(cx, cy, 2, BLACK)


def reels(w, h, phase):
    p = Picture(w, h, FIELD)
    p.frame(0, 0, w, h, SHADOW, WHITE)
    r = min(h // 2 - 4, w // 5)
    angle = phase * 2 * math.pi / 3 / 30
    # Tape runs from the full supply reel to the take-up reel along the bottom.
    p.fill(w // 4, h // 2 + int(r * 0.85) - 1, 3 * w // 4, h // 2 + int(r * 0.85) + 1, TAPE)
    reel(p, w // 4, h // 2, r, angle, 0.85)
    reel(p, 3 * w // 4, h // 2, r, angle, 0.5)
    return p


def pie_alpha(size):
    """The pie's key: a disc whose edge pixels are as grey as the disc covers them, so that the
    pie composited through it has a smooth rim on true-colour displays."""
    c, r = size / 2 - 0.5, size / 2 - 1
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            coverage = min(1.0, max(0.0, r + 0.5 - math.hypot(x - c, y - c)))
            row.append(int(round(coverage * 255)))
        rows.append(row)
    return bmp(size, size, 8, rows, [(i, i, i) for i in range(256)])


def lamp(size, color, on):
    p = Picture(size[0], size[1], PANEL)
    r = min(size) // 2 - 4
    p.disc(size[0] / 2, size[1] / 2, r + 2, SHADOW)
    p.disc(size[0] / 2, size[1] / 2, r, color if on else tuple(c // 3 for c in color))
    if on:
        p.disc(size[0] / 2 - r / 3, size[1] / 2 - r / 3, r / 4, WHITE)
    return p


def countdown(size, digit):
    p = Picture(size[0], size[1], FIELD)
    p.bevel(0, 0, size[0], size[1], raised=False)
    p.centred_text(digit, YELLOW, scale=max(2, size[1] // 12))
    return p


def diagram(w, h, title, boxes, s):
    """A connection picture: labelled boxes joined by cables."""
    p = panel(w, h)
    p.centred_text(title, NAVY, s, (0, 4, w, 4 + 10 * s))
    centres = []
    for label, (x, y) in boxes:
        bw, bh = (6 * len(label) + 10) * s, 18 * s
        x0, y0 = int(x * w) - bw // 2, int(y * h) - bh // 2
        p.fill(x0, y0, x0 + bw, y0 + bh, FACE)
        p.bevel(x0, y0, x0 + bw, y0 + bh)
        p.centred_text(label, BLACK, s, (x0, y0, x0 + bw, y0 + bh))
        centres.append((x0, y0, x0 + bw, y0 + bh))
    for a, b in zip(centres, centres[1:]):
        y = (a[1] + a[3]) // 2
        p.fill(a[2], y - s, b[0], y + s, BLUE)
    return p


def transition_sample(w, h, color, letter, s):
    p = Picture(w, h, color)
    p.vgradient(0, 0, w, h, color, tuple(c // 2 for c in color))
    p.disc(w * 0.3, h * 0.35, min(w, h) * 0.18, YELLOW)
    p.centred_text(letter, WHITE, s * 3)
    return p


def track_icon(size, kind):
    p = Picture(size, size, FACE)
    p.bevel(0, 0, size, size)
    c, m = size // 2, size // 4
    if kind == "video":
        p.fill(m, m + 2, size - m - 3, size - m - 2, NAVY)
        p.fill(size - m - 3, c - 2, size - m, c + 2, NAVY)
    elif kind == "title":
        p.centred_text("T", NAVY, max(1, size // 10))
    elif kind == "sound":
        for i, hh in enumerate((3, 6, 9, 6, 3)):
            x = m + i * (size - 2 * m) // 5
            p.fill(x, c - hh, x + 2, c + hh, NAVY)
    else:
        p.fill(c - 1, m, c + 1, size - m - 3, NAVY)
        p.disc(c - 3, size - m - 3, 3, NAVY)
        p.fill(c, m, c + 6, m + 2, NAVY)
    return p


# The two skins ----------------------------------------------------------------------------------

def skin(narrow):
    s = (lambda a, b: a) if narrow else (lambda a, b: b)
    k = s(1, 2)  # label scale
    images = {}

    def add(name, picture):
        images[name] = picture.eight()

    def add_set(prefix, pictures):
        for suffix, picture in pictures.items():
            add(prefix + suffix, picture)

    # Dialogs: background, border strips, caption, buttons, sliders, the timecode field.
    dw, dh = s(640, 800), s(480, 600)
    add("DIALOG_BGD", texture(dw, dh))
    pat = Picture(8, 8, PANEL)
    for i in range(8):
        pat.put(i, i, PANEL_LIGHT)
        pat.put(7 - i, i, PANEL_DARK)
    add("DIALOG_BGD_PATTERN", pat)
    left = Picture(4, dh, PANEL)
    left.fill(0, 0, 1, dh, SHADOW)
    left.fill(1, 0, 2, dh, WHITE)
    add("DIALOG_BORDER_LEFT", left)
    right = Picture(3, dh, PANEL)
    right.fill(0, 0, 1, dh, PANEL_DARK)
    right.fill(1, 0, 2, dh, SHADOW)
    right.fill(2, 0, 3, dh, BLACK)
    add("DIALOG_BORDER_RIGHT", right)
    # Every row alike: the strip is taken at the dialog's own client rows.
    bottom = Picture(dw, dh, SHADOW)
    add("DIALOG_BORDER_BOTTOM", bottom)

    add_set("DIALOG_BTN_", button_set(s(72, 84), s(22, 26), ["U", "D", "O", "X", "C"]))
    add_set("DIALOG_BIG_BTN_", button_set(s(100, 120), s(26, 30), ["U", "D", "O", "X", "C"]))
    # The graphic tool's three big buttons stand 40 (wide skin 52) pixels apart.
    add_set("TOOL_BIG_BTN_", button_set(s(38, 50), s(30, 36), ["U", "D", "O", "X", "C", "CO", "CD", "CX"]))
    add("DIALOG_CAPTION_ACTIVE", caption(s(800, 1024), s(26, 30), NAVY, BLUE))
    add("DIALOG_CAPTION_INACTIVE", caption(s(800, 1024), s(26, 30), SHADOW, (192, 192, 192)))
    add_set("DIALOG_CANCEL_", button_set(s(16, 18), s(14, 16), ["U", "D", "O"], cross))
    step = (s(16, 18), s(11, 12))
    # The flat step buttons have no disabled image: disabled, they keep their up look.
    add_set("TRIMMER_FLAT_PLUS_", button_set(*step, ["U", "D", "O"], sign(True)))
    add_set("TRIMMER_FLAT_MINUS_", button_set(*step, ["U", "D", "O"], sign(False)))
    add_set("TRIMMER_HILITE_PLUS_", button_set(*step, ["U", "D", "O", "X"], sign(True, NAVY)))
    add_set("TRIMMER_HILITE_MINUS_", button_set(*step, ["U", "D", "O", "X"], sign(False, NAVY)))
    # The options page's counters: the digits at (5, 5, 47, 21) and the step buttons at x 52.
    tc = Picture(72, 24, PANEL)
    tc.bevel(0, 0, tc.w, tc.h, raised=False)
    tc.fill(3, 3, tc.w - 22, tc.h - 3, FIELD)
    add("DIALOG_TIMECODE_BGD", tc)
    add("DIALOG_SLIDER_BGD", slider_channel(s(24, 28), s(100, 120), True))
    add("DIALOG_SLIDER_THUMB", slider_thumb(s(22, 26), s(10, 12), True))
    add("DIALOG_H_SLIDER_BGD", slider_channel(s(160, 200), s(24, 28), False))
    add("DIALOG_H_SLIDER_THUMB", slider_thumb(s(10, 12), s(22, 26), False))

    # Top bar (27 high): the left part carries the three mode tabs' well, the right part the
    # undo, redo and help well; the centre is tiled between them.
    tb = 27
    tl = Picture(s(400, 400), tb)
    tl.vgradient(0, 0, tl.w, tb, PANEL_LIGHT, PANEL_DARK)
    tl.fill(0, tb - 1, tl.w, tb, SHADOW)
    tl.field(3, 2, 387, tb - 2, PANEL_DARK)
    add("TOP_BAR_BGD_LEFT", tl)
    tcn = Picture(16, tb)
    tcn.vgradient(0, 0, 16, tb, PANEL_LIGHT, PANEL_DARK)
    tcn.fill(0, tb - 1, 16, tb, SHADOW)
    add("TOP_BAR_BGD_CENTER", tcn)
    tr = Picture(s(116, 120), tb)
    tr.vgradient(0, 0, tr.w, tb, PANEL_LIGHT, PANEL_DARK)
    tr.fill(0, tb - 1, tr.w, tb, SHADOW)
    tr.field(4, 2, tr.w - 4, tb - 2, PANEL_DARK)
    add("TOP_BAR_BGD_RIGHT", tr)
    # The mode tabs, and the undo, redo and help buttons in the right-hand well.
    def label(text):
        def draw(p, pressed, disabled):
            p.centred_text(text, GREY if disabled else NAVY, 1, (pressed, pressed, p.w + pressed, p.h + pressed))
        return draw
    for name, text in (("CAPTURE", "CAPTURE"), ("EDIT", "EDIT"), ("MAKE_MOVIE", "MAKE MOVIE")):
        add_set("TOP_BAR_" + name + "_",
                button_set(124, tb, ["U", "D", "O", "X", "C", "CO", "CD", "CX"], label(text)))

    def turn(back):
        def draw(p, pressed, disabled):
            c = GREY if disabled else NAVY
            cx, cy = p.w // 2 + pressed, p.h // 2 + pressed
            d = -1 if back else 1
            # A bar with an arrow head at its end: back for undo, forward for redo.
            p.fill(cx - 6, cy - 1, cx + 7, cy + 1, c)
            for i in range(5):
                x = cx + d * (6 - i)
                p.fill(x, cy - i, x + 1, cy + i + 1, c)
        return draw
    add_set("TOP_BAR_UNDO_", button_set(28, 25, ["U", "D", "O", "X"], turn(True)))
    add_set("TOP_BAR_REDO_", button_set(28, 25, ["U", "D", "O", "X"], turn(False)))
    add_set("TOP_BAR_HELP_", button_set(28, 25, ["U", "D", "O", "X"], label("?")))

    # Player panel: video well, transport area, progress bars, counter.
    pw, ph = s(264, 338), s(231, 308)
    pl = panel(pw, ph)
    video = s((35, 16, 235, 166), (27, 25, 307, 236))
    pl.field(*video, BLACK)
    add("PLAYER_BGD", pl)
    sep = Picture(s(248, 318), 2, SHADOW)
    sep.fill(0, 1, sep.w, 2, WHITE)
    add("PLAYER_SEPARATOR", sep)
    counter = Picture(s(80, 100), s(26, 30), PANEL)
    counter.bevel(0, 0, counter.w, counter.h, raised=False)
    counter.fill(2, 2, counter.w - 2, counter.h - 2, BLACK)
    add("PLAYER_COUNTER_BGD", counter)
    cap = Picture(s(184, 218), s(26, 32), PANEL)
    cap.bevel(0, 0, cap.w, cap.h, raised=False)
    cap.fill(s(86, 104), 3, cap.w - 3, cap.h - 3, BLACK)
    add("PLAYER_CAPTURED_TIME_BGD", cap)
    pstep = (s(16, 18), s(13, 15))
    add_set("PLAYER_PLUS_", button_set(*pstep, ["U", "D", "O", "X"], sign(True)))
    add_set("PLAYER_MINUS_", button_set(*pstep, ["U", "D", "O", "X"], sign(False)))
    tb = (s(28, 34), s(22, 26))

    def transport(kind):
        def draw(p, pressed, disabled):
            cx, cy = p.w // 2 + pressed, p.h // 2 + pressed
            c = GREY if disabled else NAVY
            n = min(p.w, p.h) // 3
            if kind == "stop":
                p.fill(cx - n // 2, cy - n // 2, cx + n // 2 + 1, cy + n // 2 + 1, c)
                return
            back = kind in ("start", "reverse")
            heads = 1 if kind in ("play", "start") else 2
            for h in range(heads):
                off = (h - (heads - 1) / 2.0) * n * 0.8
                for i in range(n):
                    x = int(cx + off + (n // 2 - i if back else i - n // 2))
                    p.fill(x, cy - (n - 1 - i) // 1 if back else cy - (n - 1 - i), x + 1,
                           cy + (n - i) if not back else cy + (n - i), c)
            if kind == "start":
                p.fill(cx - n // 2 - 2, cy - n + 1, cx - n // 2, cy + n, c)
        return draw
    add_set("PLAYER_TO_START_", button_set(*tb, ["U", "D", "O", "X", "C", "CO", "CD", "CX"], transport("start")))
    # The deck panels' transport buttons, named by their controls' texts.
    def record_dot(p, pressed, disabled):
        p.disc(p.w / 2 + pressed, p.h / 2 + pressed, min(p.w, p.h) // 4, GREY if disabled else RED)
    deck_states = ["U", "D", "O", "X", "C", "CO", "CD", "CX"]
    add_set("DECK_STOP_", button_set(*tb, deck_states, transport("stop")))
    add_set("DECK_PAUSE_", button_set(*tb, deck_states, label("II")))
    add_set("DECK_REWIND_", button_set(*tb, deck_states, transport("reverse")))
    add_set("DECK_PLAY_", button_set(*tb, deck_states, transport("play")))
    add_set("DECK_FAST_FORWARD_", button_set(*tb, deck_states, transport("forward")))
    add_set("DECK_RECORD_", button_set(*tb, deck_states, record_dot))
    add_set("DECK_STILL_", button_set(*tb, deck_states, label("ST")))
    add_set("DECK_INDEX_", button_set(*tb, ["U", "D", "O", "X"], label("IX")))
    add_set("DECK_EJECT_", button_set(*tb, ["U", "D", "O", "X"], label("EJ")))
    # Command 24, which the record deck's infrared remote may be taught: the deck's power.
    def power(p, pressed, disabled):
        c = GREY if disabled else NAVY
        cx, cy = p.w / 2.0 + pressed - 0.5, p.h / 2.0 + pressed - 0.5
        r = min(p.w, p.h) / 3.2
        for y in range(p.h):
            for x in range(p.w):
                dx, dy = x - cx, y - cy
                if r - 1.6 <= (dx * dx + dy * dy) ** 0.5 <= r and not (dy < 0 and abs(dx) < -dy * 0.6):
                    p.put(x, y, c)
        p.fill(int(round(cx)), int(round(cy - r - 1)), int(round(cx)) + 1, int(round(cy)) + 1, c)
    add_set("DECK_EXTRA_", button_set(*tb, ["U", "D", "O", "X"], power))
    add_set("PLAYER_FAST_REVERSE_", button_set(*tb, ["U", "D", "O", "X", "C", "CO", "CD", "CX"], transport("reverse")))
    add_set("PLAYER_PLAY_", button_set(*tb, ["U", "D", "O", "X", "C", "CO", "CD", "CX"], transport("play")))
    add_set("PLAYER_FAST_FORWARD_", button_set(*tb, ["U", "D", "O", "X", "C", "CO", "CD", "CX"], transport("forward")))
    add("PLAYER_SLIDER_BGD", slider_channel(s(248, 318), s(16, 20), False))
    add("PLAYER_SLIDER_THUMB", slider_thumb(s(10, 12), s(16, 20), False))
    clip_bar, movie_bar = s(((251, 18), (251, 18)), ((338, 27), (338, 17)))
    add("PLAYER_PROGRESS_CLIP_BGD", progress(*clip_bar, FIELD))
    add("PLAYER_PROGRESS_CLIP_FGD", progress(*clip_bar, (0, 255, 0), (192, 220, 192)))
    add("PLAYER_PROGRESS_MOVIE_BGD", progress(*movie_bar, FIELD))
    add("PLAYER_PROGRESS_MOVIE_FGD", progress(*movie_bar, BLUE, HOT))
    ts = (s(100, 136), s(75, 102))
    add("PLAYER_TRANSITION_A", transition_sample(*ts, BLUE, "A", k))
    add("PLAYER_TRANSITION_B", transition_sample(*ts, (0, 128, 0), "B", k))
    add("PLAYER_TRANSITION_AA", transition_sample(*ts, (54, 123, 214), "A", k))
    add("PLAYER_TRANSITION_BB", transition_sample(*ts, (0, 153, 102), "B", k))

    # Albums: page, tab strip (one picture per lit tab), hover tabs, snapshot frames and worms.
    aw, ah = s(495, 637), s(308, 308) if not narrow else 231
    ah = s(231, 308)
    album = texture(aw, ah)
    album.bevel(0, 0, aw, ah)
    album.fill(aw // 2 - 2, 4, aw // 2 + 2, ah - 4, PANEL_DARK)
    album.field(s(10, 12), s(214, 288), aw - s(10, 12), s(227, 302), PANEL_DARK)
    add("ALBUM_BGD", album)
    tabs = s([(4, 19, 38, 49), (4, 91, 36, 121), (4, 55, 38, 85), (4, 127, 34, 157)],
             [(12, 23, 46, 53), (12, 95, 44, 125), (12, 59, 46, 89), (12, 131, 42, 161)])
    labels = ["TAPE", "FX", "TEXT", "SND"]
    for lit, name in enumerate(["TAPE", "TRANSITION", "GRAPHIC", "SOUND_EFFECT"]):
        strip = texture(s(41, 49), ah, PANEL_DARK, PANEL)
        for i, (x0, y0, x1, y1) in enumerate(tabs):
            face = FACE if i == lit else PANEL
            strip.fill(x0, y0, x1 + (3 if i == lit else 0), y1, face)
            strip.frame(x0, y0, x1 + (3 if i == lit else 0), y1, WHITE, SHADOW)
            strip.centred_text(labels[i][:3] if len(labels[i]) > 4 else labels[i], NAVY if i == lit else SHADOW,
                               1, (x0, y0, x1, y1))
        add("ALBUM_TAB_" + name, strip)
        x0, y0, x1, y1 = tabs[lit]
        over = Picture(x1 - x0, y1 - y0, FACE_OVER)
        over.frame(0, 0, over.w, over.h, HOT, HOT)
        over.centred_text(labels[lit][:3] if len(labels[lit]) > 4 else labels[lit], NAVY)
        add("ALBUM_TAB_%s_OVER" % name, over)
    # The scene frame fits three to a half page at the album's origin and gaps: its picture, selection
    # band and worm are the layout's album rectangles.
    tape_snap = s((63, 54), (87, 75))
    tape_pic = s((4, 4, 58, 44), (5, 5, 81, 62))
    add("ALBUM_SNAPSHOT_TAPE", film_frame(*tape_snap, picture=tape_pic))
    snap = s((72, 58), (92, 76))
    pic = s((4, 4, 68, 52), (5, 5, 87, 67))
    add("ALBUM_SNAPSHOT_TRANSITION", film_frame(*snap, picture=s((8, 4, 64, 52), (10, 5, 82, 67)), color=FACE_OVER))
    for kind, color in (("MIDI", (255, 206, 148)), ("WAVE", FACE_DOWN)):
        for selected in (False, True):
            if kind == "WAVE":
                # A sound cell writes its title over the album's panel from 30 pixels in (the
                # layout's sound snapshot offset): the picture is a card left of that, its waveform
                # whole, and the album's panel beyond it.
                f = Picture(*snap, PANEL)
                card = film_frame(28, snap[1], selected=selected, color=color)
                note = Picture(20, snap[1] - 16, color if not selected else FACE_CHECKED)
                for x in range(note.w):
                    a = int(abs(math.sin(x * 0.6)) * (note.h // 2 - 2) * (0.5 + 0.5 * math.sin(x * 0.2)))
                    note.fill(x, note.h // 2 - a, x + 1, note.h // 2 + a + 1, NAVY)
                card.paste(note, 4, 8)
                f.paste(card, 0, 0)
                add("ALBUM_SNAPSHOT_%s%s" % (kind, "_SELECTED" if selected else ""), f)
                continue
            f = film_frame(*snap, selected=selected, color=color)
            note = Picture(pic[2] - pic[0] - 8, pic[3] - pic[1] - 8, color if not selected else FACE_CHECKED)
            if kind == "WAVE":
                for x in range(note.w):
                    a = int(abs(math.sin(x * 0.35)) * (note.h // 2 - 2) * (0.5 + 0.5 * math.sin(x * 0.07)))
                    note.fill(x, note.h // 2 - a, x + 1, note.h // 2 + a + 1, NAVY)
            else:
                note.centred_text("MIDI", NAVY, k)
            f.paste(note, pic[0] + 4, pic[1] + 4)
            add("ALBUM_SNAPSHOT_%s%s" % (kind, "_SELECTED" if selected else ""), f)
    worm = s((56, 6), (77, 11))
    add("ALBUM_SNAPSHOT_TAPE_WORM_BGD", progress(*worm, FIELD))
    add("ALBUM_SNAPSHOT_TAPE_WORM_FGD", progress(*worm, ORANGE))
    pb = s((28, 20), (32, 24))
    add_set("ALBUM_PREV_PAGE_", button_set(*pb, ["U", "D", "O", "X"], arrow("left")))
    add_set("ALBUM_NEXT_PAGE_", button_set(*pb, ["U", "D", "O", "X"], arrow("right")))
    add_set("ALBUM_OPEN_", button_set(*pb, ["U", "D", "O", "X"], label("...")))

    # Capture window: camcorder panel with its reels, the disk meter.
    cw, chh = s(520, 667), s(300, 391)
    cam = panel(cw, chh, "CAMCORDER", k)
    reel_rect = s((160, 34, 360, 114), (205, 42, 462, 142))
    cam.field(*reel_rect, FIELD)
    # The counter's field is light: its digits are black, a negative position red.
    cam.field(*s((200, 156, 320, 180), (257, 195, 410, 225)), LCD)
    add("CAPTURE_CAM_BGD", cam)
    rw, rh = reel_rect[2] - reel_rect[0], reel_rect[3] - reel_rect[1]
    srw, srh = s((120, 48), (153, 65))
    for i in range(30):
        add("CAPTURE_REELS_%02d" % (i + 1), reels(rw, rh, i))
        add("SMALL_CAM_REELS_%02d" % (i + 1), reels(srw, srh, i))
    dw2, dh2 = s(280, 357), chh
    disk = panel(dw2, dh2)
    disk.text(s(142, 178), dh2 - 9 * k - 6, "DISK SPACE", NAVY, k)
    pie = s((20, 20, 132, 132), (24, 24, 136, 136))
    disk.disc((pie[0] + pie[2]) / 2, (pie[1] + pie[3]) / 2, 58, SHADOW)
    add("CAPTURE_DISKOMETER_BGD", disk)
    images["CAPTURE_DISKOMETER_PIE_ALPHA"] = pie_alpha(112)
    q = s((240, 24), (300, 30))
    add("CAPTURE_DISKOMETER_QUALITY_BGD", slider_channel(*q, False))
    add("CAPTURE_DISKOMETER_QUALITY_THUMB", slider_thumb(s(10, 12), q[1], False))
    ql = Picture(s(24, 30), s(16, 20), PANEL)
    ql.centred_text("LO", NAVY, 1)
    add("CAPTURE_DISKOMETER_QUALITY_LEFT", ql)
    qr = Picture(s(24, 30), s(16, 20), PANEL)
    qr.centred_text("HI", NAVY, 1)
    add("CAPTURE_DISKOMETER_QUALITY_RIGHT", qr)

    # Movie window: title bar, margins, timeline frame and tracks, storyboard and text-list frame.
    title_h = 26
    for name, w in (("LEFT", s(140, 140)), ("CENTER", 16), ("RIGHT", s(180, 320))):
        # Light, so that the movie's name (black) and a drop message (red) read on it.
        t = Picture(w, title_h)
        t.vgradient(0, 0, w, title_h, FACE_OVER, HOT)
        t.fill(0, 0, w, 1, BLUE)
        t.fill(0, title_h - 1, w, title_h, BLACK)
        add("MOVIE_TITLE_BAR_" + name, t)
    # The title bar's view buttons (storyboard, timeline, text list) and its toolbox button.
    def view_glyph(kind):
        def draw(p, pressed, disabled):
            c = GREY if disabled else NAVY
            x0, y0 = p.w // 2 - 8 + pressed, p.h // 2 - 5 + pressed
            if kind == "STORYBOARD":
                for i in range(3):
                    p.fill(x0 + i * 6, y0 + 1, x0 + i * 6 + 5, y0 + 9, c)
            elif kind == "TIMELINE":
                for i, (a, b) in enumerate(((0, 10), (4, 16), (2, 12))):
                    p.fill(x0 + a, y0 + i * 4, x0 + b, y0 + i * 4 + 2, c)
            elif kind == "TEXTLIST":
                for i in range(4):
                    p.fill(x0 + 1, y0 + i * 3, x0 + 3, y0 + i * 3 + 2, c)
                    p.fill(x0 + 5, y0 + i * 3, x0 + 16, y0 + i * 3 + 1, c)
            else:
                p.frame(x0 + 2, y0, x0 + 14, y0 + 10, c, c)
                p.fill(x0 + 2, y0 + 3, x0 + 14, y0 + 4, c)
        return draw
    for kind in ("STORYBOARD", "TIMELINE", "TEXTLIST", "TOOLBOX"):
        add_set("MOVIE_TITLE_BAR_" + kind + "_",
                button_set(s(34, 36), 18, ["U", "D", "O", "X", "C", "CO", "CD", "CX"], view_glyph(kind)))
    ml, mr = s(3, 10), s(3, 7)
    tall = s(600, 768)
    lm = Picture(ml, tall, PANEL_DARK)
    lm.fill(0, 0, 1, tall, WHITE)
    add("MOVIE_BGD_LEFT_MARGIN", lm)
    rm = Picture(mr, tall, PANEL_DARK)
    rm.fill(mr - 1, 0, mr, tall, SHADOW)
    add("MOVIE_BGD_RIGHT_MARGIN", rm)

    tl_w, tl_h = s(36, 44), s(10, 12)
    tlb = texture(tl_w, tl_h)
    tlb.fill(0, tl_h - 2, tl_w, tl_h, SHADOW)
    tlb.fill(0, 0, 1, tl_h, WHITE)
    add("TIMELINE_BGD_BOTTOM_LEFT", tlb)
    trb = texture(s(8, 10), tl_h)
    trb.fill(0, tl_h - 2, trb.w, tl_h, SHADOW)
    trb.fill(trb.w - 1, 0, trb.w, tl_h, SHADOW)
    add("TIMELINE_BGD_BOTTOM_RIGHT", trb)
    tbb = texture(64, tl_h)
    tbb.fill(0, tl_h - 2, 64, tl_h, SHADOW)
    add("TIMELINE_BGD_BOTTOM", tbb)
    tbl = texture(tl_w, tall)
    tbl.fill(0, 0, 1, tall, WHITE)
    tbl.fill(tl_w - 1, 0, tl_w, tall, SHADOW)
    add("TIMELINE_BGD_LEFT", tbl)
    tbr = texture(s(8, 10), tall)
    tbr.fill(0, 0, 1, tall, WHITE)
    tbr.fill(tbr.w - 1, 0, tbr.w, tall, SHADOW)
    add("TIMELINE_BGD_RIGHT", tbr)
    ruler_h = s(22, 26)
    # As wide as the widest ruler, so that every part of the ruler copies from it.
    ruler_w = s(800, 1024)
    ruler = Picture(ruler_w, ruler_h, FACE)
    ruler.vgradient(0, 0, ruler_w, ruler_h, WHITE, FACE_DOWN)
    ruler.fill(0, ruler_h - 1, ruler_w, ruler_h, SHADOW)
    add("TIMELINE_RULER_BGD", ruler)
    sc = (s(16, 18), s(14, 16))
    add_set("TIMELINE_SCROLL_LEFT_", button_set(*sc, ["U", "D", "O", "X"], arrow("left")))
    add_set("TIMELINE_SCROLL_RIGHT_", button_set(*sc, ["U", "D", "O", "X"], arrow("right")))
    add("TIMELINE_SCROLL_BGD", slider_channel(s(240, 320), sc[1], False, PANEL_DARK))
    add("TIMELINE_SCROLL_THUMB", scroll_thumb(sc[1], 48, vertical=False))
    track = Picture(64, 64, (142, 186, 186))
    for y in range(0, 64, 8):
        track.fill(0, y, 64, y + 1, (167, 189, 189))
    add("TIMELINE_TRACK_BGD", track)
    tsep = Picture(64, 2, SHADOW)
    tsep.fill(0, 1, 64, 2, WHITE)
    add("TIMELINE_TRACK_SEPARATOR", tsep)
    icon = s(20, 24)
    for name, kind in (("VIDEO", "video"), ("TITLE", "title"), ("SOUND_EFFECT", "sound"), ("MUSIC", "music")):
        add("TIMELINE_TRACK_%s_ICON" % name, track_icon(icon, kind))
    head = Picture(s(11, 13), s(10, 12), RED)
    for y in range(head.h):
        head.fill(0, y, y * head.w // (2 * head.h), y + 1, PANEL)
        head.fill(head.w - y * head.w // (2 * head.h), y, head.w, y + 1, PANEL)
    add("TIMELINE_SCRUBBER_HEAD", head)
    # The tail reaches from under the head down through all five tracks; each track clips it.
    add("TIMELINE_SCRUBBER_TAIL", Picture(1, s(400, 480), RED))

    top_h = s(8, 10)
    stop = texture(64, top_h, PANEL_DARK, PANEL)
    stop.fill(0, top_h - 1, 64, top_h, WHITE)
    add("SNAPSHOT_VIEW_BGD_TOP", stop)
    for name, w, h in (("LEFT", s(10, 12), tall), ("RIGHT", s(10, 12), tall), ("BOTTOM", 64, s(10, 12)),
                       ("LEFT_BOTTOM", s(10, 12), s(10, 12)), ("RIGHT_BOTTOM", s(10, 12), s(10, 12))):
        t = texture(w, h, PANEL_DARK, PANEL)
        if "LEFT" in name:
            t.fill(w - 1, 0, w, h, WHITE)
        if "RIGHT" in name:
            t.fill(0, 0, 1, h, SHADOW)
        if "BOTTOM" in name:
            t.fill(0, 0, w, 1, SHADOW)
        add("SNAPSHOT_VIEW_BGD_" + name, t)
    add("SNAPSHOT_VIEW_BGD_TEXTURE", texture(64, 64, (142, 186, 186), (167, 189, 189)))
    su = (s(16, 18), s(14, 16))
    add_set("SNAPSHOT_VIEW_SCROLL_UP_", button_set(*su, ["U", "D", "O", "X"], arrow("up")))
    add_set("SNAPSHOT_VIEW_SCROLL_DOWN_", button_set(*su, ["U", "D", "O", "X"], arrow("down")))
    add("SNAPSHOT_VIEW_SCROLL_BGD", slider_channel(su[0], s(200, 240), True, PANEL_DARK))
    add("SNAPSHOT_VIEW_SCROLL_THUMB", scroll_thumb(su[0], 48))

    # Storyboard cells: big 175 by 145 and small 100 by 95 in both skins (their inner rectangles are
    # the same in both), with the caps of a row and the transition slots.
    for size, (w, h), picture, band, slot, inner in (
            ("BIG", (175, 145), (13, 15, 162, 128), (12, 129, 163, 142), 48, (8, 8, 40, 40)),
            ("SMALL", (100, 95), (7, 13, 93, 76), (5, 79, 96, 90), 40, (4, 4, 36, 36))):
        add("STORYBOARD_%s_CLIP" % size, film_frame(w, h, False, picture, band))
        add("STORYBOARD_%s_CLIP_SELECTED" % size, film_frame(w, h, True, picture, band))
        for side in ("LEFT", "RIGHT"):
            cap_ = Picture(6, h, PANEL_DARK)
            cap_.fill(2 if side == "LEFT" else 0, 4, 4 if side == "LEFT" else 4, h - 4, SHADOW)
            add("STORYBOARD_%s_CLIP_%s" % (size, side), cap_)
        # The slot's whole face; the transition's own picture goes into the sunken inner square.
        tr_ = Picture(slot, slot, FACE)
        tr_.bevel(0, 0, slot, slot, True)
        tr_.frame(inner[0] - 1, inner[1] - 1, inner[2] + 1, inner[3] + 1, SHADOW, WHITE)
        tr_.fill(inner[0], inner[1], inner[2], inner[3], PANEL_DARK)
        add("STORYBOARD_%s_CLIP_TRANSITION" % size, tr_)
        # The worm covers the cell's worm rectangle, under the clip's number.
        worm = (12, 128, 163, 143) if size == "BIG" else (5, 78, 96, 91)
        ww, wh = worm[2] - worm[0], worm[3] - worm[1]
        add("STORYBOARD_%s_WORM_BGD" % size, progress(ww, wh, HOT))
        add("STORYBOARD_%s_WORM_FGD" % size, progress(ww, wh, ORANGE))

    # Tall enough for the column titles, which start at y 11 of the header.
    header_h = 26
    for name, w in (("LEFT", s(140, 200)), ("CENTER", 16), ("RIGHT", 1)):
        t = Picture(w, header_h)
        t.vgradient(0, 0, w, header_h, FACE, PANEL)
        t.fill(0, header_h - 1, w, header_h, SHADOW)
        if name == "LEFT":
            t.fill(0, 0, 1, header_h, WHITE)
        add("TEXTLIST_HEADER_" + name, t)
    tw = s((52, 13), (104, 18))
    add("TEXTLIST_WORM_BGD", progress(*tw, HOT))
    add("TEXTLIST_WORM_FGD", progress(*tw, ORANGE))

    # Movie maker: bar and the two conformers.
    add("MAKE_MOVIE_TOP_BAR", caption(s(536, 686), s(27, 31), PANEL_LIGHT, PANEL_DARK))
    def make_label(text):
        def draw(p, pressed, disabled):
            p.centred_text(text, GREY if disabled else NAVY, 1, (pressed, pressed, p.w + pressed, p.h + pressed))
        return draw
    for name, text in (("TAPE", "MAKE TAPE"), ("FILE", "MAKE FILE")):
        add_set("MAKE_MOVIE_TOP_BAR_" + name + "_", button_set(s(90, 110), s(21, 25), ["U", "D", "O", "X", "C", "CO", "CD", "CX"],
                                                      make_label(text)))
    conf = s((536, 205), (686, 277))
    # The panel's name stands in the bottom row between pause and stop, under the deck panels and
    # the disk field.
    title_box = s((200, 164, 336, 196), (256, 222, 430, 265))
    mt = panel(*conf)
    mt.centred_text("MAKE TAPE", NAVY, k, title_box)
    # Camcorder on the left, recorder on the right, above the transport row.
    x = s(268, 343)
    divider_end = s(160, 215)
    mt.fill(x - 1, 8, x, divider_end, SHADOW)
    mt.fill(x, 8, x + 1, divider_end, WHITE)
    mt.field(*s((24, 34, 144, 82), (31, 46, 184, 111)), FIELD)
    mt.field(*s((152, 46, 252, 64), (195, 62, 323, 86)), LCD)
    add("MAKE_TAPE_BGD", mt)
    mf = panel(*conf)
    mf.centred_text("MAKE FILE", NAVY, k, title_box)
    mf.field(*s((280, 10, 516, 126), (358, 14, 660, 170)), FACE)
    add("MAKE_FILE_BGD", mf)
    # The panels' make, pause and stop buttons: the sign on the left, the caption (drawn by the
    # program in its language) beside it; make and pause show pushed while making or paused.
    def conformer_sign(kind):
        def draw(p, pressed, disabled):
            cx, cy = p.h // 2 + 4 + pressed, p.h // 2 + pressed
            n = p.h // 3
            c = GREY if disabled else NAVY
            if kind == "make":
                p.disc(cx, cy, n // 2 + 1, GREY if disabled else RED)
            elif kind == "pause":
                p.fill(cx - n // 2, cy - n // 2, cx - n // 2 + max(2, n // 3), cy + n // 2 + 1, c)
                p.fill(cx + n // 2 - max(2, n // 3) + 1, cy - n // 2, cx + n // 2 + 1, cy + n // 2 + 1, c)
            else:
                p.fill(cx - n // 2, cy - n // 2, cx + n // 2 + 1, cy + n // 2 + 1, c)
        return draw
    for name in ("MAKE", "PAUSE", "STOP"):
        add_set("CONFORMER_" + name + "_", button_set(s(84, 104), s(24, 30), ["U", "D", "O", "X", "C", "CO", "CD", "CX"],
                                                      conformer_sign(name.lower())))

    # Toolbox and tools.
    add("TOOLBOX_BUTTONS_BGD", texture(s(60, 67), s(231, 308), PANEL_DARK, PANEL))
    # The seven tool buttons of the toolbox and the transport and set buttons of the media tools,
    # each named by its dialog control's text.
    def short_label(text):
        def draw(p, pressed, disabled):
            p.centred_text(text, GREY if disabled else NAVY, 1, (pressed, pressed, p.w + pressed, p.h + pressed))
        return draw
    all_states = ["U", "D", "O", "X", "C", "CO", "CD", "CX"]
    for name, text in (("MEDIA", "CLIP"), ("VOLUME", "VOL"), ("GRAPHIC", "TITLE"), ("VOICEOVER", "VOICE"),
                       ("MUSIC", "MUSIC"), ("CD", "CD"), ("GRABBER", "GRAB")):
        add_set("TOOLBOX_" + name + "_", button_set(s(40, 40), s(28, 30), all_states, short_label(text)))
    mb = (s(32, 42), s(32, 40))
    add_set("MEDIA_TOOL_START_END_", button_set(*mb, all_states, transport("start")))
    add_set("MEDIA_TOOL_IN_OUT_", button_set(*mb, all_states, short_label("I/O")))
    add_set("MEDIA_TOOL_PLAY_", button_set(*mb, all_states, transport("play")))
    # The preview plays the clip's part over and over: a play sign in a ring that turns back on
    # itself.
    def loop(p, pressed, disabled):
        c = GREY if disabled else NAVY
        cx, cy = p.w / 2.0 + pressed - 0.5, p.h / 2.0 + pressed - 0.5
        r = min(p.w, p.h) / 3.0
        for y in range(p.h):
            for x in range(p.w):
                dx, dy = x - cx, y - cy
                # The ring, open at its top right where the arrow head points into the gap.
                if r - 1.6 <= (dx * dx + dy * dy) ** 0.5 <= r and not (dx > 0 and dy < 0 and dx > -dy * 0.4):
                    p.put(x, y, c)
        head = int(round(r / 2))
        tip_x, tip_y = int(round(cx + r * 0.35)), int(round(cy - r + 0.5))
        for i in range(head):
            p.fill(tip_x - i, tip_y - i, tip_x - i + 1, tip_y + i + 1, c)
        n = max(3, int(r * 0.6))
        for i in range(n):
            x = int(cx - n / 2.0 + 1) + i
            p.fill(x, int(cy) - (n - 1 - i) // 2, x + 1, int(cy) + (n - 1 - i) // 2 + 1, c)
    add_set("MEDIA_TOOL_PREVIEW_", button_set(*mb, all_states, loop))
    add_set("MEDIA_TOOL_SET_IN_", button_set(*mb, ["U", "D", "O", "X"], short_label("IN")))
    add_set("MEDIA_TOOL_SET_OUT_", button_set(*mb, ["U", "D", "O", "X"], short_label("OUT")))
    # The voice-over's record button: its two captions are painted on at run time.
    add_set("TOOL_VOICEOVER_BTN_", button_set(s(100, 130), s(26, 32), all_states))
    tool = s((476, 231), (619, 308))

    def deck_panel_origin():
        # The panel's size is the bounds of its layout: the timecode strip at the top left and the
        # row of eight transport buttons at the bottom. It sits right-aligned in the row of the
        # grabber's deck rectangle, its bottom on the first source choice.
        ox, oy = s((20, 10), (26, 14))
        right = s(230 + 28, 294 + 34)
        bottom = s(96 + 22, 130 + 26)
        row_right, choices_top = s((464, 134), (603, 179))
        return row_right - (right - ox), choices_top - (bottom - oy)

    def wide(r):
        # The tool panels' children scale with the panel from the narrow skin to the wide one.
        return r if narrow else tuple(round(v * (619 / 476 if i % 2 == 0 else 308 / 231)) for i, v in enumerate(r))
    # Where each tool shows pictures (black wells) and lists (light fields), as the layout places them.
    wells = {
        "AUDIO": [(300, 10, 464, 100)], "GRAPHIC": [(320, 10, 456, 112)],
        "VIDEO": [(300, 10, 380, 70), (320, 108, 456, 208)],
        "TRANSITION": [(300, 10, 380, 70), (384, 10, 464, 70), (342, 80, 422, 140)],
        "FRAME_GRABBER": [(12, 30, 172, 150)], "VOICEOVER_RECORDER": [(12, 40, 76, 104)],
        "CD": [], "MUSIC_GENERATOR": [], "VOLUME_CHANGER": [],
    }
    lists = {"MUSIC_GENERATOR": [(12, 24, 150, 150), (162, 24, 314, 150), (326, 24, 464, 150)]}
    titles = {"AUDIO": "SOUND", "CD": "CD AUDIO", "FRAME_GRABBER": "GRAB A FRAME", "GRAPHIC": "TITLE",
              "MUSIC_GENERATOR": "MUSIC", "TRANSITION": "TRANSITION", "VIDEO": "SCENE",
              "VOICEOVER_RECORDER": "VOICE-OVER", "VOLUME_CHANGER": "VOLUME"}
    for name, title in titles.items():
        t = panel(*tool)
        t.fill(tool[0] - 6 * k * len(title) - 14, tool[1] - 9 * k - 8, tool[0] - 4, tool[1] - 4, PANEL_DARK)
        t.text(tool[0] - 6 * k * len(title) - 8, tool[1] - 7 * k - 8, title, FACE, k)
        for r in wells[name]:
            t.field(*wide(r), BLACK)
        for r in lists.get(name, []):
            t.field(*wide(r), WHITE)
        if name == "FRAME_GRABBER":
            # The source-deck panel: right-aligned over the source choices, its reel and counter
            # fields where its layout puts them.
            left, top = deck_panel_origin()
            ox, oy = s((20, 10), (26, 14))
            reel_field = s((24, 34, 144, 82), (31, 46, 184, 111))
            counter_field = s((152, 46, 252, 64), (195, 62, 323, 86))
            t.field(reel_field[0] - ox + left, reel_field[1] - oy + top, reel_field[2] - ox + left,
                    reel_field[3] - oy + top, FIELD)
            t.field(counter_field[0] - ox + left, counter_field[1] - oy + top, counter_field[2] - ox + left,
                    counter_field[3] - oy + top, LCD)
        if name == "VOLUME_CHANGER":
            # A column per audio track, named above its slider, with grooves between the columns
            # (the layout's columns start at these x).
            columns = s((16, 168, 320), (21, 218, 416))
            for x, label in zip(columns, ("SCENES", "EFFECTS", "MUSIC")):
                t.text(x, s(6, 8), label, FACE, k)
            for x in columns[1:]:
                g = x - s(8, 10)
                t.fill(g - 1, 10, g, tool[1] - 10, SHADOW)
                t.fill(g, 10, g + 1, tool[1] - 10, WHITE)
        add("TOOL_%s_BGD" % name, t)
    lamp_size = s((64, 64), (83, 86))
    add("TOOL_VOICEOVER_STANDBY_ON", lamp(lamp_size, YELLOW, True))
    add("TOOL_VOICEOVER_STANDBY_OFF", lamp(lamp_size, YELLOW, False))
    add("TOOL_VOICEOVER_RECORDING_ON", lamp(lamp_size, RED, True))
    add("TOOL_VOICEOVER_RECORDING_OFF", lamp(lamp_size, RED, False))
    for d in "321":
        add("TOOL_VOICEOVER_" + d, countdown(lamp_size, d))
    big_slider, small_slider = s(((24, 170), (20, 140)), ((31, 227), (26, 180)))
    add("TOOL_VOLUME_SLIDER_BGD", slider_channel(*big_slider, True))
    add("TOOL_VOLUME_SLIDER_BGD_SMALL", slider_channel(*small_slider, True))
    add("TOOL_VOLUME_SLIDER_THUMB", slider_thumb(big_slider[0] - 2, s(10, 12), True))
    add("TOOL_VOLUME_METER_BGD", meter(s(12, 16), big_slider[1], False))
    add("TOOL_VOLUME_METER_FGD", meter(s(12, 16), big_slider[1], True))
    add("TOOL_VOLUME_METER_BGD_SMALL", meter(s(10, 13), small_slider[1], False))
    add("TOOL_VOLUME_METER_FGD_SMALL", meter(s(10, 13), small_slider[1], True))
    images.update(caliper(s((10, 16, 230, 28), (12, 20, 292, 34)), (s(240, 304), s(44, 52))))

    # Set-up pictures, the about box, the splash screen and the grey texture.
    sw_, sh_ = s((320, 200), (400, 250))
    add("SETUP_CAMCORDER", diagram(sw_, sh_, "CAMCORDER", [("CAMERA", (0.25, 0.55)), ("BOX", (0.72, 0.55))], k))
    add("SETUP_MIXER", diagram(sw_, sh_, "MIXER", [("BOX", (0.2, 0.55)), ("PC", (0.5, 0.55)), ("TV", (0.8, 0.55))], k))
    add("SETUP_VCR_PRETEST", diagram(sw_, sh_, "BEFORE THE TEST", [("BOX", (0.25, 0.55)), ("VCR", (0.72, 0.55))], k))
    add("SETUP_VCR_POSTTEST", diagram(sw_, sh_, "AFTER THE TEST", [("VCR", (0.25, 0.55)), ("TV", (0.72, 0.55))], k))
    about = panel(540, 360)
    about.fill(3, 3, 537, 90, NAVY)
    about.fill(3, 88, 537, 90, HOT)
    about.text(153, 6, "KAVLO 400", WHITE, 2)
    about.field(20, 100, 300, 280, FIELD)
    add("KAVLO_ABOUT_SCREEN", about)
    # Flat bands rather than gradients: 256 colours would show a gradient as stripes anyway.
    splash = Picture(s(400, 480), s(240, 288), NAVY)
    band = splash.h // 2
    splash.fill(0, band - s(30, 36), splash.w, band + s(30, 36), BLUE)
    splash.fill(0, band + s(30, 36), splash.w, band + s(32, 38), HOT)
    splash.bevel(0, 0, splash.w, splash.h)
    splash.centred_text("KAVLO 400", WHITE, s(4, 5))
    splash.centred_text("VIDEO EDITING", FACE, s(1, 2), (0, band + s(44, 52), splash.w, band + s(64, 76)))
    add("KAVLO_SPLASH_SCREEN", splash)
    add("KAVLO_GREY_TEXTURE", texture(64, 64, (192, 192, 192), (210, 210, 210)))
    return images


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    for folder, narrow in (("K400Res800", True), ("K400Res1024", False)):
        images = skin(narrow)
        base = os.path.join(out, folder)
        os.makedirs(os.path.join(base, "skin"), exist_ok=True)
        lines = ["// The skin bitmaps, written by outside/resources/skin.py at build time.\n"]
        for name in sorted(images):
            path = os.path.join(base, "skin", name + ".bmp")
            # Unchanged pictures keep their time stamps, so the library is not rebuilt for nothing.
            try:
                with open(path, "rb") as f:
                    same = f.read() == images[name]
            except OSError:
                same = False
            if not same:
                with open(path, "wb") as f:
                    f.write(images[name])
            lines.append(f'{name} BITMAP "skin/{name}.bmp"\n')
        with open(os.path.join(base, "skin.rc2"), "w") as f:
            f.writelines(lines)


if __name__ == "__main__":
    main()
