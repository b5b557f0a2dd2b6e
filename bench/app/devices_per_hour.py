#!/usr/bin/env python3
"""Devices per hour through the whole console in real time: zorvcons --autorun on a demo
workspace (tools/make-workspace.sh) with the simulated machine, the real remote-control
library and pgsim, against the mechanical course of a device.

Each run makes a fresh workspace with the option "Fast hand-off" off or on, pgsim's
OpTime and every device passing (a failed device adds the transfer's moves to the fail
side), starts the console unattended and stamps every programming start ("ZIF >
Insertion.") as the console prints it. The cycle is the mean time between programming
starts past the first few devices; the mechanical course is the sum of the timed moves on
a device's path through the socket (the demo's timings) plus the programming time.

--round-trips also writes the console's trace with the monotonic clock on each line
(ZORV_TRACE_TIMES=1) and prints the medians, past the first few devices, of the console's
two round trips through the programmer:
  load      the supply's request of the next work file to its wake-up by the result
            ("SUPPLY  >>  LOADPROJECT" to "SUPPLY  >> LOADPROJECT < Event"), and its part up
            to the console handing the result to the supply ("... Load project event");
  program   the supply's hand-off of an inserted device to the egress finding the result
            ("CONSOLE >> socket state 2 from the line" to "EGEST_04"), and its part up to
            the console storing the result ("CONSOLE >> socket state 8").
The trace costs a little time itself: take the cycle from a run without it.

--cpus LIST (as taskset takes it: 4-7 or 4,5,6,7) runs the console, and the pgsim it
starts, on those CPUs only; the bench itself stays where it is started (taskset -c 3
python3 ...), so that its reading of every log line does not take the console's CPUs.

Each run has a runtime folder of its own (XDG_RUNTIME_DIR), so that a console running
elsewhere for the same account does not stop it as a second copy.

Usage: devices_per_hour.py BIN_DIR [--devices N] [--runs N] [--optime MS ...] [--fast on|off|both] [--port P]
                           [--cpus LIST] [--round-trips] [--keep DIR]
"""
import argparse
import os
import platform
import statistics
import shutil
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The demo's timings: gripper open, half a blower time at the transfer check, lade down,
# blower, the supply's pause after the project load, slider push, pull back (half), gripper
# close.
COURSE_MS = 200 + 100 + 300 + 200 + 600 + 300 + 150 + 300
SKIP = 3  # the start of the run


LOAD_FROM = "SUPPLY  >>  LOADPROJECT --------"
LOAD_HANDED = "SUPPLY  >> Load project event"
LOAD_WOKEN = "SUPPLY  >> LOADPROJECT < Event"
PROGRAM_FROM = "CONSOLE >> socket state 2 from the line"
PROGRAM_STORED = ("CONSOLE >> socket state 8", "CONSOLE >> socket state 16", "CONSOLE >> socket state 32")
PROGRAM_FOUND = "EGEST_04 >"


def round_trips(trace_path):
    """Per device: (load handed, load woken, program stored, program found) in ms, None where missing."""
    stamped = []
    with open(trace_path, "rb") as f:
        for raw in f:
            text = raw.decode("latin-1").rstrip("\r\n")
            at, _, rest = text.partition(" ")
            try:
                stamped.append((float(at) * 1000.0, rest))
            except ValueError:
                continue  # a line of another writer

    def after(i, marks):
        for t, text in stamped[i + 1:]:
            if text.startswith(marks):
                return t
            if text.startswith((LOAD_FROM, PROGRAM_FROM)):
                return None  # the next round trip began first
        return None

    loads, programs = [], []
    for i, (t, text) in enumerate(stamped):
        if text.startswith(LOAD_FROM):
            h, w = after(i, LOAD_HANDED), after(i, LOAD_WOKEN)
            loads.append((h - t if h else None, w - t if w else None))
        elif text.startswith(PROGRAM_FROM):
            s, f = after(i, PROGRAM_STORED), after(i, PROGRAM_FOUND)
            programs.append((s - t if s else None, f - t if f else None))
    return loads, programs


def median_of(pairs, k):
    values = [p[k] for p in pairs[SKIP:] if p[k] is not None]
    return statistics.median(values) if values else float("nan")


