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
MUTATED_FLAGS = "-O2 -Wall -Wextra"
CXX_FLAGS = "-O2 -Wall -Wextra -Wshadow -Wconversion -Wold-style-cast -Wuseless-cast -Wnon-virtual-dtor -Wformat=2"

# name, Debian source package and version, language, how it is built, and
# for a mutated build the seed and how many files it changes.
PROJECTS = [
    {"name": "bzip2", "package": "bzip2", "version": "1.0.8-5", "lang": "c", "build": "make", "seed": 1000},
    {"name": "lz4", "package": "lz4", "version": "1.9.4-1", "lang": "c", "build": "make", "seed": 1011},
    {"name": "pigz", "package": "pigz", "version": "2.6-1", "lang": "c", "build": "make", "seed": 1012},
    {"name": "lmdb", "package": "lmdb", "version": "0.9.24-1", "lang": "c", "build": "make",
     "subdir": "libraries/liblmdb", "seed": 1013},
    {"name": "gzip", "package": "gzip", "version": "1.12-1", "lang": "c", "build": "autotools", "seed": 1002},
    {"name": "bc", "package": "bc", "version": "1.07.1-3", "lang": "c", "build": "autotools", "seed": 1003},
    {"name": "cjson", "package": "cjson", "version": "1.7.15-1+deb12u4", "lang": "c", "build": "cmake", "seed": 1004},
    {"name": "json-c", "package": "json-c", "version": "0.16-2", "lang": "c", "build": "cmake", "seed": 1005},
    {"name": "zstd", "package": "libzstd", "version": "1.5.4+dfsg2-5", "lang": "c", "build": "cmake",
     "cmake_dir": "build/cmake", "seed": 1006},
    {"name": "tinyxml2", "package": "tinyxml2", "version": "9.0.0+dfsg-3.1", "lang": "c++", "build": "cmake",
     "seed": 1007},
    {"name": "pugixml", "package": "pugixml", "version": "1.13-0.2", "lang": "c++", "build": "cmake", "seed": 1008},
    {"name": "yaml-cpp", "package": "yaml-cpp", "version": "0.7.0+dfsg-8", "lang": "c++", "build": "cmake",
     "cmake_args": ["-DYAML_CPP_BUILD_TESTS=OFF"], "seed": 1009},
    {"name": "fmt", "package": "fmtlib", "version": "9.1.0+ds1-2", "lang": "c++", "build": "cmake",
     "cmake_args": ["-DFMT_TEST=ON"], "seed": 1010},
]
MUTATIONS = 30
# A second and a third mutated build of each project, from other seeds,
# with more changes and most of them a dropped #include (every use of what it declared
# becomes an error with its notes): the errors, in real code, are a third of
# the corpus's messages or more.
ROUND2 = {"seed": 5000, "mutations": 60, "drop_include": 0.6}
ROUND3 = {"seed": 9000, "mutations": 60, "drop_include": 0.7}


def variants(project):
    """(variant, seed, mutations, share of dropped includes) of each case a
    project makes, the first round's as they were made first."""
    cmake = project["build"] == "cmake"
    seed = project["seed"]
    return [("warnings-ninja" if cmake else "warnings", seed, 0, 0.0),
            ("mutated-make" if cmake else "mutated", seed, MUTATIONS, 0.0),
            ("mutated2-make" if cmake else "mutated2", seed + ROUND2["seed"], ROUND2["mutations"],
             ROUND2["drop_include"]),
            ("mutated3-make" if cmake else "mutated3", seed + ROUND3["seed"], ROUND3["mutations"],
             ROUND3["drop_include"])]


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
    for name in ("gcc", "g++", "cc", "c++", "clang", "clang++"):
        link = os.path.join(d, name)
        if not os.path.lexists(link):
            os.symlink(os.path.join(HERE, "ccwrap.py"), link)
    return d


