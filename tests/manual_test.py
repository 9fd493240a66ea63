#!/usr/bin/env python3
"""Renders each manual page with groff, as man does, and fails on any warning,
on a missing section, or, in the Japanese page, on a blank after 。, 、 or ）
(Japanese puts none there; a line break in the source makes one).

Usage: manual_test.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys

PAGES = {
    "man/numerica.1": ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "TEXTS",
                       "ENVIRONMENT", "FILES", "EXAMPLES", "EXIT STATUS",
                       "LIMITS"],
    "man/ja/numerica.1": ["名前", "書式", "説明", "オプション", "環境変数",
                          "ファイル", "例", "終了ステータス", "制限"],
}
JAPANESE_PAGES = {"man/ja/numerica.1"}
STRAY_BLANK = re.compile(r"[。、）] ")


def main():
    source = sys.argv[1]
    for page, sections in PAGES.items():
        path = os.path.join(source, page)
        for width in ("60n", "78n", "100n"):
            result = subprocess.run(
                ["groff", "-man", "-Tutf8", "-K", "utf8", "-ww", f"-rLL={width}"],
                stdin=open(path, "rb"), capture_output=True)
            if result.returncode != 0 or result.stderr:
                sys.exit(f"{page} at line length {width}:\n"
                         f"{result.stderr.decode(errors='replace')}")
            text = re.sub(r".\x08", "", result.stdout.decode())  # no overstrikes
            for line in text.splitlines():
                if page in JAPANESE_PAGES and STRAY_BLANK.search(line):
                    sys.exit(f"{page} at line length {width}: a blank after "
                             f"Japanese punctuation:\n{line}")
        for section in sections:
            if f"\n{section}\n" not in text:
                sys.exit(f"{page}: no section {section}")
    print("manual pages render without warnings")


if __name__ == "__main__":
    main()
