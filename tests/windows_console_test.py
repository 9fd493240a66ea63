#!/usr/bin/env python3
"""numerica.exe at a real Windows console: Wine's, which Wine gives a console
program started from a terminal. The terminal is a pseudo-terminal in its
ordinary mode; the screen is rendered with pyte and compared whole, line by
line. Where the work of an entry must be going, the test holds it still;
where a Ctrl-C must come before the program takes a line, it holds the
program (see held_work.py).

Usage: windows_console_test.py CONSOLE_PARENT_EXE NUMERICA_EXE --hold-work LIBRARY --shift-jis --wine PREFIX [TEST...]
"""
import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

import pyte

from console import BASES, TITLE, USAGE, answer, command, from_args, number
from held_work import WorkHold, interrupt_waits, is_stopped, library_from_args

EXE, CONSOLE, PARENT, HOLD_LIBRARY = None, None, None, None
COLUMNS, ROWS = 100, 40
ENTER = b"\r"
CTRL_C, CTRL_Z, UP = b"\x03", b"\x1a", b"\x1b[A"
BUSY = "計算中… (Ctrl-C で中止)"
# Zeros after the A of an entry that the program takes from the console in
# a few reads, and that the screen holds whole with the dialogue around it.
LONG_LINE = 2_100
TIMEOUT = 120  # Wine may have to start its server first, on a loaded machine
# Seconds of silence after which the busy text must have shown if it ever
# will: well past the second the program waits.
QUIET = 2.5
# Characters that would show nothing at the console, and C1 controls: each
# as typed, as Wine's console echoes it to the terminal and pyte draws the
# echo (alone, and pasted as 1X0: the echoed 0 is lost after three of them),
# and as the program names it. Code page 932 has U+3000 and U+0080; the
# others come as characters that it lacks. The echo of U+009B is a CSI to
# the terminal, which swallows the ESC of Wine's next sequence: its rest
# shows before the name.
INVISIBLE = [("\u00a0", "\u00a0", "1\u00a00", "<U+00A0>"),
             ("\u200b", "", "1", "<U+200B>"),
             ("\u3000", "\u3000", "1\u30000", "<U+3000>"),
             ("\ufeff", "\ufeff", "1\ufeff0", "<U+FEFF>"),
             ("\u0080", "", "1", "<U+0080>"),
             ("\u009b", "", "1", "[?25h<U+009B>")]


def lines(text):
    """The screen lines that `text` fills, each as pyte shows it."""
    return [line.rstrip() for line in text.split("\n")]


def rendered(text):
    """The screen lines that `text` leaves at the console, as shown()."""
    screen = pyte.Screen(COLUMNS, ROWS)
    pyte.Stream(screen).feed(text.replace("\n", "\r\n"))
    shown = [line.rstrip() for line in screen.display]
    while shown and not shown[-1]:
        shown.pop()
    return shown


def joined_echo(shown):
    """The screen lines `shown` with the rows of the echo of an entry of an A
    and zeros joined into the one line that they are: Wine's console wraps
    it its own way, counting each wide character of the prompt before it as
    one column."""
    starts = [i for i, line in enumerate(shown) if "A0" in line]
    if not starts:
        return shown
    end = starts[0] + 1
    while end < len(shown) and shown[end] and not shown[end].strip("0"):
        end += 1
    return shown[:starts[0]] + ["".join(shown[starts[0]:end])] + shown[end:]


def written(file):
    """What `file` holds so far."""
    return os.pread(file.fileno(), os.fstat(file.fileno()).st_size, 0)


