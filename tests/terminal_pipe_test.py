#!/usr/bin/env python3
"""Runs numerica with one standard stream on a pseudo-terminal and the other
a pipe. With input piped, each prompt must show on the terminal before the
program waits for an answer (with input on the terminal too, the C library
sends pending output before each read, which would hide a prompt left
unsent), and at the end the cursor must stand at a line start for the
shell's prompt. With output piped (numerica | tee log), each prompt and
answer must reach the pipe before the program waits for the next line, while
the terminal shows only what is typed.

Usage: terminal_pipe_test.py path/to/numerica [--shift-jis]
"""
import os
import select
import sys
import time
import unittest

from console import BASES, TITLE, answer, command, from_args, number
from screen import TIMEOUT, Terminal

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
        # A person types at the terminal and watches the answers in the pipe
        # (numerica | tee log): each prompt and answer reaches the pipe before
        # the program waits for the next line. Enter comes as LF from a
        # terminal in its ordinary mode, which ends the line in both builds.
        reader, writer = os.pipe()
        t = Terminal(command(EXE, CONSOLE), CONSOLE, stdout=writer)
        self.addCleanup(t.close)
        os.close(writer)
        with os.fdopen(reader, "rb", buffering=0) as out:
            piped = TITLE + BASES
            self.assertEqual(read_until(out, CONSOLE.output(piped)),
                             CONSOLE.output(piped))
            for typed, more in [("10 3", number(10)),
                                ("5", answer(3, "1/2", "'1") + number(10)),
                                ("", "\n" + BASES)]:
                t.type(typed + "\r")
                piped += more
                self.assertEqual(read_until(out, CONSOLE.output(more)),
                                 CONSOLE.output(more), typed)
            t.type("0 0\r")
            self.assertEqual(t.finish(), 0)
            self.assertEqual(out.read(), b"")
        t.shows("10 3\n5\n\n0 0\n")

    def test_output_that_cannot_be_written(self):
        # Typing at the terminal with the answers going where they cannot
        # be written: a full device, or a pipe whose reader has gone (numerica
        # | head -1). The program says so and ends before a key is typed.
        failed = "numerica: 出力に書き込めません: "
        for name, reason in [("a full device", CONSOLE.disk_full),
                             ("a closed pipe", "Broken pipe")]:
            with self.subTest(name):
                if name == "a full device":
                    out = os.open("/dev/full", os.O_WRONLY)
                else:
                    reader, out = os.pipe()
                t = Terminal(command(EXE, CONSOLE), CONSOLE, stdout=out)
                self.addCleanup(t.close)
                os.close(out)
                if name == "a closed pipe":
                    with os.fdopen(reader, "rb", buffering=0) as pipe:
                        read_until(pipe, CONSOLE.output(TITLE + BASES))
                self.assertEqual(t.finish(), 1)
                t.shows(failed + reason + "\n")


def read_until(pipe, wanted):
    """What the pipe holds once `wanted` has come, or what came before the
    time ran out."""
    seen = b""
    deadline = time.monotonic() + TIMEOUT
    while len(seen) < len(wanted) and time.monotonic() < deadline:
        ready, _, _ = select.select([pipe], [], [], 0.1)
        if ready:
            chunk = pipe.read(len(wanted) - len(seen))
            if not chunk:
                break
            seen += chunk
    return seen


if __name__ == "__main__":
    EXE, CONSOLE = from_args()
    unittest.main(argv=sys.argv[:1])