def build(project, tree, variant, env, family):
    """Builds tree; returns (log bytes, the command as a CI step shows it)."""
    flags = family["c_flags"] if project["lang"] == "c" else family["cxx_flags"]
    if variant.startswith("mutated"):
        # A mutated build with the usual warnings only: its messages are
        # mostly the errors the mutations cause.
        flags = MUTATED_FLAGS
    cc, cxx = family.get("cc"), family.get("cxx")
    log = bytearray()
    kind = project["build"]
    if kind == "make":
        cwd = os.path.join(tree, project.get("subdir", ""))
        args = ["make", "-k", "-j4"] + project.get("make_args", [])
        args += [f"CC={cc}"] if cc else []
        args.append(f"CFLAGS={flags}")
        sh(args, cwd, env, log)
        return bytes(log), " ".join(args[:3] + [a if " " not in a else a.split("=")[0] + "='" + a.split("=", 1)[1] + "'"
                                             for a in args[3:]])
    if kind == "autotools":
        # The unpacked files' times say nothing of which was made from which:
        # put them in order, so that make does not run automake again.
        generated = ["aclocal.m4", "configure"] + [os.path.relpath(f, tree) for f in sorted(
            glob.glob(os.path.join(tree, "**", "Makefile.in"), recursive=True)
            + glob.glob(os.path.join(tree, "**", "config.h.in"), recursive=True))]
        for i, f in enumerate(generated):
            if os.path.exists(os.path.join(tree, f)):
                t = 1700000000 + i
                os.utime(os.path.join(tree, f), (t, t))
        for f in glob.glob(os.path.join(tree, "**", "*.am"), recursive=True) + glob.glob(
                os.path.join(tree, "**", "*.m4"), recursive=True) + [os.path.join(tree, "configure.ac")]:
            if os.path.exists(f) and os.path.basename(f) != "aclocal.m4":
                os.utime(f, (1600000000, 1600000000))
        sh(["./configure", f"CFLAGS={flags}"] + ([f"CC={cc}", f"CXX={cxx}"] if cc else []), tree, env)
        args = ["make", "-k", "-j4"]
        sh(args, tree, env, log)
        return bytes(log), "make -k -j4"
    if kind == "cmake":
        generator = "Ninja" if variant.endswith("ninja") else "Unix Makefiles"
        var = "CMAKE_C_FLAGS" if project["lang"] == "c" else "CMAKE_CXX_FLAGS"
        conf = ["cmake", "-S", os.path.join(tree, project.get("cmake_dir", "")), "-B", os.path.join(tree, "_build"),
                "-G", generator, f"-D{var}={flags}"] + project.get("cmake_args", [])
        if cc:
            conf += [f"-DCMAKE_C_COMPILER={cc}", f"-DCMAKE_CXX_COMPILER={cxx}"]
        sh(conf, tree, env, log)
        if generator == "Ninja":
            args = ["cmake", "--build", "_build", "--", "-k", "0", "-j4"]
        else:
            args = ["cmake", "--build", "_build", "-j4", "--", "-k"]
        sh(args, tree, env, log)
        shown = (f"cmake -S . -B _build -G '{generator}' -D{var}='{flags}'"
                 + (f" -DCMAKE_C_COMPILER={cc} -DCMAKE_CXX_COMPILER={cxx}" if cc else "") + " && " + " ".join(args))
        return bytes(log), shown
    raise ValueError(kind)


def sources_of(tree, lang):
    pats = ["*.c"] if lang == "c" else ["*.cpp", "*.cc", "*.c"]
    files = []
    for pat in pats:
        files += glob.glob(os.path.join(tree, "**", pat), recursive=True)
    return sorted(f for f in files if "/debian/" not in f and "/_build/" not in f)


def compiled_sources(records, tree):
    """The source files the clean build of tree compiled, from its records."""
    if not os.path.exists(records):
        return []
    found = set()
    with open(records, encoding="utf-8") as f:
        for line in f:
            r = json.loads(line)
            for a in r["argv"][1:]:
                if re.search(r"\.(?:c|cc|cpp|cxx)$", a):
                    path = os.path.realpath(os.path.join(r["cwd"], a))
                    if path.startswith(os.path.realpath(tree) + os.sep) and os.path.exists(path):
                        found.add(os.path.join(tree, os.path.relpath(path, os.path.realpath(tree))))
    return sorted(found)


