#!/usr/bin/env python3
"""Runs numerica on a pseudo-terminal as a person meets it: the terminal in
its ordinary mode (canonical, echo, CR turned into LF), Enter typed as CR,
keys typed as the bytes a terminal sends for them. After each step the whole
screen must show what a person must see: the prompt once, the echo, the
answer, the cursor where the next key will go. Where the work of an entry
must be going, the test holds it still (see held_work.py).

Usage: terminal_test.py path/to/numerica --hold-work LIBRARY [--shift-jis]
"""
import os
import random
import shutil
import signal
import sys
import tempfile
import termios
import unittest
from fractions import Fraction

from wcwidth import wcswidth

from console import BASES, TITLE, command, from_args, number
from held_work import WorkHold, library_from_args
from screen import JOB, TIMEOUT, Terminal, stopped, waits_for_keys

EXE, CONSOLE, HOLD_LIBRARY = None, None, None
ENTER = "\r"
UP, LEFT, HOME, DELETE = "\x1b[A", "\x1b[D", "\x1b[H", "\x1b[3~"
DOWN = "\x1b[B"
BACKSPACE, CTRL_C, CTRL_D, CTRL_L = "\x7f", "\x03", "\x04", "\x0c"
ASK = number(10)  # an empty line, then the number question for base 10
TERNARY_HALF = "5\n1/2\n3進法では 0.'1\n" + ASK  # 5 typed and answered
# Ctrl-D on an empty line, which the line editor shows as ^D, ends the
# input: at the number question that leaves too.
LEAVE = "^D\n\n" + BASES + "\n"
PASTE_START, PASTE_END = "\x1b[200~", "\x1b[201~"
ASK36 = number(36)
BUSY = "計算中… (Ctrl-C で中止)"
HALF36 = "1/2\n10進法では 0.5\n" + ASK36  # I in base 36 answered in base 10
CTRL_K, CTRL_U, CTRL_W, END = "\x0b", "\x15", "\x17", "\x1b[F"
CTRL_Z = "\x1a"
# Double-byte characters whose CP932 lead bytes are the ends of its two
# ranges and lie between, with trail bytes at the ends of theirs, and
# single-byte katakana (0xA1-0xDF), which lead nothing.
CP932_EDGES = "、檗滌｡ﾟ漾黯纊＂"
CP932_LAST_LEAD = "髜"  # FC 40; Python's cp932 encodes it elsewhere


class Held(str):
    """Keys typed with the next entry's work held: it stays silent, for the
    sign of life, for keys typed ahead and for Ctrl-C, until RELEASE."""


class HeldAfterOutput(Held):
    """Keys typed with the next entry's work held once it has sent out its
    first output: what it shows before the long part of the work."""


RELEASE = object()  # a step that lets the held work go on


def typed_during_work(leave):
    """Steps: an entry typed while the work before it is held, Ctrl-C
    stopping that work, and Ctrl-D, after which the screen shows `leave`."""
    return [
        ("36 10" + ENTER, "36 10\n" + ASK36),
        (Held("I" + ENTER), "I\n" + BUSY),
        ("9" + ENTER + "I", ""),
        (CTRL_C, ASK36 + "9\n1/4\n10進法では 0.25\n" + ASK36 + "I"),
        (ENTER, "\n" + HALF36),
        (CTRL_D, leave)]


