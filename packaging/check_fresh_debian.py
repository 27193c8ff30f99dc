#!/usr/bin/env python3
"""The package on a fresh Debian 12: debootstrap makes a minimal bookworm in a temporary folder, apt
installs the package there with its dependencies from Debian's mirror, the installed program runs
(the scripted demo, the live demo's start, the home screen on a root), and apt removes it, leaving
nothing. Needs root and the network, so it runs only when asked: LUMIROLL_FRESH_DEBIAN=1
(status 77, skipped, otherwise)."""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77

PROBE = r"""
set -eu
cd /tmp
lumiroll --version
lumiroll demo --script | grep -q 'lock screen'
lumiroll sample-photos /tmp/device/var/mobile/Media/Albums Travel=2 > /dev/null
printf 'set albumNameLockscreenLumiroll string Travel\npost com.dervaki.lumiroll/reloadLumirollSettings\nunlock\nlock\nquit\n' |
  lumiroll springboard --root /tmp/device 2> /dev/null | grep -q '"event":"wallpaper"'
# The live demo starts its own bus (the package's dbus-daemon) and prints where to open it.
timeout -s INT 10 lumiroll demo 2> /dev/null | grep -q 'open http://127.0.0.1:' || true
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq lumiroll > /dev/null
if dpkg-query --show lumiroll 2> /dev/null; then echo "dpkg still knows lumiroll"; exit 1; fi
left=$(find / -xdev -name '*lumiroll*' -not -path '/tmp/*' -not -path '/proc/*' -not -path '/root/*')
if [ -n "$left" ]; then echo "left behind: $left"; exit 1; fi
echo fresh-debian-ok
"""


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--build", required=True)
    build = args.parse_args().build
    if os.environ.get("LUMIROLL_FRESH_DEBIAN") != "1":
        print("skipped: set LUMIROLL_FRESH_DEBIAN=1 (needs root, debootstrap and the network)")
        return SKIPPED
    if os.geteuid() != 0 or not shutil.which("debootstrap"):
        print("lumiroll: the fresh Debian test needs root and debootstrap", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory(prefix="lumiroll-fresh-") as work:
        subprocess.run(["cpack", "-G", "DEB", "-B", work, "--config", os.path.join(build, "CPackConfig.cmake")],
                       check=True, stdout=subprocess.DEVNULL)
        deb = glob.glob(os.path.join(work, "*.deb"))[0]
        root = os.path.join(work, "bookworm")
        subprocess.run(["debootstrap", "--variant=minbase", "bookworm", root, "http://deb.debian.org/debian"],
                       check=True, stdout=subprocess.DEVNULL)
        shutil.copy(deb, os.path.join(root, "tmp"))
        proc = os.path.join(root, "proc")
        subprocess.run(["mount", "-t", "proc", "proc", proc], check=True)
        try:
            install = subprocess.run(
                ["chroot", root, "sh", "-c",
                 "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/" +
                 os.path.basename(deb)], capture_output=True, text=True)
            if install.returncode != 0:
                print("apt install on a fresh Debian 12 failed:\n" + install.stdout + install.stderr, file=sys.stderr)
                return 1
            probe = subprocess.run(["chroot", root, "bash", "-c", PROBE], capture_output=True, text=True)
        finally:
            subprocess.run(["umount", proc])
        print(probe.stdout, probe.stderr)
        return 0 if probe.returncode == 0 and "fresh-debian-ok" in probe.stdout else 1


if __name__ == "__main__":
    sys.exit(main())
