#!/usr/bin/env python3
"""Every parser's and every data format's walk grows linearly with its log.

For each parser the log is made of its own sample (tests/data/detect/<Tool>.log,
with the arguments of <Tool>.args), for each data format of its real tool
output (the logs of formats/fixtures/<format>/, one after the other), repeated, its lines as they are (many
messages) or every line that is not empty padded with words to a line length
of 4, 16 or 32 KB (long lines), and every number raised
by the number of the repetition (so that line numbers grow and tags differ as
in a real log) unless that loses messages. Each log of 1, 4 and 16 MB is
walked with `doviriva parse`; the best of two walks counts, in processor
time. A walk of 16 MB that takes more than RATIO times the walk of 4 MB
(linear is 4) fails, unless it takes under FLOOR seconds: such times say
little; a case that fails is measured once more, and fails when it fails
again. The output formats are measured the same way over the Gcc sample.

  scaling_test.py --doviriva build/doviriva [--tools T ...] [--jobs N] [--table FILE]

Prints one row per parser and line length; exits 1 when a walk was clearly
worse than linear or ran out of time.
"""
import argparse
import concurrent.futures
import os
import re
import shlex
import json
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DETECT = os.path.join(HERE, "data", "detect")
FIXTURES = os.path.join(os.path.dirname(HERE), "formats", "fixtures")
LINE_LENGTHS = (0, 4 << 10, 16 << 10, 32 << 10)  # 0: the lines as they are
SIZES = (1 << 20, 4 << 20, 16 << 20)
RATIO = 6.0
FLOOR = 0.25     # seconds: a 16 MB walk quicker than this passes
LIMIT = 60       # seconds: a walk longer than this fails
FILLER = b" lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor"
FORMATS = ("json", "sarif", "github", "checkstyle")
# The documents that gather messages by file, over a log whose every message
# is in a file of its own (the numbers raised make the names differ).
BY_FILE = ("checkstyle", "sarif", "codeclimate")
FILES_SAMPLE = b"\n".join(
    b"src/unit%04d.c:%d:5: warning: unused variable 'v%d' [-Wunused-variable]" % (i, i + 1, i) for i in range(1, 33))


def pad(line, length):
    if not line or len(line) >= length:
        return line
    reps = (length - len(line)) // len(FILLER) + 1
    return line + (FILLER * reps)[: length - len(line)]


class Log:
    """The sample cut into lines, each line into text and numbers, so that a
    unit of any number can be written quickly."""

    def __init__(self, sample, length, vary):
        self.length = length
        self.vary = vary
        self.lines = []
        for line in sample.split(b"\n"):
            parts = re.split(rb"(\d+)", line)
            self.lines.append([(p, i % 2 == 1) for i, p in enumerate(parts)])

    def unit(self, u):
        out = []
        for parts in self.lines:
            text = b"".join(str(int(p) + u).zfill(len(p)).encode() if number and self.vary else p
                            for p, number in parts)
            out.append(pad(text, self.length))
        return b"\n".join(out) + b"\n"

    def write(self, path, size):
        """Units from 0 on until size bytes or more are written."""
        plain = None if self.vary else self.unit(0)
        written, u = 0, 0
        with open(path, "wb") as f:
            while written < size:
                chunk = self.unit(u) if self.vary else plain
                f.write(chunk)
                written += len(chunk)
                u += 1


