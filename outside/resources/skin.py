#!/usr/bin/env python3
"""Writes the skin bitmaps of the narrow (800) and the wide (1024) screen libraries, and for each a
skin.rc2 that names them. The same names in both, in different sizes. 8-bit pictures use the
application palette, so they blit without colour translation; the caliper's pictures are 24-bit
because they are composited through their keys. Run from anywhere when the skin has to change; the
outputs are checked in."""

import os

from placeholders import ROOT, bmp, palette, write

PAL = palette()

# The skin's own colours (all in the palette).
PANEL = (165, 194, 194)
PANEL_DARK = (102, 143, 151)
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
FIELD = (8, 60, 60)


def index(color):
    if color in PAL:
        return PAL.index(color)
    return min(range(256), key=lambda i: sum((a - b) ** 2 for a, b in zip(PAL[i], color)))


class Picture:
    """A picture drawn in colours, written as 8-bit (palette) or 24-bit."""

    def __init__(self, width, height, color=PANEL):
        self.w, self.h = width, height
        self.px = [[color] * width for _ in range(height)]

    def fill(self, x0, y0, x1, y1, color):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = color

    def frame(self, x0, y0, x1, y1, light, dark):
        self.fill(x0, y0, x1, y0 + 1, light)
        self.fill(x0, y0, x0 + 1, y1, light)
        self.fill(x0, y1 - 1, x1, y1, dark)
        self.fill(x1 - 1, y0, x1, y1, dark)

    def eight(self):
        return bmp(self.w, self.h, 8, [[index(c) for c in row] for row in self.px], PAL)

    def rgb(self):
        return bmp(self.w, self.h, 24, self.px)


def button(width, height, face, pressed=False, border=None):
    p = Picture(width, height, face)
    p.frame(0, 0, width, height, SHADOW, SHADOW)
    if pressed:
        p.frame(1, 1, width - 1, height - 1, SHADOW, WHITE)
    else:
        p.frame(1, 1, width - 1, height - 1, WHITE, GREY)
    if border:
        p.frame(2, 2, width - 2, height - 2, border, border)
    return p


def button_set(width, height, checked_states):
    """Up, down, over, disabled, and with checked_states the checked kinds too."""
    images = {
        "U": button(width, height, FACE),
        "D": button(width, height, FACE_DOWN, pressed=True),
        "O": button(width, height, FACE_OVER, border=HOT),
        "X": button(width, height, FACE_DISABLED),
    }
    if checked_states:
        images["C"] = button(width, height, FACE_CHECKED, pressed=True)
        for kind in checked_states:
            if kind == "CO":
                images["CO"] = button(width, height, FACE_CHECKED, pressed=True, border=HOT)
            elif kind == "CD":
                images["CD"] = button(width, height, FACE_DOWN, pressed=True, border=SHADOW)
            elif kind == "CX":
                images["CX"] = button(width, height, FACE_DISABLED, pressed=True)
    return images


def sign_button(size, plus, face, pressed=False, border=None):
    w, h = size
    p = button(w, h, face, pressed, border)
    cx, cy = w // 2 + (1 if pressed else 0), h // 2 + (1 if pressed else 0)
    p.fill(cx - 3, cy, cx + 4, cy + 1, BLACK)
    if plus:
        p.fill(cx, cy - 3, cx + 1, cy + 4, BLACK)
    return p


def caption(width, height, top, bottom):
    p = Picture(width, height)
    for y in range(height):
        t = y / max(1, height - 1)
        c = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
        p.fill(0, y, width, y + 1, min(PAL, key=lambda q: sum((a - b) ** 2 for a, b in zip(q, c))))
    return p


