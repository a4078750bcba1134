#!/usr/bin/python3
"""A compiler stand-in for the oracle builds, linked as gcc, g++, cc, c++,
clang and clang++ into a directory put first on PATH. For gcc each compile
(-c or -S, or sources compiled and linked at once) runs twice with the real compiler of the same name (in
$ORACLE_REAL_DIR, default /usr/bin), once with -fdiagnostics-format=json
(the answer) and once as the build prints it; clang runs once, writing its
serialized diagnostics (--serialize-diagnostics) beside the text. The text
goes to the build's standard error in one write, under a lock, and the pair
is appended to the record file $ORACLE_RECORDS (JSON lines), so that the
record holds each compile's text and its diagnostics together. Anything
else (links, preprocessing) runs the real compiler as it is."""

import fcntl
import json
import os
import subprocess
import sys
import time

REAL_DIR = os.environ.get("ORACLE_REAL_DIR", "/usr/bin")
SOURCES = {".c", ".cc", ".cpp", ".cxx", ".C", ".c++"}


def main():
    name = os.path.basename(sys.argv[0])
    real = os.path.join(REAL_DIR, name)
    args = sys.argv[1:]
    # A compile: -c or -S, or source files compiled and linked in one run.
    sources = [a for a in args if not a.startswith("-") and os.path.splitext(a)[1] in SOURCES]
    compiling = ("-c" in args or "-S" in args or sources) and "-E" not in args
    records = os.environ.get("ORACLE_RECORDS")
    if not compiling or not records:
        os.execv(real, [real] + args)
    record = {"cwd": os.getcwd(), "argv": [name] + args}
    if name.startswith("clang"):
        os.makedirs(records + ".dia", exist_ok=True)
        dia = os.path.join(records + ".dia", f"{os.getpid()}-{time.time_ns()}.dia")
        human = subprocess.run([real] + args + ["--serialize-diagnostics", dia], capture_output=True)
        record.update(dia=dia, status=[human.returncode])
        structured = None
    else:
        structured = subprocess.run([real] + args + ["-fdiagnostics-format=json"], capture_output=True)
        human = subprocess.run([real] + args, capture_output=True)
        record.update(json=structured.stderr.decode("utf-8", "surrogateescape"),
                      status=[structured.returncode, human.returncode])
    sys.stdout.buffer.write(human.stdout)
    sys.stdout.flush()
    with open(records, "a", encoding="utf-8") as rec:
        fcntl.flock(rec, fcntl.LOCK_EX)
        text = memoryview(human.stderr)
        while text:
            text = text[os.write(2, text):]
        # Every compile, silent ones too: the mutations pick their files
        # among those a build compiles.
        record["text"] = human.stderr.decode("utf-8", "surrogateescape")
        rec.write(json.dumps(record) + "\n")
        rec.flush()
        fcntl.flock(rec, fcntl.LOCK_UN)
    sys.exit(human.returncode)


if __name__ == "__main__":
    main()
