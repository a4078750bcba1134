#!/usr/bin/python3
"""Makes the gcc and g++ cases of the oracle corpus (corpus/gcc/) from real
code: Debian source packages at pinned versions, built as a CI step builds
them (make -k -j, autotools, cmake with the Ninja and the Makefiles
generators) with strict warning flags, clean and with seeded mutations.
Each compile runs through ccwrap.py, which records gcc's JSON diagnostics
beside the text it printed; expect.py turns them into the expectations.

    gen_gcc.py [--only NAME] [--work DIR]

Needs: gcc, g++, make, cmake, ninja, dpkg-dev and a deb-src line for the
machine's Debian archive (apt-get source)."""

import argparse
import glob
import json
import os
import random
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import expect  # noqa: E402
import mutate  # noqa: E402

OUT = os.path.join(HERE, "corpus", "gcc")

C_FLAGS = "-O2 -Wall -Wextra -Wshadow -Wconversion -Wcast-qual -Wstrict-prototypes -Wmissing-prototypes -Wformat=2"
CXX_FLAGS = "-O2 -Wall -Wextra -Wshadow -Wconversion -Wold-style-cast -Wuseless-cast -Wnon-virtual-dtor -Wformat=2"

# name, Debian source package and version, language, how it is built, and
# for a mutated build the seed and how many files it changes.
PROJECTS = [
    {"name": "bzip2", "package": "bzip2", "version": "1.0.8-5", "lang": "c", "build": "make"},
    {"name": "lua", "package": "lua5.4", "version": "5.4.4-3+deb12u1", "lang": "c", "build": "make",
     "make_args": ["linux-noreadline"], "subdir": "src", "no_cflags": True},
    {"name": "gzip", "package": "gzip", "version": "1.12-1", "lang": "c", "build": "autotools"},
    {"name": "bc", "package": "bc", "version": "1.07.1-3", "lang": "c", "build": "autotools"},
    {"name": "cjson", "package": "cjson", "version": "1.7.15-1+deb12u4", "lang": "c", "build": "cmake"},
    {"name": "json-c", "package": "json-c", "version": "0.16-2", "lang": "c", "build": "cmake"},
    {"name": "zstd", "package": "libzstd", "version": "1.5.4+dfsg2-5", "lang": "c", "build": "cmake",
     "cmake_dir": "build/cmake"},
    {"name": "tinyxml2", "package": "tinyxml2", "version": "9.0.0+dfsg-3.1", "lang": "c++", "build": "cmake"},
    {"name": "pugixml", "package": "pugixml", "version": "1.13-0.2", "lang": "c++", "build": "cmake"},
    {"name": "yaml-cpp", "package": "yaml-cpp", "version": "0.7.0+dfsg-8", "lang": "c++", "build": "cmake",
     "cmake_args": ["-DYAML_CPP_BUILD_TESTS=OFF"]},
    {"name": "fmt", "package": "fmtlib", "version": "9.1.0+ds1-2", "lang": "c++", "build": "cmake",
     "cmake_args": ["-DFMT_TEST=ON"]},
]
MUTATIONS = 12


def sh(cmd, cwd, env, log=None, timeout=1800):
    """Runs cmd (a list); its standard output and error go to log (bytes
    appended, as one stream) or are thrown away."""
    p = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    if log is not None:
        log.extend(p.stdout)
    return p.returncode


def fetch(project, work):
    """A fresh tree of the pinned source package (Debian's patches applied)."""
    src = os.path.join(work, "sources")
    os.makedirs(src, exist_ok=True)
    dsc = glob.glob(os.path.join(src, f"{project['package']}_*.dsc"))
    if not dsc:
        subprocess.run(["apt-get", "source", "--download-only", "-q",
                        f"{project['package']}={project['version']}"], cwd=src, check=True,
                       stdout=subprocess.DEVNULL)
        dsc = glob.glob(os.path.join(src, f"{project['package']}_*.dsc"))
    return dsc[0]


