#!/usr/bin/env python3
"""Runs warnings.script again with --no-warnings: no warning, and every other event as with them."""
import json
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
lumiroll = os.environ["LUMIROLL"]
with open(os.path.join(here, "warnings.script"), encoding="utf-8") as f:
    script = f.read()
with open(os.path.join(here, "warnings.expected"), encoding="utf-8") as f:
    expected = [json.loads(line) for line in f if line.strip()]

with tempfile.TemporaryDirectory() as root:
    photos = os.path.join(root, "var/mobile/Media/Albums")
    subprocess.run([lumiroll, "sample-photos", photos, "Travel=2,Family=1"], check=True)
    run = subprocess.run([lumiroll, "sim", "--root", root, "--clock", "2026-01-05T08:00", "--seed", "1",
                          "--no-warnings"], input=script.encode(), capture_output=True, check=True)
got = [json.loads(line) for line in run.stdout.decode().splitlines() if line.strip()]
if run.stderr:
    sys.exit("--no-warnings still wrote to standard error:\n" + run.stderr.decode())
without = [e for e in expected if e["event"] != "warning"]
if len(without) == len(expected):
    sys.exit("the expected events hold no warning")
if got != without:
    for i, (g, w) in enumerate(zip(got, without), 1):
        if g != w:
            sys.exit(f"event {i} differs without warnings\n  got:  {json.dumps(g)}\n  want: {json.dumps(w)}")
    sys.exit(f"{len(got)} events without warnings, {len(without)} expected")
print(f"ok: {len(expected) - len(without)} warnings, the other {len(without)} events the same without them")