def cancel_button(size, face, pressed=False, border=None):
    w, h = size
    p = button(w, h, face, pressed, border)
    for i in range(4, min(w, h) - 4):
        for dx in (0, 1):
            p.fill(i + dx + (w - h) // 2, i, i + dx + 1 + (w - h) // 2, i + 1, BLACK)
            p.fill(w - 1 - i - dx - (w - h) // 2, i, w - i - dx - (w - h) // 2, i + 1, BLACK)
    return p


def caliper(track, size):
    """Background with the track's groove, the thumb, and the start and end markers with keys."""
    w, h = size
    left, top, right, bottom = track
    bgd = Picture(w, h, PANEL)
    bgd.frame(0, 0, w, h, WHITE, SHADOW)
    bgd.fill(left, top, right, bottom, FACE)
    bgd.frame(left - 1, top - 1, right + 1, bottom + 1, SHADOW, WHITE)
    # ticks under the track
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
                pic.px[y][x] = c
                key[y][x] = 255
        for y in range(mh):
            for x in (bar_left, bar_left + 1):
                put(x, y, RED)
        for y in range(0, 7):
            for x in flag_cols(y):
                put(x, y, RED if y in (0, 6) else (255, 178, 184))
        return pic, key

    # start: bar at column w-5 (its drawn left is X - w + 5), flag to the left of the bar
    start, start_key = marker(mw - 5, lambda y: range(mw - 5 - (6 - abs(3 - y)), mw - 5))
    # end: bar at column 2 (drawn left X - 2), flag to the right
    end, end_key = marker(2, lambda y: range(4, 4 + (6 - abs(3 - y))))

    def key_bmp(rows):
        grey = [(i, i, i) for i in range(256)]
        return bmp(mw, mh, 8, rows, grey)
    return {
        "TOOL_CALIPER_BGD": bgd.rgb(),
        "TOOL_CALIPER_THUMB": thumb.rgb(),
        "TOOL_CALIPER_START": start.rgb(),
        "TOOL_CALIPER_START_ALPHA": key_bmp(start_key),
        "TOOL_CALIPER_END": end.rgb(),
        "TOOL_CALIPER_END_ALPHA": key_bmp(end_key),
    }


def slider_channel(width, height, vertical):
    p = Picture(width, height, PANEL)
    if vertical:
        x = width // 2 - 2
        p.fill(x, 4, x + 4, height - 4, FIELD)
        p.frame(x - 1, 3, x + 5, height - 3, SHADOW, WHITE)
    else:
        y = height // 2 - 2
        p.fill(4, y, width - 4, y + 4, FIELD)
        p.frame(3, y - 1, width - 3, y + 5, SHADOW, WHITE)
    return p


def slider_thumb(width, height, vertical):
    p = button(width, height, FACE)
    if vertical:
        p.fill(3, height // 2, width - 3, height // 2 + 1, SHADOW)
    else:
        p.fill(width // 2, 3, width // 2 + 1, height - 3, SHADOW)
    return p


def scroll_thumb(width, length):
    """A proportional thumb's source along y: 2-pixel head, 4-pixel tile at 2..6, a grip of 31 rows
    from 11, and a 4-pixel tail."""
    p = Picture(width, length, FACE)
    p.fill(0, 0, width, 2, SHADOW)
    p.fill(0, length - 4, width, length, FACE)
    p.fill(0, length - 1, width, length, SHADOW)
    p.fill(0, 0, 1, length, WHITE)
    p.fill(width - 1, 0, width, length, SHADOW)
    for y in range(11, 42, 4):
        p.fill(3, y + 1, width - 3, y + 2, SHADOW)
    return p


def progress(width, height, color):
    p = Picture(width, height, color)
    p.frame(0, 0, width, height, SHADOW, WHITE)
    return p


def skin(narrow):
    s = (lambda a, b: a) if narrow else (lambda a, b: b)
    images = {}

    def add8(name, picture):
        images[name] = picture.eight()
    for prefix, size, checked in (
            ("DIALOG_BTN_", (s(72, 84), s(22, 26)), ["C"]),
            ("DIALOG_BIG_BTN_", (s(100, 120), s(26, 30)), []),
            ("TOOL_BIG_BTN_", (s(88, 104), s(24, 28)), ["CO", "CD", "CX"])):
        for suffix, picture in button_set(size[0], size[1], checked).items():
            add8(prefix + suffix, picture)

    add8("DIALOG_CAPTION_ACTIVE", caption(s(800, 1024), s(26, 30), NAVY, BLUE))
    add8("DIALOG_CAPTION_INACTIVE", caption(s(800, 1024), s(26, 30), SHADOW, (192, 192, 192)))
    cancel = (s(16, 18), s(14, 16))
    add8("DIALOG_CANCEL_U", cancel_button(cancel, FACE))
    add8("DIALOG_CANCEL_D", cancel_button(cancel, FACE_DOWN, pressed=True))
    add8("DIALOG_CANCEL_O", cancel_button(cancel, FACE_OVER, border=HOT))

    step = (s(16, 18), s(11, 13))
    for name, plus in (("TRIMMER_FLAT_PLUS_", True), ("TRIMMER_FLAT_MINUS_", False)):
        add8(name + "U", sign_button(step, plus, FACE))
        add8(name + "D", sign_button(step, plus, FACE_DOWN, pressed=True))
        add8(name + "O", sign_button(step, plus, FACE_OVER, border=HOT))
    tc = Picture(s(124, 144), s(26, 30), PANEL)
    tc.frame(0, 0, tc.w, tc.h, WHITE, SHADOW)
    tc.fill(3, 3, tc.w - 22, tc.h - 3, FIELD)
    add8("DIALOG_TIMECODE_BGD", tc)

    add8("DIALOG_SLIDER_BGD", slider_channel(s(24, 28), s(100, 120), True))
    add8("DIALOG_SLIDER_THUMB", slider_thumb(s(22, 26), s(10, 12), True))
    add8("DIALOG_H_SLIDER_BGD", slider_channel(s(160, 200), s(24, 28), False))
    add8("DIALOG_H_SLIDER_THUMB", slider_thumb(s(10, 12), s(22, 26), False))
    add8("SNAPSHOT_VIEW_SCROLL_BGD", slider_channel(s(16, 18), s(200, 240), True))
    add8("SNAPSHOT_VIEW_SCROLL_THUMB", scroll_thumb(s(16, 18), 48))
    add8("PLAYER_PROGRESS_CLIP_BGD", progress(s(160, 200), s(8, 10), FIELD))
    add8("PLAYER_PROGRESS_CLIP_FGD", progress(s(160, 200), s(8, 10), (0, 255, 0)))

    track = s((10, 16, 230, 28), (12, 20, 292, 34))
    images.update(caliper(track, (s(240, 304), s(44, 52))))
    return images


def main():
    for folder, narrow in (("K400Res800", True), ("K400Res1024", False)):
        images = skin(narrow)
        lines = ["// The skin bitmaps (written by outside/resources/skin.py).\n"]
        for name in sorted(images):
            write(f"outside/resources/{folder}/skin/{name}.bmp", images[name])
            lines.append(f'{name} BITMAP "skin/{name}.bmp"\n')
        with open(os.path.join(ROOT, "outside/resources", folder, "skin.rc2"), "w") as f:
            f.writelines(lines)


if __name__ == "__main__":
    main()
