#!/usr/bin/env python3
"""The worker threads follow the CPUs that the process may run on (its
affinity, as taskset or a container sets it), not the machine's count:
tests/hardware_threads.cc, run in a process of its own under each mask the
test chooses, prints HardwareThreads().

Usage: hardware_threads_test.py path/to/hardware_threads
"""
import os
import subprocess
import sys
import unittest

EXE = None


class HardwareThreads(unittest.TestCase):
    def test_follows_the_affinity(self):
        # One CPU, two, and all this test may use: as many masks as differ
        # here.
        allowed = sorted(os.sched_getaffinity(0))
        masks = {tuple(allowed[:1]), tuple(allowed[:2]), tuple(allowed)}
        for mask in sorted(masks, key=len):
            with self.subTest(cpus=mask):
                run = subprocess.run(
                    [EXE], capture_output=True, text=True, check=True,
                    preexec_fn=lambda: os.sched_setaffinity(0, mask))
                self.assertEqual(run.stdout, f"{len(mask)}\n")


if __name__ == "__main__":
    EXE = sys.argv[1]
    unittest.main(argv=sys.argv[:1])