def sessions():
    """(name, steps): each step is the keys typed and what the screen shows
    after them, following the steps before; the last one ends the program
    with status 0."""
    long_entry = [
        step for length in [5_000, 100_000] for step in [
            ("7" * length + ENTER,
             "7" * length + "\n" + "7" * length + "/1" + "0" * length
             + "\n10進法では 0." + "7" * length + "\n" + ASK),
            (ENTER, "\n\n" + BASES),
            ("10 10" + ENTER, "10 10\n" + ASK)]]
    last_lead = b"\xfc\x40" if CONSOLE.shift_jis else CP932_LAST_LEAD.encode()
    return [
        ("worked dialogue", [
            ("10 3" + ENTER, "10 3\n" + ASK),
            ("5" + ENTER, TERNARY_HALF),
            (ENTER, "\n\n" + BASES),
            ("0 0" + ENTER, "0 0\n")]),
        ("bases on two lines", [
            ("10" + ENTER, "10\n"),
            ("2" + ENTER, "2\n" + ASK),
            ("1" + ENTER, "1\n1/10\n2進法では 0.0'0011\n" + ASK),
            (CTRL_D, LEAVE)]),
        ("Ctrl-C drops the line", [
            ("10 3" + ENTER, "10 3\n" + ASK),
            ("123", "123"),
            (CTRL_C, ASK),
            ("5" + ENTER, TERNARY_HALF),
            (CTRL_D, LEAVE)]),
        ("Ctrl-D at the base question", [(CTRL_D, "^D\n")]),
        # A single-byte katakana of CP932 is named whole, on either console.
        ("a half-width katakana among the bases", [
            ("ｱ 3" + ENTER, "ｱ 3\nｱ は使えません\n\n" + BASES),
            (CTRL_D, "^D\n")]),
        # The sign of life comes after a second of silent work and leaves no
        # trace; the keys typed meanwhile wait, unechoed, for the next
        # question.
        ("the sign of life while an entry is worked out", [
            ("36 10" + ENTER, "36 10\n" + ASK36),
            (Held("I" + ENTER), "I\n" + BUSY),
            ("9" + ENTER, ""),
            (RELEASE, HALF36 + "9\n1/4\n10進法では 0.25\n" + ASK36),
            (CTRL_D, LEAVE)]),
        # The fraction shows before the digits are worked out, which may
        # take long.
        ("the fraction shown before the digits are worked out", [
            ("36 10" + ENTER, "36 10\n" + ASK36),
            (HeldAfterOutput("I" + ENTER), "I\n1/2\n" + BUSY),
            (RELEASE, "10進法では 0.5\n" + ASK36),
            (CTRL_D, LEAVE)]),
        ("Ctrl-C stops the work of an entry", [
            ("36 10" + ENTER, "36 10\n" + ASK36),
            (Held("I" + ENTER), "I\n" + BUSY),
            (CTRL_C, ASK36),
            ("I" + ENTER, "I\n" + HALF36),
            (CTRL_D, LEAVE)]),
        ("digits and Enter typed during the work",
         typed_during_work(LEAVE)),
        ("Ctrl-D typed during the work", [
            ("36 10" + ENTER, "36 10\n" + ASK36),
            (Held("I" + ENTER), "I\n" + BUSY),
            (CTRL_D, ""),
            (CTRL_C, ASK36 + LEAVE)]),
        # CR LF, as a paste may end its lines, is one line end; LF alone
        # (Ctrl-J, or a paste's lines) is one too, after a CR as before.
        ("lines pasted with CR LF, and with LF", [
            ("10 3" + ENTER, "10 3\n" + ASK),
            ("5\r\n25\r\n", TERNARY_HALF + "25\n1/4\n3進法では 0.'02\n" + ASK),
            (PASTE_START + "5\r\n" + PASTE_END, TERNARY_HALF),
            ("5\n", TERNARY_HALF),
            (PASTE_START + "5\n25\n" + PASTE_END,
             TERNARY_HALF + "25\n1/4\n3進法では 0.'02\n" + ASK),
            (CTRL_D, LEAVE)]),
        # One history per question, and no empty lines in either.
        ("Up brings back the lines of the same question", [
            ("10 3" + ENTER, "10 3\n" + ASK),
            ("5" + ENTER, TERNARY_HALF),
            ("25" + ENTER, "25\n1/4\n3進法では 0.'02\n" + ASK),
            (ENTER, "\n\n" + BASES),
            (UP + ENTER, "10 3\n" + ASK),
            (UP + UP + ENTER, TERNARY_HALF),
            (CTRL_D, LEAVE)]),
        # A line entered again is kept once: two Ups go past it.
        ("a line repeated is one line of the history", [
            ("10 3" + ENTER, "10 3\n" + ASK),
            ("5" + ENTER, TERNARY_HALF),
            ("25" + ENTER, "25\n1/4\n3進法では 0.'02\n" + ASK),
            ("25" + ENTER, "25\n1/4\n3進法では 0.'02\n" + ASK),
            (UP + UP + ENTER, TERNARY_HALF),
            (CTRL_D, LEAVE)]),
        ("the keys that delete", [
            ("10 3" + ENTER, "10 3\n" + ASK),
            ("12" + LEFT + CTRL_U + "3" + ENTER,
             "32\n8/25\n3進法では 0.'02212202112001002011\n" + ASK),
            ("1 2" + CTRL_W + CTRL_W + "5" + ENTER, TERNARY_HALF),
            ("59" + HOME + CTRL_K + "5" + END + ENTER, TERNARY_HALF),
            (CTRL_D, LEAVE)]),
        ("keys edit the middle of an entry", [
            ("10 3" + ENTER, "10 3\n" + ASK),
            ("15" + LEFT + "2" + ENTER, "125\n1/8\n3進法では 0.'01\n" + ASK),
            ("3'3" + HOME + "'" + ENTER,
             "'3'3\n' は循環節の直前にだけつけてください\n" + ASK),
            ("4" + BACKSPACE + "5" + ENTER, TERNARY_HALF),
            # Over a double-byte character, typed and drawn in the
            # console's encoding.
            ("あ" + LEFT + "5" + DELETE + ENTER, TERNARY_HALF),
            (CTRL_D, LEAVE)]),
        ("a long typed entry is read whole", [
            ("10 10" + ENTER, "10 10\n" + ASK), *long_entry, (CTRL_D, LEAVE)]),
        ("double-byte characters at the ends of CP932's ranges", [
            ("10 3" + ENTER, "10 3\n" + ASK),
            (CP932_EDGES, CP932_EDGES),
            (last_lead, CP932_LAST_LEAD),
            (CTRL_C, ASK),
            (CTRL_D, LEAVE)]),
        # Redrawn in many pieces, with characters cut between them.
        ("a long line of double-byte characters redrawn", [
            ("10 3" + ENTER, "10 3\n" + ASK),
            ("あ" * 20_000, "あ" * 20_000),
            (CTRL_L, ""),
            (CTRL_C, ASK),
            (CTRL_D, LEAVE)]),
    ]


