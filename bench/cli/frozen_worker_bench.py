#!/usr/bin/env python3
"""Stress (figures, not pass/fail): a Get of three printers whose first
worker is frozen for good (SIGSTOP on its Linux process, as a hung driver or
a debugger leaves it), run many times beside busy loops, at four moments of
the worker's life:

  start         the moment its process appears, before it has made contact
  handshake     a random 20 to 600 ms later: loading, its pipe, the ready query
  conversation  while its TCP connection to the (slow) printer is open
  next          after its first row is out, as it takes the next target
                (--parallel 1, so that worker serves every target)

Every run must end by its first target's deadline plus the tool's grace:
the tool built with the fast clock makes Get's 120 s deadline 12 s. The
report gives, for each moment, how many runs ended, their times and rows;
a run still going after --limit seconds counts as not ended, and what its
threads wait for is printed (gdb's backtrace of the tool) before it is
ended.

    bench/cli/frozen_worker_bench.py BUILD_DIR [--runs N] [--busy N] [--limit S]

The printers are one native simulator in a network namespace of this run's
own, with only its loopback; the tool runs under Wine in the same namespace
with a prefix of its own. Both go at the end.
"""

import argparse
import os
import random
import re
import signal
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
TARGETS = ["127.0.0.81", "127.0.0.82", "127.0.0.83"]
MOMENTS = ["start", "handshake", "conversation", "next"]
# 127.0.0.81:9100 as /proc/net/tcp writes a remote end.
FIRST_PRINTER_TCP = "5100007F:238C"


def sh(*args, **kwargs):
    kwargs.setdefault("check", False)
    return subprocess.run(args, **kwargs)


class Namespace:
    def __init__(self, build):
        self.name = "dzf%d" % os.getpid()
        self.prefix = os.path.join(build, "wineprefix-bench-frozen")
        sh("ip", "netns", "add", self.name, check=True)
        sh("ip", "-n", self.name, "link", "set", "lo", "up", check=True)
        for address in TARGETS:
            sh("ip", "-n", self.name, "addr", "add", address + "/32", "dev", "lo", check=True)
        self.inode = os.stat("/run/netns/" + self.name).st_ino

    def run(self, *args, **kwargs):
        return subprocess.Popen(["ip", "netns", "exec", self.name] + list(args), **kwargs)

    def owns(self, pid):
        try:
            return os.stat("/proc/%d/ns/net" % pid).st_ino == self.inode
        except OSError:
            return False

    def close(self):
        sh("ip", "netns", "exec", self.name, "env", "WINEPREFIX=" + self.prefix, "wineserver",
           "-k", stderr=subprocess.DEVNULL)
        sh("ip", "netns", "del", self.name, stderr=subprocess.DEVNULL)


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode("latin-1")
    except OSError:
        return ""


def find_worker(ns, first_target):
    """The Linux pid of this namespace's worker for first_target, or None."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        pid = int(entry)
        line = command_line(pid)
        if "--worker" in line and (" get " + first_target) in line and ns.owns(pid):
            return pid
    return None


def wine_processes(ns):
    """Every process of this namespace's Wine session but its server."""
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and ns.owns(int(entry)):
            line = command_line(int(entry))
            if ".exe" in line and "wineserver" not in line:
                pids.append(int(entry))
    return pids


def first_printer_connected(sim_pid):
    try:
        with open("/proc/%d/net/tcp" % sim_pid) as f:
            for row in f.readlines()[1:]:
                fields = row.split()
                # state 01: established, seen from the client's side
                if fields[2] == FIRST_PRINTER_TCP and fields[3] == "01":
                    return True
    except OSError:
        pass
    return False


class Output:
    """The tool's standard output, read as it comes, with the time of its
    first line."""

    def __init__(self, pipe):
        self.text = b""
        self.first_line_at = None
        self.thread = threading.Thread(target=self._read, args=(pipe,), daemon=True)
        self.thread.start()

    def _read(self, pipe):
        for line in iter(pipe.readline, b""):
            if self.first_line_at is None:
                self.first_line_at = time.monotonic()
            self.text += line


def backtrace(tool_pid):
    """What the tool's threads wait for: gdb's view of its Linux process,
    where Wine's own library names the Windows calls under way."""
    try:
        done = subprocess.run(["gdb", "-p", str(tool_pid), "-batch", "-ex",
                               "thread apply all bt 30"], capture_output=True, text=True,
                              timeout=120)
    except (OSError, subprocess.TimeoutExpired) as error:
        return "(gdb: %s)" % error
    # The frames with names: Wine's side of the calls.
    return "\n".join(line for line in done.stdout.splitlines()
                     if line.startswith("Thread ") or (" in " in line and "?? " not in line))


