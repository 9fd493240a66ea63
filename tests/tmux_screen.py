"""A program in a tmux window, and the screen a person sees there.

tmux is a real terminal emulator: a double-width character that does not fit
in a row's last column goes to the next row, and a row written over in part
is drawn as a terminal draws it. The window's pseudo-terminal is in its
ordinary mode (canonical, echo, CR turned into LF); keys are typed with
tmux's send-keys, as tmux sends them from a keyboard (Enter is CR).

Each window has a tmux server of its own, on a socket in a folder of its
own, and reads no tmux configuration: the tests neither see nor disturb
another tmux.
"""
import os
import subprocess
import tempfile
import time

from wcwidth import wcwidth

from screen import TIMEOUT, waits_for_keys, wrapped

# Seconds a screen other than the one expected may stand still, the program
# waiting for keys meanwhile, before the test fails instead of waiting on.
SETTLED = 5
# Seconds between two looks at the screen.
POLL = 0.02


def screen_at(text, after, rows, columns, scrolled=False):
    """The lines (without trailing blanks) a `rows` x `columns` terminal
    shows once `text` is written on it from the top, after those it has
    scrolled off if `scrolled`, and the cursor (its row counted in the
    window) as
    (column, row) where a line editor leaves it with `after` characters of
    the text after it: on the character it stands before, or, at the end of
    the text, just after it. A row filled to its last column puts the cursor
    at the start of the next (the editor writes past the margin, so that the
    terminal wraps, before it waits)."""
    lines, width = wrapped(text, columns)
    if after > 0:
        at = len(text) - after
        before, end = wrapped(text[:at + 1], columns)
        x, y = end - wcwidth(text[at]), len(before) - 1
    else:
        x, y = width, len(lines) - 1
        if x == columns:
            x, y = 0, y + 1
            lines.append("")
    top = max(0, len(lines) - rows)
    lines = [line.rstrip() for line in lines[0 if scrolled else top:]]
    return lines + [""] * (rows - len(lines)), (x, y - top)


class Window:
    """`command` in a new tmux window of `rows` x `columns`: run directly as
    the window's program, so that its process id is the pane's, in the
    folder `cwd`, with TERM=xterm and `env` (names and values) on top of the
    environment tmux gives it. With `scrolled`, the screen compared is the
    rows scrolled off the top, then the window."""

    def __init__(self, command, rows, columns, cwd, env, scrolled=False):
        self.rows, self.columns, self.scrolled = rows, columns, scrolled
        self.folder = tempfile.TemporaryDirectory()
        self.socket = os.path.join(self.folder.name, "socket")
        settings = [f"{name}={value}"
                    for name, value in {"TERM": "xterm", **env}.items()]
        # tmux itself reads and writes UTF-8 whatever the caller's locale.
        # The pane's process id from the command that makes it, rather than
        # from a second command, which once found no server on a loaded
        # machine.
        self.pid = int(self.tmux(
            "new-session", "-d", "-P", "-F", "#{pane_pid}", "-x", str(columns),
            "-y", str(rows), "-c", cwd, "env", *settings, *command,
            env={"PATH": os.environ["PATH"], "HOME": self.folder.name,
                 "LANG": "C.UTF-8"}))

    def tmux(self, *args, env=None):
        """Runs a tmux command on this window's server; returns its output."""
        return subprocess.run(
            ["tmux", "-S", self.socket, "-f", os.devnull, *args],
            env=env, check=True, capture_output=True, encoding="utf-8",
            timeout=TIMEOUT).stdout

    def type(self, *keys):
        """Types `keys`: each a key name of tmux (Enter, Home, Left, BSpace,
        DC, ...) or a text that names no key, typed character by
        character."""
        self.tmux("send-keys", *keys)

    def paste(self, text):
        """Pastes `text` as a terminal does, marked as a paste when the
        program has asked for that."""
        self.tmux("set-buffer", text)
        self.tmux("paste-buffer", "-p")

    def look(self):
        """The lines of the window (after those scrolled off, if
        `scrolled`), without trailing blanks, and the cursor as (column,
        row)."""
        out = self.tmux("capture-pane", "-p", *(["-S", "-"] * self.scrolled),
                        ";", "display", "-p", "#{cursor_x},#{cursor_y}")
        lines = out.split("\n")
        x, y = lines[-2].split(",")
        return [line.rstrip() for line in lines[:-2]], (int(x), int(y))

    def shows(self, text, after=0):
        """Waits until the program waits for keys and the window shows what
        `text` written from the top would show, with the cursor where a line
        editor leaves it with `after` characters of the text after it (see
        screen_at); else fails with both screens."""
        wanted = screen_at(text, after, self.rows, self.columns, self.scrolled)
        deadline = time.monotonic() + TIMEOUT
        seen, since, matched = None, time.monotonic(), False
        while True:
            reading = waits_for_keys(self.pid)
            shown = self.look()
            now = time.monotonic()
            if reading and shown == wanted:
                if matched:  # twice: not a moment of a redraw
                    return
                matched = True
                continue
            matched = False
            if shown != seen or not reading:
                seen, since = shown, now
            if now - since > SETTLED or now > deadline:
                raise AssertionError(
                    f"the window shows, cursor at {shown[1]}:\n"
                    + "\n".join(f"|{line}" for line in shown[0])
                    + f"\ninstead of, cursor at {wanted[1]}:\n"
                    + "\n".join(f"|{line}" for line in wanted[0]))
            time.sleep(POLL)

    def close(self):
        """Ends the tmux server, and with it the program."""
        try:
            self.tmux("kill-server")
        except subprocess.CalledProcessError:  # it has ended already
            pass
        self.folder.cleanup()