def walk(doviriva, tool, args, log, workdir):
    """Processor seconds of one walk (None past the limit) and the lines it
    printed. Processor time rather than wall time: the machine may be busy
    with other work. On one thread: a large log is otherwise loaded and
    searched on several, whose processor time is not that of the smaller
    logs."""
    out = os.path.join(workdir, "out")
    with open(out, "wb") as f:
        child = subprocess.Popen([doviriva, "parse", "--tool", tool, "--threads", "1", *args, log], cwd=workdir, stdout=f,
                                 stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + LIMIT
        while True:
            pid, _, usage = os.wait4(child.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                child.kill()
                os.wait4(child.pid, 0)
                return None, 0
            time.sleep(0.002)
    child.returncode = 0  # reaped above
    seconds = usage.ru_utime + usage.ru_stime
    with open(out, "rb") as f:
        messages = sum(chunk.count(b"\n") for chunk in iter(lambda: f.read(1 << 20), b""))
    return seconds, messages


def best_of_two(doviriva, tool, args, log, workdir):
    first, messages = walk(doviriva, tool, args, log, workdir)
    if first is None:
        return None, messages
    second, _ = walk(doviriva, tool, args, log, workdir)
    return (first if second is None else min(first, second)), messages


def measure(doviriva, tool, args, sample, length, label):
    """One row: times and messages at each size, and the verdict."""
    with tempfile.TemporaryDirectory(prefix="doviriva-scaling-") as workdir:
        log_path = os.path.join(workdir, "log")
        # Raised numbers only where they keep the messages of a few units.
        counts = {}
        for vary in (True, False):
            few = Log(sample, length, vary)
            few.write(log_path, 4 * len(few.unit(0)))
            counts[vary] = walk(doviriva, tool, args, log_path, workdir)[1]
        vary = counts[True] >= counts[False]
        log = Log(sample, length, vary)
        times, messages = [], []
        for size in SIZES:
            log.write(log_path, size)
            t, m = best_of_two(doviriva, tool, args, log_path, workdir)
            times.append(t)
            messages.append(m)
            if t is None:
                break
    t1, t4, t16 = (times + [None, None])[:3]
    if t16 is None:
        ok, ratio = False, None
    else:
        ratio = t16 / t4 if t4 else float("inf")
        ok = t16 < FLOOR or ratio <= RATIO
    return {"label": label, "length": length, "vary": vary, "times": [t1, t4, t16], "messages": messages,
            "ratio": ratio, "ok": ok}


def sample_files(tool):
    """The sample logs of a tool listed by `doviriva list`, and its arguments file."""
    if tool["kind"] == "format":
        folder = os.path.join(FIXTURES, os.path.basename(tool["file"])[: -len(".toml")])
        logs = sorted(os.path.join(folder, n) for n in os.listdir(folder)) if os.path.isdir(folder) else []
        return [p for p in logs if p.endswith(".log")], None
    return [os.path.join(DETECT, tool["name"] + ".log")], os.path.join(DETECT, tool["name"] + ".args")


def tool_rows(doviriva, tool, logs, args_path):
    sample = b""
    for log in logs:
        with open(log, "rb") as f:
            sample += f.read().rstrip(b"\n") + b"\n"
    sample = sample.rstrip(b"\n")
    args = shlex.split(open(args_path).read()) if args_path and os.path.exists(args_path) else []
    cases = [(args, length, tool, sample) for length in LINE_LENGTHS]
    if tool == "Gcc":
        cases += [(args + ["--format", fmt], length, "Gcc " + fmt, sample) for fmt in FORMATS
                  for length in (0, 4 << 10)]
        cases += [(args + ["--format", fmt], 0, "Gcc " + fmt + " files", FILES_SAMPLE) for fmt in BY_FILE]
    rows = []
    for case_args, length, label, text in cases:
        row = measure(doviriva, tool, case_args, text, length, label)
        if not row["ok"]:  # once more: a walk that is worse than linear stays so
            row = measure(doviriva, tool, case_args, text, length, label)
        rows.append(row)
    return rows


def seconds(t):
    return "timeout" if t is None else f"{t:.3f}"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--doviriva", required=True)
    ap.add_argument("--tools", nargs="*")
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    ap.add_argument("--table", help="also write the table to this file")
    a = ap.parse_args()
    doviriva = os.path.abspath(a.doviriva)
    listed = subprocess.run([doviriva, "list", "--format", "json"], stdout=subprocess.PIPE, check=True,
                            text=True).stdout
    parsers = [json.loads(line) for line in listed.splitlines() if line.strip()]
    listed_tools = [t for t in parsers if t.get("kind") in ("parser", "format")]
    unknown = [name for name in a.tools or [] if name not in {t["name"] for t in listed_tools}]
    if unknown:
        print("no such tool: " + " ".join(unknown))
        return 1
    chosen = [t for t in listed_tools if not a.tools or t["name"] in a.tools]
    samples = [sample_files(t) for t in chosen]
    missing = [t["name"] for t, (logs, _) in zip(chosen, samples) if not logs or not all(map(os.path.exists, logs))]
    if missing:
        print("no sample log for: " + " ".join(missing))
        return 1

    started = time.perf_counter()
    with concurrent.futures.ProcessPoolExecutor(max_workers=a.jobs) as pool:
        results = list(pool.map(tool_rows, [doviriva] * len(chosen), [t["name"] for t in chosen],
                                [logs for logs, _ in samples], [args for _, args in samples]))
    header = (f"{'tool':<22} {'line':>5} {'numbers':>7} {'out(1M)':>9} {'t(1M)':>8} {'t(4M)':>8} "
              f"{'t(16M)':>8} {'16M/4M':>7}")
    lines = [header]
    failed = []
    for rows in results:
        for r in rows:
            ratio = "-" if r["ratio"] is None else f"{r['ratio']:.2f}"
            mark = "" if r["ok"] else "  <- worse than linear" if r["ratio"] is not None else "  <- out of time"
            width = f"{r['length'] >> 10}K" if r["length"] else "as is"
            lines.append(f"{r['label']:<22} {width:>5} {'raised' if r['vary'] else 'kept':>7} "
                         f"{r['messages'][0]:>9} " + " ".join(f"{seconds(t):>8}" for t in r["times"]) +
                         f" {ratio:>7}{mark}")
            if not r["ok"]:
                failed.append(f"{r['label']} ({width} lines)")
    lines.append(f"{sum(len(r) for r in results)} rows in {time.perf_counter() - started:.0f} s; "
                 f"fails above {RATIO}x (linear: 4x) from {FLOOR} s on")
    table = "\n".join(lines)
    print(table)
    if a.table:
        with open(a.table, "w") as f:
            f.write(table + "\n")
    if failed:
        print("worse than linear: " + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
