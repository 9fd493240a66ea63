#!/usr/bin/env python3
"""Drives the real numerica executable: bytes in; bytes and exit status out.

Usage: dialogue_test.py path/to/numerica [--shift-jis]
"""
import contextlib
import decimal
import os
import random
import subprocess
import sys
import tempfile
import threading
import unittest
from fractions import Fraction

from console import BASES, TITLE, USAGE, answer, command, from_args, number

EXE, CONSOLE = None, None
UTF8, SHIFT_JIS = "utf8", "shift_jis"


def cases(c):
    """(name, input pieces, output pieces after the title, builds) for the
    console `c`; every run ends with status 0."""
    tenth = answer(2, "1/10", "0'0011")
    worked = BASES + number(10) + answer(3, "1/2", "'1") + number(10) + "\n" + BASES
    end = number(10) + "\n" + BASES
    table = [
        ("worked dialogue", ["10 3\n5\n\n0 0\n"], [worked]),
        ("a base out of range at once", ["1 10\n"], [BASES]),
        ("second base on the next line", ["10\n2\n1\n"],
         [BASES + number(10) + tenth + end]),
        ("rest of the base line discarded", ["10 2 5\n1\n"],
         [BASES + number(10) + tenth + end]),
        *[(f"base token {t}", [f"{t} 2\n1\n"], [BASES + number(10) + tenth + end])
          for t in ["$A", "0xA", "xa", "+10", "010"]],
        *[(f"quiet end on {line}", [line + "\n5\n"], [BASES])
          for line in ["300 2", "-3 2", "2 37", "0 0", "$FFFFFFFF 2",
                       "99999999999 2", "8589934592 2", "2 $123456789"]],
        ("the shortest form", ["10 10\n12'33\n"],
         [BASES + number(10) + answer(10, "37/300", "12'3") + end]),
        ("input ends at the number question", ["10 2\n"], [BASES + end]),
        ("no line end after the last entry", ["10 3\n5"], [worked]),
        ("failed entries", ["10 2\n \nA\n0.5\n''\n1'2'3\n1\n"],
         [BASES + number(10) + "<U+0020> は使えません\n" + number(10)
          + "A は使えません\n" + number(10) + ". は使えません\n" + number(10)
          + "' は循環節の直前にだけつけてください\n" + number(10)
          + "' は循環節の直前にだけつけてください\n" + number(10) + tenth + end]),
        ("lower case is no digit", ["16 10\na\nFF\n"],
         [BASES + number(16) + "a は使えません\n" + number(16)
          + answer(10, "255/256", "99609375") + number(16) + "\n" + BASES]),
        ("the value 1", ["10 10\n'9\n99'999\n\n2 2\n1'1\n\n10 36\n'9\n"],
         [BASES + number(10) + answer(10, "1/1", "'9") + number(10)
          + answer(10, "1/1", "'9") + number(10) + "\n" + BASES + number(2)
          + answer(2, "1/1", "'1") + number(2) + "\n" + BASES + number(10)
          + answer(36, "1/1", "'Z") + end]),
        ("an answer too long to write", ["10 2\n'00000000000000000001\n1\n"],
         [BASES + number(10) + "1/99999999999999999999\n"
          "2進法では 10000000 桁を超えるため表示できません\n" + number(10)
          + tenth + end]),
        ("an entry far beyond 32 bits", ["10 10\n" + "9" * 300 + "\n"],
         [BASES + number(10)
          + answer(10, "9" * 300 + "/1" + "0" * 300, "9" * 300) + end]),
        ("a token cut at 32 bytes", ["0" * 30 + "10" + "3\n5\n"], [worked]),
        ("an invalid base token", ["abc 3\n10 1.5 7\n10 3\n5\n"],
         [BASES + "abc は使えません\n\n" + BASES + "1.5 は使えません\n\n"
          + worked]),
        ("an invalid token at the end of input", ["+$5"],
         [BASES + "+$5 は使えません\n\n" + BASES]),
        ("0x1A ends input for good", ["10 3\n5\x1a\n7\n"], [worked]),
        ("0x1A inside the base line", ["10\x1a 3\n"], [BASES]),
        ("a double-byte character", ["10 3\n５\nあ1\n"],
         [BASES + number(10), c.rejected("５"), " は使えません\n" + number(10),
          c.rejected("あ"), " は使えません\n" + end]),
        ("stray bytes shown alone", ["10 3\n", b"\xff", "\n", b"\xe3\x81", "\n"],
         [BASES + number(10), c.stray(b"\xff"), " は使えません\n" + number(10),
          c.stray(b"\xe3"), " は使えません\n" + end]),
        # Nothing rejected can work as a control sequence on the terminal.
        ("control bytes in caret notation",
         ["10 3\n\x1b[A\n\x7f\n\x00\n\t5\n\x01\n"],
         [BASES + number(10) + "^[ は使えません\n" + number(10)
          + "^? は使えません\n" + number(10) + "^@ は使えません\n" + number(10)
          + "^I は使えません\n" + number(10) + "^A は使えません\n" + end]),
        ("malformed UTF-8 as hex",
         ["10 3\n", b"\xc2\x9b\n\x80\n\xe3\x81\xc0\n\xf5\x80\x80\x80\n"
          b"\xf0\x80\x80\x80\n\xc3\xa9\n"],
         [BASES + number(10) + "<C2><9B> は使えません\n" + number(10)
          + "<80> は使えません\n" + number(10) + "<E3> は使えません\n" + number(10)
          + "<F5> は使えません\n" + number(10) + "<F0> は使えません\n" + number(10)
          + "é は使えません\n" + end], {UTF8}),
        ("characters that show nothing named by code point",
         ["10 3\n", b"\xc2\xa05\n\xe2\x80\x8b\n\xe3\x80\x80\n"],
         [BASES + number(10) + "<U+00A0> は使えません\n" + number(10)
          + "<U+200B> は使えません\n" + number(10) + "<U+3000> は使えません\n"
          + end], {UTF8}),
        # Files saved by some Windows editors begin with one.
        ("a byte order mark at the start is skipped",
         [b"\xef\xbb\xbf10 3\n5\n\n0 0\n"], [worked], {UTF8}),
        ("a byte order mark later is rejected",
         ["10 3\n", b"\xef\xbb\xbf5\n"],
         [BASES + number(10) + "<U+FEFF> は使えません\n" + end], {UTF8}),
        ("a base token shown safely", [b"\x7fab 3", "\n", b"\xc3\xa9\x80\x9b 3", "\n"],
         [BASES + "^?ab は使えません\n\n" + BASES, b"\xc3\xa9",
          c.stray(b"\x80\x9b"), " は使えません\n\n" + BASES]),
        # Line ends typed as raw bytes, whatever the console's own.
        ("CR line ends", [b"10 3\r5\r\r0 0\r"], [worked]),
        ("CR LF line ends", [b"10 3\r\n5\r\n\r\n0 0\r\n"], [worked]),
        ("LF line ends", [b"10 3\n5\n\n0 0\n"], [worked], {UTF8}),
        ("a lone LF is an ordinary byte", [b"10\n3\r5\n6\r\r0 0\r"],
         [BASES + number(10) + "^J は使えません\n" + end],
         {SHIFT_JIS}),
    ]
    return [(name, stdin, expected, rest[0] if rest else {UTF8, SHIFT_JIS})
            for name, stdin, expected, *rest in table]


