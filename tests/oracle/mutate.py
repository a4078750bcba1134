#!/usr/bin/python3
"""A small seeded mutator for real source files: each mutation makes one
change of one kind, chosen by a seed, so that a build of the mutated tree
prints real errors with their real notes and context lines.

    mutate.py --seed N [--kind K] FILE...     (prints what it changed)

Kinds: drop-token (a ';', ')', '}' or ','), rename-identifier (one use of a
name the file uses more than once), break-type (a type word of a declaration
becomes an incomplete struct), drop-include (an #include, an import or a
`use` line). The same seed and file give the same change."""

import argparse
import random
import re
import sys

KINDS = ("drop-token", "rename-identifier", "break-type", "drop-include")

# Comments, strings and character literals, which no mutation touches, and
# preprocessor lines (an #include is taken apart on its own).
_SKIP = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|^[ \t]*#[^\n]*(?:\\\n[^\n]*)*',
                   re.S | re.M)
_IDENT = re.compile(r"[A-Za-z_]\w*")
_PUNCT = re.compile(r"[;),}]")
_TYPE = re.compile(r"\b(?:int|char|double|float|long|short|unsigned|size_t|bool)\b(?=\s+\**\s*[A-Za-z_])")
_INCLUDE = re.compile(r"^[ \t]*(?:#[ \t]*include\b|import\b|use\b)[^\n]*\n", re.M)
_KEYWORDS = set("""auto break case char const continue default do double else enum extern float for goto
if inline int long register restrict return short signed sizeof static struct switch typedef union
unsigned void volatile while bool true false class namespace template typename public private protected
virtual override final new delete this operator using try catch throw nullptr constexpr decltype
noexcept static_cast dynamic_cast reinterpret_cast const_cast friend explicit mutable size_t NULL std
define include ifdef ifndef endif""".split())


def code_spans(text):
    """(start, end) of the text outside comments, strings and # lines."""
    spans, at = [], 0
    for m in _SKIP.finditer(text):
        if m.start() > at:
            spans.append((at, m.start()))
        at = m.end()
    spans.append((at, len(text)))
    return spans


def _in_code(pattern, text):
    return [m for s, e in code_spans(text) for m in pattern.finditer(text, s, e)]


def mutate(text, kind, rng):
    """(new text, description) or None when the file offers no such change."""
    if kind == "drop-token":
        hits = _in_code(_PUNCT, text)
        if not hits:
            return None
        m = rng.choice(hits)
        return text[: m.start()] + text[m.end():], f"dropped {m.group()!r} at offset {m.start()}"
    if kind == "rename-identifier":
        hits = [m for m in _in_code(_IDENT, text) if m.group() not in _KEYWORDS]
        counts = {}
        for m in hits:
            counts[m.group()] = counts.get(m.group(), 0) + 1
        uses = [m for m in hits if counts[m.group()] > 1]
        if not uses:
            return None
        m = rng.choice(uses)
        new = m.group() + "_mutated"
        return text[: m.start()] + new + text[m.end():], f"renamed {m.group()!r} to {new!r} at offset {m.start()}"
    if kind == "break-type":
        hits = _in_code(_TYPE, text)
        if not hits:
            return None
        m = rng.choice(hits)
        return (text[: m.start()] + "struct mutated_incomplete" + text[m.end():],
                f"type {m.group()!r} at offset {m.start()} made incomplete")
    if kind == "drop-include":
        hits = list(_INCLUDE.finditer(text))
        if not hits:
            return None
        m = rng.choice(hits)
        return text[: m.start()] + text[m.end():], f"dropped line {m.group().strip()!r}"
    raise ValueError(f"unknown mutation kind {kind!r}")


def mutate_file(path, seed, kind=None):
    """Mutates path in place; returns {"file", "kind", "change"} or None."""
    rng = random.Random(f"{seed}:{path}")
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    kinds = [kind] if kind else rng.sample(KINDS, len(KINDS))
    for k in kinds:
        done = mutate(text, k, rng)
        if done:
            with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                f.write(done[0])
            return {"file": path, "kind": k, "change": done[1]}
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seed", type=int, required=True)
    ap.add_argument("--kind", choices=KINDS)
    ap.add_argument("files", nargs="+")
    args = ap.parse_args()
    for path in args.files:
        print(mutate_file(path, args.seed, args.kind))


if __name__ == "__main__":
    sys.exit(main())
