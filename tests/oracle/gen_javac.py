#!/usr/bin/python3
"""Makes the javac cases of the oracle corpus (corpus/javac/) from real
code: the main sources of Debian's Java source packages at pinned versions,
compiled as a build step compiles them (`javac -Xlint:all -d classes
FILES`, from the project's root), as shipped and after seeded mutations.
The answer for each log is the same compile through the compiler's API
(JavacDiagnostics.java, javax.tools): its diagnostics, in the order javac
reports them.

    gen_javac.py [--only NAME] [--work DIR]

Needs: a JDK (javac and java, 11 or later), dpkg-dev and a deb-src line for
the machine's Debian archive (apt-get source)."""

import argparse
import glob
import json
import os
import random
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import expect  # noqa: E402
import gen_gcc  # noqa: E402
import mutate  # noqa: E402

OUT = os.path.join(HERE, "corpus", "javac")
ORACLE = os.path.join(HERE, "JavacDiagnostics.java")
EXPORTS = [f"--add-exports=jdk.compiler/com.sun.tools.javac.{p}=ALL-UNNAMED" for p in ("api", "code", "util")]
OPTIONS = ["-Xlint:all", "-encoding", "UTF-8"]

# name, Debian source package and version, the sources' directory, and the
# seed of its mutations.
PROJECTS = [
    {"name": "commons-cli", "package": "libcommons-cli-java", "version": "1.5.0-1", "src": "src/main/java",
     "seed": 7001},
    {"name": "commons-codec", "package": "libcommons-codec-java", "version": "1.15-1", "src": "src/main/java",
     "seed": 7002},
    {"name": "commons-lang3", "package": "libcommons-lang3-java", "version": "3.12.0-2+deb12u1",
     "src": "src/main/java", "seed": 7003},
    {"name": "commons-io", "package": "commons-io", "version": "2.11.0-2", "src": "src/main/java", "seed": 7004},
    {"name": "commons-csv", "package": "commons-csv", "version": "1.9.0-1", "src": "src/main/java", "seed": 7005},
    {"name": "commons-collections4", "package": "libcommons-collections4-java", "version": "4.2-1",
     "src": "src/main/java", "seed": 7006},
]
# Mutated compiles of each project: (variant, files changed, kinds). javac
# reports only the syntax errors of a compile that has any, so the kinds
# that leave the code parsing come in every variant but the last.
MUTATED = [
    ("mutated1", 12, ("drop-include",) * 5 + ("rename-identifier",) * 3 + ("break-type",) * 2),
    ("mutated2", 24, ("drop-include",) * 5 + ("rename-identifier",) * 3 + ("break-type",) * 2),
    ("mutated3", 6, ("drop-token",)),
]
LEVELS = {"ERROR": "error", "WARNING": "warning", "MANDATORY_WARNING": "warning", "NOTE": "note", "OTHER": "note"}


def javac_expected(diags):
    """The expected messages of one compile from its API diagnostics:
    - the place javac prints: the file as given on its command line, the
      line, and the column of the caret it prints under the source line,
      which stands under the character (a tab counted as one, as the log
      shows it; the API's column expands tabs to 8);
    - the code: the lint category javac prints in brackets ("[rawtypes]");
    - the text: the message as javac's own formatter of that compile words
      it (simple names, as printed), its first line: the lines below it
      ("symbol: ...", "where T is a type-variable") are its detail."""
    out = []
    for d in diags:
        text = d["text"] if d["text"] is not None else d["message"]
        out.append(expect.message(d["file"], d["line"], d["char_column"], LEVELS[d["kind"]], d["lint"],
                                  text.split("\n", 1)[0]))
    return out


def compile_twice(tree, files, classes):
    """(the log of `javac` on files, the API's diagnostics of the same compile)."""
    shutil.rmtree(classes, ignore_errors=True)
    os.makedirs(classes)
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env.pop("JAVA_TOOL_OPTIONS", None)
    env.pop("_JAVA_OPTIONS", None)
    p = subprocess.run(["javac"] + OPTIONS + ["-d", classes] + files, cwd=tree, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    log = p.stdout
    shutil.rmtree(classes)
    os.makedirs(classes)
    p = subprocess.run(["java"] + EXPORTS + [ORACLE] + OPTIONS + ["-d", classes, "--"] + files, cwd=tree, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0:
        raise SystemExit(f"gen_javac.py: the oracle failed: {p.stderr.decode(errors='replace')[:500]}")
    diags = [json.loads(line) for line in p.stdout.decode("utf-8").splitlines() if line.strip()]
    return log, diags


def mutate_tree(tree, files, seed, count, kinds):
    rng = random.Random(seed)
    changes = []
    for f in rng.sample(files, min(count, len(files))):
        path = os.path.join(tree, f)
        with open(path, encoding="utf-8", errors="surrogateescape") as fh:
            text = fh.read()
        order = list(kinds)
        rng.shuffle(order)
        for kind in dict.fromkeys(order):
            done = mutate._lang_change("java", kind, text, rng)
            if done:
                with open(path, "w", encoding="utf-8", errors="surrogateescape") as fh:
                    fh.write(done[0])
                changes.append({"file": f, "kind": kind, "change": done[1]})
                break
    return changes


def make_case(project, variant, work, count=0, kinds=()):
    tree = os.path.join(work, "build", project["name"])
    gen_gcc.unpack(gen_gcc.fetch(project, work), tree)
    files = sorted(os.path.relpath(f, tree) for f in glob.glob(os.path.join(tree, project["src"], "**", "*.java"),
                                                               recursive=True))
    mutation = None
    if count:
        seed = project["seed"] * 10 + int(variant[-1])
        mutation = {"seed": seed, "kind": "mixed", "changes": mutate_tree(tree, files, seed, count, kinds)}
    log, diags = compile_twice(tree, files, os.path.join(work, "classes"))
    expected = javac_expected(diags)
    version = subprocess.run(["javac", "-version"], capture_output=True, text=True)
    case = {
        "tool": "Javac", "oracle": "javac", "detect": ["Javac"] if expected else [],
        "package": project["package"], "version": project["version"],
        "compiler": (version.stdout or version.stderr).strip(),
        "files": sorted({m["file"] for m in expected if m["file"]}),
        "command": "javac " + " ".join(OPTIONS) + f" -d classes $(find {project['src']} -name '*.java' | sort)",
        "structured_command": "the same compile through javax.tools (tests/oracle/JavacDiagnostics.java)",
        "mutation": mutation,
        "generator": "tests/oracle/gen_javac.py",
    }
    name = project["name"] + ("" if variant == "clean" else "-" + variant)
    expect.write_case(OUT, name, log, expected, case)
    errors = sum(1 for m in expected if m["level"] == "error")
    print(f"gen_javac.py: {name}: {len(expected)} messages, {errors} errors, {len(log)} bytes of log")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--only", help="only this project")
    ap.add_argument("--work", default="/tmp/oracle-javac", help="where sources are fetched and compiled")
    args = ap.parse_args()
    for project in PROJECTS:
        if args.only and project["name"] != args.only:
            continue
        make_case(project, "clean", args.work)
        for variant, count, kinds in MUTATED:
            make_case(project, variant, args.work, count, kinds)


if __name__ == "__main__":
    main()
