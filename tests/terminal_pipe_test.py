#!/usr/bin/env python3
"""Runs numerica with standard output on a pseudo-terminal and standard input
a pipe that stays open: each prompt must still show before the program waits
for an answer. (With input on the terminal too, the C library sends pending
output before each read, which would hide a prompt left unsent.) At the end
the program leaves the cursor at a line start for the shell's prompt.

Usage: terminal_pipe_test.py path/to/numerica [--shift-jis]
"""
import os
import pty
import select
import subprocess
import sys
import time

from console import BASES, command, from_args, number


def wait_for(fd, wanted, rest, timeout=60):
    """Reads the terminal until `wanted` shows in `rest` and what follows;
    returns what was read after it."""
    deadline = time.monotonic() + timeout
    while wanted not in rest:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            sys.exit(f"never saw {wanted!r}; saw {rest!r}")
        try:
            rest += os.read(fd, 4096)
        except OSError:  # the program has gone and closed the terminal
            sys.exit(f"never saw {wanted!r}; saw {rest!r}")
    return rest[rest.index(wanted) + len(wanted):]


def main():
    exe, console = from_args()
    controller, terminal = pty.openpty()
    reader, writer = os.pipe()
    process = subprocess.Popen(command(exe, console), stdin=reader,
                               stdout=terminal, stderr=terminal, close_fds=True)
    os.close(reader)  # the terminal stays open: what the program wrote last
                      # stays readable after it has gone

    # Each answer is typed only once its prompt has shown; the pipe stays
    # open between them.
    prompt = console.output(number(10).lstrip("\n"))
    rest = wait_for(controller, console.output(BASES), b"")
    steps = [("10 3\n", prompt), ("5\n", console.output("3進法では 0.'1")),
             ("", prompt), ("\n", console.output(BASES))]
    for typed, shown in steps:
        os.write(writer, console.input(typed))
        rest = wait_for(controller, shown, rest)
    os.write(writer, console.input("0 0\n"))
    status = process.wait(timeout=60)
    os.close(writer)
    # The last base prompt has shown; all that may follow is the line end.
    while select.select([controller], [], [], 0.5)[0]:
        rest += os.read(controller, 4096)
    os.close(terminal)
    os.close(controller)
    if status != 0:
        sys.exit(f"exit status {status}")
    # The terminal turns the program's LF into CR LF.
    if rest != console.output("\n").replace(b"\n", b"\r\n"):
        sys.exit(f"the program ended with {rest!r}, not at a line start")
    print("every prompt reached the terminal while input came from a pipe, "
          "and the run ended at a line start")


if __name__ == "__main__":
    main()
