#!/usr/bin/env python3
"""Builds the Debian package, checks what it holds and what it depends on,
has lintian check it where lintian is installed, unpacks it into a scratch
root and runs the installed binary on the worked dialogue. Skipped (status 77)
where there is no dpkg.

Usage: package_test.py BUILD_DIR [--shift-jis]
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

from console import BASES, TITLE, answer, from_args, number

SKIP = 77


def main():
    build, console = from_args()
    if not shutil.which("dpkg-deb") or not shutil.which("dpkg-shlibdeps"):
        print("no dpkg-deb or dpkg-shlibdeps here")
        sys.exit(SKIP)
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run(["cpack", "-G", "DEB", "--config",
                        os.path.join(build, "CPackConfig.cmake"), "-B", scratch],
                       check=True, capture_output=True, cwd=build)
        [deb] = glob.glob(os.path.join(scratch, "*.deb"))
        name = subprocess.run(["dpkg-deb", "-f", deb, "Package"], check=True,
                              capture_output=True, text=True).stdout.strip()

        contents = subprocess.run(["dpkg-deb", "-c", deb], check=True,
                                  capture_output=True, text=True).stdout
        for path in ["./usr/bin/numerica",
                     "./usr/share/man/man1/numerica.1.gz",
                     "./usr/share/man/ja/man1/numerica.1.gz",
                     f"./usr/share/doc/{name}/copyright",
                     f"./usr/share/doc/{name}/changelog.gz"]:
            if path not in contents.split():
                sys.exit(f"{path} missing from the package:\n{contents}")
        depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], check=True,
                                 capture_output=True, text=True).stdout
        if "libgmp10" not in depends:
            sys.exit(f"no libgmp10 among the dependencies: {depends}")

        lint = lintian(deb)

        root = os.path.join(scratch, "root")
        subprocess.run(["dpkg", "-x", deb, root], check=True)
        result = subprocess.run([os.path.join(root, "usr/bin/numerica")],
                                input=console.input("10 3\n5\n\n0 0\n"),
                                capture_output=True, timeout=60)
        expected = console.output(TITLE + BASES + number(10)
                                  + answer(3, "1/2", "'1") + number(10) + "\n"
                                  + BASES)
        if result.returncode != 0 or result.stdout != expected:
            sys.exit(f"installed binary: status {result.returncode}, "
                     f"output {result.stdout!r}")
    print(f"{os.path.basename(deb)}: contents, Depends ({depends.strip()}), "
          f"{lint} and the installed binary are right")


def lintian(deb):
    """Fails on any error or warning from lintian; says what was checked."""
    if not shutil.which("lintian"):
        return "lintian (not installed, not run)"
    result = subprocess.run(["lintian", "--fail-on", "error,warning", deb],
                            capture_output=True, text=True)
    tags = [line for line in result.stdout.splitlines()
            if line.startswith(("E:", "W:"))]
    if result.returncode != 0 or tags:
        sys.exit(f"lintian: status {result.returncode}\n{result.stdout}"
                 f"{result.stderr}")
    return "lintian"


if __name__ == "__main__":
    main()
