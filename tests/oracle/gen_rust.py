#!/usr/bin/python3
"""rustc (through cargo) and clippy cases for the oracle corpus.

Crates whose sources Debian ships as librust-*-dev are copied out of
/usr/share/cargo/registry and built offline against that registry: the
text of `cargo build` (or `cargo clippy`) is the log, and the same command
with `--message-format=json` on the same copy is the answer. Some crates
are built again after a seeded mutation of their sources (a `use` deleted,
an identifier renamed, a token dropped), which gives errors in real code.

    tests/oracle/gen_rust.py [OUT_DIR] [--work DIR]     (default corpus/rust)
"""

import argparse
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

REGISTRY = "/usr/share/cargo/registry"
# (crate directory in the registry, Debian package)
CRATES = [
    ("semver-1.0.14", "librust-semver-dev"),
    ("regex-syntax-0.6.27", "librust-regex-syntax-dev"),
    ("regex-1.7.1", "librust-regex-dev"),
    ("memchr-2.5.0", "librust-memchr-dev"),
    ("smallvec-1.9.0", "librust-smallvec-dev"),
    ("bytes-1.2.1", "librust-bytes-dev"),
    ("log-0.4.17", "librust-log-dev"),
    ("either-1.6.1", "librust-either-dev"),
    ("base64-0.13.0", "librust-base64-dev"),
    ("indexmap-1.9.2", "librust-indexmap-dev"),
    ("unicode-width-0.1.10", "librust-unicode-width-dev"),
    ("textwrap-0.16.0", "librust-textwrap-dev"),
    ("anyhow-1.0.69", "librust-anyhow-dev"),
    ("bitflags-1.3.2", "librust-bitflags-dev"),
    ("byteorder-1.4.3", "librust-byteorder-dev"),
    ("glob-0.3.0", "librust-glob-dev"),
    ("hex-0.4.3", "librust-hex-dev"),
    ("fnv-1.0.7", "librust-fnv-dev"),
    ("strsim-0.10.0", "librust-strsim-dev"),
    ("itoa-1.0.1", "librust-itoa-dev"),
    ("serde_json-1.0.87", "librust-serde-json-dev"),
    ("aho-corasick-0.7.19", "librust-aho-corasick-dev"),
    ("hashbrown-0.12.3", "librust-hashbrown-dev"),
    ("crossbeam-utils-0.8.12", "librust-crossbeam-utils-dev"),
    ("petgraph-0.6.2", "librust-petgraph-dev"),
    ("rand-0.8.5", "librust-rand-dev"),
]
SEED = 2303
MUTATIONS_PER_FILE = 2
# A second mutated build of each crate from seeds of their own, with more
# changes to a file: the errors of real code, with their notes.
SEED2 = 2313
MUTATIONS_PER_FILE2 = 3
JOBS = 2  # builds at once, each cargo -j 2

CARGO_CONFIG = """[source.crates-io]
replace-with = "debian"
[source.debian]
directory = "%s"
[net]
offline = true
""" % REGISTRY

def version_of(pkg):
    r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg],
                       capture_output=True, text=True)
    return r.stdout.strip()


def strip_dev_dependencies(manifest):
    """Cargo resolves dev-dependencies for a build too; the registry has not
    all of them, and a build does not need them."""
    out, skip = [], False
    for line in manifest.split("\n"):
        if line.startswith("["):
            skip = line.startswith(("[dev-dependencies", "[target.")) and (
                "dev-dependencies" in line)
        if not skip:
            out.append(line)
    return "\n".join(out)


