#!/usr/bin/env python3
"""Runs numerica on a pseudo-terminal as a person meets it: the terminal in
its ordinary mode (canonical, echo, CR turned into LF), Enter typed as CR,
keys typed as the bytes a terminal sends for them.

Usage: terminal_test.py path/to/numerica [--shift-jis]
"""
import fcntl
import os
import pty
import resource
import select
import signal
import struct
import subprocess
import sys
import termios
import time
import unittest

from console import BASES, from_args, number

EXE, CONSOLE = None, None
ENTER = b"\r"
UP, LEFT, HOME, DELETE = b"\x1b[A", b"\x1b[D", b"\x1b[H", b"\x1b[3~"
CTRL_C, CTRL_D = b"\x03", b"\x04"


class Terminal:
    """The program on a new pseudo-terminal, as its controlling terminal."""

    def __init__(self):
        self.controller, terminal = pty.openpty()
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        self.modes_before = termios.tcgetattr(terminal)
        env = dict(os.environ, TERM="xterm", LANG="C", LC_ALL="C")

        def take_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT below

        self.process = subprocess.Popen(
            [EXE], stdin=terminal, stdout=terminal, stderr=terminal,
            start_new_session=True, preexec_fn=take_terminal, env=env)
        self.terminal = terminal  # kept open to read the modes at the end
        self.seen = b""
        self.looked = 0  # how much of `seen` earlier reads have matched

    def read_until(self, wanted, timeout=60):
        """Reads the screen's bytes until `wanted` comes after what earlier
        calls matched."""
        deadline = time.monotonic() + timeout
        while (found := self.seen.find(wanted, self.looked)) < 0:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.controller], [], [], left)[0]:
                raise AssertionError(
                    f"never saw {wanted[:200]!r}; saw {self.seen[self.looked:][-400:]!r}")
            try:
                self.seen += os.read(self.controller, 65536)
            except OSError:  # the program has gone and closed the terminal
                raise AssertionError(
                    f"never saw {wanted[:200]!r}; saw {self.seen[self.looked:][-400:]!r}")
        self.looked = found + len(wanted)

    def type(self, data):
        """Types `data`, reading the screen meanwhile so that neither side
        waits on a full buffer."""
        while data:
            readable, writable, _ = select.select([self.controller], [self.controller], [], 60)
            if readable:
                self.seen += os.read(self.controller, 65536)
            if writable:
                data = data[os.write(self.controller, data[:1024]):]

    def finish(self, timeout=60):
        """Waits for the program to end; returns its status and the bytes it
        wrote last."""
        deadline = time.monotonic() + timeout
        while self.process.poll() is None and time.monotonic() < deadline:
            if select.select([self.controller], [], [], 0.05)[0]:
                try:
                    self.seen += os.read(self.controller, 65536)
                except OSError:
                    break
        if self.process.poll() is None:
            raise AssertionError(f"still running; last on the screen: {self.seen[-300:]!r}")
        status = self.process.returncode
        while select.select([self.controller], [], [], 0.2)[0]:
            try:
                chunk = os.read(self.controller, 65536)
            except OSError:
                break
            if not chunk:
                break
            self.seen += chunk
        return status

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.controller)
        os.close(self.terminal)


