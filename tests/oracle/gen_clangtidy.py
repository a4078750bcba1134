#!/usr/bin/python3
"""Makes the clang-tidy cases of the oracle corpus (corpus/clangtidy/):
Debian source packages at pinned versions (those of gen_gcc.py and
gen_clang.py), clean and with seeded mutations, checked file by file as a
CI lint step runs clang-tidy over a tree, each run also writing its
findings with --export-fixes: that file is the answer.

    gen_clangtidy.py [--only NAME] [--work DIR]

Needs: clang-tidy (Debian's, 14), python3-yaml, and what gen_gcc.py needs to
fetch sources."""

import argparse
import glob
import os
import random
import subprocess
import sys

import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import expect  # noqa: E402
import gen_clang  # noqa: E402
import gen_gcc  # noqa: E402
import mutate  # noqa: E402

OUT = os.path.join(HERE, "corpus", "clangtidy")
CHECKS = ("-*,bugprone-*,performance-*,readability-braces-around-statements,readability-else-after-return,"
          "misc-*,clang-analyzer-*,cert-*")
# name (a project of gen_gcc.py or gen_clang.py), the files checked (globs),
# the compiler flags after "--", a seed.
PROJECTS = [
    {"name": "bzip2", "files": ["*.c"], "flags": [], "seed": 4001},
    {"name": "lmdb", "files": ["libraries/liblmdb/*.c"], "flags": [], "seed": 4002},
    {"name": "cjson", "files": ["cJSON.c", "cJSON_Utils.c"], "flags": [], "seed": 4003},
    {"name": "lz4", "files": ["lib/*.c"], "flags": [], "seed": 4004},
    {"name": "tinyxml2", "files": ["tinyxml2.cpp"], "flags": ["-std=c++17"], "seed": 4005},
    {"name": "pugixml", "files": ["src/pugixml.cpp"], "flags": ["-std=c++17"], "seed": 4006},
    {"name": "snappy", "files": ["snappy-sinksource.cc", "snappy-stubs-internal.cc"],
     "flags": ["-std=c++17", "-I."], "seed": 4007},
]
MUTATIONS = 12


def project_of(name):
    return next(p for p in gen_gcc.PROJECTS + gen_clang.PROJECTS if p["name"] == name)


def offsets_to_places(path, cache, base="."):
    """The starts of the lines of path (relative names from base), for the
    line and column (from 1, in bytes, as clang counts them) of an offset."""
    if path not in cache:
        with open(os.path.join(base, path), "rb") as f:
            data = f.read()
        starts = [0] + [i + 1 for i, b in enumerate(data) if b == 10]
        cache[path] = starts
    return cache[path]


def expectations(fixes, cache, base="."):
    import bisect

    def place(path, offset):
        if not path:
            return None, None, None
        starts = offsets_to_places(path, cache, base)
        i = bisect.bisect_right(starts, offset) - 1
        # A name the export gives relative to the directory clang-tidy ran
        # in ("./snappy-stubs-internal.h") it prints joined to that
        # directory, as it is ("/tmp/.../snappy/./snappy-stubs-internal.h").
        return os.path.join(base, path), i + 1, offset - starts[i] + 1

    out = []
    for d in (fixes or {}).get("Diagnostics") or []:
        main = d["DiagnosticMessage"]
        notes = [(n["Message"], *place(n.get("FilePath"), n.get("FileOffset", 0))) for n in d.get("Notes") or []]
        out.extend(expect.clang_tidy_expected(d["Level"], d["DiagnosticName"], main["Message"],
                                              place(main.get("FilePath"), main.get("FileOffset", 0)), notes))
    return out


def make_case(spec, variant, work):
    project = project_of(spec["name"])
    tree = os.path.join(work, "build", project["name"])
    gen_gcc.unpack(gen_gcc.fetch(project, work), tree)
    files = sorted(os.path.relpath(f, tree) for g in spec["files"] for f in glob.glob(os.path.join(tree, g)))
    mutation = None
    if variant == "mutated":
        rng = random.Random(spec["seed"])
        chosen = [rng.choice(files) for _ in range(MUTATIONS)]
        changes = [c for c in (mutate.mutate_file(os.path.join(tree, f), spec["seed"] * 100 + i)
                               for i, f in enumerate(chosen)) if c]
        for c in changes:
            c["file"] = os.path.relpath(c["file"], tree)
        mutation = {"seed": spec["seed"], "kind": "mixed", "changes": changes}
    log, expected, cache = bytearray(), [], {}
    env = dict(os.environ, LC_ALL="C.UTF-8")
    for i, f in enumerate(files):
        fixes = os.path.join(work, f"fixes-{i}.yaml")
        if os.path.exists(fixes):
            os.remove(fixes)
        p = subprocess.run(["clang-tidy", f"-checks={CHECKS}", f"--export-fixes={fixes}", f, "--"] + spec["flags"],
                           cwd=tree, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        log += p.stdout
        if os.path.exists(fixes):
            with open(fixes, encoding="utf-8") as y:
                expected += expectations(yaml.safe_load(y), cache, tree)
    # clang-tidy prints the absolute names its export gives: they stay as they are.
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True).stdout.split("\n")[1].strip()
    case = {
        "tool": "clangtidy", "oracle": "clang-tidy", "detect": ["ClangTidy"] if expected else [],
        "package": project["package"], "version": project["version"], "checker": version,
        "files": files,
        "command": f"for f in {' '.join(files)}; do clang-tidy -checks='{CHECKS}' \"$f\" -- {' '.join(spec['flags'])}; done",
        "structured_command": "the same with --export-fixes=FILE for each file",
        "mutation": mutation, "generator": "tests/oracle/gen_clangtidy.py",
    }
    expect.write_case(OUT, f"{project['name']}-{variant}", bytes(log), expected, case)
    errors = sum(1 for m in expected if m["level"] == "error")
    print(f"gen_clangtidy.py: {project['name']}-{variant}: {len(expected)} messages, {errors} errors")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--only", help="only this project")
    ap.add_argument("--work", default="/tmp/oracle-clangtidy", help="where sources are fetched and checked")
    args = ap.parse_args()
    for spec in PROJECTS:
        if args.only and spec["name"] != args.only:
            continue
        for variant in ("clean", "mutated"):
            make_case(spec, variant, args.work)


if __name__ == "__main__":
    main()
