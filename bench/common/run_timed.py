#!/usr/bin/env python3
"""run_timed.py [--step FILE] <command...>: runs the command (output discarded) and prints its wall
time and its CPU time (user + system, all its threads and children) in milliseconds; exits with its
status. CPU time is the steadier figure on a machine that other work keeps busy.
With --step, the command is given FILE as MEASURE_STEP_FILE and may time one step of its own work
(its set-up excluded) by writing "wall cpu" milliseconds there; that figure is printed instead."""
import os
import resource
import subprocess
import sys
import time

def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


command = sys.argv[1:]
step = None
if command[:1] == ["--step"]:
    step, command = command[1], command[2:]
    if os.path.exists(step):
        os.remove(step)
    os.environ["MEASURE_STEP_FILE"] = step
# Whatever this interpreter's start-up ran as children is not the command's.
before = cpu_seconds()
start = time.perf_counter()
status = subprocess.call(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wall = (time.perf_counter() - start) * 1000
if step is None:
    print(f"{wall:.0f} {(cpu_seconds() - before) * 1000:.0f}")
elif status == 0:
    try:
        with open(step) as figures:
            step_wall, step_cpu = figures.read().split()
    except (OSError, ValueError):
        sys.exit("the command timed no step")  # a figure for the whole run would pass for the step's
    print(f"{step_wall} {step_cpu}")
sys.exit(status)
