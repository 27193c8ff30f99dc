#!/usr/bin/env python3
"""Checks the wallpaper files a scenario left in the device root: both exist, are JPEG files, and fit
inside the default screen of 750x1334 pixels with one side touching it (the sample photos are larger)."""
import struct
import sys

SCREEN = (750, 1334)


def jpeg_size(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"\xff\xd8":
        sys.exit(f"{path} is not a JPEG file")
    i = 2
    while i + 9 < len(data):
        if data[i] != 0xFF:
            sys.exit(f"{path}: malformed JPEG marker at {i}")
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack(">HH", data[i + 5:i + 9])
            return width, height
        i += 2 + length
    sys.exit(f"{path}: no frame header")


root = sys.argv[1]
for name in ("HomeBackground.jpg", "LockBackground.jpg"):
    w, h = jpeg_size(f"{root}/var/mobile/Library/SpringBoard/{name}")
    if w > SCREEN[0] or h > SCREEN[1] or (w != SCREEN[0] and h != SCREEN[1]):
        sys.exit(f"{name} is {w}x{h}, not fitted inside {SCREEN[0]}x{SCREEN[1]}")
print("wallpapers fitted to the screen")
