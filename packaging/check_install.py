#!/usr/bin/env python3
"""Installs the build as a user would, into a temporary home whose path holds a space and other
characters to quote, and checks the result: every file in its place, the entries valid and their
commands quoted so that the program is found (desktop-file-validate, GLib's launcher, systemd-analyze,
the autostart generator of systemd), the installed
program runs, and `lumiroll service` says what is missing without a systemd user manager. Then installs
with DESTDIR and a prefix outside the home folder, where nothing may land outside DESTDIR+prefix."""
import argparse
import configparser
import os
import shlex
import signal
import subprocess
import sys
import tempfile
import time

failures = []


def fail(text):
    failures.append(text)


def entries(path):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read(path)
    return parser


def desktop_exec_argv(value):
    """The argv of a desktop entry's Exec value, as desktop entries are read: the string's
    escapes first; then arguments split at spaces, where a double-quoted one takes \\" \\` \\$ \\\\ as
    those characters, and %% is a %."""
    text = value.replace("\\\\", "\0").replace("\\s", " ").replace("\0", "\\")
    argv, word, quoted, i, started = [], "", False, 0, False
    while i < len(text):
        c = text[i]
        if quoted and c == "\\" and i + 1 < len(text) and text[i + 1] in '"`$\\':
            word, i = word + text[i + 1], i + 2
            continue
        if c == '"':
            quoted, started = not quoted, True
        elif c == " " and not quoted:
            if started:
                argv.append(word)
            word, started = "", False
        elif c == "%" and i + 1 < len(text) and text[i + 1] == "%":
            word, i, started = word + "%", i + 1, True
        else:
            word, started = word + c, True
        i += 1
    if started:
        argv.append(word)
    return argv


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def install(build, prefix, env):
    ran = run(["cmake", "--install", build, "--prefix", prefix], env=env)
    if ran.returncode != 0:
        fail(f"cmake --install --prefix {prefix}: {ran.stdout}{ran.stderr}")


