#!/usr/bin/env python3
"""Generates build logs of a given size for the walk benchmark.

Two schemes:
- gcc: a compile log with about 10% message lines (warnings, errors, notes)
  among commands, "In function" lines and source excerpts with carets.
- generic, for every parser: a unit made of one small sample log of the
  parser (taken from its tests, see fuzz/make_corpus.py) followed by build
  noise lines, so that about 10% of the lines are message lines; the unit
  is repeated up to the size.

Usage:
  gen_logs.py --tool Gcc --size 16M --out gcc.log
  gen_logs.py --pick-samples --doviriva build/doviriva > samples.json
  gen_logs.py --tool Sierra --size 1M --samples samples.json --out s.log

The logs are meant to be walked with a linked source buffer named prog.src
(doviriva parse --source prog.src), as --pick-samples does.

--pick-samples tries each parser's sample logs and keeps the first whose
unit, repeated, makes the parser report exactly that many times the
messages of one unit (a sample that ends the walk early, or noise that the
parser reads as messages, is passed over). Where it keeps that up, every
number in a unit is raised by the unit's number, so that line numbers grow
and tags («#12») differ from unit to unit as in a real log. It prints a JSON object: parser
-> {"block", "noise", "pool", "vary", "messages"}; parsers without a usable sample are
listed on standard error.
"""
import argparse
import json
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "fuzz"))
import make_corpus  # noqa: E402

MESSAGE_SHARE = 0.10
CHECK_REPEATS = 5
# Units checked for a varied sample: raised numbers gain digits or change
# their first digit (a severity level, say) on the way up to the last
# unit of a 100 MB log.
FAR_UNITS = (0, 95, 950, 5000, 9500, 50000, 200000)

# Build noise between the messages. The later pools are for the parsers
# that read the first as messages: no digits or punctuation, then lines
# that all start with a blank.
NOISE_POOLS = [
    ["gcc -c -O2 -Wall -Isrc -o obj/module{i}.o src/module{i}.c",
     "Compiling module{i} for target release",
     "  CC       obj/util{i}.o",
     "ar rcs lib/libcore.a obj/module{i}.o obj/util{i}.o",
     "Linking target bin/app{i}",
     "",
     "cp build/out{i}.bin dist/"],
    ["building the release target",
     "  compiling sources",
     "linking the program",
     "",
     "copying the image into place"],
    ["   building the release target",
     "   compiling sources",
     "",
     "\tlinking the program"],
]

# The linked source buffer every run gets (no such file: an empty buffer
# with that name), for the parsers that report or read the source buffer.
SOURCE_NAME = "prog.src"


def parse_size(text):
    m = re.fullmatch(r"(\d+)([kKmMgG]?)", text)
    if not m:
        raise argparse.ArgumentTypeError("size: a number with an optional k, M or G")
    return int(m.group(1)) * {"": 1, "k": 1 << 10, "m": 1 << 20, "g": 1 << 30}[m.group(2).lower()]


def noise_lines(count, start, pool=0):
    lines = NOISE_POOLS[pool]
    return "".join(lines[(start + k) % len(lines)].format(i=start + k) + "\n" for k in range(count))


def repeat_to(chunk, size, out):
    """Writes chunk again and again, size bytes in all, ending at a line end."""
    written = 0
    while written + len(chunk) <= size:
        out.write(chunk)
        written += len(chunk)
    rest = chunk[: size - written]
    cut = rest.rfind(b"\n")
    if cut >= 0:
        out.write(rest[: cut + 1])


def gcc_chunk(seed=1, lines=20000):
    """About 10% message lines, with realistic noise around them."""
    rnd = random.Random(seed)
    warnings = ["unused variable 'tmp{k}' [-Wunused-variable]",
                "implicit declaration of function 'helper{k}' [-Wimplicit-function-declaration]",
                "comparison of integer expressions of different signedness [-Wsign-compare]"]
    errors = ["'count{k}' undeclared (first use in this function)",
              "expected ';' before '}}' token",
              "too few arguments to function 'init{k}'"]
    out = []
    n = 0
    while len(out) < lines:
        n += 1
        f = f"src/dir{n % 37}/file{n}.c"
        out.append(f"gcc -c -O2 -Wall -Wextra -Isrc -Iinclude -o obj/file{n}.o {f}")
        if rnd.random() < 0.22:
            line = rnd.randint(1, 4000)
            out.append(f"{f}: In function 'func{n}':")
            kind = rnd.random()
            if kind < 0.6:
                out.append(f"{f}:{line}: warning: " + rnd.choice(warnings).format(k=n))
            elif kind < 0.9:
                out.append(f"{f}:{line}: error: " + rnd.choice(errors).format(k=n))
            else:
                out.append(f"{f}:{line}: note: each undeclared identifier is reported only once")
            out.append(f" {line:4d} |   int tmp{n} = compute(a, b);")
            out.append("      |       ^~~~")
        if rnd.random() < 0.3:
            out.append(f"ar rcs lib/libpart{n % 5}.a obj/file{n}.o")
    return ("\n".join(out) + "\n").encode()