class AtTheTerminal(unittest.TestCase):
    def setUp(self):
        self.t = Terminal()
        self.addCleanup(self.t.close)
        self.t.read_until(CONSOLE.output(BASES))

    def answer(self, digits):
        return CONSOLE.output(f"進法では 0.{digits}")

    def number_prompt(self, m=10):
        return CONSOLE.output(number(m).lstrip("\n"))

    def bases(self, line, m=10):
        self.t.type(CONSOLE.input(line).rstrip(b"\r\n") + ENTER)
        self.t.read_until(self.number_prompt(m))

    def enter(self, keys, wanted):
        self.t.type(keys + ENTER)
        self.t.read_until(wanted if isinstance(wanted, bytes) else CONSOLE.output(wanted))

    def assert_ended_cleanly(self):
        self.assertEqual(self.t.finish(), 0)
        self.assertTrue(self.t.seen.endswith(b"\n"), self.t.seen[-80:])
        self.assertEqual(termios.tcgetattr(self.t.terminal), self.t.modes_before)

    def test_worked_dialogue(self):
        self.bases("10 3")
        self.enter(b"5", "1/2\r\n3進法では 0.'1")
        self.t.type(ENTER)
        self.t.read_until(CONSOLE.output(BASES))
        self.t.type(b"0 0" + ENTER)
        self.assert_ended_cleanly()

    def test_bases_on_two_lines(self):
        self.t.type(b"10" + ENTER)
        self.t.type(b"2" + ENTER)
        self.t.read_until(self.number_prompt())
        self.enter(b"1", "1/10")

    def test_ctrl_c_drops_the_line(self):
        self.bases("10 3")
        self.t.type(b"123")
        self.t.read_until(b"123")
        self.t.type(CTRL_C)
        self.t.read_until(self.number_prompt())
        self.enter(b"5", "1/2")
        self.assertNotIn(b"1235", self.t.seen)
        self.assertIsNone(self.t.process.poll())

    def test_ctrl_d_at_the_number_question_leaves(self):
        self.bases("10 3")
        self.t.type(CTRL_D)
        self.t.read_until(CONSOLE.output(BASES))
        self.assert_ended_cleanly()

    def test_ctrl_d_at_the_base_question_leaves(self):
        self.t.type(CTRL_D)
        self.assert_ended_cleanly()

    def test_a_long_typed_entry_is_read_whole(self):
        for length in [5_000, 100_000]:
            with self.subTest(length):
                self.bases("10 10")
                self.enter(b"7" * length, "7" * length + "/1" + "0" * length)
                self.t.read_until(self.answer("7" * length))
                self.t.type(ENTER)
                self.t.read_until(CONSOLE.output(BASES))

    def test_up_brings_back_the_last_entry(self):
        self.bases("10 3")
        self.enter(b"5", "1/2")
        self.enter(b"25", "1/4")
        self.t.read_until(self.number_prompt())
        self.enter(UP, "1/4")  # the entry, not the base line
        self.t.read_until(self.number_prompt())
        self.enter(UP + UP, "1/2")

    def test_keys_edit_the_middle_of_an_entry(self):
        self.bases("10 3")
        self.enter(b"15" + LEFT + b"2", "1/8")  # 125
        self.t.read_until(self.number_prompt())
        self.enter(b"3'3" + HOME + b"'", "' は循環節の直前に")  # '3'3
        self.t.read_until(self.number_prompt())
        self.enter(b"4" + b"\x7f" + b"5", "1/2")  # Backspace
        self.t.read_until(self.number_prompt())
        # A double-byte character, typed and drawn in the console's encoding.
        self.t.type(CONSOLE.input("5あ"))
        self.t.read_until(CONSOLE.output("5あ"))
        self.enter(LEFT + DELETE, "1/2\r\n3進法では 0.'1")
        self.t.read_until(self.number_prompt())
        self.enter(CONSOLE.input("あ") + LEFT + b"5",
                   CONSOLE.rejected("あ") + CONSOLE.output(" は使えません"))

    def test_a_signal_leaves_the_terminal_as_found(self):
        for signo in [signal.SIGTERM, signal.SIGQUIT, signal.SIGINT]:
            with self.subTest(signal.Signals(signo).name):
                t = Terminal()
                self.addCleanup(t.close)
                t.read_until(CONSOLE.output(BASES))
                t.type(b"10 36" + ENTER)
                t.read_until(self.number_prompt())
                if signo == signal.SIGINT:
                    # During a computation (an answer of 9,765,631 digits)
                    # Ctrl-C ends the program.
                    t.type(b"000000000070'" + ENTER)
                    t.read_until(b"7/100000000000")
                    t.type(CTRL_C)
                else:
                    t.type(b"12")
                    t.read_until(b"12")
                    os.kill(t.process.pid, signo)
                self.assertEqual(t.finish(), -signo)
                self.assertEqual(termios.tcgetattr(t.terminal), t.modes_before)


if __name__ == "__main__":
    EXE, CONSOLE = from_args()
    unittest.main(argv=sys.argv[:1])
