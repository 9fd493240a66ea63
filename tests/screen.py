"""numerica on a pseudo-terminal, and the screen a person sees there.

What the program writes to the terminal is rendered by a terminal emulator
(pyte), decoded from the build's encoding, so that a test compares whole
lines of the screen and where the cursor stands: a prompt drawn twice or an
answer written twice shows as it does to the eye.
"""
import codecs
import fcntl
import os
import pty
import resource
import select
import struct
import subprocess
import sys
import termios
import time

import pyte
from wcwidth import wcwidth

# A large window: redrawing a line that fills it takes more than one of the
# C library's output buffers.
ROWS, COLUMNS = 50, 200
# Seconds to wait for the screen a test expects; generous for a loaded
# machine, as only a failing test waits so long.
TIMEOUT = 120
# Starts a command as a shell with job control does (foreground_job.py):
# Ctrl-Z's signal stops no program that is its session's leader.
JOB = [sys.executable,
       os.path.join(os.path.dirname(os.path.abspath(__file__)),
                    "foreground_job.py")]
# Bracketed paste (ESC [ ? 2004 h) among pyte's modes, which keeps a private
# mode shifted by 5 bits.
MARKED_PASTES = 2004 << 5


def wrapped(text, columns=COLUMNS):
    """The rows `text` fills when written from the top of a terminal
    `columns` wide that never scrolls, and the width of the last: a
    character that does not fit in a row starts the next."""
    rows = []
    for line in text.split("\n"):
        row, width = "", 0
        for char in line:
            if width + wcwidth(char) > columns:  # the line wraps
                rows.append(row)
                row, width = "", 0
            row += char
            width += wcwidth(char)
        rows.append(row)
    return rows, width


def screen_of(text, rows=ROWS, columns=COLUMNS, scrolled=False):
    """The lines (without trailing blanks) a `rows` x `columns` terminal
    shows once `text` is written on it from the top, after those it has
    scrolled off if `scrolled`, and the cursor just after the text as
    (column, row), its row counted in the window."""
    lines, width = wrapped(text, columns)
    cursor = (width, min(len(lines), rows) - 1)
    lines = [line.rstrip() for line in (lines if scrolled else lines[-rows:])]
    return lines + [""] * (rows - len(lines)), cursor


def state_and_syscall(pid):
    """The state of the process `pid` and the fields of its system call
    (number first), or ("", []) once it has ended."""
    try:
        with open(f"/proc/{pid}/stat") as stat, \
                open(f"/proc/{pid}/syscall") as call:
            return (stat.read().rpartition(")")[2].split()[0],
                    call.read().split())
    except OSError:  # the program has ended
        return "", []


def waits_for_keys(pid):
    """Whether the process `pid` waits for keys: blocked reading the
    terminal on its standard input, or waiting in ppoll with no child
    process at work (the line editor waits for keys so). Whatever it had to
    write before is written."""
    state, syscall = state_and_syscall(pid)
    read_0 = syscall[:2] == ["0", "0x0"]
    ppoll = syscall[:1] == ["271"] and not children_of(pid)
    return state == "S" and (read_0 or ppoll)


def stopped(pid):
    """Whether the process `pid` is stopped by a signal."""
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rpartition(")")[2].split()[0] == "T"


def waits_to_write(pid):
    """Whether the process `pid` is blocked writing, as it is to a terminal
    whose output is stopped."""
    state, syscall = state_and_syscall(pid)
    return state == "S" and syscall[:1] == ["1"]


