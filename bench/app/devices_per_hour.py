#!/usr/bin/env python3
"""Devices per hour through the whole console in real time: zorvcons --autorun on a demo
workspace (tools/make-workspace.sh) with the simulated machine, the real remote-control
library and pgsim, against the mechanical course of a device.

Each run makes a fresh workspace with the option "Fast hand-off" off or on, pgsim's
OpTime and every device passing (a failed device adds the transfer's moves to the fail side), starts the console unattended and stamps every programming start ("ZIF >
Insertion.") as the console prints it. The cycle is the mean time between programming
starts past the first few devices; the mechanical course is the sum of the timed moves on
a device's path through the socket (the demo's timings) plus the programming time.

Usage: devices_per_hour.py BIN_DIR [--devices N] [--runs N] [--optime MS ...] [--port P] [--keep DIR]
"""
import argparse
import os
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


def one_run(bin_dir, devices, optime, fast, port, keep=None):
    ws = tempfile.mkdtemp(prefix="zorv-rate-")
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
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        p = subprocess.Popen([os.path.join(bin_dir, "zorvcons"), "--workspace", ws, "--autorun", "demo",
                              "--autorun-limit=%d" % (devices * 20 + 120)],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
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
        return rc, starts
    finally:
        shutil.rmtree(ws, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin_dir")
    ap.add_argument("--devices", type=int, default=40)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--optime", type=int, nargs="+", default=[0, 1500])
    ap.add_argument("--port", type=int, default=23131)
    ap.add_argument("--keep", help="folder for each run's console output, stamped in ms")
    a = ap.parse_args()
    bin_dir = os.path.abspath(a.bin_dir)
    print("%-9s %-4s %4s %10s %10s %10s %10s %7s" %
          ("optime", "fast", "run", "cycle ms", "course ms", "dev/h", "course/h", "ratio"))
    for optime in a.optime:
        course = COURSE_MS + optime
        for fast in (False, True):
            for run in range(1, a.runs + 1):
                keep = None
                if a.keep:
                    os.makedirs(a.keep, exist_ok=True)
                    keep = os.path.join(a.keep, "optime%d-%s-%d.txt" % (optime, "on" if fast else "off", run))
                rc, starts = one_run(bin_dir, a.devices, optime, fast, a.port, keep)
                if rc != 0 or len(starts) < SKIP + 2:
                    print("%-9d %-4s %4d run failed (exit %d, %d starts)" % (optime, "on" if fast else "off", run, rc,
                                                                              len(starts)))
                    continue
                s = starts[SKIP:]
                cycle = (s[-1] - s[0]) * 1000.0 / (len(s) - 1)
                print("%-9d %-4s %4d %10.1f %10d %10.1f %10.1f %7.3f" %
                      (optime, "on" if fast else "off", run, cycle, course, 3600000.0 / cycle,
                       3600000.0 / course, course / cycle), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
