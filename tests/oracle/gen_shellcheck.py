#!/usr/bin/python3
"""ShellCheck cases for the oracle corpus.

The shell scripts the system's Debian packages install, grouped by package,
are checked twice in a copy of their tree: `shellcheck FILES` (the default
tty text, and `-f gcc` for some packages) is the log, and
`shellcheck -f json1 FILES` on the same copy is the answer. Some packages
are checked again after a seeded mutation of their scripts (a dropped
closing keyword, quote or bracket), which gives parse errors in real code.

    tests/oracle/gen_shellcheck.py [OUT_DIR] [--work DIR]

writes OUT_DIR (default corpus/shellcheck) /<case>.log, .expected.jsonl and
.case.json.
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import expect  # noqa: E402
import mutate  # noqa: E402

# Where the system keeps shell scripts: programs, init scripts and the
# libraries and hooks packages ship under /usr/share, /usr/lib and /etc.
PROGRAM_DIRS = ["/usr/bin", "/usr/sbin", "/etc/init.d"]
TREE_DIRS = ["/usr/share", "/usr/lib", "/etc"]
MAX_SIZE = 200_000
# Every MUTATE_EVERY-th package is checked again with mutated scripts, and
# every GCC_EVERY-th package's log is printed with -f gcc instead of tty.
MUTATE_EVERY = 2
GCC_EVERY = 4
SEED = 2301


def is_shell(path):
    try:
        with open(path, "rb") as f:
            head = f.readline(200)
    except OSError:
        return False
    if not head.startswith(b"#!"):
        return path.endswith((".sh", ".bash"))
    interp = head[2:].strip().split(b"/")[-1].split()
    if not interp:
        return False
    name = interp[0]
    if name == b"env" and len(interp) > 1:
        name = interp[1]
    return name in (b"sh", b"bash", b"dash", b"ksh")


def system_scripts():
    found = set()
    for d in PROGRAM_DIRS:
        if os.path.isdir(d):
            for n in os.listdir(d):
                found.add(os.path.join(d, n))
    for d in TREE_DIRS:
        for root, _, files in os.walk(d):
            for n in files:
                if n.endswith((".sh", ".bash")):
                    found.add(os.path.join(root, n))
    out = []
    for p in sorted(found):
        if os.path.islink(p) or not os.path.isfile(p):
            continue
        if os.path.getsize(p) > MAX_SIZE or not is_shell(p):
            continue
        out.append(p)
    return out


def owning_packages(paths):
    """{path: (package, version)} for the paths dpkg knows."""
    owner = {}
    for i in range(0, len(paths), 200):
        r = subprocess.run(["dpkg", "-S"] + paths[i:i + 200],
                           capture_output=True, text=True)
        for line in r.stdout.splitlines():
            pkgs, _, path = line.partition(": ")
            if path in paths and path not in owner:
                owner[path] = pkgs.split(",")[0].split(":")[0].strip()
    versions = {}
    for pkg in sorted(set(owner.values())):
        r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg],
                           capture_output=True, text=True)
        versions[pkg] = r.stdout.strip()
    return {p: (k, versions[k]) for p, k in owner.items()}


def shellcheck_version():
    r = subprocess.run(["shellcheck", "--version"], capture_output=True,
                       text=True)
    for line in r.stdout.splitlines():
        if line.startswith("version:"):
            return line.split(":", 1)[1].strip()
    return "unknown"


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, capture_output=True).stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out_dir", nargs="?", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "corpus", "shellcheck"))
    ap.add_argument("--work", help="directory for the copies (default: a "
                    "temporary one)")
    args = ap.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    work = args.work or tempfile.mkdtemp(prefix="oracle-shellcheck-")
    version = shellcheck_version()
    scripts = system_scripts()
    owner = owning_packages(scripts)
    by_pkg = {}
    for p in scripts:
        if p in owner:
            by_pkg.setdefault(owner[p], []).append(p)
    rng = random.Random(SEED)
    total = 0
    for i, ((pkg, pkg_version), paths) in enumerate(sorted(by_pkg.items())):
        variants = [(None, pkg)]
        if i % MUTATE_EVERY == 0:
            variants.append((rng.randrange(1 << 30), pkg + "-mutated"))
        for seed, name in variants:
            tree = os.path.join(work, name)
            shutil.rmtree(tree, ignore_errors=True)
            files = []
            kinds = []
            for p in paths:
                rel = p.lstrip("/")
                dst = os.path.join(tree, rel)
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                with open(p, "rb") as f:
                    text = f.read().decode("utf-8", "replace")
                if seed is not None:
                    done = mutate.mutate_lang(
                        "shell", text, random.Random("%d:%s" % (seed, rel)))
                    if done:
                        text = done[0]
                        kinds.append(done[1])
                with open(dst, "w") as f:
                    f.write(text)
                files.append(rel)
            form = ["-f", "gcc"] if i % GCC_EVERY == 1 else []
            log = run(["shellcheck"] + form + files, tree)
            report = run(["shellcheck", "-f", "json1"] + files, tree)
            expected = expect.shellcheck_messages(json.loads(report), files)
            if not expected:
                continue
            total += len(expected)
            case = {
                "tool": "ShellCheck",
                "oracle": "ShellCheck",
                "detect": ["ShellCheck"],
                "package": pkg,
                "version": pkg_version,
                "tool_version": version,
                "files": files,
                "command": " ".join(["shellcheck"] + form + files),
                "structured_command": " ".join(["shellcheck", "-f", "json1"]
                                               + files),
                "mutation": ({"seed": seed, "kind": ",".join(sorted(set(
                    kinds)))} if seed is not None else None),
                "generator": "tests/oracle/gen_shellcheck.py",
            }
            expect.write_case(args.out_dir, name, log, expected, case)
    print("shellcheck: %d messages in %s" % (total, args.out_dir))


if __name__ == "__main__":
    main()
