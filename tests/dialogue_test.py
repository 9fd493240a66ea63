#!/usr/bin/env python3
"""Drives the real numerica executable: bytes in; bytes and exit status out.

Usage: dialogue_test.py path/to/numerica
"""
import os
import subprocess
import sys
import unittest

EXE = ""

# Texts as the program writes them; `render` turns them into the bytes of the
# build under test.
TITLE = ("ヌメリカ（小数）\nｍ進法→ｎ進法\n\n"
         "循環小数の場合，循環節の直前に'をつけてください\n"
         "例 0.1234343434… は 0.12'34\n\n")
BASES = "何[2-36]進法から何[2-36]進法へ(範囲外の数を入れると終わり) [ｍ ｎ] ? "


def number(m):
    return f"\n{m}進法の数 (Enter のみを入れると終わり) ? 0."


def answer(n, fraction, digits):
    return f"{fraction}\n{n}進法では 0.{digits}\n"


def render(text):
    return text.encode("utf-8") if isinstance(text, str) else text


def run(stdin, **kwargs):
    return subprocess.run([EXE], input=render(stdin), capture_output=True,
                          timeout=60, **kwargs)


# (what it shows, input, output after the title); each ends with status 0.
CASES = [
    ("worked dialogue", "10 3\n5\n\n0 0\n",
     BASES + number(10) + answer(3, "1/2", "'1") + number(10) + "\n" + BASES),
    ("a base out of range at once", "1 10\n", BASES),
    ("second base on the next line", "10\n2\n1\n",
     BASES + number(10) + answer(2, "1/10", "0'0011") + number(10) + "\n"
     + BASES),
    ("rest of the base line discarded", "10 2 5\n1\n",
     BASES + number(10) + answer(2, "1/10", "0'0011") + number(10) + "\n"
     + BASES),
    *[(f"base token {t}", f"{t} 2\n1\n",
       BASES + number(10) + answer(2, "1/10", "0'0011") + number(10) + "\n"
       + BASES) for t in ["$A", "0xA", "xa", "+10", "010"]],
    *[(f"quiet end on {line}", line + "\n5\n", BASES)
      for line in ["300 2", "-3 2", "2 37", "0 0", "$FFFFFFFF 2",
                   "99999999999 2", "8589934592 2", "2 $123456789"]],
    ("the shortest form", "10 10\n12'33\n",
     BASES + number(10) + answer(10, "37/300", "12'3") + number(10) + "\n"
     + BASES),
    ("input ends at the number question", "10 2\n",
     BASES + number(10) + "\n" + BASES),
    ("no line end after the last entry", "10 3\n5",
     BASES + number(10) + answer(3, "1/2", "'1") + number(10) + "\n" + BASES),
    ("failed entries", "10 2\n \nA\n0.5\n''\n1'2'3\n1\n",
     BASES + number(10) + "  は使えません\n" + number(10) + "A は使えません\n"
     + number(10) + ". は使えません\n" + number(10)
     + "' は循環節の直前にだけつけてください\n" + number(10)
     + "' は循環節の直前にだけつけてください\n" + number(10)
     + answer(2, "1/10", "0'0011") + number(10) + "\n" + BASES),
    ("lower case is no digit", "16 10\na\nFF\n",
     BASES + number(16) + "a は使えません\n" + number(16)
     + answer(10, "255/256", "99609375") + number(16) + "\n" + BASES),
    ("the value 1", "10 10\n'9\n99'999\n\n2 2\n1'1\n\n10 36\n'9\n",
     BASES + number(10) + answer(10, "1/1", "'9") + number(10)
     + answer(10, "1/1", "'9") + number(10) + "\n" + BASES + number(2)
     + answer(2, "1/1", "'1") + number(2) + "\n" + BASES + number(10)
     + answer(36, "1/1", "'Z") + number(10) + "\n" + BASES),
    ("an answer too long to write", "10 2\n'00000000000000000001\n1\n",
     BASES + number(10) + "1/99999999999999999999\n"
     "2進法では 10000000 桁を超えるため表示できません\n" + number(10)
     + answer(2, "1/10", "0'0011") + number(10) + "\n" + BASES),
    ("an entry far beyond 32 bits", "10 10\n" + "9" * 300 + "\n",
     BASES + number(10)
     + answer(10, "9" * 300 + "/1" + "0" * 300, "9" * 300) + number(10)
     + "\n" + BASES),
    ("a token cut at 32 bytes", "0" * 30 + "10" + "3\n5\n",
     BASES + number(10) + answer(3, "1/2", "'1") + number(10) + "\n" + BASES),
    ("an invalid base token", "abc 3\n10 1.5 7\n10 3\n5\n",
     BASES + "abc は使えません\n\n" + BASES + "1.5 は使えません\n\n" + BASES
     + number(10) + answer(3, "1/2", "'1") + number(10) + "\n" + BASES),
    ("an invalid token at the end of input", "+$5",
     BASES + "+$5 は使えません\n\n" + BASES),
    ("0x1A ends input for good", "10 3\n5\x1a\n7\n",
     BASES + number(10) + answer(3, "1/2", "'1") + number(10) + "\n" + BASES),
    ("0x1A inside the base line", "10\x1a 3\n",
     BASES),
    ("a full-width digit shown whole", "10 3\n５\nあ1\n",
     BASES + number(10) + "５ は使えません\n" + number(10)
     + "あ は使えません\n" + number(10) + "\n" + BASES),
]

# Line ends: the worked dialogue with CR, CR LF and LF.
for name, end in [("CR", "\r"), ("CR LF", "\r\n"), ("LF", "\n")]:
    CASES.append((f"line ends {name}", f"10 3{end}5{end}{end}0 0{end}",
                  BASES + number(10) + answer(3, "1/2", "'1") + number(10)
                  + "\n" + BASES))

# Bytes that are not whole characters are shown alone.
BYTE_CASES = [
    ("a stray byte shown alone", b"10 3\n\xff\n\xe3\x81\n",
     render(BASES + number(10)) + b"\xff" + render(" は使えません\n" + number(10))
     + b"\xe3" + render(" は使えません\n" + number(10) + "\n" + BASES)),
]


class Dialogue(unittest.TestCase):
    def test_cases(self):
        for name, stdin, expected in CASES + BYTE_CASES:
            with self.subTest(name, stdin=stdin):
                result = run(stdin)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, render(TITLE) + render(expected))
                self.assertEqual(result.stderr, b"")

    def test_output_that_cannot_be_written(self):
        with open("/dev/full", "wb") as full:
            result = subprocess.run([EXE], input=b"10 3\n5\n\n0 0\n",
                                    stdout=full, stderr=subprocess.PIPE,
                                    timeout=60)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"numerica: ", result.stderr)

    def test_input_that_cannot_be_read(self):
        directory = os.open(".", os.O_RDONLY)
        try:
            result = subprocess.run([EXE], stdin=directory, capture_output=True,
                                    timeout=60)
        finally:
            os.close(directory)
        self.assertNotEqual(result.returncode, 0)
        self.assertEqual(result.stdout, render(TITLE + BASES))
        self.assertIn(b"numerica: ", result.stderr)


if __name__ == "__main__":
    EXE = sys.argv.pop(1)
    unittest.main()