def locate(records, log):
    """Each compile's record with the place of its text in the log, in log
    order; a record whose text the log does not hold (a configure check, a
    compile whose output the build threw away) is left out. A text takes the
    first place that no text before it took, whole or in part: the same
    file compiled twice prints the same text twice, and a compile of several
    files prints the text of each."""
    placed, taken = [], []
    for r in records:
        text = r["text"].encode("utf-8", "surrogateescape")
        if not text:
            continue
        at = log.find(text)
        while at >= 0 and any(at < end and start < at + len(text) for start, end in taken):
            at = log.find(text, at + 1)
        if at < 0:
            continue
        taken.append((at, at + len(text)))
        placed.append((at, r))
    placed.sort(key=lambda p: p[0])
    return [r for _, r in placed]


def json_arrays(text, argv):
    """The diagnostics of one gcc run: one JSON array per source file it
    compiled, one after the other."""
    decoder, diags, at = json.JSONDecoder(), [], 0
    while True:
        while at < len(text) and text[at].isspace():
            at += 1
        if at == len(text):
            return diags
        try:
            part, at = decoder.raw_decode(text, at)
        except json.JSONDecodeError:
            raise SystemExit(f"gen_gcc.py: a compile printed no JSON: {argv}: {text[at:at + 200]!r}")
        diags.extend(part)


def gcc_expectations(records, log):
    out = []
    for r in locate(records, log):
        diags = json_arrays(r["json"], r["argv"])
        out.extend(expect.gcc_expected(diags, r["text"]))
    return out


GCC = {
    "name": "gcc", "out": OUT, "c_flags": C_FLAGS, "cxx_flags": CXX_FLAGS, "real_dir": "/usr/bin",
    "oracle": {"c": "gcc", "c++": "g++"}, "version": ["gcc", "-dumpfullversion"],
    "expectations": gcc_expectations, "generator": "tests/oracle/gen_gcc.py",
    "structured_command": "each compile again with -fdiagnostics-format=json (tests/oracle/ccwrap.py)",
}


def detect_tools(log, expected, ninja_build):
    """The tools --tool auto should pick, first first: the compiler, and
    CMake where its configure step printed warnings of its own; none for a
    log without a message (nothing to tell). A ninja build's log that shows ninja's own
    lines (its name, a `FAILED:` edge, its stop) goes to Ninja instead of
    the compiler: its format hands the compiler's lines to Gcc and reads its
    own besides, and ranks before Gcc on the same messages (README, "Which
    tool?")."""
    detect = []
    if expected:
        ninja = ninja_build and re.search(rb"(?i)(?<![\w-])ninja(?![\w-])|FAILED:", log)
        detect.append("Ninja" if ninja else "Gcc")
    if re.search(rb"^CMake (?:Deprecation )?Warning", log, re.M):
        detect.append("CMake")
    return detect


def reexpect_case(project, variant, work, family=GCC):
    """The expectations of a case made again from its committed log and the
    records its build left in work (after a change of expect.py), with no
    build."""
    import lzma
    base = os.path.join(family["out"], f"{project['name']}-{variant}")
    records = os.path.join(work, f"{project['name']}-{variant}.records.jsonl")
    if not os.path.exists(base + ".case.json") or not os.path.exists(records):
        return
    if os.path.exists(base + ".log.xz"):
        with lzma.open(base + ".log.xz") as f:
            log = f.read()
    else:
        with open(base + ".log", "rb") as f:
            log = f.read()
    with open(records, encoding="utf-8") as f:
        recs = [json.loads(line) for line in f]
    with open(base + ".case.json", encoding="utf-8") as f:
        case = json.load(f)
    expected = family["expectations"](recs, log)
    case["files"] = sorted({m["file"] for m in expected if m["file"]})
    case["detect"] = detect_tools(log, expected, variant.endswith("ninja"))
    expect.write_case(family["out"], f"{project['name']}-{variant}", log, expected, case)
    print(f"{os.path.basename(family['generator'])}: {project['name']}-{variant}: {len(expected)} messages again")


