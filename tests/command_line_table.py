#!/usr/bin/env python3
"""Runs each lumiroll program as a user would type it and checks the exit status and the first line.

Rows: the arguments (ROOT stands for an existing empty device root, MISSING for one that does not
exist), the standard input, the status wanted, and the start of the first line wanted (on standard
output for status 0, on standard error otherwise).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ROWS = [
    # the command itself
    ([], "", 2, "lumiroll: no command given"),
    (["--help"], "", 0, "lumiroll: rotates"),
    (["help"], "", 0, "lumiroll: rotates"),
    (["help", "sim"], "", 0, "lumiroll sim: "),
    (["bogus"], "", 2, "lumiroll: unknown command 'bogus'"),
    (["statsu"], "", 2, "lumiroll: unknown command 'statsu' (did you mean 'status'?)"),
    (["help", "--help"], "", 0, "lumiroll help: "),
    (["help", "statsu"], "", 2, "lumiroll help: unknown command 'statsu' (did you mean 'status'?)"),
    (["--version"], "", 0, "lumiroll "),
    (["version", "extra"], "", 2, "lumiroll version: unexpected argument 'extra'"),
    (["help", "completion"], "", 0, "lumiroll completion: "),
    (["manual"], "", 0, '.TH LUMIROLL 1 "20'),
    (["completion", "bash"], "", 0, "# bash completion for lumiroll"),
    (["completion", "zsh"], "", 0, "#compdef lumiroll"),
    (["completion", "fish"], "", 0, "# fish completion for lumiroll"),
    (["completion", "tcsh"], "", 2, "lumiroll completion: only bash, zsh and fish are known, not 'tcsh'"),
    (["completion"], "", 2, "lumiroll completion: bash|zsh|fish is missing"),
    # the simulator
    (["sim", "--help"], "", 0, "lumiroll sim: "),
    (["sim"], "", 2, "lumiroll sim: --root DIR is required"),
    (["sim", "--root", "ROOT", "--bogus"], "", 2, "lumiroll sim: unknown option '--bogus'"),
    (["sim", "--root=ROOT", "--clock=2026-01-05T08:00"], "state\n", 0, '{"t":"2026-01-05T08:00:00","event":"state"'),
    (["sim", "--root", "ROOT", "--root", "ROOT"], "", 2, "lumiroll sim: --root is given more than once"),
    (["sim", "--root", "MISSING"], "", 2, "lumiroll sim: the device root MISSING does not exist (give --create-root"),
    (["sim", "--root", "MISSING", "--create-root", "--clock", "2026-01-05T08:00"], "state\n", 0, '{"t":"2026-01-05T08:00:00"'),
    # the real home screen
    (["springboard", "--help"], "", 0, "lumiroll springboard: "),
    (["springboard", "--root"], "", 2, "lumiroll springboard: --root needs a value (--root DIR)"),
    (["springboard", "--root", "ROOT", "--clock", "2026-01-05T08:00"], "", 2, "lumiroll springboard: unknown option '--clock'"),
    (["springboard", "--root=ROOT", "--seed=1", "--seed=2"], "", 2, "lumiroll springboard: --seed is given more than once"),
    (["springboard", "--root", "MISSING"], "", 2, "lumiroll springboard: the device root MISSING does not exist"),
    # the Settings app
    (["settings-run", "--help"], "", 0, "lumiroll settings-run: "),
    (["settings-run"], "", 2, "lumiroll settings-run: --root DIR is required"),
    (["settings-run", "--root", "ROOT", "--bogus=1"], "", 2, "lumiroll settings-run: unknown option '--bogus'"),
    (["settings-run", "--root=ROOT", "--clock=2026-01-05T08:00"], "back\n", 2, "lumiroll settings-run: line 1: there is no page"),
    (["settings-run", "--root", "ROOT", "--clock", "2026-01-05T08:00", "--clock", "2026-01-05T09:00"], "", 2,
     "lumiroll settings-run: --clock is given more than once"),
    (["settings-run", "--root", "MISSING"], "", 2, "lumiroll settings-run: the device root MISSING does not exist"),
    # the checks
    (["check", "--help"], "", 0, "lumiroll check: "),
    (["check"], "", 2, "lumiroll check: --root DIR is required"),
    (["check", "--root=ROOT"], "", 0, "no preferences file at "),
    (["check", "--root", "ROOT", "--root", "ROOT"], "", 2, "lumiroll check: --root is given more than once"),
    (["check", "--root", "MISSING"], "", 2, "lumiroll check: the device root MISSING does not exist"),
    (["keys", "--help"], "", 0, "lumiroll keys: "),
    (["keys"], "", 0, "The preferences file "),
    (["keys", "--bogus"], "", 2, "lumiroll keys: unknown option '--bogus'"),
    # the sample device's tools
    (["demo", "--help"], "", 0, "lumiroll demo: "),
    (["demo", "--bogus"], "", 2, "lumiroll demo: unknown option '--bogus'"),
    (["sample-photos", "--help"], "", 0, "lumiroll sample-photos: "),
    (["sample-photos"], "", 2, "lumiroll sample-photos: DIR is missing"),
    (["sample-photos", "ROOT", "Travel=x"], "", 2, "lumiroll sample-photos: 'Travel=x'"),
    (["image-stats", "--help"], "", 0, "lumiroll image-stats: "),
    (["image-stats"], "", 2, "lumiroll image-stats: FILE is missing"),
    (["image-stats", "--bogus"], "", 2, "lumiroll image-stats: unknown option '--bogus'"),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lumiroll", required=True)
    lumiroll = os.path.abspath(parser.parse_args().lumiroll)
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for args, stdin, status, first in ROWS:
            root = tempfile.mkdtemp(dir=scratch)
            missing = os.path.join(scratch, "missing", os.path.basename(root))
            argv = [a.replace("MISSING", missing).replace("ROOT", root) for a in args]
            run = subprocess.run([lumiroll] + argv, input=stdin.encode(), capture_output=True, timeout=120,
                                 env=dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8"))
            shown = (run.stdout if status == 0 else run.stderr).decode("utf-8", "replace")
            line = shown.split("\n", 1)[0]
            want = first.replace("MISSING", missing)
            if run.returncode != status or not line.startswith(want):
                failures.append(f"lumiroll {' '.join(args)}: status {run.returncode} (want {status}), "
                                f"first line {line!r} (want {want!r}...)")
        # Shapes every command's messages share: an unknown command is two lines, the last pointing
        # to --help; a missing root advises --create-root only where there is one; help fits 80 columns.
        bogus = subprocess.run([lumiroll, "bogus"], capture_output=True, text=True)
        if bogus.stderr.splitlines()[1:] != ["Try 'lumiroll --help' for the list of commands."]:
            failures.append(f"lumiroll bogus says {bogus.stderr!r}")
        listing = subprocess.run([lumiroll, "--help"], capture_output=True, text=True).stdout
        names = re.findall(r"^  (\S+)  ", listing.split("commands:\n", 1)[1], re.M)
        missing = os.path.join(scratch, "missing-root")
        for name in names:
            shown = subprocess.run([lumiroll, name, "--help"], capture_output=True, text=True)
            if shown.returncode != 0:
                failures.append(f"lumiroll {name} --help: status {shown.returncode}")
            wide = [line for line in (listing + shown.stdout).splitlines() if len(line) > 80]
            if wide:
                failures.append(f"lumiroll {name} --help: {len(wide)} lines wider than 80, such as {wide[0]!r}")
            if "\nOptions:\n" not in shown.stdout:
                failures.append(f"lumiroll {name} --help has no Options: section")
            if "--root DIR" in shown.stdout:
                refused = subprocess.run([lumiroll, name, "--root", missing] + (["status"] if name == "service" else []),
                                         capture_output=True, text=True)
                advised = "--create-root" in refused.stderr.splitlines()[0] if refused.stderr else False
                if advised != ("--create-root" in shown.stdout):
                    failures.append(f"lumiroll {name} --root MISSING: {refused.stderr.splitlines()[:1]}")
    for f in failures:
        print(f)
    if failures:
        sys.exit(f"{len(failures)} of {len(ROWS)} rows failed")
    print(f"ok: {len(ROWS)} command lines")


if __name__ == "__main__":
    main()
