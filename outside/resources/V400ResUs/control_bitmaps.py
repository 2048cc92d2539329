#!/usr/bin/env python3
"""Draws the pictures of the title designer's controls: the five spin button zones (201-205,
15 by 20), the font toolbar strip (207, nine images of 16 by 15), the letter buttons FONTB, FONTI
and FONTU (the last with a checked form, _CHK) and the eyedropper EYEDROP. 24-bit bitmaps on the button
face colour. Run from this folder when a picture changes; the outputs are checked in."""

import struct

FACE = (192, 192, 192)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
SHADOW = (128, 128, 128)
BLUE = (0, 0, 160)
RED = (192, 0, 0)


def canvas(w, h, colour=FACE):
    return [[colour] * w for _ in range(h)]


def save(name, pixels):
    h, w = len(pixels), len(pixels[0])
    stride = (w * 3 + 3) // 4 * 4
    body = bytearray()
    for row in reversed(pixels):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        body += line + bytes(stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(body), 0, 0, 14 + 40)
    with open(name, "wb") as f:
        f.write(head + info + bytes(body))


def rect(p, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            p[y][x] = colour


def bevel(p, x0, y0, x1, y1, pressed):
    light, dark = (SHADOW, WHITE) if pressed else (WHITE, SHADOW)
    rect(p, x0, y0, x1, y0 + 1, light)
    rect(p, x0, y0, x0 + 1, y1, light)
    rect(p, x0, y1 - 1, x1, y1, dark)
    rect(p, x1 - 1, y0, x1, y1, dark)


def arrow(p, cx, cy, up, colour, shift=0):
    for i in range(4):
        y = cy - 2 + i if up else cy + 1 - i
        rect(p, cx - i + shift, y + shift, cx + i + 1 + shift, y + 1 + shift, colour)


def spin(zone):
    """Zone 0 idle, 1 upper pressed, 2 lower pressed, 3 upper fast, 4 lower fast."""
    p = canvas(15, 20)
    rect(p, 0, 0, 15, 20, BLACK)
    rect(p, 1, 1, 14, 19, FACE)
    upper = zone in (1, 3)
    lower = zone in (2, 4)
    bevel(p, 1, 1, 14, 10, upper)
    bevel(p, 1, 10, 14, 19, lower)
    fast = RED if zone in (3, 4) else BLACK
    arrow(p, 7, 5, True, fast if upper else BLACK, 1 if upper else 0)
    arrow(p, 7, 14, False, fast if lower else BLACK, 1 if lower else 0)
    if zone == 3:
        arrow(p, 7, 3, True, RED, 1)
    if zone == 4:
        arrow(p, 7, 16, False, RED, 1)
    return p


# 5 by 7 letters for the toolbar and the letter buttons.
GLYPHS = {
    "B": ["1111.", "11.11", "11.11", "1111.", "11.11", "11.11", "1111."],
    "I": ["..111", "...1.", "..1..", "..1..", ".1...", ".1...", "111.."],
    "U": ["1...1", "1...1", "1...1", "1...1", "1...1", "1...1", ".111."],
    "F": ["11111", "1....", "1....", "1111.", "1....", "1....", "1...."],
    "A": [".111.", "1...1", "1...1", "11111", "1...1", "1...1", "1...1"],
}


def letter(p, ch, x0, y0, colour, underline=False):
    for y, row in enumerate(GLYPHS[ch]):
        for x, c in enumerate(row):
            if c == "1":
                p[y0 + y][x0 + x] = colour
    if underline:
        rect(p, x0 - 1, y0 + 8, x0 + 6, y0 + 9, colour)


def letter_button(ch, checked):
    p = canvas(16, 15, WHITE if checked else FACE)
    letter(p, ch, 5, 3, BLUE if checked else BLACK, ch == "U")
    return p


def eyedropper():
    p = canvas(16, 15)
    for i in range(8):
        rect(p, 3 + i, 11 - i, 5 + i, 12 - i, BLACK)
    rect(p, 10, 2, 14, 6, BLACK)
    rect(p, 11, 3, 13, 5, SHADOW)
    rect(p, 2, 12, 4, 14, BLUE)
    return p


def toolbar_strip():
    images = []
    for _ in range(3):  # the places of the face list, size field and spin button
        images.append(canvas(16, 15))
    browser = canvas(16, 15)  # font browser: a page of letters
    rect(browser, 2, 1, 14, 14, WHITE)
    bevel(browser, 2, 1, 14, 14, False)
    letter(browser, "F", 3, 3, BLACK)
    letter(browser, "A", 8, 5, BLUE)
    images.append(browser)
    looks = canvas(16, 15)  # look browser: four swatches
    for (x, y, c) in ((1, 1, (200, 0, 0)), (8, 1, (0, 150, 0)), (1, 8, (0, 0, 200)), (8, 8, (220, 180, 0))):
        rect(looks, x, y, x + 6, y + 6, BLACK)
        rect(looks, x + 1, y + 1, x + 5, y + 5, c)
    images.append(looks)
    editor = canvas(16, 15)  # look editor: a letter with a pen
    letter(editor, "A", 2, 4, RED)
    for i in range(6):
        rect(editor, 8 + i, 12 - i * 2, 10 + i, 14 - i * 2, BLACK)
    images.append(editor)
    for ch in "BIU":
        img = canvas(16, 15)
        letter(img, ch, 5, 3, BLACK, ch == "U")
        images.append(img)
    strip = [sum((img[y] for img in images), []) for y in range(15)]
    return strip


def main():
    for zone in range(5):
        save("spin%d.bmp" % zone, spin(zone))
    save("fonttool.bmp", toolbar_strip())
    for ch in "BIU":
        save("font%s.bmp" % ch.lower(), letter_button(ch, False))
    save("fontu_chk.bmp", letter_button("U", True))
    save("eyedrop.bmp", eyedropper())


if __name__ == "__main__":
    main()
