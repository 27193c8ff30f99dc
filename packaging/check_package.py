#!/usr/bin/env python3
"""Builds the Debian package from the build tree with CPack and checks it as a person would meet it:
lintian finds no error; apt takes it with its dependencies (simulated: nothing is installed on the
machine); it installs into a clean root with dpkg, where the installed program runs (--version, the
scripted demo, the home screen on a root), its entries, unit, metainfo and manual pass their
validators, and its completion completes; and removing it leaves no file of it behind."""
import argparse
import glob
import os
import subprocess
import sys
import tempfile

failures = []


def fail(text):
    failures.append(text)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def must(command, what, **kwargs):
    ran = run(command, **kwargs)
    if ran.returncode != 0:
        fail(f"{what}: exit {ran.returncode}\n{ran.stdout}{ran.stderr}")
    return ran


def files_under(root, skip):
    found = set()
    for folder, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if os.path.join(folder, d) not in skip]
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
        for d in dirs:
            if os.path.islink(os.path.join(folder, d)):
                found.add(os.path.relpath(os.path.join(folder, d), root))
    return found


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--build", required=True)
    build = args.parse_args().build
    version = run([os.path.join(build, "bin", "lumiroll"), "--version"]).stdout.split()[-1]
    with tempfile.TemporaryDirectory(prefix="lumiroll-package-") as work:
        must(["cpack", "-G", "DEB", "-B", work, "--config", os.path.join(build, "CPackConfig.cmake")], "cpack")
        debs = glob.glob(os.path.join(work, "*.deb"))
        if [os.path.basename(d) for d in debs] != [f"lumiroll_{version}_{run(['dpkg', '--print-architecture']).stdout.strip()}.deb"]:
            fail(f"the package is not lumiroll_{version}_ARCH.deb: {debs}")
            return report()
        deb = debs[0]
        fields = {f: run(["dpkg-deb", "-f", deb, f]).stdout.strip() for f in ["Package", "Version", "Depends"]}
        if fields["Version"] != version:
            fail(f"the package's version {fields['Version']} is not the program's {version}")
        for library in ["libvips42", "libglib2.0-0", "libsoup-3.0-0", "libc6"]:
            if library not in fields["Depends"]:
                fail(f"Depends lacks {library}: {fields['Depends']}")

        # No maintainer script: nothing of ours runs as root, and a removal leaves no dpkg record.
        info = run(["dpkg-deb", "--info", deb]).stdout
        for script in ["preinst", "postinst", "prerm", "postrm"]:
            if f" {script} " in info:
                fail(f"the package has a {script} script")
        lintian = run(["lintian", "--fail-on", "error", "-I", "--pedantic", deb])
        tags = [line for line in lintian.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")]
        print("lintian:", *(tags or ["no tags"]), sep="\n  ")
        if lintian.returncode != 0 or any(t.startswith("E:") for t in tags):
            fail("lintian reports errors:\n" + lintian.stdout + lintian.stderr)
        # Built with Debian's hardening flags: no tag of lintian's says otherwise.
        hardening = [t for t in tags if "hardening-" in t]
        if hardening:
            fail("lintian finds hardening missing:\n" + "\n".join(hardening))
        fields = dict(fields, **{f: run(["dpkg-deb", "-f", deb, f]).stdout.strip()
                                 for f in ["Maintainer", "Recommends"]})
        if not fields["Maintainer"].startswith("The Lumiroll Project <"):
            fail("Maintainer: " + fields["Maintainer"])
        # Only the demo starts a bus daemon, and only without a session bus: recommended, not needed.
        if "dbus-daemon" in fields["Depends"] or "dbus-daemon" not in fields["Recommends"]:
            fail(f"dbus-daemon is not only recommended: Depends {fields['Depends']}; Recommends {fields['Recommends']}")
        listed = run(["sh", "-c", f"dpkg-deb --ctrl-tarfile '{deb}' | tar -xO ./conffiles"]).stdout.split()
        if listed != ["/etc/xdg/autostart/lumiroll.desktop"]:
            fail(f"conffiles: {listed}")

        # apt resolves the package and its dependencies from the machine's sources (no change is made).
        apt = run(["apt-get", "install", "--simulate", "--no-install-recommends", deb])
        if apt.returncode != 0 or "Inst lumiroll" not in apt.stdout and "lumiroll is already" not in apt.stdout:
            fail("apt does not take the package:\n" + apt.stdout + apt.stderr)

        # A clean root: dpkg's own database and nothing else. The dependencies are the machine's own
        # libraries, found by the loader as on an installed system.
        root = os.path.join(work, "root")
        admin = os.path.join(root, "var", "lib", "dpkg")
        for d in ["info", "updates", "triggers"]:
            os.makedirs(os.path.join(admin, d))
        open(os.path.join(admin, "status"), "w").close()
        dpkg = ["dpkg", f"--root={root}", f"--admindir={admin}", "--force-depends", "--force-not-root",
                "--force-script-chrootless", "--log=/dev/null"]
        must(dpkg + ["--install", deb], "dpkg --install")
        before_files = set(run(dpkg + ["--listfiles", "lumiroll"]).stdout.split())
        check_installed(root, version, work)
        # A removal keeps the administrator's conffile; a purge takes it too.
        must(dpkg + ["--remove", "lumiroll"], "dpkg --remove")
        if not os.path.isfile(os.path.join(root, "etc/xdg/autostart/lumiroll.desktop")):
            fail("dpkg --remove took the autostart conffile")
        must(dpkg + ["--purge", "lumiroll"], "dpkg --purge")
        if run(["dpkg-query", f"--admindir={admin}", "--show", "lumiroll"]).returncode == 0:
            fail("dpkg still knows lumiroll after its purge: "
                 + run(["dpkg-query", f"--admindir={admin}", "--list", "lumiroll"]).stdout)
        left = files_under(root, {admin})
        if left:
            fail("files left after removal: " + ", ".join(sorted(left)))
        if not before_files:
            fail("dpkg lists no files of the installed package")
    return report()


def check_installed(root, version, work):
    usr = os.path.join(root, "usr")
    program = os.path.join(usr, "bin", "lumiroll")
    ran = must([program, "--version"], "the installed lumiroll --version")
    if ran.stdout != f"lumiroll {version}\n":
        fail(f"installed --version: {ran.stdout!r}")
    # Run from its installed place: the deliverables from the private lib folder, the resources from
    # usr/share/lumiroll.
    demo_folder = os.path.join(work, "demo")
    os.makedirs(demo_folder)
    ran = must([program, "demo", "--script"], "the installed lumiroll demo --script", cwd=demo_folder)
    if "lock screen" not in ran.stdout:
        fail("the installed demo tells no story: " + ran.stdout[:400])
    device = os.path.join(work, "device")
    ran = must([program, "sample-photos", os.path.join(device, "var/mobile/Media/Albums"), "Travel=2"],
               "the installed sample-photos")
    env = dict(os.environ)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent"  # no bus: the host runs by itself
    script = ("set albumNameLockscreenLumiroll string Travel\npost com.dervaki.lumiroll/reloadLumirollSettings\n"
              "unlock\nlock\nquit\n")
    ran = run([program, "springboard", "--root", device], input=script, env=env, timeout=60)
    if ran.returncode != 0 or '"event":"wallpaper"' not in ran.stdout:
        fail(f"the installed springboard --root does not switch: exit {ran.returncode}\n{ran.stdout[-400:]}{ran.stderr}")
    if not os.path.isfile(os.path.join(device, "Library/MobileSubstrate/DynamicLibraries/Lumiroll.dylib")):
        fail("the installed springboard did not install the tweak into the device root")

    # Each file where Debian keeps it, and each passing its validator.
    entries = [os.path.join(usr, "share/applications/org.lumiroll.Lumiroll.desktop"),
               os.path.join(root, "etc/xdg/autostart/lumiroll.desktop")]
    if os.path.islink(entries[1]):
        fail("the autostart entry is a link, so an administrator's edit would not be a conffile's")
    for entry in entries:
        must(["desktop-file-validate", entry], "desktop-file-validate " + entry)
        with open(entry) as f:
            text = f.read()
        if "Exec=/usr/bin/lumiroll " not in text or "TryExec=/usr/bin/lumiroll\n" not in text:
            fail(f"{entry} does not run /usr/bin/lumiroll:\n{text}")
    with open(entries[1]) as f:
        if "X-systemd-skip=true" not in f.read():
            fail("the autostart entry is not skipped where systemd runs the session's autostart")
    # systemd-analyze cannot look into another root: it verifies the unit as installed but for the
    # program's place, the clean root's copy of /usr/bin/lumiroll.
    with open(os.path.join(usr, "lib/systemd/user/lumiroll.service")) as f:
        unit_text = f.read()
    if "Documentation=man:lumiroll(1)\n" not in unit_text:
        fail("the unit does not name its manual")
    if 'ExecStart="/usr/bin/lumiroll" springboard --desktop auto --unless-running\n' not in unit_text:
        fail("the unit does not start /usr/bin/lumiroll:\n" + unit_text)
    unit = os.path.join(work, "lumiroll.service")
    with open(unit, "w") as f:
        f.write(unit_text.replace('"/usr/bin/lumiroll"', '"' + program + '"'))
    # Its Documentation= names the manual, which man finds among the installed pages.
    must(["systemd-analyze", "verify", unit], "systemd-analyze verify the unit",
         env=dict(os.environ, MANPATH=os.path.join(usr, "share", "man")))
    # Pedantic: nothing but the reverse-DNS id's capitals, which the id keeps; the release has its notes.
    metainfo = os.path.join(usr, "share/metainfo/org.lumiroll.Lumiroll.metainfo.xml")
    ran = must(["appstreamcli", "validate", "--pedantic", "--no-net", metainfo], "appstreamcli validate")
    said = [line for line in ran.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")]
    if [line.split()[2] for line in said] != ["cid-contains-uppercase-letter"]:
        fail("appstreamcli validate --pedantic: " + ran.stdout)
    with open(metainfo) as f:
        if "<li>A Debian package" not in f.read():
            fail("the metainfo's release has no notes from the changelog")
    page = os.path.join(usr, "share/man/man1/lumiroll.1.gz")
    ran = must(["man", "--warnings", "-l", page], "man lumiroll", env=dict(os.environ, MANWIDTH="80", MAN_KEEP_STDERR="1"))
    if ran.stderr.strip():
        fail("the manual page has roff warnings:\n" + ran.stderr)
    for command in ["springboard", "service", "desktop", "--desktop", "LUMIROLL_IMAGE_THREADS", "FILES"]:
        if command not in ran.stdout:
            fail(f"the manual page does not show {command}")
    completion = os.path.join(usr, "share/bash-completion/completions/lumiroll")
    script = (f"source '{completion}'; COMP_WORDS=(lumiroll springboard --desktop ''); COMP_CWORD=3; _lumiroll; "
              'echo "${COMPREPLY[*]}"')
    ran = must(["bash", "-c", script], "the installed completion")
    if ran.stdout.strip() != "auto gnome kde cinnamon mate xfce lxqt sway budgie files":
        fail("the completion of --desktop: " + ran.stdout)
    icon = os.path.join(usr, "share/icons/hicolor/scalable/apps/lumiroll.svg")
    must(["rsvg-convert", "-w", "256", "-o", os.path.join(work, "icon.png"), icon], "the icon renders")


def report():
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
