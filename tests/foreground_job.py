#!/usr/bin/env python3
"""Runs a command as a shell with job control runs a job: in a process group
of its own, the terminal's foreground group, with this process the session's
leader beside it, so that the command's group is not orphaned and Ctrl-Z's
signal can stop it. Ends as the command ends, by its signal too.

Usage: foreground_job.py COMMAND [ARGUMENTS...]
"""
import os
import signal
import sys

# Giving the terminal away from a background group is no reason to stop.
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpid())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
os.setpgid(pid, pid)  # whichever of the two comes first
# A job stopped stays stopped until the test continues it: the wait is for
# its end alone.
_, status = os.waitpid(pid, 0)
if os.WIFSIGNALED(status):
    signo = os.WTERMSIG(status)
    signal.signal(signo, signal.SIG_DFL)
    os.kill(os.getpid(), signo)
sys.exit(os.waitstatus_to_exitcode(status))