def plain_sessions():
    """(name, steps) as sessions() gives them, at a terminal that cannot
    move the cursor up (TERM=dumb), where the program reads keys in a mode
    of its own."""
    return [
        # Ctrl-C flushes no keys typed ahead.
        ("digits and Enter typed during the work",
         typed_during_work("\n\n" + BASES + "\n")),
    ]


class AtTheTerminal(unittest.TestCase):
    def setUp(self):
        # Histories and settings in a home of the test's own, never the
        # real one; none kept unless a test says where.
        home = tempfile.TemporaryDirectory()
        self.addCleanup(home.cleanup)
        self.home = home.name
        self.hold = WorkHold(HOLD_LIBRARY, EXE)
        self.addCleanup(self.hold.close)
        self.env = {"HOME": self.home, "XDG_STATE_HOME": None,
                    "NUMERICA_HISTORY": "", **self.hold.env()}

    def terminal(self, **env):
        t = Terminal(command(EXE, CONSOLE), CONSOLE, env=dict(self.env, **env))
        self.addCleanup(t.close)
        return t

    def start_session(self, steps, **env):
        """Starts the program and types `steps` as test_sessions does, but
        for Up or Down alone: what the screen shows after them stands in
        place of the line shown before. Returns the terminal."""
        t = self.terminal(**env)
        shown = TITLE + BASES
        t.shows(shown)
        for keys, more in steps:
            t.ready()
            t.type(keys)
            t.shows(shown + more)
            if keys not in (UP, DOWN):
                shown += more
        return t

    def run_session(self, steps, **env):
        """As start_session; the last step ends the program."""
        t = self.start_session(steps, **env)
        self.assertEqual(t.finish(), 0)

    def test_history_across_runs(self):
        state = os.path.join(self.home, "state")
        first = [("10 3" + ENTER, "10 3\n" + ASK),
                 ("5" + ENTER, TERNARY_HALF),
                 (ENTER, "\n\n" + BASES),
                 ("0 0" + ENTER, "0 0\n")]
        # The last base line of the first run is the one that ended it.
        again = [(UP + UP + ENTER, "10 3\n" + ASK),
                 (UP + ENTER, TERNARY_HALF),
                 (CTRL_D, LEAVE)]
        forgotten = [(UP + ENTER, "\n"), (CTRL_D, "^D\n")]
        default = os.path.join(self.home, ".local", "state", "numerica")
        for name, env, second, where in [
                ("under XDG_STATE_HOME", {"XDG_STATE_HOME": state,
                                          "NUMERICA_HISTORY": None},
                 again, os.path.join(state, "numerica")),
                ("under ~/.local/state", {"NUMERICA_HISTORY": None},
                 again, default),
                ("in NUMERICA_HISTORY", {"XDG_STATE_HOME": self.home,
                                         "NUMERICA_HISTORY": state},
                 again, state),
                ("NUMERICA_HISTORY set empty",
                 {"XDG_STATE_HOME": state}, forgotten, None),
        ]:
            with self.subTest(name):
                shutil.rmtree(state, ignore_errors=True)
                shutil.rmtree(default, ignore_errors=True)
                self.run_session(first, **env)
                self.run_session(second, **env)
                if where is not None:
                    self.assertEqual(sorted(os.listdir(where)),
                                     ["bases_history", "numbers_history"])
                else:
                    self.assertFalse(os.path.exists(state))

    def test_two_sessions_at_once(self):
        # Each keeps the other's lines, and a third brings back the lines of
        # both in the order they were entered, whichever session ended last.
        env = {"NUMERICA_HISTORY": os.path.join(self.home, "state")}
        sessions = [self.terminal(**env), self.terminal(**env)]
        shown = [TITLE + BASES, TITLE + BASES]
        for t in sessions:
            t.shows(TITLE + BASES)
        for which, keys, more in [
                (0, "10 3" + ENTER, "10 3\n" + ASK),
                (1, "10 2" + ENTER, "10 2\n" + ASK),
                (0, "5" + ENTER, TERNARY_HALF),
                (1, "1" + ENTER, "1\n1/10\n2進法では 0.0'0011\n" + ASK),
                (0, "25" + ENTER, "25\n1/4\n3進法では 0.'02\n" + ASK),
                (1, CTRL_D, LEAVE),
                (0, CTRL_D, LEAVE)]:
            t = sessions[which]
            t.ready()
            t.type(keys)
            shown[which] += more
            t.shows(shown[which])
        for t in sessions:
            self.assertEqual(t.finish(), 0)
        self.run_session([(UP, "10 2"), (UP, "10 3"), (ENTER, "10 3\n" + ASK),
                          (UP, "25"), (UP, "1"), (UP, "5"),
                          (ENTER, TERNARY_HALF), (CTRL_D, LEAVE)], **env)

    def test_lines_kept_when_a_signal_ends_the_session(self):
        # A terminal window closed (SIGHUP), or the program told to end: the
        # lines entered are kept, the one being typed is not.
        typed = [("ｱ 3" + ENTER, "ｱ 3\nｱ は使えません\n\n" + BASES),
                 ("10 3" + ENTER, "10 3\n" + ASK),
                 ("5" + ENTER, TERNARY_HALF),
                 ("12", "12")]
        recalled = [(UP, "10 3"), (UP, "ｱ 3"), (DOWN, "10 3"),
                    (ENTER, "10 3\n" + ASK), (UP, "5"), (ENTER, TERNARY_HALF),
                    (CTRL_D, LEAVE)]
        for signo in [signal.SIGHUP, signal.SIGTERM]:
            name = signal.Signals(signo).name
            with self.subTest(name):
                env = {"NUMERICA_HISTORY": os.path.join(self.home, name)}
                t = self.start_session(typed, **env)
                t.process.send_signal(signo)
                self.assertEqual(t.finish(), -signo)
                self.run_session(recalled, **env)

    def test_sessions(self):
        for term, table in [("xterm", sessions()), ("dumb", plain_sessions())]:
            for name, steps in table:
                with self.subTest(name, TERM=term):
                    self.run_steps(steps, TERM=term)

    def run_steps(self, steps, **env):
        """Types `steps` of a session from its start, through to the end of
        the program."""
        t = self.terminal(**env)
        shown = TITLE + BASES
        t.shows(shown)
        worker = None
        for keys, more in steps:
            working = shown.endswith(BUSY)
            if keys is RELEASE:
                self.hold.release(worker)
            else:
                if not working:
                    t.ready()
                if isinstance(keys, Held):
                    worker = self.type_held(t, keys)
                else:
                    t.type(keys)
            if working and more:  # the sign of life is taken away
                shown = shown[:-len(BUSY)]
            shown += more
            t.shows(shown)
        self.assertEqual(t.finish(), 0)
        t.shows(shown)
        self.assert_as_found(t)

    def assert_as_found(self, t):
        """The terminal as the program found it, now that the program has
        ended or stopped: its modes, and pastes unmarked (once what it wrote
        is rendered), lest the shell get them between ^[[200~ and ^[[201~."""
        self.assertEqual(termios.tcgetattr(t.terminal), t.modes_before)
        t.wait(lambda: not t.marks_pastes(), lambda: "pastes left marked")

    def type_held(self, t, keys):
        """Types `keys` with the next entry's work held; returns the process
        id of the work, once it is held."""
        self.hold.hold_next(after_output=isinstance(keys, HeldAfterOutput))
        t.type(keys)
        t.wait(lambda: self.hold.held(t.process.pid) is not None,
               lambda: f"no work held; the screen shows {t.lines()}")
        return self.hold.held(t.process.pid)

    def test_a_window_resized_while_a_long_line_is_edited(self):
        # The line is drawn again for the new width from where its prompt
        # begins, and nothing of the old drawing stays; the cursor stays
        # where it was in the line. The terminal cuts what it shows at a
        # narrower edge and keeps it at a wider one, as xterm does. In a
        # window as wide as the prompt and the text before the cursor, the
        # cursor stands at the start of the row below them.
        entry = "1234567890" * 30
        shown = TITLE + BASES + "10 10\n" + ASK
        exact = wcswidth(ASK.split("\n")[-1] + entry[:-5])
        t = self.terminal()
        t.shows(TITLE + BASES)
        t.ready()
        t.type("10 10" + ENTER)
        t.shows(shown)
        t.ready()
        t.type(entry + LEFT * 5)
        # The rows above fit in each.
        for columns in [None, 100, 150, 80, 200, exact, 120]:
            if columns:
                t.resize(columns)
            t.shows(shown + entry[:-5], after=entry[-5:])
            t.ready()
        t.type("X" + END)
        entry = entry[:-5] + "X" + entry[-5:]
        t.shows(shown + entry)
        t.type(CTRL_C + CTRL_D)
        t.shows(shown + entry + ASK + LEAVE)
        self.assertEqual(t.finish(), 0)

    def test_a_long_entry_stays_whole_in_the_scrollback(self):
        # After Enter the prompt and every row of the entry are in the
        # window or scrolled off above it, in order, whatever the entry's
        # height: compared with the rows scrolled off. An entry that fills
        # its last row to the edge leaves no blank row before the answer.
        # The prompt is 44 columns wide; the window 80 x 24.
        digits = "".join(random.Random(7).choices("0123456789", k=2_000))
        digits = digits.rstrip("0") + "1"
        row, window = digits[:80 - 44], digits[:80 * 24 - 44]
        for name, keys, typed_each, entry in [
                ("2,000 digits pasted",
                 PASTE_START + digits + PASTE_END, "", digits),
                ("2,000 digits typed", digits, "", digits),
                # Typed one by one at the end of a line taller than the
                # window, across the ends of two rows.
                ("1,900 digits pasted and 100 typed one by one",
                 PASTE_START + digits[:1_900] + PASTE_END, digits[1_900:],
                 digits),
                ("2,000 digits, Enter at their start", digits + HOME, "",
                 digits),
                ("an entry that fills a row", row, "", row),
                ("an entry that fills a row, Enter within it",
                 row + LEFT * 5, "", row),
                ("an entry that fills a row typed one by one", "", row, row),
                ("an entry that fills the window", window, "", window),
                ("an entry that fills 22 rows, two less than the window",
                 digits[:80 * 22 - 44], "", digits[:80 * 22 - 44]),
        ]:
            with self.subTest(name):
                t = Terminal(command(EXE, CONSOLE), CONSOLE, env=self.env,
                             rows=24, columns=80, scrolled=True)
                self.addCleanup(t.close)
                shown = TITLE + BASES
                t.shows(shown)
                t.ready()
                t.type("10 10" + ENTER)
                shown += "10 10\n" + ASK
                t.shows(shown)
                t.ready()
                t.type(keys)
                t.type_each(typed_each)
                t.ready()
                t.type(ENTER)
                value = Fraction(int(entry), 10 ** len(entry))
                shown += (f"{entry}\n{value.numerator}/{value.denominator}\n"
                          f"10進法では 0.{entry}\n" + ASK)
                t.shows(shown)
                t.type(CTRL_D)
                t.shows(shown + LEAVE)
                self.assertEqual(t.finish(), 0)

    def test_stopped_and_continued_while_a_line_is_typed(self):
        # Ctrl-Z at a shell with job control: the terminal as found while
        # the program is stopped, and on fg the prompt and the line typed so
        # far drawn again below what the shell wrote meanwhile.
        t = Terminal([*JOB, *command(EXE, CONSOLE)], CONSOLE, env=self.env)
        self.addCleanup(t.close)
        shown = TITLE + BASES
        t.shows(shown)
        program, = t.children()

        def typed(keys, more):
            nonlocal shown
            t.wait(lambda: waits_for_keys(program), lambda: "no read")
            t.type(keys)
            shown += more
            t.shows(shown)

        typed("10 3" + ENTER, "10 3\n" + ASK)
        typed("12", "12")
        t.type(CTRL_Z)
        t.wait(lambda: stopped(program), lambda: "never stopped")
        self.assert_as_found(t)
        shell = "\n[1]+  Stopped    numerica\n$ fg\nnumerica\n"
        os.write(t.terminal, shell.encode())
        shown += shell
        t.shows(shown)
        os.kill(program, signal.SIGCONT)
        shown += ASK.split("\n")[-1] + "12"  # the prompt and the line
        t.shows(shown)
        self.assertTrue(t.marks_pastes())
        typed("5" + ENTER, "5\n1/8\n3進法では 0.'01\n" + ASK)
        typed(CTRL_D, LEAVE)
        self.assertEqual(t.finish(), 0)
        t.shows(shown)
        self.assert_as_found(t)

    def test_keys_typed_ahead_reach_the_shell(self):
        # Keys typed after the line that ends the program, before it has
        # given the terminal back, wait in the terminal's queue for the
        # shell: nothing flushes them. The terminal's output is held until
        # they have been typed, so that the program cannot end before.
        ahead = "echo ahead" + ENTER
        for term in ["xterm", "dumb"]:
            with self.subTest(TERM=term):
                t = self.terminal(TERM=term)
                t.shows(TITLE + BASES)
                t.ready()
                t.hold_output(True)
                t.type("0 0" + ENTER)
                t.wait(lambda: t.writing() and t.queued() == 0,
                       lambda: "the line not read")
                t.type(ahead)
                t.wait(lambda: t.queued() == len(ahead),
                       lambda: f"{t.queued()} bytes typed ahead")
                t.hold_output(False)
                self.assertEqual(t.finish(), 0)
                t.shows(TITLE + BASES + "0 0\n")
                self.assert_as_found(t)
                self.assertEqual(t.unread(), ahead.encode())

    def test_a_terminal_that_cannot_move_the_cursor_up(self):
        # TERM unset or dumb: a line is echoed as typed and taken back from
        # its end only, so a line longer than a row never needs the cursor
        # moved up, and the prompt is written once.
        sevens = "7" * 177 + "5"  # the prompt and this wrap onto a second row
        value = Fraction(int(sevens), 10 ** len(sevens))
        steps = [
            ("10 10" + ENTER, "10 10\n" + ASK),
            ("7" * 180 + BACKSPACE * 3 + "5" + LEFT + HOME, sevens),
            (ENTER, f"\n{value.numerator}/{value.denominator}"
             + "\n10進法では 0." + sevens + "\n" + ASK),
            # Ctrl-W takes the blanks before the cursor, then the word.
            ("1 2 " + CTRL_W + CTRL_W + "あい" + BACKSPACE * 2 + "5", "5"),
            (ENTER, "\n1/2\n10進法では 0.5\n" + ASK),
            ("12" + CTRL_U + "3" + ENTER, "3\n3/10\n10進法では 0.3\n" + ASK),
            ("123", "123"),
            (CTRL_C, ASK),
            (CTRL_D, "\n\n" + BASES + "\n"),
        ]
        for term in [None, "dumb"]:
            with self.subTest(TERM=term):
                self.run_session(steps, TERM=term)

    def test_a_terminal_that_hangs_up_during_an_answer(self):
        # As under nohup: the hangup does not end the program, and the
        # failed write does, with its reason on standard error.
        reader, writer = os.pipe()
        ignored = signal.signal(signal.SIGHUP, signal.SIG_IGN)
        try:
            t = Terminal(command(EXE, CONSOLE), CONSOLE, stderr=writer)
        finally:
            signal.signal(signal.SIGHUP, ignored)
        self.addCleanup(t.close)
        os.close(writer)
        t.ready()
        t.type("10 36" + ENTER)
        t.ready()
        t.type("000000000070'" + ENTER)  # an answer of 9,765,631 digits
        self.wait_for_the_fraction(t)
        t.hang_up()
        self.assertEqual(t.process.wait(timeout=TIMEOUT), 1)
        with os.fdopen(reader, "rb") as err:
            self.assertEqual(err.read(), CONSOLE.output(
                "numerica: 出力に書き込めません: Input/output error\n"))

    def wait_for_the_fraction(self, t):
        """Waits for the fraction of 000000000070' in base 10; its answer,
        too long for the terminal's buffer, cannot all be written until the
        screen is read further."""
        t.wait(lambda: b"7/100000000000" in t.seen[-100_000:],
               lambda: f"no fraction in {t.seen[-300:]!r}")

    def test_a_signal_leaves_the_terminal_as_found(self):
        # While a line is typed, and while an entry is worked out: then the
        # work ends with the program, and the keys typed meanwhile are left
        # for the shell.
        for signo, working in [(signal.SIGTERM, False), (signal.SIGQUIT, False),
                               (signal.SIGHUP, False), (signal.SIGTERM, True)]:
            with self.subTest(signal.Signals(signo).name, working=working):
                t = self.terminal()
                t.shows(TITLE + BASES)
                t.ready()
                t.type("36 10" + ENTER)
                shown = TITLE + BASES + "36 10\n" + ASK36
                t.shows(shown)
                t.ready()
                worker, ahead = None, ""
                if working:
                    worker = self.type_held(t, "I" + ENTER)
                    t.shows(shown + "I\n" + BUSY)
                    ahead = "echo ahead" + ENTER
                    t.type(ahead)
                    t.wait(lambda: t.queued() == len(ahead),
                           lambda: f"{t.queued()} bytes typed ahead")
                else:
                    t.type("12")
                    t.shows(shown + "12")
                t.process.send_signal(signo)
                self.assertEqual(t.finish(), -signo)
                self.assert_as_found(t)
                self.assertEqual(t.unread(), ahead.encode())
                if worker is not None:
                    t.wait(lambda: not os.path.exists(f"/proc/{worker}"),
                           lambda: "the work goes on")


if __name__ == "__main__":
    HOLD_LIBRARY = library_from_args()
    EXE, CONSOLE = from_args()
    unittest.main(argv=sys.argv[:1])
