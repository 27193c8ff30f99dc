#!/usr/bin/env python3
"""lumiroll demo --script: the device root first, a story in plain lines, a contact sheet of every
wallpaper, and nothing left in the temporary folder; --json gives the event stream."""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

parser = argparse.ArgumentParser()
parser.add_argument("--lumiroll", required=True)
lumiroll = os.path.abspath(parser.parse_args().lumiroll)

with tempfile.TemporaryDirectory() as scratch:
    tmp = os.path.join(scratch, "tmp")
    os.makedirs(tmp)
    env = dict(os.environ, TMPDIR=tmp, TZ="UTC", LC_ALL="C.UTF-8")
    gallery = os.path.join(scratch, "gallery")
    run = subprocess.run([lumiroll, "demo", "--script", "--gallery", gallery], capture_output=True, env=env,
                         timeout=240)
    out = run.stdout.decode()
    if run.returncode != 0:
        sys.exit(f"status {run.returncode}\n{run.stderr.decode()}")
    lines = out.splitlines()
    if not lines[0].startswith("The device root is " + tmp):
        sys.exit("the first line is not the device root: " + lines[0])
    for text in ("the device locked: the lock screen shows Travel, photo 1", "the home screen shows Family",
                 "blurred at radius 12", "the interval timer fired", "the moment 12:30 came",
                 "the device locked: nothing switched", "written to /"):
        if text not in out:
            sys.exit(f"the story has no {text!r}:\n{out}")
    if os.listdir(tmp):
        sys.exit(f"left behind in the temporary folder: {os.listdir(tmp)}")
    sheet = open(os.path.join(gallery, "index.html"), encoding="utf-8").read()
    pictures = re.findall(r'<img src="([^"]+)"', sheet)
    written = out.count("written to /")
    if len(pictures) != written or written < 8:
        sys.exit(f"{len(pictures)} pictures on the contact sheet for {written} wallpapers written")
    for p in pictures:
        if not os.path.getsize(os.path.join(gallery, p)):
            sys.exit(f"{p} is empty")

    kept = subprocess.run([lumiroll, "demo", "--script", "--json", "--keep", "--gallery", gallery],
                          capture_output=True, env=env, timeout=240)
    events = [json.loads(line) for line in kept.stdout.decode().splitlines()]
    if kept.returncode != 0 or sum(e["event"] == "wallpaper" for e in events) != written:
        sys.exit(f"--json: status {kept.returncode}, {len(events)} events\n{kept.stderr.decode()}")
    if len(os.listdir(tmp)) != 1 or "kept at" not in kept.stderr.decode():
        sys.exit(f"--keep: {os.listdir(tmp)}\n{kept.stderr.decode()}")
print(f"ok: {written} wallpapers on the contact sheet, nothing left behind")
