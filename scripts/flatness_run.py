#!/usr/bin/env python3
"""Runs the real home-screen host switching both wallpapers every second and samples its memory and
threads from /proc, to show they stay flat.

    scripts/flatness_run.py [--lumiroll build/default/bin/lumiroll] [--minutes 60] [--sample-seconds 10]
                            [--out flatness.tsv] [--camera-photos] [--check-after MIN --max-growth PCT]

The device gets two albums of 12 photos (a phone camera's 4000x3000 JPEGs with --camera-photos, the
ones `lumiroll sample-photos --camera` writes; else the small sample photos), Tempovue mode at a 1 s interval, the lock screen blurred at 40 and the
home screen not. Each sample is one line "seconds rss_kib threads wallpapers" (wallpapers: the
`wallpaper` events so far). At the end it prints the RSS at 5 minutes (or the first sample after
--check-after) and at the end, their ratio, the same for the least RSS of the minute before each (a
sample can land mid-decode), and the threads seen after that point. With --max-growth it
exits 1 when the RSS grew by more than that percentage or the thread count moved by more than one
after that point (a GLib worker of the bus may come and go), or when the host stopped switching.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time


def proc_status(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return int(fields["VmRSS"].split()[0]), int(fields["Threads"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--lumiroll", default="build/default/bin/lumiroll")
    parser.add_argument("--minutes", type=float, default=60)
    parser.add_argument("--sample-seconds", type=float, default=10)
    parser.add_argument("--out", default="flatness.tsv")
    parser.add_argument("--camera-photos", action="store_true")
    parser.add_argument("--check-after", type=float, default=5, help="minutes: the first sample compared")
    parser.add_argument("--max-growth", type=float, help="percent; fail beyond it")
    args = parser.parse_args()

    root = tempfile.mkdtemp(prefix="lumiroll-flat-")
    albums = os.path.join(root, "var/mobile/Media/Albums")
    env = dict(os.environ)
    bus = None
    try:
        photos = ["--camera"] if args.camera_photos else []
        subprocess.run([args.lumiroll, "sample-photos", *photos, albums, "Travel=12,Family=12"], check=True,
                       stdout=subprocess.DEVNULL)
        # A private session bus, as the host has one in a desktop session.
        if shutil.which("dbus-daemon"):
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                   stdout=subprocess.PIPE, text=True)
            env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        host = subprocess.Popen([args.lumiroll, "springboard", "--root", root], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
        wallpapers = 0

        def count_events():
            nonlocal wallpapers
            for line in host.stdout:
                if '"event":"wallpaper"' in line:
                    wallpapers += 1

        reader = threading.Thread(target=count_events, daemon=True)
        reader.start()
        for command in ("set albumNameLockscreenTempovue string Travel",
                        "set albumNameHomescreenTempovue string Family",
                        "set tempovueTime string 1",
                        "set blurEnabledTempovue bool true",
                        "set blurStrengthTempovue int 40",
                        "set blurModeTempovue int 2",  # the lock screen only
                        "set tempovueEnabled bool true",
                        "post com.dervaki.lumiroll/reloadTempovueSettings",
                        "unlock"):
            host.stdin.write(command + "\n")
        host.stdin.flush()

        samples = []
        start = time.monotonic()
        end = start + args.minutes * 60
        with open(args.out, "w") as out:
            out.write("seconds\trss_kib\tthreads\twallpapers\n")
            next_at = start
            while True:
                now = time.monotonic()
                if now >= next_at:
                    if host.poll() is not None:
                        print("flatness: the host ended early", file=sys.stderr)
                        return 1
                    rss, threads = proc_status(host.pid)
                    sample = (now - start, rss, threads, wallpapers)
                    samples.append(sample)
                    out.write("%.0f\t%d\t%d\t%d\n" % sample)
                    out.flush()
                    next_at += args.sample_seconds
                    if now >= end:
                        break
                time.sleep(max(0.0, min(next_at, end + 0.01) - time.monotonic()))
        host.stdin.write("quit\n")
        host.stdin.flush()
        host.wait(timeout=60)
    finally:
        if bus:
            bus.terminate()
            bus.wait()
        shutil.rmtree(root, ignore_errors=True)

    after = [s for s in samples if s[0] >= args.check_after * 60 - 0.5]
    if len(after) < 2:
        print("flatness: too few samples after the check point", file=sys.stderr)
        return 1
    first, last = after[0], after[-1]
    growth = 100.0 * (last[1] - first[1]) / first[1]
    threads = sorted({s[2] for s in after})
    switched = last[3] - first[3]
    print(f"RSS at {first[0] / 60:.1f} min: {first[1] / 1024:.1f} MiB; at {last[0] / 60:.1f} min: "
          f"{last[1] / 1024:.1f} MiB; growth {growth:+.2f}%; peak {max(s[1] for s in samples) / 1024:.1f} MiB")
    # A sample can land mid-decode (a few MB more): the least of the minute before each point is
    # the level the host returns to between switches.
    def settled(at):
        return min(s[1] for s in samples if at - 60 <= s[0] <= at and s[3] > 0)  # once it has switched
    low_first, low_last = settled(first[0]), settled(last[0])
    print(f"settled RSS (least of the minute before): {low_first / 1024:.1f} MiB at {first[0] / 60:.1f} min, "
          f"{low_last / 1024:.1f} MiB at {last[0] / 60:.1f} min; growth {100.0 * (low_last - low_first) / low_first:+.2f}%")
    print(f"threads after {first[0] / 60:.1f} min: {threads}; at the start {samples[0][2]}; "
          f"wallpapers {last[3]} ({switched} since {first[0] / 60:.1f} min)")
    if args.max_growth is not None:
        if growth > args.max_growth:
            print(f"flatness: RSS grew {growth:.2f}% (limit {args.max_growth}%)", file=sys.stderr)
            return 1
        # A GLib worker of the bus may come and go; anything more is threads piling up.
        if threads[-1] - threads[0] > 1:
            print(f"flatness: the thread count changed: {threads}", file=sys.stderr)
            return 1
        if switched <= 0:
            print("flatness: the host stopped switching", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