def prepare(work, name, crate, seed, kinds, per_file=MUTATIONS_PER_FILE):
    tree = os.path.join(work, name)
    shutil.rmtree(tree, ignore_errors=True)
    shutil.copytree(os.path.join(REGISTRY, crate), tree)
    os.makedirs(os.path.join(tree, ".cargo"), exist_ok=True)
    with open(os.path.join(tree, ".cargo", "config.toml"), "w") as f:
        f.write(CARGO_CONFIG)
    manifest = os.path.join(tree, "Cargo.toml")
    with open(manifest) as f:
        text = f.read()
    with open(manifest, "w") as f:
        f.write(strip_dev_dependencies(text))
    if os.path.exists(os.path.join(tree, ".cargo-checksum.json")):
        os.remove(os.path.join(tree, ".cargo-checksum.json"))
    files = []
    for root, _, names in os.walk(os.path.join(tree, "src")):
        for n in sorted(names):
            if n.endswith(".rs"):
                files.append(os.path.relpath(os.path.join(root, n), tree))
    files.sort()
    if seed is not None:
        rng = random.Random(seed)
        for rel in files:
            path = os.path.join(tree, rel)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for _ in range(per_file):
                done = mutate.mutate_lang("rust", text, rng)
                if done:
                    text = done[0]
                    kinds.append(done[1])
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    return tree, files


def run_case(work, name, crate, seed, clippy):
    kinds = []
    per_file = MUTATIONS_PER_FILE2 if name.endswith("-mutated2") else MUTATIONS_PER_FILE
    tree, files = prepare(work, name, crate, seed, kinds, per_file)
    env = dict(os.environ, CARGO_TERM_COLOR="never",
               CARGO_TARGET_DIR=os.path.join(tree, "target"))
    env.pop("RUSTFLAGS", None)
    if clippy:
        cmd = ["cargo", "clippy", "-j", "2"]
        tail = ["--", "-W", "clippy::pedantic"]
    else:
        cmd = ["cargo", "build", "-j", "2"]
        tail = []
    # the log: what the step prints, stderr and stdout together
    r = subprocess.run(cmd + tail, cwd=tree, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    log = r.stdout
    shutil.rmtree(os.path.join(tree, "target"), ignore_errors=True)
    r = subprocess.run(cmd + ["--message-format=json"] + tail, cwd=tree,
                       env=env, capture_output=True)
    stream = r.stdout.decode("utf-8", "replace")
    own = expect.cargo_messages(r.stderr.decode("utf-8", "replace"))
    return log, own, stream, files, kinds, " ".join(cmd[:2] + tail)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out_dir", nargs="?", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "corpus", "rust"))
    ap.add_argument("--work")
    ap.add_argument("--variant", choices=("clippy", "mutated", "mutated2"), help="only these cases")
    args = ap.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    work = args.work or tempfile.mkdtemp(prefix="oracle-rust-")
    rustc = subprocess.run(["rustc", "--version"], capture_output=True,
                           text=True).stdout.strip()
    rng, rng2 = random.Random(SEED), random.Random(SEED2)
    jobs = []
    for crate, pkg in CRATES:
        if not os.path.isdir(os.path.join(REGISTRY, crate)):
            continue
        base = crate.rsplit("-", 1)[0]
        jobs.append((base + "-clippy", crate, pkg, None, True))
        jobs.append((base + "-mutated", crate, pkg, rng.randrange(1 << 30),
                     False))
        jobs.append((base + "-mutated2", crate, pkg, rng2.randrange(1 << 30),
                     False))
    if args.variant:
        jobs = [j for j in jobs if j[0].rsplit("-", 1)[1] == args.variant]

    def one(job):
        name, crate, pkg, seed, clippy = job
        return job, run_case(work, name, crate, seed, clippy)

    total = 0
    with ThreadPoolExecutor(JOBS) as pool:
        for (name, crate, pkg, seed, clippy), (log, own, stream, files, kinds,
                                               command) in pool.map(one, jobs):
            expected = own + expect.rust_messages(stream)
            if not expected:
                continue
            case = {
                "tool": "Rustc",
                "oracle": "clippy" if clippy else "rustc",
                "detect": ["Rustc"],
                "package": pkg,
                "version": version_of(pkg),
                "tool_version": rustc,
                "files": files,
                "command": command,
                "structured_command": command.replace(
                    "cargo build", "cargo build --message-format=json")
                .replace("cargo clippy", "cargo clippy --message-format=json"),
                "mutation": ({"seed": seed,
                              "kind": ",".join(sorted(set(kinds)))}
                             if seed is not None else None),
                "generator": "tests/oracle/gen_rust.py",
            }
            expect.write_case(args.out_dir, name, log, expected, case)
            total += len(expected)
    print("rust: %d messages in %s" % (total, args.out_dir))


if __name__ == "__main__":
    main()
