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


# --- other languages ---------------------------------------------------------
# The same kinds in the words of each language, chosen with weights: the
# kinds that give most errors (a dropped import or `use` leaves every use of
# its names undefined) come most often. "break-format" (go) misuses a format
# string: go vet's -json form answers for its checks only, not for compile
# errors, so the Go mutations keep the code compiling.
LANG_KINDS = {
    "shell": ("drop-token",) * 3 + ("rename-identifier",),
    "python": ("drop-include",) * 6 + ("rename-identifier",) * 3 + ("drop-token",),
    "rust": ("drop-include",) * 5 + ("rename-identifier",) * 3 + ("break-type",) * 2,
    "go": ("break-format",) * 2 + ("drop-argument",),
    "javascript": ("drop-include",) * 4 + ("rename-identifier",) * 4 + ("drop-token",),
    "typescript": ("drop-include",) * 4 + ("rename-identifier",) * 4 + ("drop-token",),
    # javac reports only the syntax errors of a compile that has any, so a
    # dropped token (one error) comes seldom; a dropped import leaves each
    # use of its class unresolved.
    "java": ("drop-include",) * 5 + ("rename-identifier",) * 3 + ("break-type",) * 2 + ("drop-token",),
}
_GO_PRINTF = re.compile(r'\b(?:Printf|Sprintf|Errorf|Fprintf|Fatalf|Logf|Infof|Warnf|Debugf)\((?:[^"()]*, )?"[^"]*%[sv][^"]*"')


def _pick_line(lines, rng, pattern):
    hits = [i for i, line in enumerate(lines) if pattern(line)]
    return rng.choice(hits) if hits else None


def _rename_one(text, rng, names, suffix):
    """One use after the first of a name, renamed."""
    names = sorted(set(names))
    rng.shuffle(names)
    for n in names:
        uses = [m.start() for m in re.finditer(r"(?<![\w.$])" + re.escape(n) + r"\b", text)]
        if len(uses) > 1:
            at = rng.choice(uses[1:])
            return text[:at] + n + suffix + text[at + len(n):], f"renamed {n!r} at offset {at}"
    return None


