#!/usr/bin/python3
"""tsc cases for the oracle corpus.

The TypeScript sources of npm packages that ship them (src/**/*.ts), at
pinned versions, are type-checked in a copy of their tree under strict
options: the text of `tsc --noEmit -p tsconfig.json` is the log, and the
diagnostics of the TypeScript compiler API on the same project
(tsc_diagnostics.js, gathered and sorted as tsc does) are the answer. Each
package is checked again after seeded mutations (an import dropped, an
identifier renamed, a token dropped), which give errors in real code.

    tests/oracle/gen_tsc.py [OUT_DIR] [--work DIR]     (default corpus/tsc)

Regeneration installs the pinned packages with npm into the work directory.
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import expect  # noqa: E402
import mutate  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = ["typescript@5.5.4", "@types/node@20.14.15"]
PACKAGES = ["immer@10.1.1", "mobx@6.13.1", "redux@5.0.1", "rxjs@7.8.1"]
SEED = 2306
MUTATIONS_PER_FILE = 2
MUTATED_RUNS = 2
# Three more mutated checks of each package from seeds of their own, with
# more changes to a file.
SEED2 = 2316
MORE_RUNS = 3
MUTATIONS_PER_FILE2 = 3

TSCONFIG = {
    "compilerOptions": {
        "strict": True, "noEmit": True, "target": "es2020",
        "lib": ["es2020", "dom"], "moduleResolution": "node",
        "skipLibCheck": True, "noUnusedLocals": True,
        "noUnusedParameters": True, "types": ["node"],
    },
    "include": ["src/**/*.ts"],
    "exclude": ["src/**/*.d.ts"],
}


def npm_install(prefix, packages):
    os.makedirs(prefix, exist_ok=True)
    if not os.path.exists(os.path.join(prefix, "package.json")):
        subprocess.run(["npm", "init", "-y"], cwd=prefix, check=True,
                       capture_output=True)
    subprocess.run(["npm", "install", "--no-audit", "--no-fund",
                    "--ignore-scripts"] + packages, cwd=prefix, check=True,
                   capture_output=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out_dir", nargs="?",
                    default=os.path.join(HERE, "corpus", "tsc"))
    ap.add_argument("--work", default="/tmp/oracle-tsc")
    ap.add_argument("--from-run", type=int, default=0,
                    help="only the checks from this one on (0: as shipped, 1: the first mutated)")
    args = ap.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    tools = os.path.join(args.work, "tools")
    sources = os.path.join(args.work, "sources")
    npm_install(tools, TOOLS)
    npm_install(sources, PACKAGES)
    tsc = os.path.join(tools, "node_modules", ".bin", "tsc")
    typescript = os.path.join(tools, "node_modules", "typescript")
    config = dict(TSCONFIG)
    config["compilerOptions"] = dict(TSCONFIG["compilerOptions"],
                                     typeRoots=[os.path.join(
                                         tools, "node_modules", "@types")])
    rng, rng2 = random.Random(SEED), random.Random(SEED2)
    total = 0
    for spec in PACKAGES:
        pkg, version = spec.rsplit("@", 1)
        seeds = [None] + [rng.randrange(1 << 30) for _ in range(MUTATED_RUNS)]
        seeds += [rng2.randrange(1 << 30) for _ in range(MORE_RUNS)]
        for n, seed in enumerate(seeds):
            if n < args.from_run:
                continue
            per_file = MUTATIONS_PER_FILE if n <= MUTATED_RUNS else MUTATIONS_PER_FILE2
            name = pkg + ("" if seed is None else "-mutated%d" % n)
            tree = os.path.join(args.work, "cases", name)
            shutil.rmtree(tree, ignore_errors=True)
            shutil.copytree(os.path.join(sources, "node_modules", pkg, "src"),
                            os.path.join(tree, "src"))
            with open(os.path.join(tree, "tsconfig.json"), "w") as f:
                json.dump(config, f, indent=1)
            files = []
            for d, _, names in os.walk(os.path.join(tree, "src")):
                for fn in sorted(names):
                    if fn.endswith(".ts") and not fn.endswith(".d.ts"):
                        files.append(os.path.relpath(os.path.join(d, fn),
                                                     tree))
            files.sort()
            kinds = []
            if seed is not None:
                r = random.Random(seed)
                for rel in files:
                    p = os.path.join(tree, rel)
                    with open(p, encoding="utf-8") as f:
                        text = f.read()
                    for _ in range(per_file):
                        done = mutate.mutate_lang("typescript", text, r)
                        if done:
                            text = done[0]
                            kinds.append(done[1])
                    with open(p, "w", encoding="utf-8") as f:
                        f.write(text)
            log = subprocess.run([tsc, "--noEmit", "-p", "tsconfig.json"],
                                 cwd=tree, capture_output=True).stdout
            answer = subprocess.run(
                ["node", os.path.join(HERE, "tsc_diagnostics.js"), typescript,
                 "tsconfig.json"], cwd=tree, capture_output=True, check=True)
            expected = expect.tsc_messages(
                [json.loads(l) for l in answer.stdout.decode().splitlines()])
            if not expected:
                continue
            case = {
                "tool": "TypeScript",
                "oracle": "tsc",
                "detect": ["TypeScript"],
                "package": pkg,
                "version": version,
                "tool_version": TOOLS[0],
                "files": files,
                "command": "tsc --noEmit -p tsconfig.json",
                "structured_command": "node tests/oracle/tsc_diagnostics.js "
                                      "typescript tsconfig.json",
                "mutation": ({"seed": seed,
                              "kind": ",".join(sorted(set(kinds)))}
                             if seed is not None else None),
                "generator": "tests/oracle/gen_tsc.py",
            }
            expect.write_case(args.out_dir, name, log, expected, case)
            total += len(expected)
    print("tsc: %d messages in %s" % (total, args.out_dir))


if __name__ == "__main__":
    main()