def children_of(pid):
    """The process ids of the children of the process `pid`."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as children:
            return [int(child) for child in children.read().split()]
    except OSError:  # the program has ended
        return []


class Terminal:
    """`command` on a new pseudo-terminal of `rows` x `columns`, its
    controlling terminal, in the terminal's ordinary mode. The standard
    streams not given as arguments are the terminal; the descriptors in
    `pass_fds` are passed on as they are. With `scrolled`, the rows scrolled
    off the top are kept, and the screen compared is those rows and the
    window below them."""

    def __init__(self, command, console, stdin=None, stdout=None, stderr=None,
                 env=None, pass_fds=(), rows=ROWS, columns=COLUMNS,
                 scrolled=False):
        self.console = console
        self.controller, terminal = pty.openpty()
        fcntl.ioctl(terminal, termios.TIOCSWINSZ,
                    struct.pack("HHHH", rows, columns, 0, 0))
        self.modes_before = termios.tcgetattr(terminal)
        # `env` adds to the environment; None takes a variable away.
        env = {name: value for name, value in {
            **os.environ, "TERM": "xterm", "LANG": "C", "LC_ALL": "C",
            **(env or {})}.items() if value is not None}

        def take_terminal():
            for fd in (0, 1, 2):
                if os.isatty(fd):
                    fcntl.ioctl(fd, termios.TIOCSCTTY, 0)
                    break
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT

        self.process = subprocess.Popen(
            command, stdin=stdin or terminal, stdout=stdout or terminal,
            stderr=stderr or terminal, start_new_session=True,
            preexec_fn=take_terminal, env=env, pass_fds=pass_fds)
        self.terminal = terminal  # kept open to read the modes at the end
        self.scrolled = scrolled
        self.screen = (pyte.HistoryScreen(columns, rows, history=100_000)
                       if scrolled else pyte.Screen(columns, rows))
        self.stream = pyte.Stream(self.screen)
        self.decoder = codecs.getincrementaldecoder(console.encoding)("replace")
        self.seen = b""

    def read(self, timeout):
        """Renders what the program wrote within `timeout` seconds, if
        anything; returns whether it wrote."""
        if not select.select([self.controller], [], [], timeout)[0]:
            return False
        data = os.read(self.controller, 65536)
        self.seen += data
        self.stream.feed(self.decoder.decode(data))
        return True

    def reading(self):
        """Whether the program waits for keys (see waits_for_keys)."""
        return waits_for_keys(self.process.pid)

    def children(self):
        """The process ids of the program's children."""
        return children_of(self.process.pid)

    def writing(self):
        """Whether the program waits to write (see waits_to_write)."""
        return waits_to_write(self.process.pid)

    def ready(self):
        """Waits until the program waits for keys, rendering meanwhile."""
        self.wait(self.reading, lambda: f"no read; the screen shows {self.lines()}")
        while self.read(0):
            pass

    def type(self, keys):
        """Types `keys` (text in the build's encoding, or bytes), rendering
        the screen meanwhile so that neither side waits on a full buffer."""
        data = keys.encode(self.console.encoding) if isinstance(keys, str) else keys
        while data:
            readable, writable, _ = select.select(
                [self.controller], [self.controller], [], TIMEOUT)
            if readable:
                self.read(0)
            if writable:
                data = data[os.write(self.controller, data[:1024]):]

    def type_each(self, keys):
        """Types the characters of `keys` one at a time, each once the
        program has written something after the one before: each is read
        alone, as a person types."""
        for key in keys:
            seen = len(self.seen)
            self.type(key)
            self.wait(lambda: len(self.seen) > seen,
                      lambda: f"{key!r} not echoed; the screen shows "
                              f"{self.lines()}")

    def wait(self, done, failure, timeout=TIMEOUT):
        """Renders until `done()` holds, for at most `timeout` seconds; else
        fails with `failure()`."""
        deadline = time.monotonic() + timeout
        while not done():
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(failure())
            self.read(min(left, 0.05))  # what is awaited may not be output

    def lines(self):
        off = [] if not self.scrolled else [
            "".join(row[x].data for x in range(self.screen.columns))
            for row in self.screen.history.top]
        return [line.rstrip() for line in off + self.screen.display]

    def shows(self, text, cursor=True, timeout=TIMEOUT, after=""):
        """Waits until the screen shows what `text` + `after` written from
        the top would show: every line, and the cursor just after `text`
        (where the first character of `after` stands) unless `cursor` is
        false; fails if it does not within `timeout` seconds (with 0, unless
        it shows that now)."""
        size = self.screen.lines, self.screen.columns
        rows, _ = screen_of(text + after, *size, self.scrolled)
        _, at = screen_of(text, *size)
        if after:  # on its first character, the next row's if text fills one
            _, (column, row) = screen_of(text + after[0], *size)
            at = (column - wcwidth(after[0]), row)

        def done():
            return self.lines() == rows and (
                not cursor or (self.screen.cursor.x, self.screen.cursor.y) == at)

        def failure():
            shown = "\n".join(f"|{line}" for line in self.lines())
            wanted = "\n".join(f"|{line}" for line in rows)
            return (f"the screen shows, cursor at "
                    f"{(self.screen.cursor.x, self.screen.cursor.y)}:\n{shown}\n"
                    f"instead of, cursor at {at}:\n{wanted}")

        self.wait(done, failure, timeout)

    def hold_output(self, held):
        """Stops the terminal's output, as Ctrl-S does, so that the program's
        next write waits; or lets it go on."""
        termios.tcflow(self.terminal, termios.TCOOFF if held else termios.TCOON)

    def queued(self):
        """How many bytes typed wait in the terminal's queue, unread."""
        count = fcntl.ioctl(self.terminal, termios.FIONREAD, b"\0" * 4)
        return struct.unpack("i", count)[0]

    def unread(self):
        """The bytes typed and not yet read from the terminal, the
        program's own line editing left aside: once the program has ended,
        what the shell reads next."""
        os.set_blocking(self.terminal, False)
        try:
            return os.read(self.terminal, 65536)
        except BlockingIOError:
            return b""
        finally:
            os.set_blocking(self.terminal, True)

    def marks_pastes(self):
        """Whether the terminal, as the program has left it so far, marks
        what is pasted (bracketed paste)."""
        return MARKED_PASTES in self.screen.mode

    def resize(self, columns):
        """Makes the window `columns` wide, as a person drags its edge: the
        terminal keeps what it shows, cut at the new edge, and the program
        hears of it (SIGWINCH)."""
        self.screen.resize(self.screen.lines, columns)
        fcntl.ioctl(self.terminal, termios.TIOCSWINSZ,
                    struct.pack("HHHH", self.screen.lines, columns, 0, 0))

    def finish(self):
        """Waits for the program to end, renders the rest of what it wrote
        and returns its exit status."""
        self.wait(lambda: self.process.poll() is not None,
                  lambda: f"still running; the screen shows {self.lines()}")
        while self.read(0.2):
            pass
        return self.process.returncode

    def hang_up(self):
        """Closes the terminal as a terminal window closes."""
        os.close(self.controller)
        self.controller = None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.controller is not None:
            os.close(self.controller)
        os.close(self.terminal)
