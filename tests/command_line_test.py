#!/usr/bin/env python3
"""The one-shot forms, `numerica M N ENTRY...` and `numerica M N` reading
entries on stdin, run as the shell runs them: arguments and bytes in; stdout,
stderr and exit status out, each compared whole.

Usage: command_line_test.py path/to/numerica [--shift-jis] [--wine PREFIX]
"""
import os
import random
import subprocess
import sys
import unittest

from console import BASES, TITLE, answer, command, from_args, number

EXE, CONSOLE = None, None
DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
HINT = "（使い方は numerica --help で表示します）\n"
TENTH = answer(2, "1/10", "0'0011")


def wine():
    return bool(CONSOLE.runner)


def argument(text):
    """An argument as the shell hands it over: Windows takes the characters
    (Wine gets them in UTF-8); a POSIX program gets the console's bytes."""
    if wine() or isinstance(text, bytes):
        return text
    return text.encode(CONSOLE.encoding)


def run(args, stdin=b"", **options):
    options.setdefault("stdout", subprocess.PIPE)
    options.setdefault("stderr", subprocess.PIPE)
    return subprocess.run(command(EXE, CONSOLE, *map(argument, args)),
                          input=stdin, timeout=120, **options)


def cases(c):
    """(name, arguments, stdin pieces, stdout pieces, stderr pieces, status)
    for the console `c`."""
    bad_base = "numerica: 基数は 2 から 36 の整数です: "
    unknown = "numerica: 不明な引数です: "
    missing = "numerica: 変換先の基数ｎがありません" + HINT
    return [
        ("one entry", ["10", "2", "1"], [], [TENTH], [], 0),
        ("entries in order", ["10", "3", "5", "'3", "0"], [],
         [answer(3, "1/2", "'1") + answer(3, "1/3", "1")
          + answer(3, "0/1", "0")], [], 0),
        ("a leading 0.", ["10", "10", "0.12'33", "12'33"], [],
         [answer(10, "37/300", "12'3") * 2], [], 0),
        ("0. alone is zero", ["10", "2", "0."], [], [answer(2, "0/1", "0")],
         [], 0),
        ("an empty entry is no entry", ["10", "2", "", " \t", "1"], [],
         [TENTH], [], 0),
        ("blanks and tabs around an entry", ["10", "2", " 1", "1\t",
                                             "\t 0.1 \t"], [], [TENTH * 3],
         [], 0),
        ("the base tokens of the dialogue", ["$A", "0x2", "1"], [], [TENTH],
         [], 0),
        ("blanks around a base", [" 10", "2\t", "1"], [], [TENTH], [], 0),
        ("rejected entries named by their arguments, the others answered",
         ["10", "2", "A", "1", "1'2'3", "0.0.1", "1 2", "0. 1"], [], [TENTH],
         ["numerica:引数 3: A は使えません\n"
          "numerica:引数 5: ' は循環節の直前にだけつけてください\n"
          "numerica:引数 6: . は使えません\n"
          "numerica:引数 7: <U+0020> は使えません\n"
          "numerica:引数 8: <U+0020> は使えません\n"], 1),
        ("a control byte in caret notation", ["10", "2", "\x1b[2J"], [], [],
         ["numerica:引数 3: ^[ は使えません\n"], 1),
        ("an answer over the limit is an answer",
         ["10", "2", "'00000000000000000001"], [],
         ["1/99999999999999999999\n"
          "2進法では 10000000 桁を超えるため表示できません\n"], [], 0),
        *[("bases " + " ".join(map(repr, args)), args, [], [],
           [bad_base + shown + HINT], 2)
          for args, shown in [(["1", "2", "3"], "1"), (["10", "37", "1"], "37"),
                              (["x", "2", "1"], "x"), (["10", "0"], "0"),
                              (["10", "2.5", "1"], "2.5"), (["-10", "2"], "-10"),
                              (["99999999999", "2", "1"], "99999999999"),
                              (["10", "", "1"], ""), (["１０", "2", "1"], "１０"),
                              (["1 0", "2", "1"], "1<U+0020>0"),
                              (["10 2", "1"], "10<U+0020>2"),
                              (["0" * 31 + "10", "2", "1"], "0" * 31 + "10"),
                              (["x", "2"], "x"), (["x"], "x")]],
        ("a base of 32 bytes", ["0" * 30 + "10", "2", "1"], [], [TENTH], [], 0),
        ("a base alone", ["10"], [], [], [missing], 2),
        ("a base alone after --", ["--", "10"], [], [], [missing], 2),
        ("an option the program lacks", ["--bogus", "2", "1"], [], [],
         [unknown + "--bogus" + HINT], 2),
        ("-- ends the options", ["--", "10", "2", "1", "A"], [], [TENTH],
         ["numerica:引数 5: A は使えません\n"], 1),
        ("an option after -- is an operand", ["--", "--help", "2", "1"], [],
         [], [bad_base + "--help" + HINT], 2),
        ("an option after the operands is an entry",
         ["10", "2", "0.1", "--help"], [], [TENTH],
         ["numerica:引数 4: - は使えません\n"], 1),
        ("-- alone starts the dialogue", ["--"], ["0 0\n"], [TITLE + BASES],
         [], 0),
        ("entries on stdin", ["10", "3"], ["5\n\n0.'3\n\n\n1\n"],
         [answer(3, "1/2", "'1") + answer(3, "1/3", "1")
          + answer(3, "1/10", "'0022")], [], 0),
        ("rejected lines named by their numbers", ["10", "2"],
         ["A\n1\n\n1'2'3\n"], [TENTH],
         ["numerica:1: A は使えません\n"
          "numerica:4: ' は循環節の直前にだけつけてください\n"], 1),
        ("blanks and tabs around a line", ["10", "2"],
         ["1 \n\t2\n \t\n\t0.1\t\n1 2\n"],
         [TENTH + answer(2, "1/5", "'0011") + TENTH],
         ["numerica:5: <U+0020> は使えません\n"], 1),
        ("no line end after the last entry", ["10", "2"], ["1"], [TENTH],
         [], 0),
        ("nothing on stdin", ["10", "2"], [], [], [], 0),
        ("0x1A ends stdin", ["10", "2"], ["1\n\x1a1\n"], [TENTH], [], 0),
        # In every build, whatever the console's own line end.
        ("LF, CR LF and CR end lines", ["10", "2"], [b"1\n1\r\n1\r\r\n1"],
         [TENTH * 4], [], 0),
        ("lines counted at every line end", ["10", "2"],
         [b"1\n\r\n\r2x\n1\rx"], [TENTH * 2],
         ["numerica:4: x は使えません\nnumerica:6: x は使えません\n"], 1),
        ("a character rejected on stdin", ["10", "3"], ["５\n"], [],
         ["numerica:1: ", c.rejected("５"), " は使えません\n"], 1),
    ]


