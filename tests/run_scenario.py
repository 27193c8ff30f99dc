#!/usr/bin/env python3
"""Runs one scenario file through the lumiroll command and compares its JSON lines with NAME.expected.

A scenario lives in scenarios/<host>/NAME.script: <host> "sim" runs `lumiroll sim`, "settings" runs
`lumiroll settings-run`. Header lines (anywhere in the script, they are comments to the host):
  #! args: ...            extra command-line arguments
  #! photos: A=3,B=2      sample albums of real photos under the root's photos folder, made first
  #! prefs: FILE          a fixture (beside the script) copied to the root's preferences file first
  #! tz: Europe/Berlin    the process's time zone (default UTC)
  #! exit: 2              the expected exit status (default 0)
  #! verify: FILE.py      a check run afterwards with the device root as its argument (and the
                          program's path in the environment variable LUMIROLL)
With --update the expected file is rewritten from the output (review it before committing).
"""
import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

HOSTS = {"sim": "sim", "settings": "settings-run"}
PREFS = "var/mobile/Library/Preferences/com.dervaki.lumiroll.plist"
PHOTOS = "var/mobile/Media/Albums"


def headers(script_text):
    found = {"args": [], "photos": None, "prefs": None, "tz": "UTC", "exit": 0, "verify": None}
    for line in script_text.splitlines():
        if not line.startswith("#!"):
            continue
        key, _, value = line[2:].partition(":")
        key, value = key.strip(), value.strip()
        if key == "args":
            found["args"] += shlex.split(value)
        elif key == "exit":
            found["exit"] = int(value)
        elif key in found:
            found[key] = value
        else:
            sys.exit(f"unknown header '{key}' in scenario")
    return found


def parse_lines(text, what):
    events = []
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip():
            continue
        try:
            events.append(json.loads(line))
        except json.JSONDecodeError as e:
            sys.exit(f"{what} line {number} is not JSON ({e}): {line}")
    return events


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lumiroll", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--update", action="store_true")
    parser.add_argument("--keep", action="store_true", help="keep the device root and print its path")
    opts = parser.parse_args()
    # The host runs in the script's folder, so a relative program path must not depend on it.
    opts.lumiroll = os.path.abspath(opts.lumiroll)

    script_dir = os.path.dirname(os.path.abspath(opts.script))
    host = HOSTS[os.path.basename(script_dir)]
    with open(opts.script, encoding="utf-8") as f:
        script = f.read()
    h = headers(script)
    env = dict(os.environ, TZ=h["tz"], LC_ALL="C.UTF-8")

    root = tempfile.mkdtemp(prefix="lumiroll-scenario-")
    try:
        if h["photos"]:
            subprocess.run([opts.lumiroll, "sample-photos", os.path.join(root, PHOTOS), h["photos"]],
                           check=True, env=env)
        if h["prefs"]:
            target = os.path.join(root, PREFS)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(os.path.join(script_dir, h["prefs"]), target)
        run = subprocess.run([opts.lumiroll, host, "--root", root] + h["args"], input=script.encode(),
                             capture_output=True, env=env, timeout=240,
                             cwd=script_dir)  # paths in a script (prefs-file) are relative to it
        out = run.stdout.decode("utf-8", "replace")
        err = run.stderr.decode("utf-8", "replace")
        if run.returncode != h["exit"]:
            sys.stderr.write(err)
            sys.exit(f"exit status {run.returncode}, expected {h['exit']}")

        expected_path = os.path.splitext(opts.script)[0] + ".expected"
        if opts.update:
            with open(expected_path, "w", encoding="utf-8") as f:
                f.write(out)
            print(f"wrote {expected_path}")
        else:
            got = parse_lines(out, "output")
            with open(expected_path, encoding="utf-8") as f:
                want = parse_lines(f.read(), "expected")
            for i, (g, w) in enumerate(zip(got, want), 1):
                if g != w:
                    sys.stderr.write(err)
                    sys.exit(f"event {i} differs\n  got:  {json.dumps(g)}\n  want: {json.dumps(w)}")
            if len(got) != len(want):
                sys.stderr.write(err)
                extra = got[len(want):] if len(got) > len(want) else want[len(got):]
                sys.exit(f"{len(got)} events, expected {len(want)}; first unmatched: {json.dumps(extra[0])}")
        if h["verify"]:
            verify_env = dict(env, LUMIROLL=opts.lumiroll)  # so a check can measure what was written
            subprocess.run([sys.executable, os.path.join(script_dir, h["verify"]), root], check=True, env=verify_env)
        print(f"ok: {len(parse_lines(out, 'output'))} events")
    finally:
        if opts.keep:
            print(f"device root kept at {root}")
        else:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