def _lang_change(lang, kind, text, rng):
    lines = text.split("\n")
    if lang == "shell":
        if kind == "drop-token":
            how = rng.choice(("closer", "quote", "bracket"))
            if how == "closer":
                i = _pick_line(lines, rng, lambda l: re.match(r"^\s*(fi|done|esac)\b", l))
                if i is not None:
                    lines[i] = re.sub(r"^(\s*)(fi|done|esac)\b", r"\1", lines[i], count=1)
                    return "\n".join(lines), f"dropped the closing keyword of line {i + 1}"
            if how == "quote":
                i = _pick_line(lines, rng, lambda l: '"' in l and not l.lstrip().startswith("#"))
                if i is not None:
                    at = rng.choice([m.start() for m in re.finditer('"', lines[i])])
                    lines[i] = lines[i][:at] + lines[i][at + 1:]
                    return "\n".join(lines), f"dropped a quote of line {i + 1}"
            i = _pick_line(lines, rng, lambda l: re.search(r"\s\]\]?(?=\s|;|$)", l))
            if i is not None:
                lines[i] = re.sub(r"\s\]\]?(?=\s|;|$)", "", lines[i], count=1)
                return "\n".join(lines), f"dropped a closing bracket of line {i + 1}"
            return None
        if kind == "rename-identifier":
            return _rename_one(text, rng, re.findall(r"\$\{?([a-z_][a-z0-9_]{2,})", text), "x")
    if lang == "python":
        if kind == "drop-include":
            i = _pick_line(lines, rng, lambda l: re.match(r"^(?:import|from) \S+", l)
                           and not l.rstrip().endswith(("(", "\\")))
            if i is not None:
                dropped = lines.pop(i)
                return "\n".join(lines), f"dropped line {dropped.strip()!r}"
            return None
        if kind == "rename-identifier":
            names = re.findall(r"^\s*def \w+\(\s*self\s*,\s*([a-z_]\w{2,})", text, re.M)
            return _rename_one(text, rng, names, "_x")
        if kind == "drop-token":
            i = _pick_line(lines, rng, lambda l: re.match(r"^\s*(?:def|if|for|while|class)\b.*:\s*$", l))
            if i is not None:
                lines[i] = lines[i].rstrip()[:-1]
                return "\n".join(lines), f"dropped the colon of line {i + 1}"
            return None
    if lang == "rust":
        if kind == "drop-include":
            i = _pick_line(lines, rng, lambda l: re.match(r"^\s*use [\w:{}, *]+;\s*$", l))
            if i is not None:
                dropped = lines.pop(i)
                return "\n".join(lines), f"dropped line {dropped.strip()!r}"
            return None
        if kind == "rename-identifier":
            names = [n for n in re.findall(r"\blet (?:mut )?([a-z_]\w{2,})\b", text) if n != "mut"]
            return _rename_one(text, rng, names, "_x")
        if kind == "break-type":
            i = _pick_line(lines, rng, lambda l: re.search(r"\b(?:true|false)\b", l)
                           and not l.lstrip().startswith("//"))
            if i is not None:
                lines[i] = re.sub(r"\b(?:true|false)\b", "0", lines[i], count=1)
                return "\n".join(lines), f"a bool of line {i + 1} made an integer"
            return None
    if lang in ("javascript", "typescript"):
        if kind == "drop-include":
            i = _pick_line(lines, rng, lambda l: re.match(r"^\s*(?:const|let|var) [\w{}, ]+ = require\([^)]*\)[^;]*;\s*$", l)
                           or re.match(r"^import .* from ['\"][^'\"]+['\"];?\s*$", l))
            if i is not None:
                dropped = lines.pop(i)
                return "\n".join(lines), f"dropped line {dropped.strip()!r}"
            return None
        if kind == "rename-identifier":
            names = re.findall(r"\b(?:const|let|var) ([A-Za-z_$][\w$]{2,})\b", text)
            return _rename_one(text, rng, names, "X")
        if kind == "drop-token":
            i = _pick_line(lines, rng, lambda l: re.search(r"\)\s*\{\s*$", l))
            if i is not None:
                lines[i] = re.sub(r"\)(\s*\{\s*)$", r"\1", lines[i])
                return "\n".join(lines), f"dropped a ')' of line {i + 1}"
            return None
    if lang == "java":
        if kind == "drop-include":
            i = _pick_line(lines, rng, lambda l: re.match(r"^import (?:static )?[\w.]+(?:\.\*)?;\s*$", l))
            if i is not None:
                dropped = lines.pop(i)
                return "\n".join(lines), f"dropped line {dropped.strip()!r}"
            return None
        if kind == "rename-identifier":
            names = re.findall(r"\b(?:final )?[A-Z]\w*(?:<[\w<>, ?]*>)?(?:\[\])* ([a-z]\w{2,}) = ", text)
            names += re.findall(r"\b(?:int|long|boolean|char|double) ([a-z]\w{2,}) = ", text)
            return _rename_one(text, rng, names, "X")
        if kind == "break-type":
            i = _pick_line(lines, rng, lambda l: re.search(r"^\s+(?:final )?(?:int|long|boolean) [a-z]\w* = ", l))
            if i is not None:
                lines[i] = re.sub(r"\b(int|long|boolean) ([a-z]\w*) = ", r"String \2 = ", lines[i], count=1)
                return "\n".join(lines), f"a local of line {i + 1} made a String"
            return None
        if kind == "drop-token":
            i = _pick_line(lines, rng, lambda l: re.search(r"\);\s*$", l) and not l.lstrip().startswith(("//", "*")))
            if i is not None:
                lines[i] = re.sub(r"\);(\s*)$", r"\1", lines[i])
                return "\n".join(lines), f"dropped ');' of line {i + 1}"
            return None
    if lang == "go":
        if kind == "break-format":
            i = _pick_line(lines, rng, _GO_PRINTF.search)
            if i is not None:
                m = _GO_PRINTF.search(lines[i])
                seg = m.group(0)
                at = rng.choice([k for k in range(len(seg) - 1) if seg[k] == "%" and seg[k + 1] in "sv"])
                seg = seg[:at + 1] + "d" + seg[at + 2:]
                lines[i] = lines[i][:m.start()] + seg + lines[i][m.end():]
                return "\n".join(lines), f"a verb of line {i + 1} made %d"
            return None
        if kind == "drop-argument":
            # a field or a call's result, never a variable (an unused
            # variable would not compile)
            arg = re.compile(r", \w+\.[\w.]+\)(\s*)$")
            i = _pick_line(lines, rng, lambda l: _GO_PRINTF.search(l) and arg.search(l))
            if i is not None:
                lines[i] = arg.sub(r")\1", lines[i])
                return "\n".join(lines), f"dropped the last argument of line {i + 1}"
            return None
    return None


def mutate_lang(lang, text, rng):
    """One change of text in language lang ("shell", "python", "rust",
    "go", "javascript", "typescript", "java"): (new text, kind, description), or
    None when it offers none."""
    kinds = list(LANG_KINDS[lang])
    rng.shuffle(kinds)
    for kind in dict.fromkeys(kinds):
        done = _lang_change(lang, kind, text, rng)
        if done:
            return done[0], kind, done[1]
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
