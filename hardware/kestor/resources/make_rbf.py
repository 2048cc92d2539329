#!/usr/bin/env python3
"""Writes the placeholder FPGA configuration images rbf/image5000.rbf .. image5006.rbf.

The real images are not available. Each placeholder is exactly as long as a real one (14751
bytes): a text line that names the image, deterministic noise, and a trailer of four bytes holding
the FNV-1a hash of everything before it (little-endian). The simulated box takes an image only when
the line and the hash check out, and then speaks the dialect of the image the line names.

Run it from anywhere; it rewrites the files beside it. The output never changes between runs.
"""
import os
import struct

SIZE = 14751
IMAGES = {
    5000: "base NTSC",
    5001: "base PAL",
    5002: "sampling NTSC",
    5003: "sampling PAL",
    5004: "streaming ECP",
    5005: "streaming",
    5006: "streaming ECP other",
}


def fnv1a(data):
    h = 0x811C9DC5
    for b in data:
        h ^= b
        h = (h * 0x01000193) & 0xFFFFFFFF
    return h


def image(image_id, name):
    body = bytearray(f"KAVLO 400 PLACEHOLDER RBF {image_id} {name}\n".encode("ascii"))
    state = image_id
    while len(body) < SIZE - 4:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        body.append((state >> 16) & 0xFF)
    return bytes(body) + struct.pack("<I", fnv1a(body))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "rbf")
    os.makedirs(folder, exist_ok=True)
    for image_id, name in IMAGES.items():
        with open(os.path.join(folder, f"image{image_id}.rbf"), "wb") as f:
            f.write(image(image_id, name))


if __name__ == "__main__":
    main()
