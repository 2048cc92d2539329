#!/usr/bin/env python3
"""Cuts the pictures of the justification windows' buttons out of the toolbar strip justify.bmp
(21 pictures of 16 by 15 pixels, 24 bits). Run from this folder when the strip changes; the
outputs are checked in."""

import struct

# name: picture of the strip (1 rows off, 2 across off, 3-11 anchors 1-9, 12-16 along the rows
# left, center, right, full, spread, 17-20 across the rows top, center, bottom, full).
PICTURES = {"JUSTA%d" % a: a + 2 for a in range(1, 10)}
PICTURES.update({"JUSTROFF": 1, "JUSTRL": 12, "JUSTRC": 13, "JUSTRR": 14, "JUSTRF": 15, "JUSTRS": 16})
PICTURES.update({"JUSTVOFF": 2, "JUSTVT": 17, "JUSTVC": 18, "JUSTVB": 19, "JUSTVF": 20})


def main():
    data = open("justify.bmp", "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) // 4 * 4
    w = 16
    out_stride = (w * 3 + 3) // 4 * 4
    for name, index in PICTURES.items():
        body = bytearray()
        for row in range(height):  # bottom-up, as stored
            start = offset + row * stride + index * w * 3
            line = data[start:start + w * 3]
            body += line + bytes(out_stride - len(line))
        info = struct.pack("<IiiHHIIiiII", 40, w, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
        head = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(body), 0, 0, 14 + 40)
        with open(name.lower() + ".bmp", "wb") as f:
            f.write(head + info + bytes(body))


if __name__ == "__main__":
    main()
