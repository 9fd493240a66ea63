#!/usr/bin/env python3
"""Runs numerica on a pseudo-terminal: each prompt must show before the
program waits for an answer.

Usage: terminal_test.py path/to/numerica
"""
import os
import pty
import select
import subprocess
import sys
import time


def read_until(fd, wanted, seen, timeout=10):
    deadline = time.monotonic() + timeout
    while wanted not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            sys.exit(f"no {wanted.decode()!r} on the terminal; saw {seen!r}")
        seen += os.read(fd, 4096)
    return seen


def main():
    exe = sys.argv[1]
    controller, terminal = pty.openpty()
    process = subprocess.Popen([exe], stdin=terminal, stdout=terminal,
                               stderr=terminal, close_fds=True)
    os.close(terminal)
    seen = read_until(controller, "[ｍ ｎ] ? ".encode(), b"")
    os.write(controller, b"10 3\n")
    seen = read_until(controller, "10進法の数 (Enter のみを入れると終わり) ? 0.".encode(), seen)
    os.write(controller, b"5\n")
    seen = read_until(controller, "3進法では 0.'1".encode(), seen)
    os.write(controller, b"\n0 0\n")
    status = process.wait(timeout=10)
    os.close(controller)
    if status != 0:
        sys.exit(f"exit status {status}")
    print("prompts reached the terminal before each read")


if __name__ == "__main__":
    main()
