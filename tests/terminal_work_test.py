#!/usr/bin/env python3
"""The sign of life while an entry's work is silent, on a pseudo-terminal in
its ordinary mode: work of the test's choosing runs through the console's
RunWork (tests/work_driver.cc), writing its chunks with silences between
them that the test ends, the cases of work_cases.py. A signal that stops or
ends the program while the busy text shows takes it away and gives the
terminal back as found; going on shows it again. The whole screen, cursor
included, is compared at every step.

Usage: terminal_work_test.py path/to/work_driver [--shift-jis]
"""
import fcntl
import os
import signal
import struct
import sys
import tempfile
import termios
import time
import unittest

from console import from_args
from screen import COLUMNS, JOB, ROWS, Terminal, screen_of, stopped
from work_cases import (BUSY, GO, HALF, DONE, QUIET, assert_not_early,
                        busy_width, cases)

DRIVER, CONSOLE = None, None


class SilentWork(unittest.TestCase):
    def setUp(self):
        # The console's histories nowhere, and no real home touched.
        home = tempfile.TemporaryDirectory()
        self.addCleanup(home.cleanup)
        self.env = {"HOME": home.name, "XDG_STATE_HOME": None,
                    "NUMERICA_HISTORY": ""}

    def start(self, columns, chunks, job=()):
        """The driver on a terminal `columns` wide, started by the command
        `job` if any, and the gate that ends the work's silences."""
        gate = tempfile.TemporaryDirectory()
        self.addCleanup(gate.cleanup)
        t = Terminal([*job, DRIVER, gate.name,
                      *(CONSOLE.output(c) for c in chunks)],
                     CONSOLE, env=self.env)
        self.addCleanup(t.close)
        # Long before the console first measures it, a second from now.
        fcntl.ioctl(t.terminal, termios.TIOCSWINSZ,
                    struct.pack("HHHH", ROWS, columns, 0, 0))
        return t, gate

    def silence_shows(self, t, screen, since=None):
        """Checks the screen while the work is silent: the busy text waited
        for when it is due, and not early if `since` is a moment before the
        silence began; otherwise the screen unchanged long after it would
        have come."""
        if since is not None and screen.endswith(BUSY):
            rows, _ = screen_of(screen, ROWS, t.screen.columns)
            assert_not_early(t.read, lambda: t.lines() == rows, since)
        t.shows(screen)
        if not screen.endswith(BUSY):
            deadline = time.monotonic() + QUIET
            while (left := deadline - time.monotonic()) > 0:
                t.read(left)
            t.shows(screen, timeout=0)

    def test_silences(self):
        busy = busy_width(CONSOLE.shift_jis)
        for name, columns, chunks, first, steps in cases(COLUMNS, busy):
            with self.subTest(name):
                since = time.monotonic()
                t, go = self.start(columns, chunks)
                self.silence_shows(t, first, since)
                *middle, (keys, last) = steps
                for step, screen in middle:
                    since = time.monotonic()
                    self.take(t, go, step)
                    self.silence_shows(t, screen, since)
                self.take(t, go, keys)
                self.assertEqual(t.finish(), 0)
                t.shows(last, timeout=0)  # all that it wrote is rendered
                self.assert_modes_as_found(t)

    def busy_shows(self):
        """The driver as a shell's job, with the busy text showing, its work
        held silent until GO, then the answer: the job, the driver's process
        id, and the gate."""
        t, go = self.start(COLUMNS, ["", HALF], job=JOB)
        t.shows(BUSY)
        driver, = t.children()
        return t, driver, go

    def assert_modes_as_found(self, t):
        self.assertEqual(termios.tcgetattr(t.terminal), t.modes_before)

    def test_stopped_and_continued(self):
        # Ctrl-Z's signal, as a shell's job control sends it to the program.
        t, driver, go = self.busy_shows()
        os.kill(driver, signal.SIGTSTP)
        t.wait(lambda: stopped(driver), lambda: "never stopped")
        t.shows("")
        self.assert_modes_as_found(t)
        os.kill(driver, signal.SIGCONT)  # shows the busy text again at once
        self.silence_shows(t, BUSY)
        self.take(t, go, GO)
        self.assertEqual(t.finish(), 0)
        t.shows(HALF + DONE, timeout=0)
        self.assert_modes_as_found(t)

    def test_ended_by_signal(self):
        for signo in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal.Signals(signo).name):
                t, driver, _ = self.busy_shows()
                os.kill(driver, signo)
                self.assertEqual(t.finish(), -signo)
                t.shows("", timeout=0)
                self.assert_modes_as_found(t)

    @staticmethod
    def take(t, go, step):
        """Ends the work's silence (GO), or types the keys of `step`."""
        if step is GO:
            opened = len(os.listdir(go.name)) + 1
            with open(os.path.join(go.name, str(opened)), "wb"):
                pass
        else:
            t.type(step)


if __name__ == "__main__":
    DRIVER, CONSOLE = from_args()
    unittest.main(argv=sys.argv[:1])
