#!/usr/bin/env python3
"""Times what a person waits for at a terminal, on a pseudo-terminal in its
ordinary mode: a pasted line of 1,000,000 digits taken into the line editor
(from the last byte of the paste to the editor waiting for keys again, and
the program's CPU time for it), and Ctrl-C pressed two seconds into the work
of a 10,000,000-digit entry (from the key to the prompt back on the screen).

Usage: bench/terminal_bench.py path/to/numerica [runs]
"""
import os
import random
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
from console import Console  # noqa: E402
from screen import Terminal  # noqa: E402

DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
PROMPT = "36進法の数 (Enter のみを入れると終わり) ? 0.".encode()


def cpu(pid):
    fields = open(f"/proc/{pid}/stat").read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def drain(t):
    while t.read(0):
        pass


def session(exe, digits):
    entry = "".join(random.Random(digits).choices(DIGITS, k=digits))
    t = Terminal([exe], Console(False), env={"NUMERICA_HISTORY": ""})
    t.ready()
    t.type("36 10\r")
    t.ready()
    before = cpu(t.process.pid)
    t.type(b"\x1b[200~" + entry.encode() + b"\x1b[201~")
    typed = time.monotonic()
    t.ready()
    return t, time.monotonic() - typed, cpu(t.process.pid) - before


def main():
    exe = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    for _ in range(runs):
        t, wall, used = session(exe, 1_000_000)
        print(f"paste of 1,000,000 digits: {wall:.3f} s to the editor's wait, "
              f"{used:.3f} s of CPU")
        t.close()
    for _ in range(runs):
        t, _, _ = session(exe, 10_000_000)
        t.type("\r")
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            t.read(0.05)
        t.seen = b""
        pressed = time.monotonic()
        t.type("\x03")
        while not t.seen.endswith(PROMPT):
            t.read(0.01)
        print(f"Ctrl-C 2 s into a 10,000,000-digit entry: prompt back after "
              f"{time.monotonic() - pressed:.3f} s")
        t.close()


if __name__ == "__main__":
    main()