def make_case(project, variant, work, seed, family=GCC, mutations=MUTATIONS, drop_include=0.0):
    dsc = fetch(project, work)
    tree = os.path.join(work, "build", project["name"])
    unpack(dsc, tree)
    mutation = None
    if variant.startswith("mutated"):
        rng = random.Random(seed)
        clean = sorted(glob.glob(os.path.join(work, f"{project['name']}-warnings*.records.jsonl")))
        files = (compiled_sources(clean[0], tree) if clean else []) or sources_of(tree, project["lang"])
        # `mutations` changes over distinct files where there are that many,
        # several to a file in a small project; a share of them a dropped
        # include where the file has one (another kind where it has none).
        chosen = rng.sample(files, min(mutations, len(files)))
        chosen += [rng.choice(files) for _ in range(mutations - len(chosen))]
        kinds = [("drop-include" if rng.random() < drop_include else None) for _ in chosen]
        changes = [c for c in ((mutate.mutate_file(f, seed * 100 + i, k) or (k and mutate.mutate_file(f, seed * 100 + i)))
                               for i, (f, k) in enumerate(zip(chosen, kinds))) if c]
        for c in changes:
            c["file"] = os.path.relpath(c["file"], tree)
        mutation = {"seed": seed, "kind": "mixed", "changes": changes}
    records = os.path.join(work, f"{project['name']}-{variant}.records.jsonl")
    if os.path.exists(records):
        os.remove(records)
    shutil.rmtree(records + ".dia", ignore_errors=True)
    env = dict(os.environ, PATH=wrapper_bin(work) + ":" + os.environ["PATH"], LC_ALL="C.UTF-8",
               ORACLE_RECORDS=records, ORACLE_REAL_DIR=family["real_dir"], TERM="dumb")
    for k in ("MAKEFLAGS", "MFLAGS", "CFLAGS", "CXXFLAGS", "GCC_COLORS", "CMAKE_COLOR_DIAGNOSTICS"):
        env.pop(k, None)
    log, command = build(project, tree, variant, env, family)
    recs = []
    if os.path.exists(records):
        with open(records, encoding="utf-8") as f:
            recs = [json.loads(line) for line in f]
    expected = family["expectations"](recs, log)
    oracle = family["oracle"][project["lang"]]
    version = subprocess.run(family["version"], capture_output=True, text=True).stdout.strip()
    case = {
        "tool": "gcc", "oracle": oracle, "detect": detect_tools(log, expected, variant.endswith("ninja")),
        "package": project["package"], "version": project["version"],
        "compiler": f"{oracle} {version}",
        "files": sorted({m["file"] for m in expected if m["file"]}),
        "command": command,
        "structured_command": family["structured_command"],
        "mutation": mutation,
        "generator": family["generator"],
    }
    expect.write_case(family["out"], f"{project['name']}-{variant}", log, expected, case)
    errors = sum(1 for m in expected if m["level"] == "error")
    print(f"{os.path.basename(family['generator'])}: {project['name']}-{variant}: {len(expected)} messages, {errors} errors, "
          f"{len(log)} bytes of log")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--only", help="only this project")
    ap.add_argument("--work", default="/tmp/oracle-gcc", help="where sources are fetched and built")
    ap.add_argument("--variant", help="only this variant (warnings, mutated, mutated2, mutated3; -ninja/-make alike)")
    ap.add_argument("--reexpect", action="store_true",
                    help="only make the expectations again, from the logs and the records of the last builds")
    args = ap.parse_args()
    run(args, PROJECTS, GCC)


def run(args, projects, family):
    for project in projects:
        if args.only and project["name"] != args.only:
            continue
        for v, seed, mutations, drop_include in variants(project):
            if args.variant and v.split("-")[0] != args.variant:
                continue
            if args.reexpect:
                reexpect_case(project, v, args.work, family=family)
            else:
                make_case(project, v, args.work, seed=seed, family=family, mutations=mutations,
                          drop_include=drop_include)


if __name__ == "__main__":
    main()
