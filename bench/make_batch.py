#!/usr/bin/env python3
"""Writes a reproducible batch of typical entries over mixed base pairs, as a
user would pipe it into numerica: a base line, some entries, an empty line.

Typical means up to twenty digits, with an answer whose recurring part has
at most MAX_CYCLE digits; random entries are drawn and the others dropped
(a random recurring entry in one base easily recurs for millions of digits
in another).

With --pair M N, every entry is for that one pair of bases, one a line with
nothing else, as `numerica M N` reads them on stdin.

Usage: make_batch.py [ENTRIES] [--pair M N] > batch.txt
       (100000 entries by default)
"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests"))
from oracle_test import DIGITS, value  # noqa: E402

MAX_CYCLE = 300


def short_cycle(v, n):
    """Whether v's expansion in base n recurs with at most MAX_CYCLE digits."""
    rest = v.denominator
    for p in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31):
        if n % p == 0:
            while rest % p == 0:
                rest //= p
    power = n % rest
    for _ in range(MAX_CYCLE):
        if rest == 1 or power == 1:
            return True
        power = power * n % rest
    return False


def typical_entry(rng, m, n):
    while True:
        head = "".join(rng.choice(DIGITS[:m])
                       for _ in range(rng.randint(0, 12)))
        tail = "".join(rng.choice(DIGITS[:m])
                       for _ in range(rng.choice([0, 0, 1, 2, 3, 4, 6, 8])))
        entry = head + ("'" + tail if tail else "")
        if entry and short_cycle(value(entry, m), n):
            return entry


def main():
    args = sys.argv[1:]
    pair = None
    if "--pair" in args:
        at = args.index("--pair")
        pair = int(args[at + 1]), int(args[at + 2])
        del args[at:at + 3]
    entries = int(args[0]) if args else 100_000
    rng = random.Random(20261214)
    out = []
    written = 0
    if pair:
        out = [typical_entry(rng, *pair) for _ in range(entries)]
    while written < entries and not pair:
        m, n = rng.randint(2, 36), rng.randint(2, 36)
        out.append(f"{m} {n}")
        for _ in range(min(rng.randint(1, 50), entries - written)):
            out.append(typical_entry(rng, m, n))
            written += 1
        out.append("")
    if not pair:
        out.append("0 0")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