def _vary(block, u):
    """The block of unit u: every number in it raised by u (leading zeros
    kept), so that line numbers grow and tags differ from unit to unit."""
    return re.sub(rb"\d+", lambda m: str(int(m.group(0)) + u).zfill(len(m.group(0))).encode(), block)


def units(sample, count=None, target=None, first=0):
    """count units (or units up to target bytes) from unit number first on,
    each with its own noise."""
    block = sample["block"].encode("latin-1")
    if not block.endswith(b"\n"):
        block += b"\n"
    parts, size, u = [], 0, first
    while (count is not None and u < first + count) or (target is not None and size < target):
        text = _vary(block, u) if sample.get("vary") else block
        part = text + noise_lines(sample["noise"], u * max(1, sample["noise"]), sample.get("pool", 0)).encode()
        parts.append(part)
        size += len(part)
        u += 1
    return b"".join(parts)


def count_messages(doviriva, tool, data, workdir):
    path = os.path.join(workdir, "probe.log")
    with open(path, "wb") as f:
        f.write(data)
    try:
        p = subprocess.run([doviriva, "parse", "--tool", tool, "--source", SOURCE_NAME, path], cwd=workdir,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20)
    except subprocess.TimeoutExpired:
        return None
    if p.returncode != 0:
        return None
    return p.stdout.count(b"\n")


def pick_samples(doviriva, tools):
    logs = make_corpus.test_logs(make_corpus.parser_names())
    chosen, missing = {}, []
    with tempfile.TemporaryDirectory() as workdir:
        for tool in tools:
            for block in logs.get(tool, []):
                if not block.endswith(b"\n"):
                    block += b"\n"
                alone = count_messages(doviriva, tool, block, workdir)
                if not alone:
                    continue
                lines = block.count(b"\n")
                for vary, pool in [(v, p) for v in (True, False) for p in range(len(NOISE_POOLS))]:
                    sample = {"block": block.decode("latin-1"), "pool": pool, "vary": vary,
                              "noise": max(0, int(round(alone / MESSAGE_SHARE)) - lines)}
                    one = count_messages(doviriva, tool, units(sample, 1), workdir)
                    if not one:
                        continue
                    # Far-on units too: raised numbers may be wider.
                    if all(count_messages(doviriva, tool, units(sample, CHECK_REPEATS, first=f), workdir)
                           == CHECK_REPEATS * one for f in FAR_UNITS):
                        sample["messages"] = one
                        chosen[tool] = sample
                        break
                if tool in chosen:
                    break
            else:
                missing.append(tool)
    if missing:
        print("no sample that repeats cleanly: " + " ".join(missing), file=sys.stderr)
    return chosen


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--tool", help="parser base name (Gcc uses the gcc scheme unless --generic)")
    ap.add_argument("--size", type=parse_size, help="bytes, e.g. 1M, 200M, 1G")
    ap.add_argument("--out", help="output file (default standard output)")
    ap.add_argument("--samples", help="JSON from --pick-samples")
    ap.add_argument("--generic", action="store_true", help="generic scheme for Gcc too")
    ap.add_argument("--pick-samples", action="store_true")
    ap.add_argument("--doviriva", default="build/doviriva", help="command line used by --pick-samples")
    ap.add_argument("--tools", nargs="*", help="with --pick-samples: only these parsers")
    args = ap.parse_args()

    if args.pick_samples:
        tools = args.tools or make_corpus.parser_names()
        json.dump(pick_samples(os.path.abspath(args.doviriva), tools), sys.stdout, indent=1)
        print()
        return
    if not args.tool or args.size is None:
        ap.error("--tool and --size are needed")
    if args.tool.lower() == "gcc" and not args.generic:
        chunk = gcc_chunk()
    else:
        if not args.samples:
            ap.error("the generic scheme needs --samples (from --pick-samples)")
        with open(args.samples, encoding="utf-8") as f:
            samples = json.load(f)
        if args.tool not in samples:
            sys.exit(f"no sample for {args.tool}")
        sample = samples[args.tool]
        # Varied units are written out in full (repeating a chunk would
        # repeat its numbers); plain ones as a repeated chunk.
        chunk = units(sample, target=args.size if sample.get("vary") else 1 << 16)
    if args.out:
        with open(args.out, "wb") as out:
            repeat_to(chunk, args.size, out)
    else:
        repeat_to(chunk, args.size, sys.stdout.buffer)


if __name__ == "__main__":
    main()