def check_user_install(build, home, libdir):
    prefix = os.path.join(home, ".local")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime)
    env.pop("XDG_CONFIG_HOME", None)
    install(build, prefix, env)
    program = os.path.join(prefix, "bin", "lumiroll")
    for path in [program, f"{libdir}/Lumiroll.dylib", f"{libdir}/LumirollSettings",
                 f"{libdir}/libLumirollPlatform.so", "share/lumiroll/resources/LumirollSettings@2x.png",
                 "share/icons/hicolor/scalable/apps/lumiroll.svg", "share/man/man1/lumiroll.1.gz",
                 "share/bash-completion/completions/lumiroll", "share/zsh/vendor-completions/_lumiroll",
                 "share/fish/vendor_completions.d/lumiroll.fish", "share/metainfo/org.lumiroll.Lumiroll.metainfo.xml"]:
        if not os.path.exists(os.path.join(prefix, path)):
            fail("missing " + path)
    # An icon under a size's folder is an image of that size.
    icons = os.path.join(prefix, "share", "icons", "hicolor")
    if sorted(os.listdir(icons)) != sorted(["16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256",
                                            "scalable", "symbolic"]):
        fail("icon sizes: " + " ".join(sorted(os.listdir(icons))))
    for size in os.listdir(icons):
        if size in ("scalable", "symbolic"):
            continue
        for name in os.listdir(os.path.join(icons, size, "apps")):
            got = run(["identify", "-format", "%wx%h", os.path.join(icons, size, "apps", name)]).stdout
            if got != size:
                fail(f"icons/hicolor/{size}/apps/{name} is {got}")

    unit_path = os.path.join(prefix, "share", "systemd", "user", "lumiroll.service")
    unit = entries(unit_path)
    if unit.get("Unit", "PartOf", fallback="") != "graphical-session.target":
        fail("the unit is not part of the graphical session")
    if unit.get("Install", "WantedBy", fallback="") != "graphical-session.target":
        fail("the unit is not wanted by the graphical session")
    exec_start = unit.get("Service", "ExecStart", fallback="")
    if shlex.split(exec_start) != [program, "springboard", "--desktop", "auto", "--unless-running"]:
        fail("ExecStart: " + exec_start)
    # systemd itself reads the quoted path: the unit verifies, and fails once the program is gone.
    verify = ["systemd-analyze", "--user", "verify", unit_path]
    # Its Documentation= names the manual, which man finds among the install's pages.
    env = dict(env, MANPATH=os.path.join(prefix, "share", "man"))
    ran = run(verify, env=env)
    if ran.returncode != 0:
        fail("systemd-analyze --user verify: " + ran.stdout + ran.stderr)
    os.rename(program, program + ".away")
    if run(verify, env=env).returncode == 0:
        fail("systemd-analyze --user verify passes without the program")
    os.rename(program + ".away", program)

    autostart_path = os.path.join(home, ".config", "autostart", "lumiroll.desktop")
    settings_path = os.path.join(prefix, "share", "applications", "org.lumiroll.Lumiroll.desktop")
    # The menu entry: found by its words, with an action that opens the device view.
    menu = entries(settings_path)
    if "wallpaper" not in menu.get("Desktop Entry", "Keywords", fallback=""):
        fail("the menu entry has no Keywords")
    action = menu.get("Desktop Action device-view", "Exec", fallback="")
    if desktop_exec_argv(action) != [program, "desktop", "settings", "--view", "device"]:
        fail("the menu entry's device view action: Exec=" + action)
    for path, args in [(autostart_path, ["springboard", "--desktop", "auto", "--unless-running"]),
                       (settings_path, ["desktop", "settings"])]:
        ran = run(["desktop-file-validate", path])
        if ran.returncode != 0 or ran.stdout.strip():
            fail(f"desktop-file-validate {path}: {ran.stdout}{ran.stderr}")
        entry = entries(path)
        value = entry.get("Desktop Entry", "Exec", fallback="")
        if desktop_exec_argv(value) != [program] + args:
            fail(f"{path}: Exec={value}")
        if entry.get("Desktop Entry", "TryExec", fallback="") != program:
            fail(f"{path}: TryExec names another program")
        # GLib launches the entry as a menu does (a copy that asks the program for its version).
        copy = os.path.join(home, "launch.desktop")
        with open(path) as f, open(copy, "w") as out:
            out.write(f.read().replace(" ".join(args) + "\n", "version\n"))
        ran = run(["gio", "launch", copy], env=env, timeout=30)
        if ran.returncode != 0 or not ran.stdout.startswith("lumiroll "):
            fail(f"gio launch {path}: {ran.stdout}{ran.stderr}")
    # systemd's autostart generator skips the entry: under systemd the user unit is the one way in.
    generated = os.path.join(home, "generated")
    os.makedirs(generated)
    ran = run(["/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator", generated, generated, generated],
              env=dict(env, XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CONFIG_DIRS=os.path.join(home, "none")))
    made = [name for _, _, names in os.walk(generated) for name in names]
    if ran.returncode != 0 or made:
        fail(f"systemd's autostart generator makes units of the entry: {made} {ran.stderr}")

    # The installed program finds its deliverables and resources beside itself.
    ran = run([program, "--version"])
    version = run([os.path.join(os.path.dirname(os.path.dirname(program)), "bin", "lumiroll"), "version"]).stdout
    if not ran.stdout.startswith("lumiroll ") or ran.stdout != version:
        fail("the installed --version: " + ran.stdout)
    root = os.path.join(home, "device")
    ran = run([program, "sim", "--root", root, "--create-root"], input="launch\nstate\n", env=env)
    if ran.returncode != 0 or '"event":"state"' not in ran.stdout:
        fail("the installed program does not run: " + ran.stderr)
    # No systemd user manager here (a runtime folder without its socket): said in our own words.
    for action in ["enable", "disable"]:
        ran = run([program, "service", action], env=env)
        wanted = (f"lumiroll service: no systemd user manager runs in this session, so there is no user service to "
                  f"{action}; the autostart entry lumiroll.desktop")
        if ran.returncode != 1 or not ran.stderr.startswith(wanted):
            fail(f"service {action} without a user manager: exit {ran.returncode}: {ran.stderr}")