def long_answers():
    """(name, m, n, entry, fraction, digits) whose answers are longer than the
    program's output block of 64 KiB, or just fit it, worked out here apart
    from the program: powers of 5 in decimal arithmetic, bits regrouped,
    long division by a small prime."""
    sys.set_int_max_str_digits(0)
    exact = decimal.Context(prec=decimal.MAX_PREC, Emax=decimal.MAX_EMAX)

    def power(base, k):
        return str(exact.power(decimal.Decimal(base), k))

    def period(q, base):  # the recurring digits of 1/q, for a base up to 10
        digits, r = [], 1
        while True:
            digit, r = divmod(r * base, q)
            digits.append(str(digit))
            if r == 1:
                return "".join(digits)

    rng = random.Random(18)
    decimal_run = "".join(rng.choice("0123456789") for _ in range(69_999)) + "7"
    hex_run = "".join(rng.choice("0123456789ABCDEF") for _ in range(69_999)) + "B"
    hex_value = Fraction(int(hex_run, 16), 16 ** len(hex_run))
    return [
        # 2**-k has k decimal digits: the block size and either side of it.
        *[(f"2**-{k} in base 10", 2, 10, "0" * (k - 1) + "1",
           "1/" + power(2, k), power(5, k).zfill(k))
          for k in [65_535, 65_536, 65_537, 1_000_000]],
        # 1/65537 recurs with period 65536 in base 3 and in base 10.
        *[(f"1/65537 from base {m} to {n}", m, n, "'" + period(65_537, m),
           "1/65537", "'" + period(65_537, n)) for m, n in [(3, 10), (10, 3)]],
        ("70000 digits in the same base", 10, 10, decimal_run,
         str(Fraction(int(decimal_run), 10 ** len(decimal_run))), decimal_run),
        ("70000 hexadecimal digits in binary", 16, 2, hex_run,
         str(hex_value), bin(hex_value.numerator)[2:].zfill(4 * len(hex_run))),
    ]


def first_difference(got, want):
    """Where two long outputs part, shown briefly."""
    at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b),
              min(len(got), len(want)))
    return (f"{len(got)} bytes instead of {len(want)}; from byte {at}: "
            f"{got[at:at + 60]!r} instead of {want[at:at + 60]!r}")


def feed(pipe, first, then, times):
    """Writes `first`, then `then` `times` times (for ever if None), and
    closes the pipe; stops early when the reader has gone."""
    with pipe, contextlib.suppress(BrokenPipeError):
        pipe.write(first)
        while times is None or times > 0:
            pipe.write(then)
            times = None if times is None else times - 1


