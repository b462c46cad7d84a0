"""The cases that run quorle inside a real terminal program.

Each terminal script (tmux_test.py, screen_test.py, xterm_test.py) supplies
a Terminal: it starts the terminal program with an interactive bash, types
into it and presses keys through the terminal itself, and reads the screen
the terminal shows. The cases here are the same for every terminal:

  answer-<key>  a run whose output exists, answered with one key typed at
                the question: n (and the other keys that say no) keeps the
                output byte for byte, y replaces it with the conversion;
  parallel      `xargs -o -P8` runs over 200 small files, twice, every run
                reading the terminal's reply to its cursor query: every
                run ends, every output is right;
  setsid        `setsid quorle in keep -lf` typed at the shell, then `n` and
                a command typed at the shell: the run, which is not the
                terminal's to use, keeps `keep` and leaves the shell's keys
                to the shell, so the shell's lines hold exactly what was
                typed, no byte of a reply and no key taken away.

Every case also takes `stty -g` inside the terminal before and after and
requires the same settings. Each case gets a fresh terminal in a folder of
its own. The shell is bash with a fixed rc file: a plain prompt, every line
appended to a history file as soon as it has run, and the status of every
line appended to a status file; waiting for the shell means waiting for
those files, and every line the shell runs must be the line typed. Every
wait polls a condition up to a deadline many times what it takes on a
loaded machine; nothing sleeps to synchronise.

Exit status: 0 passed, 1 failed, 77 skipped (a program is missing).
"""

import argparse
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
QUESTION = "File all ready exists. Overwrite? (y/n):"
# Deadlines: a line at the shell or a key takes well under a second; the
# parallel runs take a few seconds, 200 runs on a busy machine about 20.
SHELL_SECONDS = 30
PARALLEL_SECONDS = 120
POLL_SECONDS = 0.05
PARALLEL_FILES = 200
PARALLEL_ROUNDS = 2
CRLF_TEXT = b"one\r\ntwo\r\n"


class Failure(Exception):
    """A check failed; the message says what was seen."""


def wait_for(what, condition, seconds, terminal=None):
    """Polls condition() until it is true; fails after seconds, showing the
    terminal's screen when there is one."""
    deadline = time.monotonic() + seconds
    while True:
        if condition():
            return
        if time.monotonic() > deadline:
            screen = terminal.screen_or_note() if terminal else ""
            raise Failure(f"{what}: not within {seconds} s{screen}")
        time.sleep(POLL_SECONDS)


