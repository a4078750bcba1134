#!/usr/bin/python3
"""pylint cases for the oracle corpus.

Packages of the standard library and of the system's dist-packages are
copied and linted in one pylint run that prints both reports: the text
report (what a lint step shows) is the log, the JSON report of the same run
is the answer. Some packages are linted again after a seeded mutation of
their modules (an identifier renamed, an import deleted, a token dropped),
which gives errors in real code.

    tests/oracle/gen_pylint.py [OUT_DIR] [--work DIR]     (default corpus/pylint)
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import expect  # noqa: E402
import mutate  # noqa: E402

# (case name, directory of the package, Debian package that ships it)
STDLIB = "/usr/lib/python3.11"
DIST = "/usr/lib/python3/dist-packages"
PACKAGES = [
    ("json", STDLIB + "/json", "libpython3.11-minimal"),
    ("email", STDLIB + "/email", "libpython3.11-stdlib"),
    ("http", STDLIB + "/http", "libpython3.11-stdlib"),
    ("logging", STDLIB + "/logging", "libpython3.11-minimal"),
    ("xml", STDLIB + "/xml", "libpython3.11-stdlib"),
    ("urllib", STDLIB + "/urllib", "libpython3.11-minimal"),
    ("html", STDLIB + "/html", "libpython3.11-stdlib"),
    ("wsgiref", STDLIB + "/wsgiref", "libpython3.11-stdlib"),
    ("xmlrpc", STDLIB + "/xmlrpc", "libpython3.11-stdlib"),
    ("concurrent", STDLIB + "/concurrent", "libpython3.11-stdlib"),
    ("sqlite3", STDLIB + "/sqlite3", "libpython3.11-stdlib"),
    ("dbm", STDLIB + "/dbm", "libpython3.11-stdlib"),
    ("click", DIST + "/click", "python3-click"),
    ("jinja2", DIST + "/jinja2", "python3-jinja2"),
    ("markupsafe", DIST + "/markupsafe", "python3-markupsafe"),
    ("colorama", DIST + "/colorama", "python3-colorama"),
    ("dateutil", DIST + "/dateutil", "python3-dateutil"),
    ("distro", DIST + "/distro", "python3-distro"),
    ("iniconfig", DIST + "/iniconfig", "python3-iniconfig"),
    ("more_itertools", DIST + "/more_itertools", "python3-more-itertools"),
    ("isort", DIST + "/isort", "python3-isort"),
    ("blinker", DIST + "/blinker", "python3-blinker"),
    ("argcomplete", DIST + "/argcomplete", "python3-argcomplete"),
    ("httplib2", DIST + "/httplib2", "python3-httplib2"),
    ("jwt", DIST + "/jwt", "python3-jwt"),
    ("locket", DIST + "/locket", "python3-locket"),
]
MUTATE_EVERY = 1
MUTATIONS_PER_FILE = 4
SEED = 2302
JOBS = 4

def version_of(pkg):
    r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg],
                       capture_output=True, text=True)
    return r.stdout.strip()


def one_case(work, name, src, pkg, seed, kinds_out):
    tree = os.path.join(work, name)
    shutil.rmtree(tree, ignore_errors=True)
    top = os.path.basename(src)
    shutil.copytree(src, os.path.join(tree, top),
                    ignore=shutil.ignore_patterns("__pycache__", "*.so"))
    files = []
    for root, _, names in os.walk(os.path.join(tree, top)):
        for n in sorted(names):
            if n.endswith(".py"):
                files.append(os.path.relpath(os.path.join(root, n), tree))
    files.sort()
    if seed is not None:
        rng = random.Random(seed)
        for rel in files:
            path = os.path.join(tree, rel)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for _ in range(MUTATIONS_PER_FILE):
                done = mutate.mutate_lang("python", text, rng)
                if done:
                    text = done[0]
                    kinds_out.append(done[1])
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    cmd = ["pylint", "--persistent=n", "--output-format=text,json:report.json",
           top]
    r = subprocess.run(cmd, cwd=tree, capture_output=True)
    log = r.stdout
    with open(os.path.join(tree, "report.json"), encoding="utf-8") as f:
        report = json.load(f)
    return log, report, files


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out_dir", nargs="?", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "corpus", "pylint"))
    ap.add_argument("--work")
    args = ap.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    work = args.work or tempfile.mkdtemp(prefix="oracle-pylint-")
    tool_version = subprocess.run(["pylint", "--version"], capture_output=True,
                                  text=True).stdout.split("\n")[0]
    rng = random.Random(SEED)
    jobs = []
    for i, (name, src, pkg) in enumerate(PACKAGES):
        if not os.path.isdir(src):
            continue
        jobs.append((name, src, pkg, None))
        if i % MUTATE_EVERY == 0:
            jobs.append((name + "-mutated", src, pkg, rng.randrange(1 << 30)))

    def run_job(job):
        name, src, pkg, seed = job
        kinds = []
        log, report, files = one_case(work, name, src, pkg, seed, kinds)
        return job, log, report, files, kinds

    total = 0
    with ThreadPoolExecutor(JOBS) as pool:
        for (name, src, pkg, seed), log, report, files, kinds in pool.map(
                run_job, jobs):
            expected = expect.pylint_messages(report)
            top = os.path.basename(src)
            case = {
                "tool": "Pylint",
                "oracle": "pylint",
                "detect": ["Pylint"],
                "package": pkg,
                "version": version_of(pkg),
                "tool_version": tool_version,
                "files": files,
                "command": "pylint " + top,
                "structured_command": "pylint --output-format=text,json:"
                                      "report.json " + top,
                "mutation": ({"seed": seed,
                              "kind": ",".join(sorted(set(kinds)))}
                             if seed is not None else None),
                "generator": "tests/oracle/gen_pylint.py",
            }
            expect.write_case(args.out_dir, name, log, expected, case)
            total += len(expected)
    print("pylint: %d messages in %s" % (total, args.out_dir))


if __name__ == "__main__":
    main()
