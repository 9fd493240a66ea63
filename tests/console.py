"""The program's texts, and how the build under test puts them into bytes.

The expected dialogues are written once, as text with "\\n" line ends;
`Console` renders them for the UTF-8 build or for the Shift_JIS (CP932,
CR LF) build.
"""
import os
import sys

TITLE = ("ヌメリカ（小数）\nｍ進法→ｎ進法\n\n"
         "循環小数の場合，循環節の直前に'をつけてください\n"
         "例 0.1234343434… は 0.12'34\n\n")
# What --help writes.
USAGE = """\
使い方: numerica [--help | --version]
        numerica [--] ｍ ｎ [数...]
ｍ進法の小数を既約分数とｎ進法の小数に正確に変換します。
引数を付けずに起動すると、基数と数を対話形式で尋ねます。
基数ｍ ｎ (2 から 36) に数を続けると、各数の既約分数とｎ進法の小数だけを
書いて終了します。数を付けなければ、標準入力から一行に一つずつ読みます
(空行は飛ばします)。数は 0. の後の桁で、0. から書いても構いません。
数の前後の空白とタブは飛ばします。
循環節の ' はシェルから守るため引用符で囲みます: numerica 10 2 "0.'3"
読めない数は標準エラー出力に、標準入力の行なら numerica:2: のように
行番号を、引数なら numerica:引数 4: のように位置を付けて示します。
オプションは基数より前に置きます。-- より後と基数より後の引数は、
オプションではなく基数や数として読みます。
  --help     この使い方を表示して終了します
  --version  バージョンを表示して終了します
終了ステータス: 0 正常、1 読めない数か読み書きの失敗、2 引数の誤り
"""
BASES = "何[2-36]進法から何[2-36]進法へ(範囲外の数を入れると終わり) [ｍ ｎ] ? "


def number(m):
    """An empty line, then the number question for base m."""
    return f"\n{m}進法の数 (Enter のみを入れると終わり) ? 0."


def answer(n, fraction, digits):
    return f"{fraction}\n{n}進法では 0.{digits}\n"


class Console:
    def __init__(self, shift_jis, runner=()):
        self.shift_jis = shift_jis
        self.runner = list(runner)  # what starts the executable, if anything
        self.encoding = "cp932" if shift_jis else "utf-8"
        self.line_end = "\r\n" if shift_jis else "\n"
        self.input_line_end = "\r" if shift_jis else "\n"
        # The system's words for a write to a full device (/dev/full): the
        # C library's, or Windows' own as Wine words them.
        self.disk_full = "Disk full." if runner else "No space left on device"
        # ... and for a write to a standard output that was closed.
        self.bad_handle = "Invalid handle." if runner else \
            "Bad file descriptor"

    def output(self, *pieces):
        """Bytes the program writes: text pieces rendered, bytes as they are."""
        return b"".join(
            p if isinstance(p, bytes)
            else p.replace("\n", self.line_end).encode(self.encoding)
            for p in pieces)

    def input(self, *pieces):
        """Bytes a user types, each "\\n" being Enter on this console."""
        return b"".join(
            p if isinstance(p, bytes)
            else p.replace("\n", self.input_line_end).encode(self.encoding)
            for p in pieces)

    def rejected(self, char):
        """How a rejected entry character is shown: whole in UTF-8, its first
        byte alone on the Shift_JIS console."""
        encoded = char.encode(self.encoding)
        return encoded[:1] if self.shift_jis else encoded

    def stray(self, raw):
        """How rejected bytes >= 0x80 that begin no character of the console
        are shown: as they are on the Shift_JIS console, as <XX> per byte on
        the UTF-8 console, so that a terminal takes them for no control."""
        if self.shift_jis:
            return raw
        return "".join(f"<{b:02X}>" for b in raw).encode()


def command(exe, console, *args):
    """The command line that runs `exe`, under the build's runner."""
    return [*console.runner, exe, *args]


def from_args():
    """The executable and the console of the build, from the command line:
    --shift-jis for the code page 932 console, --wine PREFIX for a Windows
    build run under Wine with its prefix in the folder PREFIX."""
    args = sys.argv[1:]
    shift_jis = "--shift-jis" in args
    runner = []
    if "--wine" in args:
        at = args.index("--wine")
        os.environ["WINEPREFIX"] = args[at + 1]
        del args[at:at + 2]
        runner = [os.path.join(os.path.dirname(os.path.abspath(__file__)),
                               "..", "scripts", "wine")]
    exe = [a for a in args if a != "--shift-jis"][0]
    return exe, Console(shift_jis, runner)
