#!/usr/bin/env python3
"""Runs quorle inside tmux: keys typed with send-keys, the screen read with
capture-pane (terminal_cases.py has the cases).

tmux answers the cursor query itself, as it does for every program inside
it. Each case's server runs on a socket of its own (-S) in a folder that is
removed afterwards, so the cases never touch a tmux server of the person
running them.
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import terminal_cases  # noqa: E402


class Tmux(terminal_cases.Terminal):
    socket_folder = None  # set while terminals() runs

    def __init__(self, folder, shell_command, env):
        super().__init__(folder, shell_command, env)
        self.socket = os.path.join(self.socket_folder, os.path.basename(folder))

    def tmux(self, *words):
        return subprocess.run(
            ["tmux", "-S", self.socket, *words],
            env=self.env,
            stdin=subprocess.DEVNULL,
            capture_output=True,
            text=True,
            timeout=terminal_cases.SHELL_SECONDS,
        )

    def start(self):
        size = ["-x", "80", "-y", "25"]
        started = self.tmux("-f", "/dev/null", "new-session", "-d", *size, *self.shell_command)
        if started.returncode:
            raise terminal_cases.Failure(f"tmux did not start: {started.stderr}")

    def stop(self):
        self.tmux("kill-server")

    def type_text(self, text):
        self.tmux("send-keys", "-l", "--", text)

    def press(self, key):
        self.tmux("send-keys", key)

    def enter(self):
        self.tmux("send-keys", "Enter")

    def screen(self):
        return self.tmux("capture-pane", "-p").stdout.splitlines()


def terminals(_work):
    return terminal_cases.socket_folder_terminals(Tmux, "quorle-tmux-")


if __name__ == "__main__":
    # send-keys names: n and y as typed, C-c the byte 3.
    keys = [("n", "n", True), ("ctrl-c", "C-c", True), ("y", "y", False)]
    sys.exit(terminal_cases.main(["tmux", "bash", "setsid", "xargs"], keys, terminals))