def windows_path(path):
    """`path` as a Windows program under Wine names it (Wine's drive Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WineConsole:
    """A program under Wine at a pseudo-terminal of its own, whose controlling
    terminal it is, with the screen as pyte draws it."""

    def __init__(self, args, stdin=None, stdout=None, no_suspend=False,
                 env=None, columns=COLUMNS):
        self.controller, self.terminal = os.openpty()
        fcntl.ioctl(self.terminal, termios.TIOCSWINSZ,
                    struct.pack("HHHH", ROWS, columns, 0, 0))
        if no_suspend:
            # Ctrl-Z is typed for the program, not for the terminal to stop
            # it: `stty susp undef`.
            modes = termios.tcgetattr(self.terminal)
            modes[6][termios.VSUSP] = b"\0"
            termios.tcsetattr(self.terminal, termios.TCSANOW, modes)
        self.modes_before = termios.tcgetattr(self.terminal)
        self.screen = pyte.Screen(columns, ROWS)
        self.stream = pyte.ByteStream(self.screen)

        def take_terminal():
            os.setsid()
            fcntl.ioctl(0 if stdin is None else 1, termios.TIOCSCTTY, 0)

        # The terminal's encoding, and what `env` adds.
        env = dict(os.environ, LC_ALL="C.UTF-8", **(env or {}))
        self.process = subprocess.Popen(
            command(EXE, CONSOLE, *args) if args[:1] != [PARENT]
            else [*CONSOLE.runner, *args],
            stdin=self.terminal if stdin is None else stdin,
            stdout=self.terminal if stdout is None else stdout,
            stderr=self.terminal, preexec_fn=take_terminal, env=env)

    def read(self, timeout):
        """Draws what the program writes within `timeout` seconds."""
        if not select.select([self.controller], [], [], timeout)[0]:
            return False
        try:
            data = os.read(self.controller, 65536)
        except OSError:  # the program has gone and closed the terminal
            return False
        self.stream.feed(data)
        return bool(data)

    def shown(self):
        """The screen's lines without trailing blanks, and without the empty
        lines below the last one written."""
        shown = [line.rstrip() for line in self.screen.display]
        while shown and not shown[-1]:
            shown.pop()
        return shown

    def wait_until(self, seen, what):
        deadline = time.monotonic() + TIMEOUT
        while not seen():
            if time.monotonic() > deadline:
                raise AssertionError(f"never saw {what}; saw {self.shown()}")
            self.read(0.1)

    def wait_for(self, wanted):
        """Waits until the screen's last lines are `wanted`."""
        self.wait_until(lambda: self.shown()[-len(wanted):] == wanted, wanted)

    def wait_for_line(self, wanted):
        """Waits until some line of the screen is `wanted`."""
        self.wait_until(lambda: wanted in self.shown(), wanted)

    def wait_for_console(self):
        """Waits until Wine's console has the terminal (it reads the keys
        one by one), which may come after the first prompt shows: typed
        before, the keys would be the terminal's own line."""
        self.wait_until(lambda: not termios.tcgetattr(self.terminal)[3]
                        & termios.ICANON, "the console")

    def type(self, keys):
        """Types `keys`, drawing the screen while a long paste goes in."""
        os.set_blocking(self.controller, False)
        while keys:
            try:
                keys = keys[os.write(self.controller, keys[:65536]):]
            except BlockingIOError:
                pass
            self.read(0.001)
        os.set_blocking(self.controller, True)

    def finish(self):
        """Waits for the program to end; returns its status."""
        deadline = time.monotonic() + TIMEOUT
        while self.process.poll() is None:
            if time.monotonic() > deadline:
                raise AssertionError(f"still running; the screen: {self.shown()}")
            self.read(0.05)
        while self.read(0.5):
            pass
        return self.process.returncode

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.controller)
        os.close(self.terminal)


