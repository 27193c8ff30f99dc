#!/usr/bin/env python3
"""Measures the two wallpapers a blur scenario left in the device root with `lumiroll image-stats`: the
home-screen one is the blurred photo, the lock-screen one the same photo unblurred. The blurred one has
the same size, is much less sharp, and its border band is not darker than its centre or than the
unblurred border (a blur that reads zeros beyond the photo's edge darkens it by about half)."""
import json
import os
import subprocess
import sys

root = sys.argv[1]
lumiroll = os.environ["LUMIROLL"]


def stats(name):
    path = f"{root}/var/mobile/Library/SpringBoard/{name}"
    out = subprocess.run([lumiroll, "image-stats", path], check=True, capture_output=True, text=True).stdout
    return json.loads(out)


blurred, sharp = stats("HomeBackground.jpg"), stats("LockBackground.jpg")
failures = []
if (blurred["width"], blurred["height"]) != (sharp["width"], sharp["height"]):
    failures.append(f"blurred size {blurred['width']}x{blurred['height']} differs from {sharp['width']}x{sharp['height']}")
if blurred["sharpness"] > 0.5 * sharp["sharpness"]:
    failures.append(f"not visibly blurred: sharpness {blurred['sharpness']:.3f} against {sharp['sharpness']:.3f}")
TOLERANCE = 4.0  # luma levels out of 255: JPEG rounding, far below a darkened border
if blurred["edgeMean"] < blurred["centreMean"] - TOLERANCE:
    failures.append(f"edges darker than the centre: {blurred['edgeMean']:.1f} against {blurred['centreMean']:.1f}")
if blurred["edgeMean"] < sharp["edgeMean"] - TOLERANCE:
    failures.append(f"edges darker than unblurred: {blurred['edgeMean']:.1f} against {sharp['edgeMean']:.1f}")
if failures:
    sys.exit("\n".join(failures))
print("blurred wallpaper: same size, softer, edges not darkened")
