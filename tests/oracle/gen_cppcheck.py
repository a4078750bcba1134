#!/usr/bin/python3
"""Makes the cppcheck cases of the oracle corpus (corpus/cppcheck/): Debian
source packages at pinned versions (those of gen_gcc.py), clean and with
seeded mutations, checked as a CI lint step checks a tree (progress lines on
standard output, findings on standard error, one stream), and again with
--xml: its report is the answer.

    gen_cppcheck.py [--only NAME] [--work DIR]

Needs: cppcheck and what gen_gcc.py needs to fetch sources."""

import argparse
import os
import random
import subprocess
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import expect  # noqa: E402
import gen_gcc  # noqa: E402
import mutate  # noqa: E402

OUT = os.path.join(HERE, "corpus", "cppcheck")
CHECKS = ["--enable=warning,style,performance,portability", "--inline-suppr", "-j1"]
# name (a project of gen_gcc.py), the paths checked, a seed.
PROJECTS = [
    {"name": "bzip2", "paths": ["."], "seed": 3001},
    {"name": "pigz", "paths": ["."], "seed": 3002},
    {"name": "lmdb", "paths": ["libraries/liblmdb"], "seed": 3003},
    {"name": "json-c", "paths": ["."], "seed": 3004},
    {"name": "cjson", "paths": ["cJSON.c", "cJSON_Utils.c", "tests"], "seed": 3005},
    {"name": "tinyxml2", "paths": ["tinyxml2.cpp", "xmltest.cpp"], "seed": 3006},
    {"name": "pugixml", "paths": ["src"], "seed": 3007},
    {"name": "bc", "paths": ["bc", "dc", "lib"], "seed": 3008},
]
MUTATIONS = 30


def expectations(report):
    root = ET.fromstring(report)
    out = []
    for error in root.iter("error"):
        locations = [(l.get("file"), int(l.get("line")), int(l.get("column")), l.get("info"))
                     for l in error.findall("location")]
        out.extend(expect.cppcheck_expected(error.get("severity"), error.get("id"), error.get("msg"), locations))
    return out


def make_case(spec, variant, work):
    project = next(p for p in gen_gcc.PROJECTS if p["name"] == spec["name"])
    tree = os.path.join(work, "build", project["name"])
    gen_gcc.unpack(gen_gcc.fetch(project, work), tree)
    mutation = None
    if variant == "mutated":
        rng = random.Random(spec["seed"])
        files = [f for f in gen_gcc.sources_of(tree, project["lang"]) if "/.pc/" not in f]
        chosen = [rng.choice(files) for _ in range(MUTATIONS)]
        changes = [c for c in (mutate.mutate_file(f, spec["seed"] * 100 + i) for i, f in enumerate(chosen)) if c]
        for c in changes:
            c["file"] = os.path.relpath(c["file"], tree)
        mutation = {"seed": spec["seed"], "kind": "mixed", "changes": changes}
    ignore = ["-i.pc", "-idebian"]
    args = ["cppcheck"] + CHECKS + ignore + spec["paths"]
    env = dict(os.environ, LC_ALL="C.UTF-8")
    text = subprocess.run(args, cwd=tree, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout
    report = subprocess.run(args + ["--xml"], cwd=tree, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE).stderr
    expected = expectations(report)
    version = subprocess.run(["cppcheck", "--version"], capture_output=True, text=True).stdout.strip()
    case = {
        "tool": "cppcheck", "oracle": "cppcheck", "detect": ["Cppcheck"] if expected else [],
        "package": project["package"], "version": project["version"], "checker": version,
        "files": sorted({m["file"] for m in expected if m["file"]}),
        "command": " ".join(args), "structured_command": " ".join(args + ["--xml"]),
        "mutation": mutation, "generator": "tests/oracle/gen_cppcheck.py",
    }
    expect.write_case(OUT, f"{project['name']}-{variant}", text, expected, case)
    errors = sum(1 for m in expected if m["level"] == "error")
    print(f"gen_cppcheck.py: {project['name']}-{variant}: {len(expected)} messages, {errors} errors")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--only", help="only this project")
    ap.add_argument("--work", default="/tmp/oracle-cppcheck", help="where sources are fetched and checked")
    args = ap.parse_args()
    for spec in PROJECTS:
        if args.only and spec["name"] != args.only:
            continue
        for variant in ("clean", "mutated"):
            make_case(spec, variant, args.work)


if __name__ == "__main__":
    main()
