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
    options = {c: re.findall(r"^  (?:-[a-z], |    )(--[a-z-]+)", run([a.lumiroll, c, "--help"]).stdout, re.M) for c in commands}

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
            desktops = {"auto", "gnome", "kde", "cinnamon", "mate", "xfce", "lxqt", "sway", "budgie", "files"}
            want = {0: set(commands) | {"--help", "--version"}, 1: desktops,
                    2: desktops, 3: {"enable", "disable", "status"},
                    4: {"album one", "photo.jpg"}, 5: {"album one"}}
            for i, c in enumerate(commands):
                want[6 + i] = set(options[c]) | {"--help"}
            for i, (line, _) in enumerate(asks):
                if answers[i] != want[i]:
                    failures.append(f"completing 'lumiroll {line}': {sorted(answers[i])}, not {sorted(want[i])}")
            # The same questions to zsh and fish, from the completions made from the same table.
            for shell, answer in (("zsh", zsh_answers), ("fish", fish_answers)):
                got = answer(os.path.join(a.docs, "lumiroll." + shell), folder, [line for line, _ in asks])
                if got is None:
                    failures.append(f"{shell} could not run the completion")
                    continue
                for i, (line, _) in enumerate(asks):
                    if got[i] != want[i]:
                        failures.append(f"{shell} completing 'lumiroll {line}': {sorted(got[i])}, not {sorted(want[i])}")
    failures += zsh_finds_the_installed_completion(a.docs)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


# zsh offers its words through compadd and _files, which exist only inside its completion system's
# widgets: here they print what they are given, in the folder, and the completer runs as zsh runs it.
ZSH_STANDINS = r"""
compadd() { [[ $1 == -- ]] && shift; print -rl -- "$@"; }
_files() { if [[ $1 == -/ ]]; then print -rl -- *(/N); else print -rl -- *(N); fi; }
compset() { cur=${cur#*=}; }
compdef() { : }
"""


def zsh_answers(completion, folder, lines):
    script = ZSH_STANDINS + f"source '{completion}'\ncd '{folder}'\n"
    for line in lines:
        words = ["lumiroll"] + line.split()
        if line.endswith(" ") or not line:
            words.append("")
        quoted = " ".join("'" + w + "'" for w in words)
        script += f"words=({quoted}); CURRENT=$#words; _lumiroll; print -r -- '<end>'\n"
    ran = run(["zsh", "-f", "-c", script])
    if ran.returncode != 0:
        print(ran.stderr, file=sys.stderr)
        return None
    answers = [set(chunk.split("\n")) - {""} for chunk in ran.stdout.split("<end>\n")][: len(lines)]
    return answers if len(answers) == len(lines) else None


def fish_answers(completion, folder, lines):
    script = f"source '{completion}'\ncd '{folder}'\n"
    for line in lines:
        # The words, and the options fish offers once a "-" is typed.
        script += f"complete -C'lumiroll {line}'; complete -C'lumiroll {line}-'; echo '<end>'\n"
    ran = run(["fish", "--no-config", "-c", script])
    if ran.returncode != 0:
        print(ran.stderr, file=sys.stderr)
        return None
    answers = []
    for chunk, line in zip(ran.stdout.split("<end>\n"), lines):
        words = {entry.split("\t")[0] for entry in chunk.split("\n") if entry}
        # fish offers "--desktop=auto" after "--desktop=", and folders with their slash.
        words = {w.split("=", 1)[1] if line.endswith("=") and "=" in w else w.rstrip("/") for w in words}
        if not (line == "" or line.endswith("--")):
            words = {w for w in words if not w.startswith("-")}
        answers.append(words)
    return answers if len(answers) == len(lines) else None


def zsh_finds_the_installed_completion(docs):
    """The zsh file, in a folder of the fpath as Debian's vendor-completions is, is taken by compinit."""
    with tempfile.TemporaryDirectory() as fpath:
        with open(os.path.join(docs, "lumiroll.zsh")) as src, open(os.path.join(fpath, "_lumiroll"), "w") as dst:
            dst.write(src.read())
        ran = run(["zsh", "-f", "-c", f"fpath=('{fpath}' $fpath); autoload -Uz compinit; compinit -u -D; "
                                      "print -r -- $_comps[lumiroll]"])
        return [] if ran.stdout.strip() == "_lumiroll" else [f"zsh's compinit does not take _lumiroll: {ran.stdout}{ran.stderr}"]


if __name__ == "__main__":
    sys.exit(main())
