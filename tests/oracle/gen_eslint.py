#!/usr/bin/python3
"""ESLint cases for the oracle corpus.

The JavaScript sources of npm packages, at pinned versions, are linted with
ESLint's recommended rules (and a few style rules as warnings, as a project
would set them) in a copy of their tree: the default stylish text of
`eslint DIR` is the log, and `eslint -f json DIR` on the same copy is the
answer. Each package is linted again after seeded mutations of its files (a
`require` line dropped, an identifier renamed, a token dropped), which give
errors in real code.

    tests/oracle/gen_eslint.py [OUT_DIR] [--work DIR]     (default corpus/eslint)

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

TOOLS = ["eslint@9.9.1", "@eslint/js@9.9.1", "globals@15.9.0"]
# (package@version, the directories of it that hold its own sources)
PACKAGES = [
    ("express@4.19.2", ["lib"]),
    ("async@3.2.5", ["internal", "dist/async.js"]),
    ("commander@12.1.0", ["lib"]),
    ("minimist@1.2.8", ["index.js"]),
    ("yargs@17.7.2", ["build/lib"]),
    ("moment@2.30.1", ["moment.js"]),
    ("underscore@1.13.6", ["underscore.js"]),
    ("qs@6.12.3", ["lib"]),
    ("debug@4.3.6", ["src"]),
    ("semver@7.6.3", ["classes", "functions", "internal", "ranges"]),
    ("lodash@4.17.21", ["lodash.js"]),
    ("ajv@8.17.1", ["dist/compile"]),
    ("acorn@8.12.1", ["dist/acorn.js"]),
    ("handlebars@4.7.8", ["lib"]),
    ("marked@14.0.0", ["lib/marked.cjs"]),
    ("chalk@4.1.2", ["source"]),
]
SEED = 2305
MUTATIONS_PER_FILE = 3

CONFIG = """import js from "@eslint/js";
import globals from "globals";
export default [
  js.configs.recommended,
  {
    languageOptions: {ecmaVersion: 2022, sourceType: "%s",
                      globals: {...globals.node, ...globals.browser}},
    rules: {"no-var": "warn", "prefer-const": "warn", "eqeqeq": "warn"},
  },
];
"""


def npm_install(prefix, packages):
    os.makedirs(prefix, exist_ok=True)
    if not os.path.exists(os.path.join(prefix, "package.json")):
        subprocess.run(["npm", "init", "-y"], cwd=prefix, check=True,
                       capture_output=True)
    subprocess.run(["npm", "install", "--no-audit", "--no-fund",
                    "--ignore-scripts"] + packages, cwd=prefix, check=True,
                   capture_output=True)


def js_files(root):
    out = []
    for d, _, names in os.walk(root):
        for n in sorted(names):
            if n.endswith((".js", ".cjs", ".mjs")):
                out.append(os.path.relpath(os.path.join(d, n), root))
    return sorted(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out_dir", nargs="?", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "corpus", "eslint"))
    ap.add_argument("--work", default="/tmp/oracle-eslint")
    args = ap.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    tools = os.path.join(args.work, "tools")
    sources = os.path.join(args.work, "sources")
    npm_install(tools, TOOLS)
    npm_install(sources, [p for p, _ in PACKAGES])
    eslint = os.path.join(tools, "node_modules", ".bin", "eslint")
    rng = random.Random(SEED)
    total = 0
    for spec, parts in PACKAGES:
        pkg, version = spec.rsplit("@", 1)
        src = os.path.join(sources, "node_modules", pkg)
        with open(os.path.join(src, "package.json")) as f:
            module = json.load(f).get("type") == "module"
        for seed in (None, rng.randrange(1 << 30)):
            name = pkg + ("" if seed is None else "-mutated")
            tree = os.path.join(args.work, "cases", name)
            shutil.rmtree(tree, ignore_errors=True)
            os.makedirs(tree)
            for part in parts:
                s, d = os.path.join(src, part), os.path.join(tree, pkg, part)
                os.makedirs(os.path.dirname(d), exist_ok=True)
                if os.path.isdir(s):
                    shutil.copytree(s, d)
                else:
                    shutil.copy(s, d)
            with open(os.path.join(tree, "eslint.config.mjs"), "w") as f:
                f.write(CONFIG % ("module" if module else "commonjs"))
            os.symlink(os.path.join(tools, "node_modules"),
                       os.path.join(tree, "node_modules"))
            files = js_files(os.path.join(tree, pkg))
            kinds = []
            if seed is not None:
                r = random.Random(seed)
                for rel in files:
                    p = os.path.join(tree, pkg, rel)
                    with open(p, encoding="utf-8") as f:
                        text = f.read()
                    for _ in range(MUTATIONS_PER_FILE):
                        done = mutate.mutate_lang("javascript", text, r)
                        if done:
                            text = done[0]
                            kinds.append(done[1])
                    with open(p, "w", encoding="utf-8") as f:
                        f.write(text)
            log = subprocess.run([eslint, pkg], cwd=tree,
                                 capture_output=True).stdout
            report = json.loads(subprocess.run(
                [eslint, "-f", "json", pkg], cwd=tree,
                capture_output=True).stdout)
            expected = expect.eslint_messages(report)
            if not expected:
                continue
            case = {
                "tool": "ESLint",
                "oracle": "ESLint",
                "detect": ["ESLint"],
                "package": pkg,
                "version": version,
                "tool_version": TOOLS[0],
                "files": [os.path.join(pkg, f) for f in files],
                "command": "eslint " + pkg,
                "structured_command": "eslint -f json " + pkg,
                "mutation": ({"seed": seed,
                              "kind": ",".join(sorted(set(kinds)))}
                             if seed is not None else None),
                "generator": "tests/oracle/gen_eslint.py",
            }
            expect.write_case(args.out_dir, name, log, expected, case)
            total += len(expected)
    print("eslint: %d messages in %s" % (total, args.out_dir))


if __name__ == "__main__":
    main()