def dialogue_answers(pairs, text):
    """What the dialogue wrote for each base pair, with its title and prompts
    taken out: the lines each entry got, in order."""
    c = CONSOLE
    start, bases = c.output(TITLE + BASES), c.output(BASES)
    assert text.startswith(start), text
    # After each pair's entries, an empty entry, its line end and the next
    # base question.
    parts = text[len(start):].split(bases)
    assert len(parts) == len(pairs) + 1 and not parts[-1], text
    return [part.replace(c.output(number(m)), b"")[:-len(c.line_end)]
            for (m, _, _), part in zip(pairs, parts)]


def with_where(answers, where):
    """The dialogue's lines for a list of entries, each diagnostic after
    where(i), i being its entry's index; and whether there was one."""
    c = CONSOLE
    end = c.output("\n")
    lines = answers.split(end)
    assert lines.pop() == b"", answers
    want, rejected, i = b"", False, 0
    while lines:
        line = lines.pop(0)
        if line.endswith(c.output(" は使えません")) or \
                line == c.output("' は循環節の直前にだけつけてください"):
            want += c.output(where(i)) + line + end
            rejected = True
        else:  # the fraction, then the answer
            want += line + end + lines.pop(0) + end
        i += 1
    return want, rejected


class CommandLine(unittest.TestCase):
    def test_cases(self):
        c = CONSOLE
        for name, args, stdin, out, err, status in cases(c):
            with self.subTest(name):
                result = run(args, c.input(*stdin))
                self.assertEqual(
                    (result.stdout, result.stderr, result.returncode),
                    (c.output(*out), c.output(*err), status))

    def test_typed_characters_named_as_typed(self):
        # Named whole, as typed: in the UTF-8 build and on Windows, where a
        # character that code page 932 lacks is written <U+XXXX> into a
        # pipe. The POSIX Shift_JIS build names the byte, as at its terminal.
        c = CONSOLE
        table = [("１", "１" if wine() or not c.shift_jis else c.rejected("１")),
                 ("あ1", "あ" if wine() or not c.shift_jis else c.rejected("あ"))]
        if wine():
            table += [("é", "<U+00E9>"), ("😀", "<U+1F600>")]
        elif not c.shift_jis:
            table += [("é", "é"), (b"\xe3\x81", "<E3>")]
        for entry, named in table:
            with self.subTest(entry):
                result = run(["10", "2", entry, "1"])
                self.assertEqual(
                    (result.stdout, result.stderr, result.returncode),
                    (c.output(TENTH),
                     c.output("numerica:引数 3: ", named, " は使えません\n"), 1))

    def test_same_answers_as_the_dialogue(self):
        # Random base pairs and entries, some rejected: each one-shot form,
        # its diagnostics in the same stream, writes what the dialogue writes
        # without its title and prompts.
        seed = random.randrange(1 << 32)
        rng = random.Random(seed)
        pairs = []
        for _ in range(12):
            m, n = rng.randint(2, 36), rng.randint(2, 36)
            entries = []
            for _ in range(rng.randint(1, 8)):
                head = "".join(rng.choice(DIGITS[:m])
                               for _ in range(rng.randint(0, 8)))
                tail = "".join(rng.choice(DIGITS[:m])
                               for _ in range(rng.randint(0, 3)))
                entry = head + ("'" + tail if rng.random() < 0.6 else "")
                if rng.random() < 0.15:
                    # A blank only inside, where the one-shot forms keep it.
                    wrong = rng.choice("a.'-Z " if len(entry) > 1 else "a.'-Z")
                    at = rng.randint(*(1, len(entry) - 1) if wrong == " "
                                     else (0, len(entry)))
                    entry = entry[:at] + wrong + entry[at:]
                # "0." would be the leading 0. of the one-shot forms.
                if entry and not entry.startswith("0."):
                    entries.append(entry)
            pairs.append((m, n, entries))
        dialogue = run([], CONSOLE.input("".join(
            f"{m} {n}\n" + "".join(e + "\n" for e in entries) + "\n"
            for m, n, entries in pairs) + "0 0\n"))
        self.assertEqual(dialogue.returncode, 0, dialogue.stderr)
        for (m, n, entries), answers in zip(
                pairs, dialogue_answers(pairs, dialogue.stdout)):
            # With blanks and tabs around, which the one-shot forms skip.
            given = [rng.choice(["", " ", "\t", " \t"])
                     + rng.choice(["", "0."]) + e
                     + rng.choice(["", " ", "\t", "\t "]) for e in entries]
            for form, args, stdin, where in [
                    ("arguments", [str(m), str(n), *given], "",
                     lambda i: f"numerica:引数 {i + 3}: "),
                    ("stdin", [str(m), str(n)],
                     "".join(e + "\n" for e in given),
                     lambda i: f"numerica:{i + 1}: ")]:
                with self.subTest(seed=seed, m=m, n=n, entries=entries,
                                  form=form):
                    want, rejected = with_where(answers, where)
                    result = run(args, CONSOLE.input(stdin),
                                 stderr=subprocess.STDOUT)
                    self.assertEqual(result.stdout, want)
                    self.assertEqual(result.returncode, 1 if rejected else 0)

    def test_output_that_cannot_be_written(self):
        for name, args, stdin in [("arguments", ["10", "2", "1"], ""),
                                  ("stdin", ["10", "2"], "1\n" * 1000)]:
            with self.subTest(name), open("/dev/full", "wb") as full:
                result = run(args, CONSOLE.input(stdin), stdout=full)
                self.assertEqual((result.stderr, result.returncode), (
                    CONSOLE.output("numerica: 出力に書き込めません: ",
                                   CONSOLE.disk_full, "\n"), 1))

    def test_input_that_cannot_be_read(self):
        directory = os.open(".", os.O_RDONLY)
        try:
            result = subprocess.run(command(EXE, CONSOLE, "10", "2"),
                                    stdin=directory, capture_output=True,
                                    timeout=120)
        finally:
            os.close(directory)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.startswith(
            CONSOLE.output("numerica: 入力を読めません: ")), result.stderr)
        if not wine():  # Wine gives its own words for it
            self.assertEqual(result.stderr, CONSOLE.output(
                "numerica: 入力を読めません: Is a directory\n"))


if __name__ == "__main__":
    exe, CONSOLE = from_args()
    EXE = exe
    unittest.main(argv=sys.argv[:1])