def unpack(dsc, into):
    if os.path.exists(into):
        shutil.rmtree(into)
    os.makedirs(os.path.dirname(into), exist_ok=True)
    subprocess.run(["dpkg-source", "-x", dsc, into], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def wrapper_bin(work):
    d = os.path.join(work, "bin")
    os.makedirs(d, exist_ok=True)
    for name in ("gcc", "g++", "cc", "c++"):
        link = os.path.join(d, name)
        if not os.path.lexists(link):
            os.symlink(os.path.join(HERE, "ccwrap.py"), link)
    return d


def build(project, tree, variant, env):
    """Builds tree; returns (log bytes, the command as a CI step shows it)."""
    flags = C_FLAGS if project["lang"] == "c" else CXX_FLAGS
    log = bytearray()
    kind = project["build"]
    if kind == "make":
        cwd = os.path.join(tree, project.get("subdir", ""))
        args = ["make", "-k", "-j4"] + project.get("make_args", [])
        if project.get("no_cflags"):
            args.append(f"MYCFLAGS={flags}")
        else:
            args.append(f"CFLAGS={flags}")
        sh(args, cwd, env, log)
        return bytes(log), " ".join(args[:3] + [a if " " not in a else a.split("=")[0] + "='" + a.split("=", 1)[1] + "'"
                                             for a in args[3:]])
    if kind == "autotools":
        if not os.path.exists(os.path.join(tree, "configure")):
            sh(["autoreconf", "-fi"], tree, env)
        sh(["./configure", f"CFLAGS={flags}"], tree, env)
        args = ["make", "-k", "-j4"]
        sh(args, tree, env, log)
        return bytes(log), "make -k -j4"
    if kind == "cmake":
        generator = "Ninja" if variant.endswith("ninja") else "Unix Makefiles"
        var = "CMAKE_C_FLAGS" if project["lang"] == "c" else "CMAKE_CXX_FLAGS"
        conf = ["cmake", "-S", os.path.join(tree, project.get("cmake_dir", "")), "-B", os.path.join(tree, "_build"),
                "-G", generator, f"-D{var}={flags}"] + project.get("cmake_args", [])
        sh(conf, tree, env, log)
        if generator == "Ninja":
            args = ["cmake", "--build", "_build", "--", "-k", "0", "-j4"]
        else:
            args = ["cmake", "--build", "_build", "-j4", "--", "-k"]
        sh(args, tree, env, log)
        shown = f"cmake -S . -B _build -G '{generator}' -D{var}='{flags}' && " + " ".join(args)
        return bytes(log), shown
    raise ValueError(kind)


def sources_of(tree, lang):
    pats = ["*.c"] if lang == "c" else ["*.cpp", "*.cc", "*.c"]
    files = []
    for pat in pats:
        files += glob.glob(os.path.join(tree, "**", pat), recursive=True)
    return sorted(f for f in files if "/debian/" not in f and "/_build/" not in f)


def locate(records, log):
    """Each compile's record with the place of its text in the log, in log
    order; a record whose text the log does not hold (a configure check, a
    compile whose output the build threw away) is left out. Identical texts
    take successive places."""
    placed, used = [], set()
    for r in records:
        text = r["text"].encode("utf-8", "surrogateescape")
        if not text:
            continue
        at = log.find(text)
        while at >= 0 and at in used:
            at = log.find(text, at + 1)
        if at < 0:
            continue
        used.add(at)
        placed.append((at, r))
    placed.sort(key=lambda p: p[0])
    return [r for _, r in placed]


def expectations(records, log):
    out = []
    for r in locate(records, log):
        try:
            diags = json.loads(r["json"]) if r["json"].strip() else []
        except json.JSONDecodeError:
            raise SystemExit(f"gen_gcc.py: a compile printed no JSON: {r['argv']}: {r['json'][:200]!r}")
        out.extend(expect.gcc_expected(diags, r["text"]))
    return out


def make_case(project, variant, work, seed):
    dsc = fetch(project, work)
    tree = os.path.join(work, "build", project["name"])
    unpack(dsc, tree)
    mutation = None
    if variant.startswith("mutated"):
        rng = random.Random(seed)
        files = sources_of(tree, project["lang"])
        # MUTATIONS changes over distinct files where there are that many,
        # several to a file in a small project.
        chosen = rng.sample(files, min(MUTATIONS, len(files)))
        chosen += [rng.choice(files) for _ in range(MUTATIONS - len(chosen))]
        changes = [c for c in (mutate.mutate_file(f, seed * 100 + i) for i, f in enumerate(chosen)) if c]
        for c in changes:
            c["file"] = os.path.relpath(c["file"], tree)
        mutation = {"seed": seed, "kind": "mixed", "changes": changes}
    records = os.path.join(work, f"{project['name']}-{variant}.records.jsonl")
    if os.path.exists(records):
        os.remove(records)
    env = dict(os.environ, PATH=wrapper_bin(work) + ":" + os.environ["PATH"], LC_ALL="C.UTF-8",
               ORACLE_RECORDS=records, TERM="dumb")
    for k in ("MAKEFLAGS", "MFLAGS", "CFLAGS", "CXXFLAGS", "GCC_COLORS", "CMAKE_COLOR_DIAGNOSTICS"):
        env.pop(k, None)
    log, command = build(project, tree, variant, env)
    with open(records, encoding="utf-8") as f:
        recs = [json.loads(line) for line in f]
    expected = expectations(recs, log)
    oracle = "gcc" if project["lang"] == "c" else "g++"
    gcc_version = subprocess.run(["gcc", "-dumpfullversion"], capture_output=True, text=True).stdout.strip()
    case = {
        "tool": "gcc", "oracle": oracle, "detect": ["Gcc"],
        "package": project["package"], "version": project["version"],
        "compiler": f"{oracle} {gcc_version}",
        "files": sorted({m["file"] for m in expected if m["file"]}),
        "command": command,
        "structured_command": "each compile again with -fdiagnostics-format=json (tests/oracle/ccwrap.py)",
        "mutation": mutation,
        "generator": "tests/oracle/gen_gcc.py",
    }
    expect.write_case(OUT, f"{project['name']}-{variant}", log, expected, case)
    errors = sum(1 for m in expected if m["level"] == "error")
    print(f"gen_gcc.py: {project['name']}-{variant}: {len(expected)} messages, {errors} errors, "
          f"{len(log)} bytes of log")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--only", help="only this project")
    ap.add_argument("--work", default="/tmp/oracle-gcc", help="where sources are fetched and built")
    args = ap.parse_args()
    for i, project in enumerate(PROJECTS):
        if args.only and project["name"] != args.only:
            continue
        variants = ["warnings-ninja", "mutated-make"] if project["build"] == "cmake" else ["warnings", "mutated"]
        for v in variants:
            make_case(project, v, args.work, seed=1000 + i)


if __name__ == "__main__":
    main()
