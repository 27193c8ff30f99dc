#!/usr/bin/env python3
"""Two Settings app processes editing the moments at once, many times: every moment one of them added
is stored, and every one either deleted is gone, whatever the other did meanwhile."""
import argparse
import plistlib
import subprocess
import sys
import tempfile
from pathlib import Path

PREFERENCES = "var/mobile/Library/Preferences/com.dervaki.lumiroll.plist"


def times(editor, count):
    # Distinct per editor, so the file says whose moment was lost.
    return [f"{editor * 6 + i // 60:02d}:{i % 60:02d}" for i in range(count)]


def script(adds, deletes):
    lines = ["tap tempovueSettings", "tap tempovueMoments"]
    for t in adds:
        lines += ["tap Add moment", f"pick momentDatePicker {t}", "save"]
    lines += [f"delete {t}" for t in deletes]
    return "\n".join(lines) + "\n"


def run_together(lumiroll, root, scripts):
    editors = [subprocess.Popen([lumiroll, "settings-run", "--root", str(root)], stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True) for _ in scripts]
    # Both get their whole script at once, so their saves overlap.
    for editor, text in zip(editors, scripts):
        editor.stdin.write(text)
        editor.stdin.close()
    for editor in editors:
        errors = editor.stderr.read()
        if editor.wait(timeout=240) != 0:
            sys.exit(f"an editor failed with {editor.returncode}: {errors}")


def stored(root):
    with open(root / PREFERENCES, "rb") as f:
        return plistlib.load(f).get("moments", [])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lumiroll", required=True)
    parser.add_argument("--saves", type=int, default=150)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        mine = [times(editor, args.saves) for editor in range(2)]
        run_together(args.lumiroll, root, [script(adds, []) for adds in mine])
        moments = stored(root)
        lost = [t for adds in mine for t in adds if t not in moments]
        if lost or len(moments) != 2 * args.saves:
            sys.exit(f"{len(lost)} of {2 * args.saves} added moments lost ({len(moments)} stored)")
        # Each deletes half of its own while the other adds more: both kinds of change stay.
        more = [times(editor + 2, args.saves // 2) for editor in range(2)]
        gone = [adds[::2] for adds in mine]
        run_together(args.lumiroll, root, [script(more[e], gone[e]) for e in range(2)])
        moments = stored(root)
        want = sorted(t for e in range(2) for t in mine[e][1::2] + more[e])
        if sorted(moments) != want:
            missing = set(want) - set(moments)
            extra = set(moments) - set(want)
            sys.exit(f"after the deletes: {len(missing)} moments lost, {len(extra)} not deleted")
    print(f"two editors: {4 * args.saves} adds and {args.saves} deletes, nothing lost")


if __name__ == "__main__":
    main()