def cpu_list(text):
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def one_run(bin_dir, devices, optime, fast, port, keep=None, trace=False, cpus=None):
    ws = tempfile.mkdtemp(prefix="zorv-rate-")
    runtime = tempfile.mkdtemp(prefix="zorv-rate-run-")
    try:
        env = dict(os.environ, DEMO_PORT=str(port), DEMO_FAST_HANDOFF="1" if fast else "0")
        subprocess.run([os.path.join(TOP, "tools", "make-workspace.sh"), ws, bin_dir], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ini = os.path.join(ws, "ZorvCons.ini")
        with open(ini, "rb") as f:
            text = f.read().decode("latin-1")
        # Every device passes: a failed one takes the transfer's extra moves to the fail side.
        text = text.replace("OpTime=1500\r\n", "OpTime=%d\r\n" % optime).replace("FailRatio=0.1\r\n",
                                                                                  "FailRatio=0\r\n")
        text += "[SIM]\r\nInputDevices=%d\r\n" % devices
        with open(ini, "wb") as f:
            f.write(text.encode("latin-1"))
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime)
        trace_path = os.path.join(runtime, "trace.txt")
        if trace:
            env.update(ZORV_TRACE=trace_path, ZORV_TRACE_TIMES="1")
        p = subprocess.Popen([os.path.join(bin_dir, "zorvcons"), "--workspace", ws, "--autorun", "demo",
                              "--autorun-limit=%d" % (devices * 20 + 120)],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                             preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
        p.stdin.write(b"kolvar7100\n")
        p.stdin.close()
        starts = []
        lines = []
        t0 = time.monotonic()
        for raw in p.stdout:
            now = time.monotonic()
            lines.append("%9.1f %s" % ((now - t0) * 1000.0, raw.decode("utf-8", "replace").rstrip()))
            if raw.startswith(b"ZIF > Insertion."):
                starts.append(now)
        rc = p.wait()
        if keep:
            with open(keep, "w") as f:
                f.write("\n".join(lines) + "\n")
            if trace:
                shutil.copyfile(trace_path, keep[:-len(".txt")] + "-trace.txt")
        trips = round_trips(trace_path) if trace and os.path.exists(trace_path) else None
        return rc, starts, trips
    finally:
        shutil.rmtree(ws, ignore_errors=True)
        shutil.rmtree(runtime, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin_dir")
    ap.add_argument("--devices", type=int, default=40)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--optime", type=int, nargs="+", default=[0, 1500])
    ap.add_argument("--fast", choices=["on", "off", "both"], default="both", help='the option "Fast hand-off"')
    ap.add_argument("--port", type=int, default=23131)
    ap.add_argument("--cpus", type=cpu_list, help="CPUs of the console and its pgsim (4-7 or 4,5,6,7)")
    ap.add_argument("--round-trips", action="store_true",
                    help="trace with times and print the medians of the load and programming round trips")
    ap.add_argument("--keep", help="folder for each run's console output, stamped in ms")
    a = ap.parse_args()
    bin_dir = os.path.abspath(a.bin_dir)
    def cpus_text(cpus):
        return ",".join(map(str, sorted(cpus))) if len(cpus) < os.cpu_count() else "all"

    print("# %s, %d CPUs, the console on %s, the bench on %s, %s, load average %s" %
          (platform.node(), os.cpu_count(), cpus_text(a.cpus or os.sched_getaffinity(0)),
           cpus_text(os.sched_getaffinity(0)), time.strftime("%Y-%m-%d %H:%M"),
           " ".join("%.2f" % x for x in os.getloadavg())), flush=True)
    head = "%-9s %-4s %4s %10s %10s %8s %10s %10s %7s" % ("optime", "fast", "run", "cycle ms", "course ms", "over ms",
                                                        "dev/h", "course/h", "ratio")
    if a.round_trips:
        head += "  %s" % "load: handed woken  program: stored found (ms, medians)"
    print(head)
    for optime in a.optime:
        course = COURSE_MS + optime
        for fast in {"on": (True,), "off": (False,), "both": (False, True)}[a.fast]:
            for run in range(1, a.runs + 1):
                keep = None
                if a.keep:
                    os.makedirs(a.keep, exist_ok=True)
                    keep = os.path.join(a.keep, "optime%d-%s-%d.txt" % (optime, "on" if fast else "off", run))
                rc, starts, trips = one_run(bin_dir, a.devices, optime, fast, a.port, keep, a.round_trips, a.cpus)
                if rc != 0 or len(starts) < SKIP + 2:
                    print("%-9d %-4s %4d run failed (exit %d, %d starts)" % (optime, "on" if fast else "off", run, rc,
                                                                              len(starts)))
                    continue
                s = starts[SKIP:]
                cycle = (s[-1] - s[0]) * 1000.0 / (len(s) - 1)
                row = "%-9d %-4s %4d %10.1f %10d %8.1f %10.1f %10.1f %7.4f" % (
                    optime, "on" if fast else "off", run, cycle, course, cycle - course, 3600000.0 / cycle,
                    3600000.0 / course, course / cycle)
                if trips:
                    loads, programs = trips
                    row += "  load: %6.3f %6.3f  program: %6.3f %6.3f" % (
                        median_of(loads, 0), median_of(loads, 1), median_of(programs, 0), median_of(programs, 1))
                print(row, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