class Dialogue(unittest.TestCase):
    def test_cases(self):
        build = SHIFT_JIS if CONSOLE.shift_jis else UTF8
        for name, stdin, expected, builds in cases(CONSOLE):
            if build not in builds:
                continue
            with self.subTest(name):
                result = subprocess.run(EXE, input=CONSOLE.input(*stdin),
                                        capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout,
                                 CONSOLE.output(TITLE, *expected))
                self.assertEqual(result.stderr, b"")

    def test_long_answers(self):
        for name, m, n, entry, fraction, digits in long_answers():
            with self.subTest(name):
                result = subprocess.run(
                    EXE, input=CONSOLE.input(f"{m} {n}\n{entry}\n"),
                    capture_output=True, timeout=600)
                self.assertEqual(result.returncode, 0, result.stderr)
                want = CONSOLE.output(TITLE + BASES + number(m)
                                      + answer(n, fraction, digits) + number(m)
                                      + "\n" + BASES)
                self.assertTrue(result.stdout == want,
                                first_difference(result.stdout, want))

    def test_command_line(self):
        usage = CONSOLE.output(USAGE)
        hint = "（使い方は numerica --help で表示します）\n"
        unknown = "numerica: 不明な引数です: "
        bad_base = "numerica: 基数は 2 から 36 の整数です: "
        for args, status, out, err in [
                (["--help"], 0, usage, b""),
                (["--version"], 0, CONSOLE.output("numerica 1.0.0\n"), b""),
                (["--bogus"], 2, b"", CONSOLE.output(unknown + "--bogus" + hint)),
                (["--help", "x"], 2, b"", CONSOLE.output(unknown + "x" + hint)),
                (["--version", "x"], 2, b"", CONSOLE.output(unknown + "x" + hint)),
                (["\x1b[2J", "2"], 2, b"",
                 CONSOLE.output(bad_base + "^[[2J" + hint)),
        ]:
            with self.subTest(args):
                result = subprocess.run([*EXE, *args], input=b"10 3\n5\n",
                                        capture_output=True, timeout=60)
                self.assertEqual(
                    (result.stdout, result.stderr, result.returncode),
                    (out, err, status))

    def test_usage_that_cannot_be_written(self):
        for option in ["--help", "--version"]:
            with self.subTest(option), open("/dev/full", "wb") as full:
                result = subprocess.run([*EXE, option], stdout=full,
                                        stderr=subprocess.PIPE, timeout=60)
                self.assertEqual((result.stderr, result.returncode), (
                    CONSOLE.output("numerica: 出力に書き込めません: ",
                                   CONSOLE.disk_full, "\n"), 1))

    def test_output_that_cannot_be_written(self):
        # Input that never ends must not keep the program going either.
        for name, times in [("finite", 1), ("endless", None)]:
            with self.subTest(name), open("/dev/full", "wb") as full, \
                    tempfile.TemporaryFile() as err:
                process = subprocess.Popen(EXE, stdin=subprocess.PIPE,
                                           stdout=full, stderr=err, bufsize=0)
                feeder = threading.Thread(target=feed, args=(
                    process.stdin, CONSOLE.input("10 2\n"),
                    CONSOLE.input("1\n" * 1000), times))
                feeder.start()
                try:
                    process.wait(timeout=60)
                finally:
                    process.kill()
                    feeder.join()
                err.seek(0)
                message = err.read()
                self.assertEqual((message, process.returncode), (
                    CONSOLE.output("numerica: 出力に書き込めません: ",
                                   CONSOLE.disk_full, "\n"), 1))

    def test_standard_output_closed(self):
        result = subprocess.run(EXE, input=CONSOLE.input("10 3\n5\n\n0 0\n"),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                preexec_fn=lambda: os.close(1), timeout=60)
        self.assertEqual((result.stderr, result.returncode), (
            CONSOLE.output("numerica: 出力に書き込めません: ",
                           CONSOLE.bad_handle, "\n"), 1))

    def test_reader_gone(self):
        # Enough answers to fill the pipe after its reader has left.
        batch = CONSOLE.input("10 2\n" + "1\n" * 100_000 + "\n0 0\n")
        process = subprocess.Popen(EXE, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        process.stdout.close()
        _, err = process.communicate(batch, timeout=60)
        self.assertEqual(process.returncode, 1)
        self.assertTrue(err.startswith(b"numerica: "), err)

    def test_standard_input_closed(self):
        result = subprocess.run(EXE, stdin=subprocess.DEVNULL,
                                capture_output=True, preexec_fn=lambda: os.close(0),
                                timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, CONSOLE.output(TITLE + BASES))
        self.assertTrue(result.stderr.startswith(b"numerica: "), result.stderr)

    def test_input_that_cannot_be_read(self):
        directory = os.open(".", os.O_RDONLY)
        try:
            result = subprocess.run(EXE, stdin=directory, capture_output=True,
                                    timeout=60)
        finally:
            os.close(directory)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, CONSOLE.output(TITLE + BASES))
        self.assertTrue(result.stderr.startswith(b"numerica: "), result.stderr)


if __name__ == "__main__":
    exe, CONSOLE = from_args()
    EXE = command(exe, CONSOLE)  # the command line that runs the build
    unittest.main(argv=sys.argv[:1])
