#!/usr/bin/env python3
"""Builds each include probe and checks that it compiles, or fails on the very header it names."""
import argparse
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("probes", nargs="+", help="TARGET:allowed|refused:HEADER")
    args = parser.parse_args()
    wrong = []
    for probe in args.probes:
        target, expect, header = probe.split(":", 2)
        run = subprocess.run(["cmake", "--build", args.build_dir, "--target", target],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        missing = header in run.stdout and ("No such file or directory" in run.stdout or "file not found" in run.stdout)
        if expect == "allowed" and run.returncode != 0:
            wrong.append(f"{target}: {header} should compile, but:\n{run.stdout}")
        elif expect == "refused" and run.returncode == 0:
            wrong.append(f"{target}: {header} compiled; the boundary lets it through")
        elif expect == "refused" and not missing:
            wrong.append(f"{target}: failed, but not for want of {header}:\n{run.stdout}")
        else:
            print(f"ok  {expect:8} {target}")
    for text in wrong:
        print("FAIL " + text, file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
