#!/usr/bin/env python3
"""Checks of the Windows build: the .exe imports only Windows' own DLLs, the
console's conversion of every text to UTF-16 agrees with Python's cp932
codec, and the ZIP holds what it should, with an .exe that runs.

Usage: windows_test.py BUILD_DIR OBJDUMP CONSOLE_TEXTS_EXE --shift-jis --wine PREFIX
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile

from console import BASES, TITLE, answer, command, from_args, number

BUILD, OBJDUMP, EXE, CONSOLE = None, None, None, None
# Part of every Windows: the kernel and the C runtime, nothing to ship.
WINDOWS_DLLS = {"kernel32.dll", "msvcrt.dll"}
ZIP_NAME = "numerica-1.0.0-win64.zip"
ZIP_FILES = {"numerica.exe", "README.md", "README.ja.md", "LICENSE"}


class Windows(unittest.TestCase):
    def test_imports_only_windows_dlls(self):
        exe = os.path.join(BUILD, "numerica.exe")
        dump = subprocess.run([OBJDUMP, "-p", exe], check=True,
                              capture_output=True, text=True).stdout
        dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)}
        self.assertTrue(dlls, dump)
        self.assertLessEqual(dlls, WINDOWS_DLLS)

    def test_every_text_in_utf16(self):
        result = subprocess.run(command(EXE, CONSOLE), check=True,
                                capture_output=True)
        lines = result.stdout.decode("ascii").splitlines()
        self.assertTrue(lines)
        for line in lines:
            text, wide, back = (bytes.fromhex(part) for part in line.split(" "))
            with self.subTest(text.decode("cp932")):
                self.assertEqual(wide.decode("utf-16-le"), text.decode("cp932"))
                self.assertEqual(back, text)

    def test_zip(self):
        with tempfile.TemporaryDirectory() as scratch:
            subprocess.run(["cpack", "-G", "ZIP", "--config",
                            os.path.join(BUILD, "CPackConfig.cmake"),
                            "-B", scratch],
                           check=True, capture_output=True, cwd=BUILD)
            with zipfile.ZipFile(os.path.join(scratch, ZIP_NAME)) as archive:
                names = {n.split("/", 1)[1] for n in archive.namelist()
                         if not n.endswith("/")}
                self.assertEqual(names, ZIP_FILES)
                # Apart from CPack's own scratch files, which hold another
                # numerica.exe.
                unzipped = os.path.join(scratch, "unzipped")
                archive.extractall(unzipped)
            [exe] = [os.path.join(root, "numerica.exe")
                     for root, _, files in os.walk(unzipped)
                     if "numerica.exe" in files]
            result = subprocess.run(command(exe, CONSOLE),
                                    input=CONSOLE.input("10 3\n5\n\n0 0\n"),
                                    capture_output=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, CONSOLE.output(
            TITLE + BASES + number(10) + answer(3, "1/2", "'1") + number(10)
            + "\n" + BASES))


if __name__ == "__main__":
    BUILD, OBJDUMP = sys.argv[1:3]
    del sys.argv[1:3]
    EXE, CONSOLE = from_args()
    unittest.main(argv=sys.argv[:1])
