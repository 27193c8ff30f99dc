#!/usr/bin/env python3
"""Installs the build into a temporary home's ~/.local, as a user would, and checks the result: the
program, what it loads, the systemd user unit, the autostart and Settings entries, and that the
installed program runs the simulator from there."""
import argparse
import configparser
import os
import subprocess
import sys
import tempfile


def entries(path):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read(path)
    return parser


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--build", required=True)
    build = args.parse_args().build
    with tempfile.TemporaryDirectory(prefix="lumiroll-install-") as home:
        prefix = os.path.join(home, ".local")
        env = dict(os.environ, HOME=home)
        env.pop("XDG_CONFIG_HOME", None)
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, env=env,
                       stdout=subprocess.DEVNULL)
        program = os.path.join(prefix, "bin", "lumiroll")
        failures = []
        for path in [program, os.path.join(prefix, "lib", "Lumiroll.dylib"),
                     os.path.join(prefix, "lib", "LumirollSettings"),
                     os.path.join(prefix, "share", "lumiroll", "resources", "LumirollSettings@2x.png")]:
            if not os.path.exists(path):
                failures.append("missing " + path)

        unit = entries(os.path.join(prefix, "share", "systemd", "user", "lumiroll.service"))
        if unit.get("Unit", "PartOf", fallback="") != "graphical-session.target":
            failures.append("the unit is not part of the graphical session")
        if "graphical-session.target" not in unit.get("Unit", "After", fallback=""):
            failures.append("the unit does not start after the graphical session")
        if unit.get("Install", "WantedBy", fallback="") != "graphical-session.target":
            failures.append("the unit is not wanted by the graphical session")
        if unit.get("Service", "ExecStart", fallback="") != program + " springboard --desktop auto":
            failures.append("ExecStart: " + unit.get("Service", "ExecStart", fallback=""))

        autostart = entries(os.path.join(home, ".config", "autostart", "lumiroll.desktop"))
        if autostart.get("Desktop Entry", "Exec", fallback="") != program + " springboard --desktop auto":
            failures.append("autostart Exec: " + autostart.get("Desktop Entry", "Exec", fallback=""))
        settings = entries(os.path.join(prefix, "share", "applications", "lumiroll-settings.desktop"))
        if settings.get("Desktop Entry", "Exec", fallback="") != program + " desktop settings":
            failures.append("settings Exec: " + settings.get("Desktop Entry", "Exec", fallback=""))

        # The installed program finds its deliverables and resources beside itself.
        root = os.path.join(home, "device")
        run = subprocess.run([program, "sim", "--root", root, "--create-root"], input="launch\nstate\n", text=True,
                             capture_output=True, env=env)
        if run.returncode != 0 or '"event":"state"' not in run.stdout:
            failures.append("the installed program does not run: " + run.stderr)
        for failure in failures:
            print(failure, file=sys.stderr)
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