def check_one_host_per_user(program, home):
    """Two hosts of the user's device, as the unit and the autostart entry start them, on a private
    session bus: the second ends with success, and `lumiroll service status` names the first."""
    bus = run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"]).stdout.split()
    if len(bus) != 2:
        fail("cannot start a private bus")
        return
    address, bus_pid = bus
    runtime = os.path.join(home, "runtime")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_RUNTIME_DIR=runtime,
               DBUS_SESSION_BUS_ADDRESS=address)
    device = os.path.join(home, "data", "lumiroll", "device")
    start = [program, "springboard", "--desktop", "files", "--unless-running"]
    first = subprocess.Popen(start, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             env=env, text=True)
    try:
        status = None
        for _ in range(100):
            status = run([program, "service", "status"], env=env)
            if "process" in status.stdout:
                break
            time.sleep(0.1)
        wanted = f"home-screen host for {device}: process {first.pid}, started by "
        if status.returncode != 0 or not status.stdout.startswith(wanted):
            fail(f"service status does not name the host: exit {status.returncode}: {status.stdout}{status.stderr}")
        second = run(start, input="", env=env, timeout=60)
        if second.returncode != 0 or "a home-screen host already runs for " not in second.stderr:
            fail(f"the second host: exit {second.returncode}: {second.stderr}")
        first.communicate("quit\n", timeout=60)
        gone = run([program, "service", "status"], env=env)
        if gone.returncode != 3 or not gone.stdout.startswith("no home-screen host runs for " + device):
            fail(f"service status with no host: exit {gone.returncode}: {gone.stdout}")
    finally:
        if first.poll() is None:
            first.kill()
        os.kill(int(bus_pid), signal.SIGTERM)


def check_destdir_install(build, home):
    """A prefix outside the home folder: the autostart entry stays inside DESTDIR+prefix. The prefix
    holds a quote, with which systemd runs no program: there is no unit, and the install says so."""
    destdir = os.path.join(home, "stage")
    ran = run(["cmake", "--install", build, "--prefix", "/opt/lumiroll's test"], env=dict(os.environ, HOME=home, DESTDIR=destdir))
    if ran.returncode != 0 or "the user unit is not installed" not in " ".join(ran.stderr.split()):
        fail(f"cmake --install --prefix with a quote: {ran.returncode} {ran.stderr}")
    outside = []
    for folder, _, names in os.walk(destdir):
        for name in names:
            path = os.path.join(folder, name)
            if not path.startswith(os.path.join(destdir, "opt", "lumiroll's test") + os.sep):
                outside.append(path)
    if outside:
        fail("installed outside DESTDIR+prefix: " + ", ".join(outside))
    autostart = os.path.join(destdir, "opt", "lumiroll's test", "etc", "xdg", "autostart", "lumiroll.desktop")
    if os.path.exists(os.path.join(destdir, "opt", "lumiroll's test", "share", "systemd", "user", "lumiroll.service")):
        fail("a unit that systemd cannot start is installed")
    if not os.path.isfile(autostart):
        fail("no autostart entry under PREFIX/etc/xdg/autostart")
    elif desktop_exec_argv(entries(autostart).get("Desktop Entry", "Exec"))[0] != "/opt/lumiroll's test/bin/lumiroll":
        fail("the autostart entry under /opt does not run the program there")


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--build", required=True)
    args.add_argument("--private-libdir", required=True, help="where the program's libraries go, under the prefix")
    given = args.parse_args()
    build = given.build
    # A home whose path holds what the entries' formats must quote: a space, a dollar, brackets.
    with tempfile.TemporaryDirectory(prefix="lumiroll install $a (1) ") as home:
        check_user_install(build, home, given.private_libdir)
        check_one_host_per_user(os.path.join(home, ".local", "bin", "lumiroll"), home)
        check_destdir_install(build, home)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