class AtTheConsole(unittest.TestCase):
    def setUp(self):
        self.hold = WorkHold(HOLD_LIBRARY, EXE)
        self.addCleanup(self.hold.close)

    def start(self, *args, **kwargs):
        console = WineConsole(list(args), env=self.hold.env(), **kwargs)
        self.addCleanup(console.close)
        return console

    def type_held(self, console, keys):
        """Types `keys` with the next entry's work held; returns the process
        id of the work, once it is held."""
        self.hold.hold_next()
        console.type(keys)
        console.wait_until(lambda: self.hold.held(console.process.pid),
                           "the work held")
        return self.hold.held(console.process.pid)

    def dialogue(self, *steps, **kwargs):
        """Starts the dialogue; for each (keys, screen) step types the keys
        once the screen so far shows, and checks the whole screen after."""
        console = self.start(**kwargs)
        screen = lines(TITLE + BASES.rstrip())
        console.wait_for(screen)
        console.wait_for_console()
        for keys, more in steps:
            console.type(keys)
            screen = screen[:-1] + lines(more)
            while not screen[-1]:  # a line end leaves the cursor below
                screen.pop()
            console.wait_for(screen)
            self.assertEqual(console.shown(), screen)
        return console

    def assert_ends_at_line_start(self, console, status=0):
        self.assertEqual(console.finish(), status)
        self.assertEqual(console.screen.cursor.x, 0, console.shown())
        self.assertEqual(termios.tcgetattr(console.terminal), console.modes_before)

    def test_worked_dialogue(self):
        console = self.dialogue(
            (b"10 3" + ENTER, BASES + "10 3\n" + number(10)),
            (b"5" + ENTER, number(10).lstrip("\n") + "5\n"
             + answer(3, "1/2", "'1") + number(10)),
            (ENTER, number(10).lstrip("\n") + "\n\n" + BASES.rstrip()),
            (b"0 0" + ENTER, BASES + "0 0\n"))
        self.assert_ends_at_line_start(console)

    def test_typed_characters_named_whole(self):
        prompt = number(2).lstrip("\n")
        steps = [("é".encode() + ENTER, BASES + "é\né は使えません\n\n" + BASES),
                 (b"2 3" + ENTER, BASES + "2 3\n" + number(2))]
        # Wine's console sends each half of a surrogate pair to the
        # terminal on its own, as it echoes the emoji itself: the terminal
        # shows two replacement characters.
        for typed, echoed, named in [("あ", "あ", "あ"), ("１", "１", "１"),
                                     ("é", "é", "é"),
                                     ("\U0001F600", "\ufffd\ufffd",
                                      "\ufffd\ufffd"),
                                     ("1あ2", "1あ2", "あ")]:
            steps.append((typed.encode() + ENTER, prompt + echoed + "\n"
                          + named + " は使えません\n" + number(2)))
        self.dialogue(*steps)

    def test_invisible_characters_named_by_code_point(self):
        # What would show nothing, or act on the terminal (U+009B is a CSI
        # to it), is named by its code point, whether code page 932 has it
        # (U+3000) or not; typed alone or pasted with digits around it.
        # One dialogue for each, that the screen holds it whole.
        prompt = number(2).lstrip("\n")
        for pasted in (False, True):
            steps = [(b"2 3" + ENTER, BASES + "2 3\n" + number(2))]
            for typed, echoed, echoed_pasted, named in INVISIBLE:
                keys, echo = ("1" + typed + "0", echoed_pasted) if pasted \
                    else (typed, echoed)
                steps.append((keys.encode() + ENTER, prompt + echo + "\n"
                              + named + " は使えません\n" + number(2)))
            self.dialogue(*steps)

    def test_pasted_cr_lf_is_one_line_end(self):
        # The console ends a line at the CR and hands the LF to the next
        # line, echoing it as ^J: the program drops it there.
        prompt = number(10).lstrip("\n")
        self.dialogue(
            (b"10 2" + ENTER, BASES + "10 2\n" + number(10)),
            (b"1\r\n'3\r\n", prompt + "1\n" + answer(2, "1/10", "0'0011")
             + number(10) + "^J'3\n" + answer(2, "1/3", "'01") + number(10)
             + "^J"))

    def test_ctrl_c_drops_the_line_at_both_questions(self):
        bases = BASES.rstrip()
        prompt = number(10).lstrip("\n")
        self.dialogue(
            (b"12", bases + " 12"),
            (CTRL_C, BASES + "12\n" + bases),
            (b"10 3" + ENTER, BASES + "10 3\n" + number(10)),
            (b"12", prompt + "12"),
            (CTRL_C, prompt + "12\n" + prompt.rstrip()),
            (CTRL_C, prompt + "\n" + prompt.rstrip()),
            (b"5" + ENTER, prompt + "5\n" + answer(3, "1/2", "'1")
             + number(10)))

    def test_ctrl_z_ends_input_at_the_base_question(self):
        console = self.dialogue((CTRL_Z + ENTER, BASES + "^Z\n"),
                                no_suspend=True)
        self.assert_ends_at_line_start(console)

    def test_ctrl_z_ends_input_at_the_number_question(self):
        # The number question ends, then the base question finds the end too.
        console = self.dialogue(
            (b"10 3" + ENTER, BASES + "10 3\n" + number(10)),
            (CTRL_Z + ENTER, number(10).lstrip("\n") + "^Z\n\n" + BASES.rstrip()),
            no_suspend=True)
        self.assert_ends_at_line_start(console)

    def test_ctrl_z_inside_a_line_is_a_character(self):
        prompt = number(10).lstrip("\n")
        self.dialogue(
            (b"10 3" + ENTER, BASES + "10 3\n" + number(10)),
            (b"1" + CTRL_Z + b"1" + ENTER,
             prompt + "1^Z1\n^Z は使えません\n" + number(10)),
            no_suspend=True)

    def test_up_at_the_number_question_recalls_the_base_line(self):
        # One history for the program: the base line comes back, on the
        # screen, and is read as an entry like any other.
        prompt = number(10).lstrip("\n")
        self.dialogue(
            (b"10 3" + ENTER, BASES + "10 3\n" + number(10)),
            (UP, prompt + "10 3"),
            (ENTER, prompt + "10 3\n<U+0020> は使えません\n" + number(10)))

    def test_output_into_a_file(self):
        # Typed at the console, written as the build's bytes; a character
        # that code page 932 lacks in its visible form, and one that would
        # show nothing (in the code page or not) by its code point.
        with tempfile.TemporaryFile() as file:
            console = self.start(stdout=file)
            console.wait_for_console()
            # Only what is typed shows; the prompts go into the file. The
            # console keeps what is typed ahead.
            # The terminal's keys are UTF-8, whatever the build speaks.
            console.type("10 3\r5\rあ\ré\r\U0001F600\r\u3000\r\r0 0\r"
                         .encode())
            self.assertEqual(console.finish(), 0)
            file.seek(0)
            written = file.read()
        self.assertEqual(written, CONSOLE.output(
            TITLE + BASES + number(10) + answer(3, "1/2", "'1") + number(10),
            "あ は使えません\n" + number(10),
            "<U+00E9> は使えません\n" + number(10),
            "<U+1F600> は使えません\n" + number(10),
            "<U+3000> は使えません\n" + number(10) + "\n" + BASES))

    def test_piped_input_ends_on_a_fresh_line(self):
        reader, writer = os.pipe()
        os.write(writer, CONSOLE.input("10 3\n5\n"))
        os.close(writer)
        with os.fdopen(reader, "rb") as stdin:
            console = self.start(stdin=stdin)
            self.assertEqual(console.finish(), 0)
        self.assertEqual(console.shown(), lines(
            TITLE + BASES + number(10) + answer(3, "1/2", "'1") + number(10)
            + "\n" + BASES.rstrip()))
        self.assertEqual(console.screen.cursor.x, 0)

    def test_unicode_argument(self):
        console = self.start("--bogusあé")
        self.assertEqual(console.finish(), 2)
        self.assertEqual(console.shown(), [
            "numerica: 不明な引数です: --bogusあé（使い方は numerica --help で表示します）"])

    def test_one_shot_names_a_typed_character_as_itself(self):
        # Full-width １ is a character of code page 932, é is not; each is
        # named as given, among the answers.
        console = self.start("10", "2", "１", "5", "é")
        self.assertEqual(console.finish(), 1)
        self.assertEqual(console.shown(), lines(
            "numerica:引数 3: １ は使えません\n1/2\n2進法では 0.1\n"
            "numerica:引数 5: é は使えません"))

    def test_help(self):
        for argument in ["--help", "/?"]:
            with self.subTest(argument):
                self.assert_help(argument)

    def assert_help(self, argument):
        console = self.start(argument)
        self.assertEqual(console.finish(), 0)
        self.assertEqual(console.shown(), USAGE.splitlines())

    def parent(self, *steps):
        """Runs numerica.exe from the parent, which first switches the
        console's line input off; for each (line, keys) step types the keys
        once the screen's last line is that line. Returns the console after
        the run."""
        console = self.start(PARENT, "--no-line-input", windows_path(EXE))
        console.wait_for_console()
        for line, keys in steps:
            console.wait_for([line])
            console.type(keys)
        self.assertEqual(console.finish(), 0)  # the parent's
        return console

    def assert_modes_restored(self, console):
        shown = console.shown()
        before = shown[0]
        self.assertTrue(before.startswith("before: input "), shown)
        self.assertEqual(shown[-2], before.replace("before", "after"), shown)

    def test_parent_without_line_input(self):
        console = self.parent(
            (BASES.rstrip(), b"10 3" + ENTER),
            (number(10).strip(), b"5" + ENTER),
            (number(10).strip(), ENTER),
            (BASES.rstrip(), b"0 0" + ENTER))
        shown = console.shown()
        self.assertEqual(shown[-3], "")
        self.assertEqual(shown[1:-3], lines(
            TITLE + BASES + "10 3\n" + number(10) + "5\n" + answer(3, "1/2", "'1")
            + number(10) + "\n\n" + BASES + "0 0"))
        self.assert_modes_restored(console)
        self.assertEqual(shown[-1], "status: 00000000")

    def long_line_dropped(self, **kwargs):
        """Types an entry that cannot be read, longer than one read of the
        console takes, then Enter and Ctrl-C with the program stopped in its
        read of the line: as it goes on, its control handler runs first, so
        that the line has ended before the Ctrl-C and none of it is taken
        yet. Then a good entry. Returns the console and the screen
        expected."""
        entry = "A" + "0" * LONG_LINE
        prompt = number(10).lstrip("\n")
        into_file = "stdout" in kwargs
        # What the console shows of the dialogue: the echo alone when the
        # answers go into a file.
        echoed = "10 3\n" + entry if into_file \
            else TITLE + BASES + "10 3\n" + number(10) + entry
        console = self.start(**kwargs)
        console.wait_for_console()
        console.type(b"10 3" + ENTER + entry.encode())
        # Wine's console echoes keys only while a read waits for them.
        console.wait_until(lambda: joined_echo(console.shown())
                           == lines(echoed), "the long line")
        pid = console.process.pid
        os.kill(pid, signal.SIGSTOP)
        console.wait_until(lambda: is_stopped(pid), "the program stopped")
        console.type(ENTER)
        console.wait_until(lambda: console.screen.cursor.x == 0 and
                           console.screen.cursor.y == len(console.shown()),
                           "the line ended")
        console.type(CTRL_C)
        console.wait_until(lambda: interrupt_waits(pid), "the Ctrl-C")
        self.hold.handler_first(pid)
        os.kill(pid, signal.SIGCONT)
        if into_file:
            asked = CONSOLE.output(prompt)
            console.wait_until(lambda: written(kwargs["stdout"]).count(asked)
                               >= 2, "the question again")
        else:
            console.wait_for(lines(prompt.rstrip()))
        console.type(b"5" + ENTER + ENTER + b"0 0" + ENTER)
        return console, (echoed + "\n" + prompt + "5\n" + answer(3, "1/2", "'1")
                         + number(10) + "\n\n" + BASES + "0 0\n")

    def test_ctrl_c_right_after_enter_on_a_long_line(self):
        # Nothing of the dropped line is answered, its rest that the console
        # holds included; the Enter that the handler presses to end the
        # console's read is no empty line for the next question.
        console, screen = self.long_line_dropped()
        self.assert_ends_at_line_start(console)
        self.assertEqual(joined_echo(console.shown()), lines(screen.rstrip()))

    def test_ctrl_c_right_after_enter_on_a_long_line_into_a_file(self):
        with tempfile.TemporaryFile() as file:
            console, _ = self.long_line_dropped(stdout=file)
            self.assertEqual(console.finish(), 0)
            # The question comes again on a line of its own.
            self.assertEqual(written(file), CONSOLE.output(
                TITLE + BASES + number(10) + "\n" + number(10).lstrip("\n")
                + answer(3, "1/2", "'1") + number(10) + "\n" + BASES))

    def test_ctrl_c_at_a_question_into_a_file(self):
        with tempfile.TemporaryFile() as file:
            console = self.start(stdout=file)
            console.wait_for_console()
            console.type(b"12")
            console.wait_for(["12"])
            # Wine's console calls the handler a moment after the key, and
            # keys typed before it would still join the dropped line.
            console.type(CTRL_C)
            console.wait_until(lambda: console.screen.cursor.y == 1, "Ctrl-C")
            console.type(b"10 3" + ENTER + b"12")
            console.wait_for(["12", "10 3", "12"])
            console.type(CTRL_C)
            console.wait_until(lambda: console.screen.cursor.y == 3, "Ctrl-C")
            console.type(b"5" + ENTER + ENTER + b"0 0" + ENTER)
            self.assertEqual(console.finish(), 0)
            file.seek(0)
            written = file.read()
        self.assertEqual(console.shown(), ["12", "10 3", "12", "5", "", "0 0"])
        self.assertEqual(written, CONSOLE.output(
            TITLE + BASES + "\n" + BASES + number(10) + "\n"
            + number(10).lstrip("\n") + answer(3, "1/2", "'1") + number(10)
            + "\n" + BASES))

    def test_ctrl_c_during_a_computation(self):
        # Ctrl-C while the work of an entry is held, from a parent that has
        # switched line input off. The question comes back, the next entry
        # is answered, and the console's modes are put back.
        prompt = number(2).strip()
        console = self.start(PARENT, "--no-line-input", windows_path(EXE))
        console.wait_for([BASES.rstrip()])
        console.wait_for_console()
        console.type(b"2 3" + ENTER)
        console.wait_for([prompt])
        self.type_held(console, b"11" + ENTER)
        pressed = time.monotonic()
        console.type(CTRL_C)
        console.wait_for([prompt + "11", "", prompt])
        print(f"Ctrl-C to the question: {time.monotonic() - pressed:.3f} s",
              file=sys.stderr)
        console.type(b"1" + ENTER)
        console.wait_for(lines(prompt + "1\n" + answer(3, "1/2", "'1")
                               + number(2).rstrip()))
        console.type(ENTER + b"0 0" + ENTER)
        self.assertEqual(console.finish(), 0)  # the parent's
        self.assert_modes_restored(console)
        self.assertEqual(console.shown()[-1], "status: 00000000")

    def entry_from_17_to_34(self, entry, held=False, **kwargs):
        """Starts the dialogue and types `entry` in base 17 for base 34,
        with its work held if `held`. Returns the console, the screen after
        Enter (at the console) and the process id of the work held."""
        console = self.start(**kwargs)
        console.wait_for_console()
        console.type(b"17 34" + ENTER)
        if "stdout" not in kwargs:
            console.wait_for([number(17).strip()])
        keys = entry.encode() + ENTER
        worker = None
        if held:
            worker = self.type_held(console, keys)
        else:
            console.type(keys)
        return console, (TITLE + BASES + "17 34\n" + number(17) + entry
                         + "\n"), worker

    def test_sign_of_life_while_working(self):
        # The busy text on a line of its own while the work is silent, then
        # gone without a trace: the final screen is the one that never had
        # it.
        console, screen, worker = self.entry_from_17_to_34("1", held=True)
        console.wait_for([BUSY])
        self.assertEqual(console.shown(), rendered(screen + BUSY))
        self.hold.release(worker)
        more = answer(34, "1/17", "2") + number(17)
        console.wait_for(lines(more.rstrip()))
        self.assertEqual(console.shown(), rendered(screen + more))

    def test_ctrl_c_while_the_sign_of_life_shows(self):
        # The question comes back on a fresh line, the busy text gone, and
        # the next entry is answered.
        console, screen, _ = self.entry_from_17_to_34("2", held=True)
        console.wait_for([BUSY])
        pressed = time.monotonic()
        console.type(CTRL_C)
        console.wait_for(lines(number(17).rstrip()))
        print(f"Ctrl-C at the sign of life to the question: "
              f"{time.monotonic() - pressed:.3f} s", file=sys.stderr)
        screen += number(17)
        self.assertEqual(console.shown(), rendered(screen))
        console.type(b"1" + ENTER)
        more = answer(34, "1/17", "2") + number(17)
        console.wait_for(lines(more.rstrip()))
        self.assertEqual(console.shown(), rendered(screen + "1\n" + more))

    def test_sign_of_life_never_in_a_file(self):
        with tempfile.TemporaryFile() as file:
            console, _, worker = self.entry_from_17_to_34(
                "1", held=True, stdout=file)
            time.sleep(QUIET)  # the busy text would have come by now
            self.hold.release(worker)
            console.type(ENTER + b"0 0" + ENTER)
            self.assertEqual(console.finish(), 0)
            file.seek(0)
            written = file.read()
        self.assertEqual(written, CONSOLE.output(
            TITLE + BASES + number(17) + answer(34, "1/17", "2") + number(17)
            + "\n" + BASES))

    def test_failed_console_read_and_write(self):
        # The console's screen as standard input cannot be read, its keyboard
        # as standard output cannot be written, with the entries typed or
        # piped: each failure is reported with Windows' own words.
        for option, piped, text in [
                ("--read-screen", False, "numerica: 入力を読めません: "),
                ("--write-keyboard", False, "numerica: 出力に書き込めません: "),
                ("--write-keyboard", True, "numerica: 出力に書き込めません: ")]:
            with self.subTest(option=option, piped=piped):
                stdin = None
                if piped:
                    reader, writer = os.pipe()
                    os.write(writer, CONSOLE.input("10 3\n5\n"))
                    os.close(writer)
                    stdin = os.fdopen(reader, "rb")
                    self.addCleanup(stdin.close)
                console = self.start(PARENT, option, windows_path(EXE),
                                     stdin=stdin)
                self.assertEqual(console.finish(), 0)  # the parent's
                shown = console.shown()
                # Windows' words, on one line: the line end that
                # FormatMessageW gives them is not kept.
                at = shown.index(text + "Invalid handle.")
                self.assertEqual(shown[at + 1:at + 3], ["", shown[-2]])
                self.assertEqual(shown[-1], "status: 00000001")