def read_bytes(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


def read_lines(path):
    data = read_bytes(path)
    return data.decode(errors="replace").splitlines() if data else []


class Terminal:
    """A terminal program running bash in one folder. Subclasses start the
    program and send keys its own way; run_prefix is typed before a command
    line that runs the tool, and prompt_command runs before every prompt
    (xterm turns its keyboard protocol on for the run and off for the shell)."""

    run_prefix = ""
    prompt_command = ""

    def __init__(self, folder, shell_command, env):
        self.folder = folder
        self.shell_command = shell_command
        self.env = env

    def start(self):
        raise NotImplementedError

    def stop(self):
        raise NotImplementedError

    def type_text(self, text):
        """Types text as keys, without Enter."""
        raise NotImplementedError

    def press(self, key):
        """Presses one key named in the terminal program's own notation."""
        raise NotImplementedError

    def enter(self):
        raise NotImplementedError

    def screen(self):
        """The text the terminal shows now, one string per row."""
        raise NotImplementedError

    def type_line(self, text):
        self.type_text(text)
        self.enter()

    def screen_or_note(self):
        try:
            return "\n--- the screen:\n" + "\n".join(self.screen()).rstrip()
        except Exception as error:  # the screen is only a note on a failure
            return f"\n(the screen could not be read: {error})"

    def shows(self, text):
        return any(text in row for row in self.screen())


class Shell:
    """The interactive bash inside a terminal: its rc file, the lines it has
    run (its history) and their statuses."""

    def __init__(self, folder, prompt_command):
        self.folder = folder
        self.rc = os.path.join(folder, ".bashrc")
        self.history = os.path.join(folder, ".history")
        self.statuses = os.path.join(folder, ".statuses")
        self.typed = []
        with open(self.rc, "w") as rc:
            rc.write(
                "PS1='$ '\nPS2='> '\n"
                f"HISTFILE='{self.history}'\nHISTSIZE=1000\nHISTFILESIZE=1000\n"
                "unset HISTCONTROL HISTIGNORE\n"
                f"PROMPT_COMMAND='echo $? >>{self.statuses}; history -a; {prompt_command}'\n"
                f"cd '{folder}'\n"
            )

    def command(self):
        return ["bash", "--noprofile", "--rcfile", self.rc, "-i"]

    def lines(self):
        return read_lines(self.history)

    def line_statuses(self):
        """The status of each line run, first line first."""
        return read_lines(self.statuses)[1:]  # the first is from start-up

    def wait_ready(self, terminal):
        wait_for(
            "the shell's first prompt", lambda: read_bytes(self.statuses), SHELL_SECONDS, terminal
        )

    def wait_lines(self, count, terminal, seconds=SHELL_SECONDS):
        wait_for(
            f"the shell's prompt after line {count}",
            lambda: len(self.lines()) >= count,
            seconds,
            terminal,
        )

    def type_line(self, terminal, text):
        """Types a line at the shell without waiting for it."""
        self.typed.append(text)
        terminal.type_line(text)

    def run(self, terminal, text, seconds=SHELL_SECONDS):
        """Types a line and waits until the shell has run it, as typed."""
        self.type_line(terminal, text)
        self.wait_lines(len(self.typed), terminal, seconds)
        self.check_lines_as_typed()

    def check_lines_as_typed(self):
        """Every line the shell ran is a line typed, byte for byte: no key
        taken away by a run, no reply to a query put in front of one."""
        if self.lines() != self.typed:
            raise Failure(f"the shell ran {self.lines()!r}, not the lines typed {self.typed!r}")


class Setup:
    """What every case needs: the tool under the name quorle and the folder
    for the cases."""

    def __init__(self, tool, work):
        self.tool = os.path.realpath(tool)
        self.work = work
        self.bin = os.path.join(work, "bin")
        os.makedirs(self.bin)
        os.symlink(self.tool, os.path.join(self.bin, "quorle"))

    def environment(self):
        """A small fixed environment; the terminal sets TERM itself."""
        return {
            "HOME": self.work,
            "PATH": self.bin + ":/usr/local/bin:/usr/bin:/bin",
            "LANG": "C.UTF-8",
        }

    def runs_in(self, folder):
        """Process ids of the tool running in folder (it is the current
        folder of every run a case starts)."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                exe = os.readlink(f"/proc/{entry}/exe")
                cwd = os.readlink(f"/proc/{entry}/cwd")
            except OSError:
                continue  # gone, or not ours to look at
            if exe == self.tool and cwd == folder:
                found.append(int(entry))
        return found

    def end_runs_in(self, folder):
        for pid in self.runs_in(folder):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def end_process(process):
    """Waits for a terminal program asked to end; kills it when it does not."""
    try:
        process.wait(timeout=SHELL_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


@contextlib.contextmanager
def socket_folder_terminals(terminal_class, prefix):
    """Gives terminal_class a private socket folder while the cases run.
    A path under /tmp keeps the socket's name short enough."""
    terminal_class.socket_folder = tempfile.mkdtemp(prefix=prefix)
    try:
        yield terminal_class
    finally:
        shutil.rmtree(terminal_class.socket_folder, ignore_errors=True)


def describe_runs(pids):
    notes = []
    for pid in pids:
        try:
            with open(f"/proc/{pid}/wchan") as wchan:
                notes.append(f"{pid} waiting in {wchan.read() or 'nothing'}")
        except OSError:
            notes.append(f"{pid} gone")
    return ", ".join(notes)


def check_settings_kept(folder):
    before = read_bytes(os.path.join(folder, "stty.before"))
    after = read_bytes(os.path.join(folder, "stty.after"))
    if not before or before != after:
        raise Failure(f"terminal settings changed: before {before!r}, after {after!r}")


def write_file(folder, name, data):
    with open(os.path.join(folder, name), "wb") as file:
        file.write(data)


def lf_text(crlf_text):
    return crlf_text.replace(b"\r\n", b"\n")


# --- the cases ------------------------------------------------------------


def answer_case(key, keeps):
    """A run whose output exists, answered with key at the question."""

    def case(setup, terminal, shell, folder):
        existing = b"existing output\n"
        write_file(folder, "in.ans", CRLF_TEXT)
        write_file(folder, "out.ans", existing)
        shell.run(terminal, "stty -g >stty.before")
        shell.type_line(terminal, terminal.run_prefix + "quorle in.ans out.ans -lf")
        wait_for(
            "the overwrite question on the screen",
            lambda: terminal.shows(QUESTION),
            SHELL_SECONDS,
            terminal,
        )
        terminal.press(key)
        shell.wait_lines(2, terminal)
        shell.run(terminal, "stty -g >stty.after")
        if shell.line_statuses()[1] != "0":
            raise Failure(f"the run ended with status {shell.line_statuses()[1]}")
        got = read_bytes(os.path.join(folder, "out.ans"))
        wanted = existing if keeps else lf_text(CRLF_TEXT)
        if got != wanted:
            raise Failure(f"after {key}: out.ans holds {got!r}, not {wanted!r}")
        check_settings_kept(folder)

    return case


def parallel_case(setup, terminal, shell, folder):
    """xargs -o gives each of 8 parallel runs the terminal as standard
    input: each asks for the cursor position, and all of them read the
    replies. Repeated, since a run that waits for ever is a matter of luck."""
    os.makedirs(os.path.join(folder, "src"))
    names = [f"art{number:03}.ans" for number in range(PARALLEL_FILES)]
    for number, name in enumerate(names):
        write_file(folder, os.path.join("src", name), b"line %d\r\n" % number + CRLF_TEXT)
    write_file(folder, "list", "".join(name + "\n" for name in names).encode())
    shell.run(terminal, "stty -g >stty.before")
    for round_number in range(1, PARALLEL_ROUNDS + 1):
        out = f"out{round_number}"
        os.makedirs(os.path.join(folder, out))
        command = f"xargs -o -P8 -a list -I{{}} quorle src/{{}} {out}/{{}} -lf"
        try:
            shell.run(terminal, terminal.run_prefix + command, PARALLEL_SECONDS)
        except Failure as failure:
            left = describe_runs(setup.runs_in(folder))
            raise Failure(f"{failure}\nruns still waiting: {left}") from None
        if shell.line_statuses()[-1] != "0":
            raise Failure(f"xargs ended with status {shell.line_statuses()[-1]}")
        for number, name in enumerate(names):
            got = read_bytes(os.path.join(folder, out, name))
            if got != b"line %d\n" % number + lf_text(CRLF_TEXT):
                raise Failure(f"{out}/{name} holds {got!r}")
    shell.run(terminal, "stty -g >stty.after")
    check_settings_kept(folder)


def setsid_case(setup, terminal, shell, folder):
    """A run in a session of its own, on the shell's terminal: the prompt
    comes back at once and the keys typed next are the shell's."""
    existing = b"keep me\n"
    write_file(folder, "in.ans", CRLF_TEXT)
    write_file(folder, "keep", existing)
    shell.run(terminal, "stty -g >stty.before")
    shell.run(terminal, "setsid quorle in.ans keep -lf")
    # The run shows the question, with or without a message after it.
    wait_for(
        "the question or a message of the run",
        lambda: terminal.shows(QUESTION) or terminal.shows("Aborting..."),
        SHELL_SECONDS,
        terminal,
    )
    shell.type_line(terminal, "n")
    shell.type_line(terminal, "stty -g >stty.after")
    # Whatever took the keys, the shell ends up running a line that ends
    # like the last one typed.
    try:
        wait_for(
            "the shell running the last line typed",
            lambda: shell.lines()[-1:] and shell.lines()[-1].endswith(shell.typed[-1]),
            SHELL_SECONDS,
            terminal,
        )
        wait_for("the end of the run", lambda: not setup.runs_in(folder), SHELL_SECONDS, terminal)
    except Failure as failure:
        kept = read_bytes(os.path.join(folder, "keep"))
        seen = f"the shell ran {shell.lines()!r}; keep holds {kept!r}"
        raise Failure(f"{failure}\n{seen}") from None
    got = read_bytes(os.path.join(folder, "keep"))
    if got != existing:
        raise Failure(f"keep holds {got!r}, not {existing!r}")
    shell.check_lines_as_typed()
    check_settings_kept(folder)


# --- running them ---------------------------------------------------------


def run_case(setup, terminal_class, name, case):
    folder = os.path.join(setup.work, name)
    os.makedirs(folder)
    shell = Shell(folder, terminal_class.prompt_command)
    terminal = terminal_class(folder, shell.command(), setup.environment())
    started = time.monotonic()
    try:
        terminal.start()
        shell.wait_ready(terminal)
        case(setup, terminal, shell, folder)
        print(f"PASS {name} ({time.monotonic() - started:.1f} s)", flush=True)
        return True
    except (Failure, subprocess.TimeoutExpired) as failure:
        # A terminal program's command that hangs fails the case too.
        print(f"FAIL {name} ({time.monotonic() - started:.1f} s): {failure}", flush=True)
        return False
    finally:
        terminal.stop()
        setup.end_runs_in(folder)


def end_on_signal(number, _frame):
    """A signal from the test driver (its time limit) ends the script
    through its cleanup."""
    raise SystemExit(f"ended by signal {number}")


def main(programs, answer_keys, terminals):
    """Runs every case in a terminal. programs are those the terminal needs,
    answer_keys the (label, key, keeps the output) rows of the answer cases,
    terminals(work) a context manager yielding the Terminal class to use
    (the X server of xterm lives as long as it)."""
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True, help="the built quorle")
    parser.add_argument("--work", required=True, help="a folder for the cases, emptied first")
    parser.add_argument("cases", nargs="*", help="the cases to run (all by default)")
    arguments = parser.parse_args()
    missing = [program for program in programs if not shutil.which(program)]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/install-deps installs them)")
        return SKIPPED
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, end_on_signal)
    tool = os.environ.get("QUORLE_TEST_TOOL") or arguments.tool
    shutil.rmtree(arguments.work, ignore_errors=True)
    os.makedirs(arguments.work)
    setup = Setup(tool, os.path.realpath(arguments.work))
    cases = {f"answer-{label}": answer_case(key, keeps) for label, key, keeps in answer_keys}
    cases["parallel"] = parallel_case
    cases["setsid"] = setsid_case
    chosen = arguments.cases or list(cases)
    unknown = [name for name in chosen if name not in cases]
    if unknown:
        parser.error(f"no case {', '.join(unknown)}; the cases: {', '.join(cases)}")
    with terminals(setup.work) as terminal_class:
        results = [run_case(setup, terminal_class, name, cases[name]) for name in chosen]
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit("run one of the terminal scripts: tmux_test.py, screen_test.py, xterm_test.py")
