#!/usr/bin/env python3
"""run_timed.py <command...>: runs the command (output discarded) and prints its wall time and its
CPU time (user + system, all its threads and children) in milliseconds; exits with its status.
CPU time is the steadier figure on a machine that other work keeps busy."""
import resource
import subprocess
import sys
import time

def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


# Whatever this interpreter's start-up ran as children is not the command's.
before = cpu_seconds()
start = time.perf_counter()
status = subprocess.call(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wall = (time.perf_counter() - start) * 1000
print(f"{wall:.0f} {(cpu_seconds() - before) * 1000:.0f}")
sys.exit(status)
