#!/usr/bin/env python3
"""Runs numerica on a pseudo-terminal: each prompt must show before the
program waits for an answer.

Usage: terminal_test.py path/to/numerica [--shift-jis]
"""
import os
import pty
import select
import subprocess
import sys
import termios
import time

from console import BASES, from_args, number


def read_until(fd, wanted, seen, timeout=10):
    deadline = time.monotonic() + timeout
    while wanted not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            sys.exit(f"never saw {wanted!r} on the terminal; saw {seen!r}")
        try:
            seen += os.read(fd, 4096)
        except OSError:  # the program has gone and closed the terminal
            sys.exit(f"never saw {wanted!r} on the terminal; saw {seen!r}")
    return seen


def main():
    exe, console = from_args()
    controller, terminal = pty.openpty()
    # Pass typed bytes on as they are: CR stays CR, nothing waits for a line.
    attributes = termios.tcgetattr(terminal)
    attributes[0] &= ~termios.ICRNL
    attributes[3] &= ~(termios.ICANON | termios.ECHO)
    termios.tcsetattr(terminal, termios.TCSANOW, attributes)
    process = subprocess.Popen([exe], stdin=terminal, stdout=terminal,
                               stderr=terminal, close_fds=True)
    os.close(terminal)

    seen = read_until(controller, console.output(BASES), b"")
    os.write(controller, console.input("10 3\n"))
    seen = read_until(controller, console.output(number(10).lstrip("\n")), seen)
    os.write(controller, console.input("5\n"))
    seen = read_until(controller, console.output("3進法では 0.'1"), seen)
    os.write(controller, console.input("\n0 0\n"))
    status = process.wait(timeout=10)
    os.close(controller)
    if status != 0:
        sys.exit(f"exit status {status}")
    print("every prompt reached the terminal before the program read")


if __name__ == "__main__":
    main()
