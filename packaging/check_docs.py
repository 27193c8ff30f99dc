#!/usr/bin/env python3
"""The manual page and the bash completion against the program itself: every command that
`lumiroll --help` lists and every option that `lumiroll COMMAND --help` shows is in the page that man
renders (without a warning) and is offered by the completion that bash runs; --desktop completes to
its choices, a file to files."""
import argparse
import os
import re
import subprocess
import sys
import tempfile


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--lumiroll", required=True)
    args.add_argument("--docs", required=True, help="the build's folder of lumiroll.1.gz and lumiroll.bash")
    a = args.parse_args()
    failures = []
    listing = run([a.lumiroll, "--help"]).stdout
    commands = re.findall(r"^  (\S+)  ", listing.split("commands:\n", 1)[1], re.M)
    options = {c: re.findall(r"^  (--[a-z-]+)", run([a.lumiroll, c, "--help"]).stdout, re.M) for c in commands}

    page = run(["man", "--warnings", "-l", os.path.join(a.docs, "lumiroll.1.gz")],
               env=dict(os.environ, MANWIDTH="200", MAN_KEEP_STDERR="1"))
    if page.returncode != 0 or page.stderr.strip():
        failures.append("man: " + page.stderr)
    if page.stdout != run(["man", "-l", "-"], input=run([a.lumiroll, "manual"]).stdout,
                          env=dict(os.environ, MANWIDTH="200")).stdout:
        failures.append("the installed page is not what lumiroll manual prints")
    sections = re.split(r"^   (\S+)$", page.stdout.split("COMMANDS", 1)[1], flags=re.M)
    shown = {sections[i]: sections[i + 1] for i in range(1, len(sections) - 1, 2)}
    for c in commands:
        if c not in shown:
            failures.append(f"the manual has no section for {c}")
            continue
        for o in (o for o in options[c] if o != "--help"):  # one line for all: "Every command takes --help"
            if not re.search(rf"^       {re.escape(o)}\b", shown[c], re.M):
                failures.append(f"the manual does not show {c} {o}")

    with tempfile.TemporaryDirectory() as folder:
        open(os.path.join(folder, "photo.jpg"), "w").close()
        os.mkdir(os.path.join(folder, "album one"))
        asks = [("", []), ("springboard --desktop ", None), ("springboard --desktop=", None),
                ("service ", None), ("image-stats ", None), ("sim --root ", None)]
        asks += [(c + " --", None) for c in commands]
        script = f"source '{os.path.join(a.docs, 'lumiroll.bash')}'\ncd '{folder}'\n"
        for line, _ in asks:
            words = ["lumiroll"] + line.replace("=", " = ").split()
            if line.endswith(" ") or line.endswith("=") or not line:
                words.append("")
            quoted = " ".join("'" + w + "'" for w in words)
            script += (f"COMP_WORDS=({quoted}); COMP_CWORD={len(words) - 1}; COMPREPLY=(); _lumiroll; "
                       "printf '%s|' \"${COMPREPLY[@]}\"; echo\n")
        ran = run(["bash", "--norc", "-c", script])
        answers = [set(filter(None, line.split("|"))) for line in ran.stdout.splitlines()]
        if ran.returncode != 0 or len(answers) != len(asks):
            failures.append("bash could not run the completion: " + ran.stderr)
        else:
            desktops = {"auto", "gnome", "kde", "cinnamon", "mate", "xfce", "sway", "budgie", "files"}
            want = {0: set(commands) | {"--help", "--version"}, 1: desktops,
                    2: desktops, 3: {"enable", "disable", "status"},
                    4: {"album one", "photo.jpg"}, 5: {"album one"}}
            for i, c in enumerate(commands):
                want[6 + i] = set(options[c]) | {"--help"}
            for i, (line, _) in enumerate(asks):
                if answers[i] != want[i]:
                    failures.append(f"completing 'lumiroll {line}': {sorted(answers[i])}, not {sorted(want[i])}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
