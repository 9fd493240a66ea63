#!/usr/bin/env python3
"""Runs every example of the manual pages and the READMEs, English and
Japanese, and compares what the program writes with what the example shows,
whole. A line that begins with "$ " is a command, run by sh with this
build's numerica first on the PATH, its standard output and standard error
together; the lines after it, up to the next command, are what it shows. A
dialogue is typed as it shows it: what follows each question is the line
typed. Manual pages are read as groff renders them, as man shows them.

The examples show the UTF-8 build's bytes. For the code page 932 builds,
a command's output is read in that encoding with CR LF taken as a line end,
as a console shows it (the shell's own lines end with LF); a dialogue's
bytes are compared exactly, in that encoding.

Usage: examples_test.py SOURCE_DIR path/to/numerica [--shift-jis]
                        [--wine PREFIX]
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile
import textwrap
import unittest

from console import BASES, TITLE, from_args

SOURCE, EXE, CONSOLE = None, None, None
MANUALS = ["man/numerica.1", "man/ja/numerica.1"]
READMES = ["README.md", "README.ja.md"]
NUMBER_QUESTION = re.compile(r"\d+進法の数 \(Enter のみを入れると終わり\) \? 0\.")


def manual_blocks(path):
    """The lines of each .EX block of a manual page, as groff renders them."""
    with open(path, encoding="utf-8") as page:
        source = page.read()
    # Marks around each block, rendered with it.
    source = re.sub(r"^\.EX$", ".EX\n\\\\&@@begin@@", source, flags=re.M)
    source = re.sub(r"^\.EE$", "\\\\&@@end@@\n.EE", source, flags=re.M)
    rendered = subprocess.run(
        ["groff", "-man", "-Tutf8", "-K", "utf8", "-rLL=200n"],
        input=source.encode(), capture_output=True, check=True).stdout
    text = re.sub(r".\x08", "", rendered.decode())  # no overstrikes
    return [textwrap.dedent(block).split("\n")
            for block in re.findall(r"@@begin@@\n(.*?)\n *@@end@@", text,
                                    re.S)]


def markdown_blocks(path):
    """The lines of each code block of a Markdown file, fenced or indented."""
    with open(path, encoding="utf-8") as readme:
        lines = readme.read().split("\n")
    blocks, at = [], 0
    while at < len(lines):
        if lines[at].startswith("```"):
            end = lines.index("```", at + 1)
            blocks.append(lines[at + 1:end])
            at = end + 1
        elif lines[at].startswith("    ") and (at == 0 or not lines[at - 1]):
            end = at
            while end < len(lines) and (lines[end].startswith("    ")
                                        or not lines[end]):
                end += 1
            block = [line[4:] for line in lines[at:end]]
            while block and not block[-1]:
                block.pop()
            blocks.append(block)
            at = end
        else:
            at += 1
    return blocks


def sessions(block):
    """(command, the text it shows) for each "$ " line of a block."""
    found = []
    for line in block:
        if line.startswith("$ "):
            found.append((line[2:], []))
        elif found:
            found[-1][1].append(line)
        else:
            raise AssertionError(f"a line before the first command: {line}")
    return [(command, "".join(line + "\n" for line in shown))
            for command, shown in found]


def dialogue(block):
    """What a dialogue example has the person type, and what the program
    writes for it: the screen without the lines typed and their Enter."""
    typed, written = [], ""
    text = "\n".join(block) + "\n"
    if not text.startswith(TITLE):
        written = TITLE  # the example may leave the title out
    for line in block:
        question = NUMBER_QUESTION.match(line)
        if line.startswith(BASES) or question:
            asked = BASES if line.startswith(BASES) else question.group()
            written += asked
            typed.append(line[len(asked):])
        else:
            written += line + "\n"
    return "".join(line + "\n" for line in typed), written


def examples(path):
    """The commands and the dialogues of a document."""
    blocks = (manual_blocks if path in MANUALS else markdown_blocks)(
        os.path.join(SOURCE, path))
    commands, dialogues = [], []
    for block in blocks:
        if any(line.startswith("$ ") for line in block):
            commands += sessions(block)
        elif any(line.startswith(BASES) for line in block):
            dialogues.append(dialogue(block))
    return commands, dialogues


class Examples(unittest.TestCase):
    def setUp(self):
        # `numerica` on the PATH: this build's, under its runner.
        self.bin = tempfile.TemporaryDirectory()
        wrapper = os.path.join(self.bin.name, "numerica")
        with open(wrapper, "w", encoding="utf-8") as script:
            script.write("#!/bin/sh\nexec " + shlex.join(
                [*CONSOLE.runner, os.path.abspath(EXE)]) + ' "$@"\n')
        os.chmod(wrapper, 0o755)
        self.env = dict(os.environ,
                        PATH=self.bin.name + os.pathsep + os.environ["PATH"])

    def tearDown(self):
        self.bin.cleanup()

    def shown(self, output):
        """The text a console shows for the bytes of a command's output."""
        if not CONSOLE.shift_jis:
            return output
        return output.decode(CONSOLE.encoding).replace("\r\n", "\n").encode()

    def test_examples(self):
        for path in MANUALS + READMES:
            commands, dialogues = examples(path)
            # A document whose examples were not found would pass unread.
            self.assertTrue(commands and dialogues, path)
            for command, shown in commands:
                with self.subTest(path=path, command=command):
                    # Windows takes its arguments as characters, which Wine
                    # gets in UTF-8.
                    encoding = "utf-8" if CONSOLE.runner else CONSOLE.encoding
                    result = subprocess.run(
                        ["sh", "-c", command.encode(encoding)], env=self.env,
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                        stderr=subprocess.STDOUT, timeout=120)
                    self.assertEqual(self.shown(result.stdout).decode(),
                                     shown)
            for typed, written in dialogues:
                with self.subTest(path=path, dialogue=typed):
                    result = subprocess.run(
                        [*CONSOLE.runner, EXE], input=CONSOLE.input(typed),
                        capture_output=True, timeout=120)
                    self.assertEqual(
                        (result.stdout, result.stderr, result.returncode),
                        (CONSOLE.output(written), b"", 0))


if __name__ == "__main__":
    SOURCE = sys.argv.pop(1)
    EXE, CONSOLE = from_args()
    unittest.main(argv=sys.argv[:1])
