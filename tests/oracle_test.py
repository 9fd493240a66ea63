#!/usr/bin/env python3
"""Checks numerica against an oracle written apart from it: Python's
fractions.Fraction for the value, and long division with a dictionary of
remainders for the digits. Several thousand random cases from a fixed seed go
through one run of the program; a failing case is printed with its input.

Usage: oracle_test.py path/to/numerica [--shift-jis]
"""
import math
import random
import subprocess
import sys
from fractions import Fraction

from console import BASES, TITLE, command, from_args, number

DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
CASES = 4000
MAX_DIGITS = 3000  # cases whose answer is longer are drawn again


def value(entry, m):
    """The exact value of a digit text in base m."""
    head, _, tail = entry.partition("'")
    v = Fraction(int(head or "0", m), m ** len(head))
    if tail:
        v += Fraction(int(tail, m), (m ** len(tail) - 1) * m ** len(head))
    return v


def expand(v, n):
    """The digits of v (0 <= v <= 1) in base n, or None past MAX_DIGITS."""
    if v == 1:
        return "'" + DIGITS[n - 1]
    digits, seen = [], {}
    r, d = v.numerator, v.denominator
    while True:
        seen[r] = len(digits)
        q, r = divmod(r * n, d)
        digits.append(DIGITS[q])
        if r == 0:
            return "".join(digits)
        if r in seen:
            i = seen[r]
            return "".join(digits[:i]) + "'" + "".join(digits[i:])
        if len(digits) > MAX_DIGITS:
            return None


def random_entry(rng, m):
    def run(k):
        return "".join(rng.choice(DIGITS[:m]) for _ in range(k))
    length = rng.randint(1, 40)
    kind = rng.random()
    if kind < 0.4:
        return run(length)
    head = rng.randint(0, length - 1)
    if kind < 0.5:  # all of the highest digit: sometimes the value 1
        return DIGITS[m - 1] * head + "'" + DIGITS[m - 1] * (length - head)
    return run(head) + "'" + run(length - head)


def random_bases(rng):
    m = rng.randint(2, 36)
    roll = rng.random()
    if roll < 0.3:
        return m, m
    if roll < 0.5:  # powers of one another: long entries, short answers
        root = rng.choice([2, 3, 5, 6])
        return root ** rng.randint(1, 2 if root > 3 else 5 if root == 2 else 3), root
    return m, rng.randint(2, 36)


def boundary_cases(rng):
    """Entries whose denominator lies just under or just over 2**58, where
    the program leaves machine words for GMP, and 2**64; in bases of one
    family, so that the answers stay short."""
    families = [(2, [2, 4, 8, 16, 32]), (3, [3, 9, 27]), (6, [6, 36])]
    for root, bases in families:
        for m in bases:
            for n in bases:
                for bits in (58, 64):
                    middle = round(bits / math.log2(m))
                    for length in range(middle - 2, middle + 3):
                        run = "".join(rng.choice(DIGITS[:m])
                                      for _ in range(length))
                        split = rng.randint(1, length - 1)
                        for entry in (run, "'" + run,
                                      run[:split] + "'" + run[split:],
                                      DIGITS[m - 1] * length):
                            yield m, n, entry


def main():
    exe, console = from_args()
    rng = random.Random(20261214)
    cases = []
    for m, n, entry in boundary_cases(rng):
        v = value(entry, m)
        digits = expand(v, n)
        if digits is not None:
            cases.append((m, n, entry, v, digits))
    boundary = len(cases)
    while len(cases) < boundary + CASES:
        m, n = random_bases(rng)
        entry = random_entry(rng, m)
        v = value(entry, m)
        digits = expand(v, n)
        if digits is not None:
            cases.append((m, n, entry, v, digits))

    stdin = "".join(f"{m} {n}\n{entry}\n\n" for m, n, entry, _, _ in cases)
    expected = "".join(
        BASES + number(m) + f"{v.numerator}/{v.denominator}\n"
        f"{n}進法では 0.{digits}\n" + number(m) + "\n"
        for m, n, entry, v, digits in cases) + BASES
    result = subprocess.run(command(exe, console), input=console.input(stdin + "0 0\n"),
                            capture_output=True, timeout=600)
    got = result.stdout
    want = console.output(TITLE + expected)
    if result.returncode == 0 and got == want:
        print(f"{len(cases)} cases agree with the oracle")
        return
    # Find the first case that differs, by its place in the output.
    position = TITLE
    for m, n, entry, v, digits in cases:
        block = (BASES + number(m) + f"{v.numerator}/{v.denominator}\n"
                 f"{n}進法では 0.{digits}\n" + number(m) + "\n")
        if not got.startswith(console.output(position + block)):
            start = len(console.output(position))
            sys.exit(f"m={m} n={n} entry={entry!r}\n"
                     f"expected {console.output(block)!r}\n"
                     f"got      {got[start:start + len(console.output(block)) + 80]!r}")
        position += block
    sys.exit(f"status {result.returncode}; output differs at the end: "
             f"{got[len(console.output(position)):][:200]!r}")


if __name__ == "__main__":
    main()
