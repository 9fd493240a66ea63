"""An entry's work held still for as long as a test likes, so that a test
that needs the work going, or silent, never depends on how fast the machine
computes.

The program runs each entry's work in a process of its own: a child it
forks at a POSIX terminal, numerica.exe started again under Wine. The tests
preload tests/hold_work.cc into the program: after `hold_next()` the next
such process of the program stops itself (SIGSTOP) before its work begins; `held()` finds
it stopped, and `release()` lets it go on (SIGCONT). Left stopped, it is
work that never ends, for Ctrl-C to end.

The library also puts a Ctrl-C before what the program does next, at
Wine's console. Wine's console passes a Ctrl-C on as SIGINT, which waits
while the program is stopped (`interrupt_waits()` sees it); on SIGINT Wine
starts a thread for the program's control handler. After
`handler_first(pid)` the process `pid` lets the next thread it starts run
to its end before it goes on.

A script that holds work takes `--hold-work LIBRARY` on its command line
(`library_from_args()` takes it off) and starts the program in a session of
its own with `env()` added to its environment.
"""
import os
import signal
import sys
import tempfile


class WorkHold:
    def __init__(self, library, program):
        self.library = library
        self.program = program  # named in the command line of its work
        self.folder = tempfile.TemporaryDirectory()
        # Made to hold the next work; the process it holds takes it away.
        self.flag = os.path.join(self.folder.name, "hold")
        # Made to name the process whose next thread runs first.
        self.handler_flag = os.path.join(self.folder.name, "handler")
        self.stopped = set()  # the processes held so far

    def env(self):
        """The variables to add to the program's environment."""
        def added(name, value, between):
            return between.join(filter(None, [os.environ.get(name), value]))
        return {"LD_PRELOAD": added("LD_PRELOAD", self.library, " "),
                "HOLD_WORK": self.flag,
                "HOLD_HANDLER": self.handler_flag,
                # A sanitizer build finds the library loaded before its own
                # runtime, which it would otherwise refuse.
                "ASAN_OPTIONS": added("ASAN_OPTIONS",
                                      "verify_asan_link_order=0", ":")}

    def hold_next(self, after_output=False):
        """Holds the next entry's work: it stops as it starts, or with
        `after_output` (at a POSIX terminal) just after it first sends its
        output out."""
        with open(self.flag, "x") as flag:
            flag.write(os.path.basename(self.program)
                       + ("\nafter output" if after_output else ""))

    def handler_first(self, pid):
        """Lets the next thread that the process `pid` starts run to its
        end before the thread that started it goes on."""
        with open(self.handler_flag, "x") as flag:
            flag.write(str(pid))

    def held(self, session):
        """The process id of the work held in the session `session` (the
        program's process id, when it leads one), or None while none is
        stopped there."""
        for pid in (int(name) for name in os.listdir("/proc")
                    if name.isdigit()):
            if state_of(pid) == ("T", session):
                self.stopped.add(pid)
                return pid
        return None

    @staticmethod
    def release(pid):
        """Lets the held work `pid` go on."""
        os.kill(pid, signal.SIGCONT)

    def close(self):
        """Ends the work held and left: under Wine the process that Ctrl-C
        ends for Windows stays stopped for Linux."""
        for pid in self.stopped:
            if state_of(pid)[0] == "T":
                os.kill(pid, signal.SIGKILL)
        self.folder.cleanup()


def state_of(pid, task=None):
    """The state letter of the process `pid`, or of its thread `task`, ("T"
    when stopped, "Z" when it has ended and waits for its parent) and its
    session; (None, None) once it has gone."""
    path = f"/proc/{pid}/stat" if task is None else \
        f"/proc/{pid}/task/{task}/stat"
    try:
        with open(path) as stat:
            fields = stat.read().rpartition(")")[2].split()
    except OSError:
        return None, None
    return fields[0], int(fields[3])


def is_stopped(pid):
    """Whether every thread of the process `pid` is stopped."""
    return all(state_of(pid, task)[0] == "T"
               for task in os.listdir(f"/proc/{pid}/task"))


def interrupt_waits(pid):
    """Whether a SIGINT waits for the process `pid` or one of its threads."""
    bit = 1 << (signal.SIGINT - 1)
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as status:
            for line in status:
                name, _, mask = line.partition(":")
                if name in ("SigPnd", "ShdPnd") and int(mask, 16) & bit:
                    return True
    return False


def library_from_args():
    """The library that `--hold-work LIBRARY` on the command line names,
    taken off sys.argv."""
    at = sys.argv.index("--hold-work")
    library = sys.argv[at + 1]
    del sys.argv[at:at + 2]
    return library
