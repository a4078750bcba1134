#!/usr/bin/python3
"""go vet cases for the oracle corpus.

Go packages whose sources Debian ships as golang-*-dev (under
/usr/share/gocode) are copied into a GOPATH of their own and checked with
`go vet ./...` from each project's root: its text is the log, and
`go vet -json ./...` on the same copy is the answer. Real code gives vet
few findings, so each project is checked again after a seeded mutation
that misuses a format string (a verb changed, an argument dropped), the
mistakes vet's printf check exists for. go vet's -json form covers only its
checks, not compile errors, so the mutations keep the code compiling and
each case's log is checked to hold no other line.

    tests/oracle/gen_go.py [OUT_DIR] [--work DIR]     (default corpus/go)
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import expect  # noqa: E402
import mutate  # noqa: E402

GOCODE = "/usr/share/gocode/src"
# (import path of the project's root, Debian package)
PROJECTS = [
    ("github.com/sirupsen/logrus", "golang-github-sirupsen-logrus-dev"),
    ("github.com/spf13/cobra", "golang-github-spf13-cobra-dev"),
    ("github.com/spf13/pflag", "golang-github-spf13-pflag-dev"),
    ("github.com/pkg/errors", "golang-github-pkg-errors-dev"),
    ("github.com/google/uuid", "golang-github-google-uuid-dev"),
    ("github.com/davecgh/go-spew", "golang-github-davecgh-go-spew-dev"),
    ("github.com/pmezard/go-difflib", "golang-github-pmezard-go-difflib-dev"),
    ("github.com/stretchr/testify", "golang-github-stretchr-testify-dev"),
    ("github.com/BurntSushi/toml", "golang-github-burntsushi-toml-dev"),
    ("gopkg.in/yaml.v3", "golang-gopkg-yaml.v3-dev"),
    ("github.com/mattn/go-isatty", "golang-github-mattn-go-isatty-dev"),
]
SEED = 2304
MUTATIONS_PER_FILE = 3


def version_of(pkg):
    r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg],
                       capture_output=True, text=True)
    return r.stdout.strip()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out_dir", nargs="?", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "corpus", "go"))
    ap.add_argument("--work")
    args = ap.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    work = args.work or tempfile.mkdtemp(prefix="oracle-go-")
    gover = subprocess.run(["go", "version"], capture_output=True,
                           text=True).stdout.strip()
    rng = random.Random(SEED)
    total = 0
    for path, pkg in PROJECTS:
        if not os.path.isdir(os.path.join(GOCODE, path)):
            continue
        for seed in (None, rng.randrange(1 << 30)):
            name = path.rstrip("/").split("/")[-1] + (
                "" if seed is None else "-mutated")
            gopath = os.path.join(work, name)
            shutil.rmtree(gopath, ignore_errors=True)
            shutil.copytree(GOCODE, os.path.join(gopath, "src"),
                            symlinks=False)
            root = os.path.join(gopath, "src", path)
            files, kinds = [], []
            for d, _, names in os.walk(root):
                for n in sorted(names):
                    if n.endswith(".go"):
                        files.append(os.path.relpath(os.path.join(d, n), root))
            files.sort()
            if seed is not None:
                r = random.Random(seed)
                for rel in files:
                    p = os.path.join(root, rel)
                    with open(p, encoding="utf-8") as f:
                        text = f.read()
                    for _ in range(MUTATIONS_PER_FILE):
                        done = mutate.mutate_lang("go", text, r)
                        if done:
                            text = done[0]
                            kinds.append(done[1])
                    with open(p, "w", encoding="utf-8") as f:
                        f.write(text)
            env = dict(os.environ, GO111MODULE="off", GOPATH=gopath,
                       GOFLAGS="", GOCACHE=os.path.join(work, "cache"))
            r = subprocess.run(["go", "vet", "./..."], cwd=root, env=env,
                               stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
            log = r.stdout.decode("utf-8", "replace")
            r = subprocess.run(["go", "vet", "-json", "./..."], cwd=root,
                               env=env, capture_output=True)
            blocks = expect.govet_blocks(r.stderr.decode("utf-8", "replace"))
            expected = expect.govet_messages(blocks, log, root) if blocks else []
            # A line of the log that is neither a package line nor one of
            # the findings (a compile error) has no answer: leave the case.
            lines = [l for l in log.splitlines() if l and not l.startswith(
                "#")]
            if len(lines) != len(expected) or not expected:
                print("go: %s left out: %d lines, %d findings" % (
                    name, len(lines), len(expected)), file=sys.stderr)
                continue
            case = {
                "tool": "Go",
                "oracle": "go vet",
                "detect": ["Go"],
                "package": pkg,
                "version": version_of(pkg),
                "tool_version": gover,
                "files": files,
                "command": "go vet ./...",
                "structured_command": "go vet -json ./...",
                "mutation": ({"seed": seed,
                              "kind": ",".join(sorted(set(kinds)))}
                             if seed is not None else None),
                "generator": "tests/oracle/gen_go.py",
            }
            expect.write_case(args.out_dir, name, log.encode("utf-8"),
                              expected, case)
            total += len(expected)
    print("go: %d messages in %s" % (total, args.out_dir))


if __name__ == "__main__":
    main()
