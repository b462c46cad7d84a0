#!/usr/bin/env python3
"""Runs quorle inside xterm on a private X server (Xvfb): keys typed with
xdotool, the screen read with xterm's own print-immediate action, bound to
F12, which writes the screen as text to a file (terminal_cases.py has the
cases).

xterm's modifyOtherKeys is on (level 2) while the tool runs: a line that
runs the tool first sends ESC [ > 4 ; 2 m, and each prompt turns it off
again. With it on, Ctrl-C reaches the tool as ESC [ 27 ; 5 ; 99 ~ and
Shift-n as ESC [ 27 ; 2 ; 78 ~; the shell would get every shifted character
of a typed line that way, so it stays off while lines are typed.
"""

import contextlib
import glob
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import terminal_cases  # noqa: E402

ROWS = 25


class Xterm(terminal_cases.Terminal):
    display = None  # set while terminals() runs
    run_prefix = "printf '\\e[>4;2m'; "
    prompt_command = 'printf "\\e[>4m"'

    def __init__(self, folder, shell_command, env):
        super().__init__(folder, shell_command, dict(env, DISPLAY=self.display))
        self.shot_prefix = os.path.join(folder, ".screen")
        self.process = None
        self.window = None

    def xdotool(self, *words):
        done = subprocess.run(
            ["xdotool", *words],
            env=self.env,
            stdin=subprocess.DEVNULL,
            capture_output=True,
            text=True,
            timeout=terminal_cases.SHELL_SECONDS,
        )
        if done.returncode:
            raise terminal_cases.Failure(f"xdotool {' '.join(words)}: {done.stderr.strip()}")
        return done.stdout

    def start(self):
        with open(os.path.join(self.folder, ".xterm.log"), "w") as log:
            self.process = subprocess.Popen(
                [
                    "xterm",
                    "-geometry",
                    f"80x{ROWS}",
                    "-xrm",
                    f"XTerm*printFileImmediate: {self.shot_prefix}",
                    "-xrm",
                    "XTerm*VT100.translations: #override <Key>F12: print-immediate()",
                    "-e",
                    *self.shell_command,
                ],
                env=self.env,
                stdin=subprocess.DEVNULL,
                stdout=log,
                stderr=log,
            )
        # xdotool search --sync waits until the window is shown (the
        # deadline of xdotool() bounds it); keys go to the window with the
        # focus, which only a shown window can take.
        shown = ["search", "--sync", "--onlyvisible", "--pid", str(self.process.pid)]
        self.window = self.xdotool(*shown).split()[0]
        self.xdotool("windowfocus", "--sync", self.window)

    def stop(self):
        if self.process:
            self.process.terminate()
            terminal_cases.end_process(self.process)

    def type_text(self, text):
        self.xdotool("type", "--delay", "8", text)

    def press(self, key):
        self.xdotool("key", key)

    def enter(self):
        self.xdotool("key", "Return")

    def screen(self):
        # xterm names each copy after the time; remove them all, ask for one
        # and wait until all its rows are written.
        for old in glob.glob(self.shot_prefix + "*"):
            os.remove(old)
        self.xdotool("key", "F12")
        rows = []

        def copied():
            nonlocal rows
            shots = glob.glob(self.shot_prefix + "*")
            if not shots:
                return False
            with open(shots[0], errors="replace") as file:
                rows = file.read().splitlines()
            return len(rows) >= ROWS

        terminal_cases.wait_for("xterm's copy of its screen", copied, terminal_cases.SHELL_SECONDS)
        return rows


def free_display_server(log):
    """Starts Xvfb on a display number it finds free (-displayfd) and
    returns the process and the display name."""
    reading, writing = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(writing), "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
        pass_fds=[writing],
        stdin=subprocess.DEVNULL,
        stdout=log,
        stderr=log,
    )
    os.close(writing)
    number = b""
    with os.fdopen(reading, "rb") as pipe:
        number = pipe.readline()  # ends when Xvfb writes it or exits
    if not number.strip():
        server.kill()
        server.wait()
        raise SystemExit("Xvfb did not start: see " + log.name)
    return server, ":" + number.decode().strip()


@contextlib.contextmanager
def terminals(work):
    with open(os.path.join(work, "xvfb.log"), "w") as log:
        server, Xterm.display = free_display_server(log)
        try:
            yield Xterm
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    # xdotool key names: n, Shift-n and Ctrl-C arrive in the keyboard
    # protocol's form and say no as the bytes they stand for; y says yes.
    keys = [
        ("n", "n", True),
        ("shift-n", "shift+n", True),
        ("ctrl-c", "ctrl+c", True),
        ("y", "y", False),
    ]
    programs = ["xterm", "Xvfb", "xdotool", "bash", "setsid", "xargs"]
    sys.exit(terminal_cases.main(programs, keys, terminals))
