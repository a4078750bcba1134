#!/usr/bin/python3
"""A compiler stand-in for the oracle builds, linked as gcc, g++, cc and c++
into a directory put first on PATH: each compile (-c or -S) runs twice with
the real compiler of the same name, once with -fdiagnostics-format=json
(the answer) and once as the build prints it. The second run's standard
error goes to the build's standard error in one write, under a lock, and
the pair is appended to the record file $ORACLE_RECORDS (JSON lines), so
that the record holds each compile's text and its diagnostics together.
Anything else (links, preprocessing) runs the real compiler as it is."""

import fcntl
import json
import os
import subprocess
import sys

REAL_DIR = os.environ.get("ORACLE_REAL_DIR", "/usr/bin")


def main():
    name = os.path.basename(sys.argv[0])
    real = os.path.join(REAL_DIR, name)
    args = sys.argv[1:]
    compiling = ("-c" in args or "-S" in args) and "-E" not in args
    records = os.environ.get("ORACLE_RECORDS")
    if not compiling or not records:
        os.execv(real, [real] + args)
    structured = subprocess.run([real] + args + ["-fdiagnostics-format=json"], capture_output=True)
    human = subprocess.run([real] + args, capture_output=True)
    sys.stdout.buffer.write(human.stdout)
    sys.stdout.flush()
    with open(records, "a", encoding="utf-8") as rec:
        fcntl.flock(rec, fcntl.LOCK_EX)
        os.write(2, human.stderr)
        if human.stderr or structured.stderr:
            rec.write(json.dumps({
                "cwd": os.getcwd(), "argv": [name] + args,
                "text": human.stderr.decode("utf-8", "surrogateescape"),
                "json": structured.stderr.decode("utf-8", "surrogateescape"),
                "status": [structured.returncode, human.returncode],
            }) + "\n")
        rec.flush()
        fcntl.flock(rec, fcntl.LOCK_UN)
    sys.exit(human.returncode)


if __name__ == "__main__":
    main()
