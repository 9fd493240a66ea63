#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora from the test tables, and the long or
hostile inputs that are run once each through the program.

Usage: seeds.py OUT_DIR
  OUT_DIR/dialogue/  inputs of the end-to-end dialogue cases
  OUT_DIR/command_line/  the one-shot cases: the bases on the first line,
                     then the entries given as arguments, or stdin
  OUT_DIR/radix/     two base bytes, then a digit text, from the reader and
                     writer tables
  OUT_DIR/hostile/   long or hostile dialogue inputs, too big to fuzz
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import command_line_test  # noqa: E402
import dialogue_test  # noqa: E402
from console import Console  # noqa: E402

# (m, n, entry): the reader's and writer's edge cases.
RADIX = [
    (10, 10, "5"), (10, 3, "5"), (10, 10, "12'3"), (10, 10, "'3"), (2, 10, "'01"),
    (10, 10, "'142857"), (16, 10, "FF"), (36, 2, "Z"), (10, 2, "0"), (10, 2, "'"),
    (10, 2, "'0"), (10, 10, "1'"), (10, 10, "5'9"), (10, 10, "0'9"), (10, 10, "''"),
    (10, 10, "1'2'3"), (10, 10, "A"), (16, 10, "a"), (10, 10, " 5"), (10, 10, "0.5"),
    (10, 10, "'9"), (10, 10, "99'999"), (2, 2, "1'1"), (10, 36, "'9"),
    (10, 2, "1"), (2, 36, "11'111000"), (10, 2, "'00000000000000000001"),
    (16, 10, "'0000000000001"), (10, 2, "99999"),
]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main():
    out = sys.argv[1]
    for sub in ("dialogue", "command_line", "radix", "long", "hostile"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)

    console = Console(shift_jis=False)
    for i, (_, stdin, _, _) in enumerate(dialogue_test.cases(console)):
        write(os.path.join(out, "dialogue", f"case{i:03}"), console.input(*stdin))
    for i, (_, args, stdin, _, _, _) in enumerate(
            command_line_test.cases(console)):
        if len(args) < 2:
            continue
        entries = "".join(a + "\n" for a in args[2:])
        write(os.path.join(out, "command_line", f"case{i:03}"),
              console.input(f"{args[0]} {args[1]}\n", entries, *stdin))
    for i, (m, n, entry) in enumerate(RADIX):
        write(os.path.join(out, "radix", f"case{i:03}"),
              bytes([m - 2, n - 2]) + entry.encode())

    rng = random.Random(5)
    hostile = {
        # 10,000 random digits, answered in another base and in the same.
        "long_entry": "10 7\n{0}\n\n10 10\n{0}\n".format(
            "".join(rng.choice("0123456789") for _ in range(10_000))),
        # A base-32 entry of L digits ending in 1 has 5 L binary digits:
        # 10,000,000 exactly, written; ending in G (16) one more, refused.
        # (A fuzzing build, with its lower limit, refuses both.)
        "limit_under": "32 2\n" + "0" * 1_999_999 + "1\n",
        "limit_over": "32 2\n" + "0" * 2_000_000 + "G\n",
        "blank_base_line": " " * (1 << 20) + "10 3\n5\n",
        "long_line_no_end": "10 10\n" + "7" * (1 << 20),
    }
    for name, text in hostile.items():
        write(os.path.join(out, "hostile", name), text.encode())


if __name__ == "__main__":
    main()
