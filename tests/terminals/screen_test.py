#!/usr/bin/env python3
"""Runs quorle inside GNU screen: keys typed with `screen -X stuff`, the
screen read with `screen -X hardcopy` (terminal_cases.py has the cases).

screen answers the cursor query itself, as it does for every program inside
it. Its sessions live in a socket folder of their own (SCREENDIR), so the
cases never see a screen session of the person running them.
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import terminal_cases  # noqa: E402


class Screen(terminal_cases.Terminal):
    socket_folder = None  # set while terminals() runs

    def __init__(self, folder, shell_command, env):
        super().__init__(folder, shell_command, dict(env, SCREENDIR=self.socket_folder))
        self.session = f"quorle-terms-{os.path.basename(folder)}"
        self.process = None
        self.copies = 0

    def screen_command(self, *words):
        return subprocess.run(
            ["screen", "-S", self.session, "-p", "0", "-X", *words],
            env=self.env,
            stdin=subprocess.DEVNULL,
            capture_output=True,
            timeout=terminal_cases.SHELL_SECONDS,
        )

    def start(self):
        rc = os.path.join(self.folder, ".screenrc")
        with open(rc, "w") as file:
            file.write("startup_message off\nvbell off\nhardstatus off\n")
        # -D -m: a session with no terminal attached, in this process (not
        # forked away), so that stop() can end it whatever state it is in.
        self.process = subprocess.Popen(
            ["screen", "-D", "-m", "-S", self.session, "-c", rc, *self.shell_command],
            env=self.env,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )

    def stop(self):
        if self.process:
            self.screen_command("quit")
            terminal_cases.end_process(self.process)

    def type_text(self, text):
        # stuff reads its argument as screen's own commands do: a backslash
        # quotes, ^x is a control key and $NAME an environment variable.
        quoted = text.replace("\\", "\\\\").replace("^", "\\^").replace("$", "\\$")
        self.screen_command("stuff", quoted)

    def press(self, key):
        self.type_text(key)

    def enter(self):
        self.screen_command("stuff", "\r")

    def screen(self):
        # The server writes the copy after the command returns: wait for it.
        self.copies += 1
        path = os.path.join(self.folder, f".hardcopy{self.copies}")
        self.screen_command("hardcopy", path)
        terminal_cases.wait_for(
            "screen's hardcopy", lambda: os.path.exists(path), terminal_cases.SHELL_SECONDS
        )
        with open(path, errors="replace") as file:
            rows = file.read().splitlines()
        os.remove(path)
        return rows


def terminals(_work):
    # screen requires a socket folder of mode 700 (mkdtemp makes it so).
    return terminal_cases.socket_folder_terminals(Screen, "quorle-screen-")


if __name__ == "__main__":
    # stuff types the bytes given: n, y, and Ctrl-C as the byte 3.
    keys = [("n", "n", True), ("ctrl-c", "\x03", True), ("y", "y", False)]
    sys.exit(terminal_cases.main(["screen", "bash", "setsid", "xargs"], keys, terminals))
