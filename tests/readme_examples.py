#!/usr/bin/env python3
"""Runs every shell block of README.md as written, each in a fresh temporary folder, so an example
that fails or shows nothing fails the build.

A block is a fence opened with ```sh. An HTML comment on the line just before the fence says more:
  <!-- doc-test: skip (why) -->     not run: long-running, needs a browser, or changes the machine
  <!-- doc-test: expect TEXT -->    its standard output must contain TEXT
Every other block must exit with status 0 and print something. The temporary folder holds `build`
and `scripts` as links to the repository's, so paths such as build/default/bin/lumiroll work.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

MARKER = re.compile(r"^<!--\s*doc-test:\s*(skip|expect)\b\s*(.*?)\s*-->\s*$")


def blocks(text):
    """(line number, marker kind, marker text, body) for each ```sh block."""
    lines = text.splitlines()
    found = []
    i = 0
    while i < len(lines):
        if lines[i].strip() == "```sh":
            start = i + 1
            marker = MARKER.match(lines[i - 1].strip()) if i > 0 else None
            j = start
            while j < len(lines) and lines[j].strip() != "```":
                j += 1
            found.append((start, marker.group(1) if marker else None, marker.group(2) if marker else "",
                          "\n".join(lines[start:j]) + "\n"))
            i = j
        i += 1
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repo", required=True)
    parser.add_argument("--build", required=True, help="the build folder that build/default stands for")
    opts = parser.parse_args()
    with open(os.path.join(opts.repo, "README.md"), encoding="utf-8") as f:
        found = blocks(f.read())
    if not found:
        sys.exit("README.md has no ```sh block")
    failures, ran, skipped = [], 0, 0
    for line, kind, text, body in found:
        if kind == "skip":
            skipped += 1
            continue
        with tempfile.TemporaryDirectory(prefix="lumiroll-readme-") as folder:
            os.makedirs(os.path.join(folder, "build"))
            os.symlink(os.path.abspath(opts.build), os.path.join(folder, "build", "default"))
            os.symlink(os.path.join(os.path.abspath(opts.repo), "scripts"), os.path.join(folder, "scripts"))
            run = subprocess.run(["bash", "-euo", "pipefail", "-c", body], cwd=folder, capture_output=True,
                                 timeout=240, env=dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8"))
        ran += 1
        out = run.stdout.decode("utf-8", "replace")
        where = f"README.md line {line}"
        if run.returncode != 0:
            failures.append(f"{where}: exit status {run.returncode}\n{run.stderr.decode('utf-8', 'replace')}")
        elif not out.strip():
            failures.append(f"{where}: printed nothing")
        elif kind == "expect" and text not in out:
            failures.append(f"{where}: its output has no {text!r}:\n{out[:2000]}")
    for f in failures:
        print(f)
    if failures:
        sys.exit(f"{len(failures)} of {ran} README blocks failed")
    print(f"ok: {ran} README blocks ran, {skipped} marked to skip")


if __name__ == "__main__":
    main()
