"""The table of an entry's work at a console, one for both platforms: the
POSIX terminal (terminal_work_test.py) and Wine's console
(windows_work_test.py) run the same cases through tests/work_driver.cc.

Each case's work writes its chunks with a silence after each but the last,
which the test ends. After a second of silence the busy text shows on a line
of its own; whatever comes next leaves no trace of it. It never shows after
output that stopped mid-line, nor in a window too narrow for it.
"""
import time
import unicodedata

BUSY = "計算中… (Ctrl-C で中止)"
CTRL_C = "\x03"
GO = None  # ends the work's silence: it writes its next chunk
DIE = "DIE"  # a chunk that ends the work at once, as a child that dies
DONE, CANCELLED = "end: done\n", "end: cancelled\n"
HALF = "1/2\n3進法では 0.'1\n"
# Seconds of silence after which the busy text must have shown if it ever
# will: well past the second the console waits.
QUIET = 2.5
# Seconds within which the busy text must not show: half the second the
# console waits, counted from a moment before the silence began, so that a
# slow machine only shows it later.
EARLY = 0.5


def assert_not_early(read, showing, since):
    """Renders the screen with read(seconds) for EARLY seconds from `since`,
    a moment before the silence began, and fails if `showing()` (the busy
    text of this silence on the screen) holds meanwhile."""
    deadline = since + EARLY
    while (left := deadline - time.monotonic()) > 0:
        read(left)
        # What was read before the deadline was written before it.
        if time.monotonic() < deadline and showing():
            raise AssertionError("the busy text came before a second of "
                                 "silence")


def busy_width(cp932):
    """The columns the busy text takes: a CP932 console gives each byte a
    column; a UTF-8 terminal two to a wide character."""
    if cp932:
        return len(BUSY.encode("cp932"))
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1
               for c in BUSY)


def cases(columns, busy):
    """(name, window columns, chunks, first screen, steps) in a window
    `columns` wide, for a busy text `busy` columns wide. The first screen is
    what the silence after the first chunk shows; each step is GO or keys
    typed, and the screen that follows. The last step's screen is the one
    the driver leaves as it ends."""
    return [
        # Where the answer will go, and then as if it had never been there.
        ("silence first", columns, ["", HALF], BUSY, [(GO, HALF + DONE)]),
        ("a first line, then silence", columns, ["1/2\n", "3進法では 0.'1\n"],
         "1/2\n" + BUSY, [(GO, HALF + DONE)]),
        ("silence twice", columns, ["", "1/2\n", "3進法では 0.'1\n"], BUSY,
         [(GO, "1/2\n" + BUSY), (GO, HALF + DONE)]),
        ("an answer without a line end", columns, ["", "1/2"], BUSY,
         [(GO, "1/2\n" + DONE)]),
        ("output stopped mid-line", columns, ["1/", "2\n"], "1/",
         [(GO, "1/2\n" + DONE)]),
        ("Ctrl-C after output stopped mid-line", columns, ["1/", "2\n"], "1/",
         [(CTRL_C, "1/\n" + CANCELLED)]),
        ("the child dying mid-answer", columns, ["1/", DIE], "1/",
         [(GO, "1/\n" + DONE)]),
        ("the child dying while the busy text shows", columns,
         ["1/2\n", DIE], "1/2\n" + BUSY, [(GO, "1/2\n" + DONE)]),
        ("a window one column wider than the text", busy + 1,
         ["", "1/2\n"], BUSY, [(GO, "1/2\n" + DONE)]),
        ("a window as wide as the text", busy, ["", "1/2\n"],
         "", [(GO, "1/2\n" + DONE)]),
    ]