class Redirected(unittest.TestCase):
    def test_failed_writes_reported(self):
        # Into a file that cannot be written, and into a pipe that no one
        # reads, each in Windows' own words.
        with tempfile.NamedTemporaryFile() as file, \
                open(file.name, "rb") as read_only:
            reader, writer = os.pipe()
            os.close(reader)
            for name, stdout, words in [
                    ("read-only file", read_only, "Invalid handle."),
                    ("closed pipe", writer, "Pipe not connected.")]:
                with self.subTest(name):
                    result = subprocess.run(
                        command(EXE, CONSOLE), input=CONSOLE.input("10 3\n5\n"),
                        stdout=stdout, stderr=subprocess.PIPE, timeout=TIMEOUT)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr, CONSOLE.output(
                        "numerica: 出力に書き込めません: " + words + "\n"))
            os.close(writer)

    def test_unicode_argument_into_a_pipe(self):
        result = subprocess.run(command(EXE, CONSOLE, "--bogusあé"),
                                capture_output=True, timeout=TIMEOUT)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, CONSOLE.output(
            "numerica: 不明な引数です: --bogusあ<U+00E9>"
            "（使い方は numerica --help で表示します）\n"))


if __name__ == "__main__":
    PARENT = sys.argv.pop(1)
    HOLD_LIBRARY = library_from_args()
    tests = [a for a in sys.argv[1:] if a.startswith(("AtThe", "Redirected"))]
    sys.argv = [a for a in sys.argv if a not in tests]
    EXE, CONSOLE = from_args()
    unittest.main(argv=sys.argv[:1] + tests)
