#!/usr/bin/env python3
"""Runs numerica with one standard stream on a pseudo-terminal and the other
a pipe. With input piped, each prompt must show on the terminal before the
program waits for an answer (with input on the terminal too, the C library
sends pending output before each read, which would hide a prompt left
unsent), and at the end the cursor must stand at a line start for the
shell's prompt. With output piped (numerica | tee log), the prompts must
reach the pipe as in any piped run, while the terminal shows only what is
typed.

Usage: terminal_pipe_test.py path/to/numerica [--shift-jis]
"""
import os
import sys
import unittest

from console import BASES, TITLE, answer, command, from_args, number
from screen import Terminal

EXE, CONSOLE = None, None


class OneStreamPiped(unittest.TestCase):
    def test_input_piped(self):
        reader, writer = os.pipe()
        t = Terminal(command(EXE, CONSOLE), CONSOLE, stdin=reader)
        self.addCleanup(t.close)
        os.close(reader)
        # Each answer is given only once its prompt shows; the pipe stays
        # open between them.
        shown = TITLE + BASES
        t.shows(shown)
        for typed, more in [("10 3\n", number(10)),
                            ("5\n", answer(3, "1/2", "'1") + number(10)),
                            ("\n", "\n" + BASES)]:
            os.write(writer, CONSOLE.input(typed))
            shown += more
            t.shows(shown)
        os.write(writer, CONSOLE.input("0 0\n"))
        self.assertEqual(t.finish(), 0)
        os.close(writer)
        t.shows(shown + "\n")  # the run ends at a line start

    def test_output_piped(self):
        reader, writer = os.pipe()
        t = Terminal(command(EXE, CONSOLE), CONSOLE, stdout=writer)
        self.addCleanup(t.close)
        os.close(writer)
        with os.fdopen(reader, "rb") as out:
            # Enter comes as LF from a terminal in its ordinary mode, which
            # the Shift_JIS build reads as an ordinary byte: both builds take
            # the bases from this line, and Ctrl-D ends the input.
            t.type("10 3\r")
            t.shows("10 3\n")
            t.type("\x04")
            self.assertEqual(t.finish(), 0)
            self.assertEqual(out.read(), CONSOLE.output(
                TITLE + BASES + number(10) + "\n" + BASES))
        t.shows("10 3\n")


if __name__ == "__main__":
    EXE, CONSOLE = from_args()
    unittest.main(argv=sys.argv[:1])
