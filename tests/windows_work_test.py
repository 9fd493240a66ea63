#!/usr/bin/env python3
"""The sign of life while an entry's work is silent, at Wine's console on a
pseudo-terminal in its ordinary mode: work of the test's choosing runs
through the console's RunWork in work_driver.exe (tests/work_driver.cc), its
child the driver started again, with the cases of work_cases.py, the same
as on a POSIX terminal. The screen is rendered with pyte and compared whole,
cursor included, at every step.

Usage: windows_work_test.py WORK_DRIVER_EXE --shift-jis --wine PREFIX
"""
import os
import sys
import tempfile
import termios
import time
import unittest

import pyte

import windows_console_test as at_console
from console import from_args
from windows_console_test import ROWS, COLUMNS, WineConsole, windows_path
from work_cases import (BUSY, CTRL_C, GO, QUIET, assert_not_early,
                        busy_width, cases)

CONSOLE = None


def screen_of(text, columns):
    """The lines that `text` leaves at a console `columns` wide, as
    WineConsole.shown() gives them, and the cursor after it as (column,
    row)."""
    screen = pyte.Screen(columns, ROWS)
    pyte.Stream(screen).feed(text.replace("\n", "\r\n"))
    shown = [line.rstrip() for line in screen.display]
    while shown and not shown[-1]:
        shown.pop()
    return shown, (screen.cursor.x, screen.cursor.y)


class SilentWork(unittest.TestCase):
    def start(self, columns, chunks):
        """The driver at a console `columns` wide, and the gate that ends
        the work's silences, which the driver names as Windows does."""
        gate = tempfile.TemporaryDirectory()
        self.addCleanup(gate.cleanup)
        console = WineConsole(
            [windows_path(gate.name),
             *(c.replace("\n", CONSOLE.line_end) for c in chunks)],
            columns=columns)
        self.addCleanup(console.close)
        return console, gate

    def assert_shows(self, console, text, columns):
        """Waits until the console shows what `text` written from the top
        would show, then compares the whole screen and the cursor."""
        wanted, cursor = screen_of(text, columns)
        console.wait_until(
            lambda: (console.shown(), cursor_of(console)) == (wanted, cursor),
            f"{wanted} with the cursor at {cursor}")

    def silence_shows(self, console, text, columns, since):
        """Checks the screen while the work is silent, from `since`, a moment
        before the silence began: the busy text not early, then waited for,
        when it is due; otherwise the screen unchanged long after it would
        have come."""
        if text.endswith(BUSY):
            wanted, _ = screen_of(text, columns)
            assert_not_early(console.read, lambda: console.shown() == wanted,
                             since)
        self.assert_shows(console, text, columns)
        if not text.endswith(BUSY):
            deadline = time.monotonic() + QUIET
            while (left := deadline - time.monotonic()) > 0:
                console.read(left)
            self.assertEqual((console.shown(), cursor_of(console)),
                             screen_of(text, columns))

    def test_silences(self):
        busy = busy_width(cp932=True)
        for name, columns, chunks, first, steps in cases(COLUMNS, busy):
            with self.subTest(name):
                since = time.monotonic()
                console, go = self.start(columns, chunks)
                self.silence_shows(console, first, columns, since)
                screen = first
                *middle, (keys, last) = steps
                for step, screen in middle:
                    since = time.monotonic()
                    self.take(console, go, step)
                    self.silence_shows(console, screen, columns, since)
                self.take(console, go, keys)
                self.assertEqual(console.finish(), 0)
                self.assertEqual((console.shown(), cursor_of(console)),
                                 screen_of(echoed(keys, screen, last),
                                           columns))
                self.assertEqual(termios.tcgetattr(console.terminal),
                                 console.modes_before)

    @staticmethod
    def take(console, go, step):
        """Ends the work's silence (GO), or types the keys of `step` once
        Wine's console reads them."""
        if step is GO:
            opened = len(os.listdir(go.name)) + 1
            with open(os.path.join(go.name, str(opened)), "wb"):
                pass
        else:
            console.type(step.encode())


def echoed(keys, before, after):
    """The screen `after`, with the terminal's own echo of `keys` typed at
    the screen `before`: Wine's console leaves the terminal in its ordinary
    mode while no program reads it, and the terminal echoes Ctrl-C as ^C
    where the cursor stands as it sends the signal that Wine makes Ctrl-C's
    event."""
    if keys is GO:
        return after
    assert keys == CTRL_C and after.startswith(before), (keys, before, after)
    return before + "^C" + after[len(before):]


def cursor_of(console):
    return console.screen.cursor.x, console.screen.cursor.y


if __name__ == "__main__":
    at_console.EXE, CONSOLE = from_args()
    at_console.CONSOLE = CONSOLE
    unittest.main(argv=sys.argv[:1])
