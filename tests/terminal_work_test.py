#!/usr/bin/env python3
"""The sign of life while an entry's work is silent, on a pseudo-terminal in
its ordinary mode: work of the test's choosing runs through the console's
RunWork (tests/work_driver.cc), writing its chunks with silences between
them that the test ends. After a second of silence the busy text shows on a
line of its own; whatever comes next leaves no trace of it. It never shows
after output that stopped mid-line, nor in a window too narrow for it. The
whole screen, cursor included, is compared at every step.

Usage: terminal_work_test.py path/to/work_driver [--shift-jis]
"""
import fcntl
import os
import struct
import unicodedata
import sys
import tempfile
import termios
import time
import unittest

from console import from_args
from screen import COLUMNS, ROWS, Terminal

DRIVER, CONSOLE = None, None
BUSY = "計算中… (Ctrl-C で中止)"
CTRL_C = "\x03"
GO = None  # ends the work's silence: it writes its next chunk
DONE, CANCELLED = "end: done\n", "end: cancelled\n"
HALF = "1/2\n3進法では 0.'1\n"
# Seconds of silence after which the busy text must have shown if it ever
# will: well past the second the console waits.
QUIET = 2.5


def cases():
    """(name, window columns, chunks, first screen, steps): the work writes
    its chunks with a silence after each but the last. The first screen is
    what the silence after the first chunk shows; each step is GO or keys
    typed, and the screen that follows. The last step's screen is the one
    the driver leaves as it ends."""
    busy = busy_width()
    return [
        # Where the answer will go, and then as if it had never been there.
        ("silence first", COLUMNS, ["", HALF], BUSY, [(GO, HALF + DONE)]),
        ("a first line, then silence", COLUMNS, ["1/2\n", "3進法では 0.'1\n"],
         "1/2\n" + BUSY, [(GO, HALF + DONE)]),
        ("silence twice", COLUMNS, ["", "1/2\n", "3進法では 0.'1\n"], BUSY,
         [(GO, "1/2\n" + BUSY), (GO, HALF + DONE)]),
        ("an answer without a line end", COLUMNS, ["", "1/2"], BUSY,
         [(GO, "1/2\n" + DONE)]),
        ("output stopped mid-line", COLUMNS, ["1/", "2\n"], "1/",
         [(GO, "1/2\n" + DONE)]),
        ("Ctrl-C after output stopped mid-line", COLUMNS, ["1/", "2\n"], "1/",
         [(CTRL_C, "1/\n" + CANCELLED)]),
        ("a window one column wider than the text", busy + 1,
         ["", "1/2\n"], BUSY, [(GO, "1/2\n" + DONE)]),
        ("a window as wide as the text", busy, ["", "1/2\n"],
         "", [(GO, "1/2\n" + DONE)]),
    ]


def busy_width():
    """The columns the busy text takes: a CP932 terminal gives each byte a
    column; a UTF-8 one two to a wide character."""
    if CONSOLE.shift_jis:
        return len(CONSOLE.output(BUSY))
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1
               for c in BUSY)


class SilentWork(unittest.TestCase):
    def setUp(self):
        # The console's histories nowhere, and no real home touched.
        home = tempfile.TemporaryDirectory()
        self.addCleanup(home.cleanup)
        self.env = {"HOME": home.name, "XDG_STATE_HOME": None,
                    "NUMERICA_HISTORY": ""}

    def start(self, columns, chunks):
        """The driver on a terminal `columns` wide, and the gate that ends
        the work's silences."""
        gate = tempfile.TemporaryDirectory()
        self.addCleanup(gate.cleanup)
        t = Terminal([DRIVER, gate.name, *(CONSOLE.output(c) for c in chunks)],
                     CONSOLE, env=self.env)
        self.addCleanup(t.close)
        # Long before the console first measures it, a second from now.
        fcntl.ioctl(t.terminal, termios.TIOCSWINSZ,
                    struct.pack("HHHH", ROWS, columns, 0, 0))
        return t, gate

    def silence_shows(self, t, screen):
        """Checks the screen while the work is silent: the busy text waited
        for when it is due; otherwise the screen unchanged long after it
        would have come."""
        t.shows(screen)
        if not screen.endswith(BUSY):
            deadline = time.monotonic() + QUIET
            while (left := deadline - time.monotonic()) > 0:
                t.read(left)
            t.shows(screen, timeout=0)

    def test_silences(self):
        for name, columns, chunks, first, steps in cases():
            with self.subTest(name):
                t, go = self.start(columns, chunks)
                self.silence_shows(t, first)
                *middle, (keys, last) = steps
                for step, screen in middle:
                    self.take(t, go, step)
                    self.silence_shows(t, screen)
                self.take(t, go, keys)
                self.assertEqual(t.finish(), 0)
                t.shows(last, timeout=0)  # all that it wrote is rendered
                self.assertEqual(termios.tcgetattr(t.terminal), t.modes_before)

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