def one_run(args, ns, sim_pid, moment, index):
    program = os.path.join(args.build, "tests", "cli", "didezir-cli-warped.exe")
    options = ["get", "--json"] + TARGETS + (["--parallel", "1"] if moment == "next" else [])
    start = time.monotonic()
    tool = ns.run(os.path.join(ROOT, "tools", "wine-run.sh"), ns.prefix, program, *options,
                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    out = Output(tool.stdout)
    worker, frozen_at, delay = None, None, None
    if moment == "handshake":
        delay = random.uniform(0.02, 0.6)
    while tool.poll() is None and time.monotonic() - start < args.limit:
        if worker is None:
            worker = find_worker(ns, TARGETS[0])
            seen_at = time.monotonic()
        if worker is not None and frozen_at is None:
            due = (moment == "start" or
                   (moment == "handshake" and time.monotonic() - seen_at >= delay) or
                   (moment == "conversation" and first_printer_connected(sim_pid)) or
                   (moment == "next" and out.first_line_at is not None))
            if due:
                try:
                    os.kill(worker, signal.SIGSTOP)
                    frozen_at = time.monotonic() - start
                except ProcessLookupError:
                    worker = None
                continue
        time.sleep(0.001)
    ended = tool.poll() is not None
    stack = ""
    if not ended:
        stack = backtrace(tool.pid)
    wall = time.monotonic() - start
    # Whatever is left of this run: the tool when it did not end, and the
    # frozen worker, whose Linux process stays stopped even once Windows
    # counts it ended.
    for pid in wine_processes(ns):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    tool.wait()
    out.thread.join(5)
    err = tool.stderr.read().decode("latin-1")
    rows = out.text.decode("latin-1").splitlines()
    late = sum('"The printer did not answer in time."' in r for r in rows)
    ok = sum('"ok":true' in r for r in rows)
    others = sorted(set(re.sub(r'.*"target":"([^"]*)".*"message":"([^"]*)".*', r"\1: \2", r)
                        for r in rows if '"ok":true' not in r and
                        '"The printer did not answer in time."' not in r))
    return {
        "moment": moment, "index": index, "ended": ended, "wall": wall,
        "status": tool.returncode if ended else None, "rows": len(rows), "ok": ok,
        "late": late, "others": others, "frozen": frozen_at, "stack": stack, "err": err.strip(),
    }


def busy_loops(count):
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(count)]


def report(results):
    print("%-13s %5s %6s %21s  %s" % ("moment", "runs", "ended", "time min/median/max s",
                                      "rows ok+late, status"))
    for moment in MOMENTS + ["all"]:
        mine = [r for r in results if moment in ("all", r["moment"])]
        if not mine:
            continue
        times = [r["wall"] for r in mine if r["ended"]]
        spread = ("%.1f/%.1f/%.1f" % (min(times), statistics.median(times), max(times))
                  if times else "-")
        shapes = {}
        for r in mine:
            shape = "%d+%d %s" % (r["ok"], r["late"], r["status"] if r["ended"] else "running")
            shapes[shape] = shapes.get(shape, 0) + 1
        print("%-13s %5d %6d %21s  %s" % (moment, len(mine), sum(r["ended"] for r in mine),
                                          spread, ", ".join("%dx %s" % (n, s) for s, n in
                                                            sorted(shapes.items()))))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=52)
    parser.add_argument("--busy", type=int, default=2, help="busy loops beside the runs")
    parser.add_argument("--limit", type=float, default=60.0,
                        help="seconds after which a run counts as not ended")
    parser.add_argument("--moments", default=",".join(MOMENTS))
    args = parser.parse_args()
    args.build = os.path.realpath(args.build)
    moments = args.moments.split(",")
    # Ended from outside, it still removes what it made.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    ns = Namespace(args.build)
    sim = ns.run(os.path.join(args.build, "native-sim", "printersim"), "--seconds", "86400",
                 "--fault", "trickle", "--model", "0", TARGETS[0],
                 "--", "--model", "1", TARGETS[1], "--", "--model", "2", TARGETS[2],
                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    busy = []
    results = []
    try:
        # A first run starts the prefix's Wine session, so no run pays for it.
        ns.run(os.path.join(ROOT, "tools", "wine-run.sh"), ns.prefix, os.path.join(
            args.build, "cli", "didezir-cli.exe"), "--version", stdout=subprocess.DEVNULL).wait()
        busy = busy_loops(args.busy)
        for i in range(args.runs):
            moment = moments[i % len(moments)]
            r = one_run(args, ns, sim.pid, moment, i)
            results.append(r)
            print("run %2d %-13s frozen at %-6s %s %5.1f s, %d rows (%d ok, %d late), status %s"
                  % (i + 1, moment, "%.2f" % r["frozen"] if r["frozen"] is not None else "never",
                     "ended" if r["ended"] else "NOT ENDED", r["wall"], r["rows"], r["ok"],
                     r["late"], r["status"]), flush=True)
            for other in r["others"]:
                print("   failed: " + other, flush=True)
            if r["err"]:
                print("   stderr: " + r["err"].replace("\n", "\n   stderr: "), flush=True)
            if r["stack"]:
                print(r["stack"], flush=True)
    finally:
        for b in busy:
            b.kill()
        sim.kill()
        ns.close()
    print()
    print("%d runs beside %d busy loop(s) on %d core(s), limit %.0f s" %
          (len(results), args.busy, os.cpu_count(), args.limit))
    report(results)


if __name__ == "__main__":
    main()
